#pragma once
// Base of the station's small dialogs (settings, allow list, instances,
// monitors, password). They follow the reading direction of the selected
// language, translate their texts when they first open, and use the
// station's buttons: OK with a check mark, Cancel with a cross, action
// buttons with text only. They work on copies of the settings and write them
// only on OK.
#include <QDialog>

#include "station/core/ui/StationButton.h"

class CStationDialog : public QDialog {
    Q_OBJECT

public:
    explicit CStationDialog(QWidget* parent = nullptr);

protected:
    // Runs once, when the dialog first opens, after its texts were
    // translated: the dialog puts its values into its controls here.
    virtual void OnInitDialog() {}

    // OK (accept), Cancel (reject) and text-only action buttons.
    CStationButton* MakeOkButton(const QString& text = QStringLiteral("OK"));
    CStationButton* MakeCancelButton(const QString& text = QStringLiteral("Cancel"));
    CStationButton* MakeActionButton(const QString& text);

    void showEvent(QShowEvent* event) override;

private:
    bool m_initialised = false;
};
