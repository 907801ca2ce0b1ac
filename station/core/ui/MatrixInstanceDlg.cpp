/*
 * Lists the store's instances by name. Start looks the chosen name up in the store and keeps its
 * port, monitor and autostart flag for the caller. Option... edits the list in the option dialog,
 * then writes every instance's file and refills the list.
 */
#include "station/core/ui/MatrixInstanceDlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <algorithm>

#include "station/core/MatrixConfig.h"
#include "station/core/ui/MonitorDlg.h"

namespace {

// Walks the instance list in order and returns the given member of the first record whose name
// matches exactly, converted to Value, or `missing` when no record matches.
template <typename Field, typename Value>
Value LookupInstance(const CMatrixConfig& config, const std::string& name, Field field, Value missing)
{
    for (const MatrixInstanceInfo& instance : config.GetInstances())
        if (instance.name == name)
            return static_cast<Value>(instance.*field);
    return missing;
}

} // namespace

int LookupInstancePort(const CMatrixConfig& config, const std::string& name)
{
    return LookupInstance(config, name, &MatrixInstanceInfo::port, 5210);
}

int LookupInstanceMonitor(const CMatrixConfig& config, const std::string& name)
{
    return LookupInstance(config, name, &MatrixInstanceInfo::monitor, 0);
}

bool LookupInstanceAutoStart(const CMatrixConfig& config, const std::string& name)
{
    // autoStartup is an int, and any non-zero value counts as on.
    return LookupInstance(config, name, &MatrixInstanceInfo::autoStartup, 0) != 0;
}

CMatrixInstanceDlg::CMatrixInstanceDlg(QWidget* parent, CMatrixConfig& config, std::vector<QRect> monitors)
    : CStationDialog(parent), m_config(config), m_monitors(std::move(monitors)), m_instances(new QComboBox(this)),
      m_option(MakeActionButton(QStringLiteral("Option...")))
{
    setWindowTitle(QStringLiteral("Zadaza Instance Dialog"));
    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Instance Name:"), this), 0, 0);
    layout->addWidget(m_instances, 0, 1);
    layout->addWidget(m_option, 0, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(MakeOkButton(QStringLiteral("Start")));
    buttons->addWidget(MakeCancelButton());
    layout->addLayout(buttons, 1, 0, 1, 3);
    connect(m_option, &QPushButton::clicked, this, &CMatrixInstanceDlg::OnOption);
}

void CMatrixInstanceDlg::OnInitDialog()
{
    FillInstances();
}

void CMatrixInstanceDlg::FillInstances()
{
    // The list shows the names sorted as the operator reads them, without
    // regard to case.
    QStringList names;
    for (const MatrixInstanceInfo& instance : m_config.GetInstances())
        names.push_back(QString::fromStdString(instance.name));
    // stable_sort keeps store order between names that differ only in case, such as "Main" and
    // "main".
    std::stable_sort(names.begin(), names.end(),
                     [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    m_instances->clear();
    m_instances->addItems(names);
    // An empty list leaves nothing selected, so Start then looks up an empty name and gets the
    // fallbacks unless some record has that name.
    m_instances->setCurrentIndex(names.isEmpty() ? -1 : 0);
}

void CMatrixInstanceDlg::OnOption()
{
    CMonitorDlg option(this, m_config, m_monitors);
    // On OK the option dialog has already replaced the store's list; Cancel leaves the store as it
    // was.
    if (option.exec() != QDialog::Accepted)
        return;
    // The instance files follow the new list.
    for (const MatrixInstanceInfo& instance : m_config.GetInstances())
        m_config.SaveInstance(instance.name, instance.monitor, instance.port, instance.autoStartup);
    // Refilling selects the first name again, not the one that was chosen before.
    FillInstances();
}

void CMatrixInstanceDlg::accept()
{
    // The values are read from the store at the moment Start is pressed, so they match the list as
    // last edited through Option....
    m_name = m_instances->currentText().toStdString();
    m_port = LookupInstancePort(m_config, m_name);
    m_monitor = LookupInstanceMonitor(m_config, m_name);
    m_startWithWindows = LookupInstanceAutoStart(m_config, m_name);
    CStationDialog::accept();
}
