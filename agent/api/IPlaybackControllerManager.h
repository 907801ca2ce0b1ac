#pragma once
// Hands out playback controllers: one default controller, and one remote
// controller per widget (any QObject that asks for its own). A widget's
// controller goes with the widget's last release or destruction unless
// another widget still uses it.
#include <QObject>

class IPlaybackController;
class CPlaybackController;

class IPlaybackControllerManager : public QObject {
    Q_OBJECT
public:
    // Null when the manager has none.
    virtual IPlaybackController* GetDefaultController() = 0;
    // The widget's controller, made on first use.
    virtual IPlaybackController* GetControllerForWidget(QObject* widget) = 0;
    // The widget's last release takes its controller down; an unknown widget
    // is ignored.
    virtual void ReleaseWidget(QObject* widget) = 0;
    virtual void ResetAllClientCounters() = 0;
    // Gives the widget this controller (releasing another one it had).
    virtual bool AttachWidget(QObject* widget, CPlaybackController* controller) = 0;
};
