/*
 * m_working is the edited copy of the store's instance list, and the tree's rows follow it in the
 * same order, so row i shows m_working[i]. Selecting a row copies its record into the m_name,
 * m_port, m_monitor and m_start members. ShowMembers puts those members into the controls and
 * TakeMembers reads them back. Add and Update then write the members into m_working and the row.
 * Nothing reaches the store until accept, which also sets each instance's start-at-login entry.
 */
#include "station/core/ui/MonitorDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>
#include <algorithm>

#include "station/core/StartWithSystem.h"
#include "station/core/StringResources.h"
#include "station/core/XaTrans.h"
#include "station/core/ui/StationMessageBox.h"

namespace {

QString TranslatedString(uint32_t id)
{
    std::string text;
    LoadTranslatedString(text, id);
    return QString::fromStdString(text);
}

} // namespace

CMonitorDlg::CMonitorDlg(QWidget* parent, CMatrixConfig& config, std::vector<QRect> monitors)
    : CStationDialog(parent), m_config(config), m_monitors(std::move(monitors)), m_nameEdit(new QLineEdit(this)),
      m_portEdit(new QLineEdit(this)), m_monitorBox(new QComboBox(this)),
      m_startBox(new QCheckBox(QStringLiteral("Run Zadaza when Windows startup"), this)),
      m_list(new QTreeWidget(this)), m_default(MakeActionButton(QStringLiteral("Default"))),
      m_add(MakeActionButton(QStringLiteral("Add"))), m_delete(MakeActionButton(QStringLiteral("Delete"))),
      m_update(MakeActionButton(QStringLiteral("Update")))
{
    setWindowTitle(QStringLiteral("Zadaza Instance Option Dialog"));
    m_nameEdit->setMaxLength(kMaxNameLength);
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Sorting stays off and the header cannot be clicked, so row indices keep matching m_working
    // indices, which SelectedRow, Update and Delete rely on.
    m_list->setSortingEnabled(false);
    m_list->header()->setSectionsClickable(false);

    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Instance Name:"), this), 0, 0);
    layout->addWidget(m_nameEdit, 0, 1, 1, 2);
    layout->addWidget(new QLabel(QStringLiteral("Zadaza Server Port:"), this), 1, 0);
    layout->addWidget(m_portEdit, 1, 1);
    layout->addWidget(m_default, 1, 2);
    layout->addWidget(new QLabel(QStringLiteral("Display Monitor:"), this), 2, 0);
    layout->addWidget(m_monitorBox, 2, 1, 1, 2);
    layout->addWidget(m_startBox, 3, 0, 1, 3);
    auto* edit = new QHBoxLayout;
    edit->addWidget(m_add);
    edit->addWidget(m_delete);
    edit->addWidget(m_update);
    layout->addLayout(edit, 4, 0, 1, 3);
    layout->addWidget(m_list, 5, 0, 1, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(MakeOkButton());
    buttons->addWidget(MakeCancelButton());
    layout->addLayout(buttons, 6, 0, 1, 3);

    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &CMonitorDlg::OnSelectionChanged);
    connect(m_default, &QPushButton::clicked, this, &CMonitorDlg::OnDefault);
    connect(m_add, &QPushButton::clicked, this, &CMonitorDlg::OnAdd);
    connect(m_update, &QPushButton::clicked, this, &CMonitorDlg::OnUpdate);
    connect(m_delete, &QPushButton::clicked, this, &CMonitorDlg::OnDelete);
}

void CMonitorDlg::OnInitDialog()
{
    // Combo index i is monitor number i, shown one-based: a second monitor of 1920 by 1080 reads
    // "#2 (1920 x 1080)".
    for (size_t i = 0; i < m_monitors.size(); ++i)
        m_monitorBox->addItem(QStringLiteral("#%1 (%2 x %3)")
                                  .arg(i + 1)
                                  .arg(m_monitors[i].width())
                                  .arg(m_monitors[i].height()));
    m_monitorBox->setCurrentIndex(m_monitors.empty() ? -1 : 0);

    m_list->setHeaderLabels({TranslatedString(StationString::kColumnName),
                             TranslatedString(StationString::kColumnPort),
                             TranslatedString(StationString::kColumnMonitor)});
    m_list->setColumnWidth(0, 90);
    m_list->setColumnWidth(1, 80);
    m_list->setColumnWidth(2, 80);

    // The working copy is taken here, each time the dialog is shown; the store stays untouched
    // until accept.
    m_working = m_config.GetInstances();
    for (size_t row = 0; row < m_working.size(); ++row) {
        m_list->addTopLevelItem(new QTreeWidgetItem(m_list));
        SetRowTexts(static_cast<int>(row), m_working[row]);
    }
    ShowMembers();
    OnSelectionChanged();
}

void CMonitorDlg::SetRowTexts(int row, const MatrixInstanceInfo& instance)
{
    QTreeWidgetItem* item = m_list->topLevelItem(row);
    item->setText(0, QString::fromStdString(instance.name));
    item->setText(1, QString::number(instance.port));
    // Monitor numbers are stored from 0 and shown from 1, the same as in the monitor box.
    item->setText(2, QString::number(instance.monitor + 1));
}

int CMonitorDlg::SelectedRow() const
{
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    // Selection is single, so the first selected item is the only one; with none selected the
    // result is -1.
    return selected.isEmpty() ? -1 : m_list->indexOfTopLevelItem(selected.front());
}

void CMonitorDlg::OnSelectionChanged()
{
    const int row = SelectedRow();
    // Delete and Update need a row. With none selected the members fall back to an empty name, the
    // default port, monitor 0 and off, ready for Add.
    m_delete->setEnabled(row >= 0);
    m_update->setEnabled(row >= 0);
    if (row >= 0) {
        const MatrixInstanceInfo& instance = m_working[static_cast<size_t>(row)];
        m_name = instance.name;
        m_port = instance.port;
        m_monitor = instance.monitor;
        m_start = instance.autoStartup != 0;
    } else {
        m_name.clear();
        m_port = kDefaultPort;
        m_monitor = 0;
        m_start = false;
    }
    ShowMembers();
}

void CMonitorDlg::ShowMembers()
{
    m_nameEdit->setText(QString::fromStdString(m_name));
    m_portEdit->setText(QString::number(m_port));
    // A monitor no longer present shows no entry; the record keeps its number.
    m_monitorBox->setCurrentIndex(m_monitor >= 0 && m_monitor < m_monitorBox->count() ? m_monitor : -1);
    m_startBox->setChecked(m_start);
}

bool CMonitorDlg::TakeMembers()
{
    bool number = false;
    // The text is trimmed first, so " 8080 " passes, while "abc", "0" and "65536" fail and leave
    // every member unchanged.
    const int port = m_portEdit->text().trimmed().toInt(&number);
    if (!number || port < 1 || port > 65535) {
        PortRangeMessageBox(this);
        m_portEdit->setFocus();
        return false;
    }
    m_name = m_nameEdit->text().toStdString();
    m_port = port;
    // With no monitor entry selected (index -1), m_monitor keeps its old number.
    if (m_monitorBox->currentIndex() >= 0)
        m_monitor = m_monitorBox->currentIndex();
    m_start = m_startBox->isChecked();
    return true;
}

bool CMonitorDlg::IsNameAvailable(const std::string& name, int exceptRow) const
{
    // The name becomes part of the instance's file name.
    if (name.empty() || !CMatrixConfig::IsValidInstanceName(name))
        return false;
    // Names compare exactly, with case. exceptRow -1, used by Add, checks every row. Update passes
    // its own row, so a record can keep its name.
    for (size_t row = 0; row < m_working.size(); ++row)
        if (static_cast<int>(row) != exceptRow && m_working[row].name == name)
            return false;
    return true;
}

void CMonitorDlg::OnDefault()
{
    m_port = kDefaultPort;
    ShowMembers();
}

void CMonitorDlg::OnAdd()
{
    if (!TakeMembers())
        return;
    if (!IsNameAvailable(m_name, -1)) {
        StationMessageBox(this, StationString::kInvalidInstanceName, MessageIcon::Stop);
        return;
    }
    // autoStartup is stored as 0 or 1.
    const int start = m_start ? 1 : 0;
    // A new record must differ from every existing one in port, monitor or start flag, whatever
    // its name: adding "B" on port 5210, monitor 0, off beside "A" with the same three values is
    // refused.
    const bool duplicate = std::any_of(m_working.begin(), m_working.end(), [&](const MatrixInstanceInfo& other) {
        return other.port == m_port && other.monitor == m_monitor && other.autoStartup == start;
    });
    if (duplicate) {
        StationMessageBox(this, StationString::kDuplicatedInstance, MessageIcon::Stop);
        return;
    }
    // The record and its row are appended together, so their indices stay in step.
    m_working.push_back({m_name, m_port, m_monitor, start});
    m_list->addTopLevelItem(new QTreeWidgetItem(m_list));
    SetRowTexts(static_cast<int>(m_working.size()) - 1, m_working.back());
}

void CMonitorDlg::OnUpdate()
{
    const int row = SelectedRow();
    // TakeMembers runs only when a row is selected, so the port message can appear only then.
    if (row < 0 || !TakeMembers())
        return;
    if (!IsNameAvailable(m_name, row)) {
        StationMessageBox(this, StationString::kInvalidInstanceName, MessageIcon::Stop);
        return;
    }
    // The row's record is replaced whole by the members, and its row texts are redrawn from it.
    m_working[static_cast<size_t>(row)] = {m_name, m_port, m_monitor, m_start ? 1 : 0};
    SetRowTexts(row, m_working[static_cast<size_t>(row)]);
}

void CMonitorDlg::OnDelete()
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    // The record and the tree row are removed at the same index; takeTopLevelItem hands the item
    // over, so it is deleted here.
    m_working.erase(m_working.begin() + row);
    delete m_list->takeTopLevelItem(row);
}

void CMonitorDlg::accept()
{
    // Any stored name that is absent from the working list, matched exactly, loses its file and
    // its start-at-login entry.
    for (const MatrixInstanceInfo& old : m_config.GetInstances()) {
        const bool kept = std::any_of(m_working.begin(), m_working.end(),
                                      [&](const MatrixInstanceInfo& instance) { return instance.name == old.name; });
        if (kept)
            continue;
        m_config.RemoveInstance(old.name);
        SetInstanceStartWithWindows(old.name, false);
    }
    // Every remaining instance then gets its start-at-login entry set from its flag, whether on or
    // off.
    for (const MatrixInstanceInfo& instance : m_working)
        SetInstanceStartWithWindows(instance.name, instance.autoStartup != 0);
    std::vector<MatrixInstanceInfo> instances = m_working;
    // The store never receives an empty list: with every row deleted it gets one record with the
    // translated default name, port 5210, monitor 0 and no autostart.
    if (instances.empty())
        instances.push_back({TranslatedString(StationString::kDefaultInstanceName).toStdString(), kDefaultPort, 0, 0});
    m_config.SetInstances(std::move(instances));
    CStationDialog::accept();
}
