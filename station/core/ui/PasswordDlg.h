#pragma once
// The station password prompt in front of the power and settings buttons.
// OK closes the dialog only when the typed password is the stored one
// (exact and case-sensitive; an empty stored password matches only an empty
// entry). After a wrong entry the prompt takes the next try only once the
// station's growing wait has passed (CPasswordThrottle).
#include <QPointer>
#include <QTimer>

#include "station/core/ui/StationDialog.h"

class CIconStatic;
class CMatrixConfig;
class CPasswordThrottle;
class QLineEdit;

class CPasswordDlg : public CStationDialog {
    Q_OBJECT

public:
    // How often a waiting prompt looks whether the wait is over.
    static constexpr int kWaitPollMs = 100;

    // `centreOn`: the window the prompt stands in the middle of (the main
    // window passes its full-screen window).
    CPasswordDlg(QWidget* owner, QWidget* centreOn, const CMatrixConfig& config);
    CPasswordDlg(QWidget* owner, QWidget* centreOn, const CMatrixConfig& config, CPasswordThrottle& throttle);

    QLineEdit* PasswordEdit() const { return m_password; }
    CStationButton* OkButton() const { return m_ok; }
    CIconStatic* Picture() const { return m_picture; }
    // True while a wrong entry's wait keeps the prompt from taking a try.
    bool IsWaiting() const { return m_waitTimer.isActive(); }

public slots:
    void accept() override;

protected:
    void OnInitDialog() override;

private:
    void StartWaitIfDue();
    void EndWaitWhenDue();

    const CMatrixConfig& m_config;
    CPasswordThrottle& m_throttle;
    QPointer<QWidget> m_centreOn;
    CIconStatic* m_picture;
    QLineEdit* m_password;
    CStationButton* m_ok;
    QTimer m_waitTimer;
};
