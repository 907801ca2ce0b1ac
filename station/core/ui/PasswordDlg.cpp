/*
 * Shows the padlock picture and a masked entry. Each try is checked against the store and reported
 * to a password throttle, and the throttle's remaining wait decides when the prompt locks and
 * unlocks. While a wait runs, OK is disabled, the entry is read-only and a 100 ms timer polls the
 * throttle until the wait is over.
 */
#include "station/core/ui/PasswordDlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include "station/core/MatrixConfig.h"
#include "station/core/PasswordThrottle.h"
#include "station/core/StringResources.h"
#include "station/core/ui/IconStatic.h"
#include "station/core/ui/StationBitmaps.h"
#include "station/core/ui/StationMessageBox.h"

// Uses the station's shared throttle, so a wait carries over from one prompt to the next.
CPasswordDlg::CPasswordDlg(QWidget* owner, QWidget* centreOn, const CMatrixConfig& config)
    : CPasswordDlg(owner, centreOn, config, CPasswordThrottle::Station())
{
}

CPasswordDlg::CPasswordDlg(QWidget* owner, QWidget* centreOn, const CMatrixConfig& config,
                           CPasswordThrottle& throttle)
    : CStationDialog(owner), m_config(config), m_throttle(throttle), m_centreOn(centreOn),
      m_picture(new CIconStatic(this)), m_password(new QLineEdit(this)), m_ok(MakeOkButton())
{
    setWindowTitle(QStringLiteral("Password Confrim"));
    m_picture->SetBitmap(StationBitmaps::KeysAndPadlock());
    m_password->setEchoMode(QLineEdit::Password);

    auto* layout = new QGridLayout(this);
    layout->addWidget(m_picture, 0, 0, 2, 1, Qt::AlignTop);
    layout->addWidget(new QLabel(QStringLiteral("Please enter password of the matrix"), this), 0, 1, 1, 2);
    layout->addWidget(new QLabel(QStringLiteral("Password:"), this), 1, 1);
    layout->addWidget(m_password, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(MakeCancelButton());
    layout->addLayout(buttons, 2, 0, 1, 3);

    m_waitTimer.setInterval(kWaitPollMs);
    connect(&m_waitTimer, &QTimer::timeout, this, &CPasswordDlg::EndWaitWhenDue);
}

void CPasswordDlg::OnInitDialog()
{
    adjustSize();
    if (m_centreOn) {
        const QRect over = m_centreOn->frameGeometry();
        // adjustSize first fixes the dialog's size. Moving by the centre offset puts the dialog's
        // middle on the window's middle: a 300 by 150 dialog over a window centred at (960, 540)
        // goes to (811, 466).
        move(over.center() - rect().center());
    }
    // A prompt opened again during a wait still waits.
    StartWaitIfDue();
}

void CPasswordDlg::StartWaitIfDue()
{
    // With no time left nothing locks, and the timer stays off.
    if (m_throttle.RemainingMs() == 0)
        return;
    m_ok->setEnabled(false);
    m_password->setReadOnly(true);
    m_waitTimer.start();
}

void CPasswordDlg::EndWaitWhenDue()
{
    // The prompt unlocks only at the first poll that finds the wait over, so it can lag by up to
    // one poll interval.
    if (m_throttle.RemainingMs() != 0)
        return;
    m_waitTimer.stop();
    m_ok->setEnabled(true);
    m_password->setReadOnly(false);
}

void CPasswordDlg::accept()
{
    // A try is refused while the timer runs or the throttle still has time left, however accept is
    // reached.
    if (IsWaiting() || m_throttle.RemainingMs() != 0)
        return;
    if (m_config.CheckPassword(m_password->text().toStdString())) {
        m_throttle.RecordSuccess();
        CStationDialog::accept();
        return;
    }
    // The failure is recorded before the wait check so the new wait is seen. The wait starts only
    // after the error box closes, and if it has already passed, the prompt takes input at once.
    m_throttle.RecordFailure();
    StationErrorBox(this, StationString::kPasswordIncorrect);
    StartWaitIfDue();
}
