#pragma once
// The countdown a station shows when it was started again after a crash
// ("--Restart" "--RsDump"): it restarts by itself after 30 seconds, Skip
// restarts at once, Cancel ends the program without starting anything.
#include <QDialog>
#include <QString>
#include <QTimer>

class QLabel;
class QPushButton;

class CDumpRestartDlg : public QDialog {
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
    QPushButton* SkipButton() const { return m_skip; }
    QPushButton* CancelButton() const { return m_cancel; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLabel* m_message;
    QPushButton* m_skip;
    QPushButton* m_cancel;
    QTimer m_timer;
    int m_countdown = kCountdownStart;
};
