#pragma once
// The countdown a station shows when it was started again after a crash
// ("--Restart" "--RsDump"): it restarts by itself after 30 seconds, Skip
// restarts at once, Cancel ends the program without starting anything.
#include <QString>
#include <QTimer>

#include "station/core/ui/StationDialog.h"

class QLabel;

class CDumpRestartDlg : public CStationDialog {
public:
    static constexpr int kCountdownStart = 30;
    static constexpr int kTickIntervalMs = 1000;

    // Tests and test programs pass a shorter tick.
    explicit CDumpRestartDlg(QWidget* parent = nullptr, int tickIntervalMs = kTickIntervalMs);

    // One timer tick: ends the dialog with Accepted once the countdown is
    // below 1; else counts down by one and shows the message with the new
    // count. The text stays empty until the first tick, the first says 29
    // seconds, the last 0, and the 31st tick ends the dialog.
    void OnTimerTick();

    int Countdown() const { return m_countdown; }
    QString MessageText() const;
    CStationButton* SkipButton() const { return m_skip; }
    CStationButton* CancelButton() const { return m_cancel; }

protected:
    void OnInitDialog() override;

private:
    QLabel* m_message;
    CStationButton* m_skip;
    CStationButton* m_cancel;
    QTimer m_timer;
    int m_countdown = kCountdownStart;
};
