#include "station/core/ui/ConfigDlg.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>
#include <csignal>

#include "common/FormatStdString.h"
#include "common/SoftwareVersion.h"
#include "station/core/MatrixConfig.h"
#include "station/core/StartWithSystem.h"
#include "station/core/StringResources.h"
#include "station/core/XaTrans.h"
#include "station/core/ui/AllowDlg.h"
#include "station/core/ui/StationMessageBox.h"

namespace {

// The caption is a translated text with one "%s" for the version. Only that
// one place is filled, so a translation can never make it a format string.
QString CaptionWithVersion(const QString& caption, const std::string& version)
{
    QString text = caption;
    const qsizetype at = text.indexOf(QStringLiteral("%s"));
    if (at >= 0)
        text.replace(at, 2, QString::fromStdString(version));
    return text;
}

} // namespace

CConfigDlg::CConfigDlg(QWidget* parent, CMatrixConfig& config, ConfigDlgHooks hooks, bool dumpTestEnabled)
    : CStationDialog(parent), m_config(config), m_hooks(std::move(hooks)), m_dumpTestEnabled(dumpTestEnabled),
      m_port(new QLineEdit(this)), m_password(new QLineEdit(this)), m_confirm(new QLineEdit(this)),
      m_startAtLogin(new QCheckBox(QStringLiteral("Run matrix when Windows startup"), this)),
      m_gpuDewarp(new QCheckBox(QStringLiteral("Enable GPU acceleration for generic fisheye dewarp"), this)),
      m_allowListButton(MakeActionButton(QStringLiteral("Allow List"))),
      m_dumpButton(MakeActionButton(QStringLiteral("Let Me Dump")))
{
    setWindowTitle(QStringLiteral("Zadaza Configuration (Version %s)"));
    for (QLineEdit* field : {m_password, m_confirm}) {
        field->setEchoMode(QLineEdit::Password);
        field->setMaxLength(kMaxPasswordLength);
        // The store keeps only a hash of the password, so the fields start
        // empty; left untouched they keep the stored password.
        field->setPlaceholderText(QStringLiteral("(unchanged)"));
    }

    auto* host = new QGroupBox(QStringLiteral("Host"), this);
    auto* grid = new QGridLayout(host);
    grid->addWidget(new QLabel(QStringLiteral("Port:"), host), 0, 0);
    grid->addWidget(m_port, 0, 1);
    grid->addWidget(m_allowListButton, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Password:"), host), 1, 0);
    grid->addWidget(m_password, 1, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Confirmed Password:"), host), 2, 0);
    grid->addWidget(m_confirm, 2, 1, 1, 2);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_dumpButton);
    buttons->addStretch();
    buttons->addWidget(MakeOkButton());
    buttons->addWidget(MakeCancelButton());

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(host);
    layout->addWidget(m_startAtLogin);
    layout->addWidget(m_gpuDewarp);
    layout->addLayout(buttons);

    connect(m_allowListButton, &QPushButton::clicked, this, &CConfigDlg::OnAllowList);
    connect(m_dumpButton, &QPushButton::clicked, this, &CConfigDlg::OnLetMeDump);
}

void CConfigDlg::OnInitDialog()
{
    setWindowTitle(CaptionWithVersion(windowTitle(), GetStationSoftwareVersion()));
    m_port->setText(QString::number(m_config.GetPort()));
    m_startAtLogin->setChecked(m_config.GetAutoStartup() != 0);
    m_allowAll = m_config.GetAllowAll();
    m_allowList = m_config.GetAllowList();
    m_gpuDewarp->setChecked(m_config.GetGpuDewarp());
    // A per-monitor start ("-monitor n") has its autostart entry written
    // from the stored flag; the operator does not change it here.
    m_startAtLogin->setEnabled(m_config.GetMonitorSwitch() < 0);
    m_dumpButton->setVisible(m_dumpTestEnabled);
    adjustSize();
    if (parentWidget() != nullptr)
        move(parentWidget()->window()->frameGeometry().center() - rect().center());
    // Centred over a strip at the monitor's edge the dialog would hang off
    // the screen; like a Windows dialog it is kept inside the monitor.
    if (const QScreen* monitor = screen()) {
        const QRect area = monitor->availableGeometry();
        QPoint at = pos();
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - width() + 1)));
        at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() - height() + 1)));
        move(at);
    }
}

void CConfigDlg::OnAllowList()
{
    CAllowDlg allow(this, m_allowAll != 0, m_allowList);
    if (allow.exec() != QDialog::Accepted)
        return;
    m_allowAll = allow.AllowAll() ? 1 : 0;
    m_allowList = allow.Hosts();
    if (allow.Changed())
        m_allowListChanged = true;
}

void CConfigDlg::OnLetMeDump()
{
    if (m_hooks.raiseTestFault) {
        m_hooks.raiseTestFault();
        return;
    }
    std::raise(SIGSEGV);
}

bool CConfigDlg::TakePort(int& port)
{
    bool number = false;
    port = m_port->text().trimmed().toInt(&number);
    if (number && port >= 1 && port <= 65535)
        return true;
    PortRangeMessageBox(this);
    m_port->setFocus();
    m_port->selectAll();
    return false;
}

void CConfigDlg::accept()
{
    int port = 0;
    if (!TakePort(port))
        return;
    const std::string password = m_password->text().toStdString();
    if (password != m_confirm->text().toStdString()) {
        StationMessageBox(this, StationString::kPasswordNotConsistent, MessageIcon::Stop);
        return;
    }
    const bool allowAllChanged = m_allowAll != m_config.GetAllowAll();
    const bool restart = port != m_config.GetPort() || allowAllChanged || m_allowListChanged;
    if (restart && StationMessageBox(this, StationString::kServerWillReset, MessageIcon::Warning,
                                     MessageButtons::YesNo) != MessageAnswer::Yes)
        return;

    // Hashing takes a while on purpose: done before the lock, which the
    // command service's threads need to read the port and the allow list.
    if (m_password->isModified() || m_confirm->isModified())
        m_config.SetPassword(password);
    const bool startAtLogin = m_startAtLogin->isChecked();
    const bool gpuDewarp = m_gpuDewarp->isChecked();
    const bool gpuDewarpChanged = gpuDewarp != m_config.GetGpuDewarp();
    {
        CScopedLock guard(m_config.ConfigLock());
        if (allowAllChanged || m_allowListChanged)
            m_config.SetAllowList(m_allowAll, m_allowList);
        m_config.SetPort(port);
        m_config.SetAutoStartup(startAtLogin ? 1 : 0);
        // Stored with the rest, so the choice survives a crash.
        if (gpuDewarpChanged)
            m_config.SetGpuDewarp(gpuDewarp);
        m_config.WriteStore();
    }
    SetStartWithWindows(m_config.GetInstanceName(), startAtLogin);
    if (gpuDewarpChanged && m_hooks.applyGpuDewarp)
        m_hooks.applyGpuDewarp(gpuDewarp);

    if (restart && m_hooks.restartCommandService &&
        !m_hooks.restartCommandService(port, m_config.GetAllowAll() != 0, m_config.GetAllowList())) {
        std::string text;
        LoadTranslatedString(text, StationString::kSettingsServerNotStarted);
        std::string message;
        FormatStdString(message, text.c_str(), port);
        StationMessageBoxText(this, message, MessageIcon::Stop);
        return;
    }
    CStationDialog::accept();
}
