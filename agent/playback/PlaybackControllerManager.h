#pragma once
// Makes, hands out and destroys playback controllers: one default
// controller of the kind fixed at construction, and one remote controller
// per widget. Every controller gets the resolvers and is registered with the
// failover detector through the registration callback. No lock: its
// operations and the widgets' `destroyed` come from one thread at a time.
#include <map>

#include "agent/api/IPlaybackControllerManager.h"
#include "agent/playback/PlaybackController.h"

// Adds (true) or removes (false) a controller as failover handler.
using PlaybackRegistrationCallback = void (*)(IFailoverHandler* handler, bool add, void* context);

class CPlaybackControllerManager : public IPlaybackControllerManager {
    Q_OBJECT

public:
    static constexpr int kRemote = 0;
    static constexpr int kLocal = 1;

    // Makes the controllers (tests hand in their own engines).
    using ControllerMaker = std::function<CPlaybackController*(int kind)>;

    // Kind 0 makes a remote default controller, kind 1 a local one, any
    // other kind none. `context` goes with all three callbacks.
    CPlaybackControllerManager(int kind, PlaybackRegistrationCallback registration,
                               PlaybackAddressResolver addressResolver, FailoverResolver segmentResolver,
                               void* context, ControllerMaker maker = {});
    ~CPlaybackControllerManager() override;

    IPlaybackController* GetDefaultController() override;
    IPlaybackController* GetControllerForWidget(QObject* widget) override;
    void ReleaseWidget(QObject* widget) override;
    void ResetAllClientCounters() override;
    bool AttachWidget(QObject* widget, CPlaybackController* controller) override;

    CPlaybackController* DefaultController() const { return m_default; }
    // The number of widgets and of distinct widget controllers.
    int WidgetCount() const { return static_cast<int>(m_widgets.size()); }
    int ControllerCount() const;

public slots:
    void OnAttachedWidgetDestroyed(QObject* widget);

private:
    CPlaybackController* MakeController(int kind);
    // Registers the controller and hands it the resolvers.
    void Install(CPlaybackController* controller);
    // Unregisters it, clears its resolvers and deletes it.
    void TakeDown(CPlaybackController* controller);

    CPlaybackController* m_default = nullptr;
    std::map<QObject*, CPlaybackController*> m_widgets;
    std::multimap<CPlaybackController*, QObject*> m_controllers;
    PlaybackRegistrationCallback m_registration = nullptr;
    PlaybackAddressResolver m_addressResolver = nullptr;
    FailoverResolver m_segmentResolver = nullptr;
    void* m_context = nullptr;
    ControllerMaker m_maker;
};
