/*
 * Edits an allow-all flag and a list of host addresses: the constructor lays out the check box,
 * the address field with Add, the list with Delete, and OK and Cancel, and OnInitDialog fills the
 * list from the hosts. m_hosts and the list rows are kept in step, row i holding m_hosts[i],
 * because Delete erases by row. Add and Delete are enabled from the allow-all flag, whether the
 * address is complete and whether a row is selected.
 */
#include "station/core/ui/AllowDlg.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QListWidget>
#include <algorithm>

#include "station/core/StringResources.h"
#include "station/core/ui/IPAddressEdit.h"
#include "station/core/ui/StationMessageBox.h"

CAllowDlg::CAllowDlg(QWidget* parent, bool allowAll, std::vector<std::string> hosts)
    : CStationDialog(parent), m_allowAll(allowAll), m_hosts(std::move(hosts)),
      m_allowAllBox(new QCheckBox(QStringLiteral("Allow All Hosts"), this)), m_address(new CIPAddressEdit(this)),
      m_list(new QListWidget(this)), m_add(MakeActionButton(QStringLiteral("Add"))),
      m_delete(MakeActionButton(QStringLiteral("Delete")))
{
    setWindowTitle(QStringLiteral("Allow Hosts List"));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);

    auto* layout = new QGridLayout(this);
    layout->addWidget(m_allowAllBox, 0, 0, 1, 2);
    layout->addWidget(m_address, 1, 0);
    layout->addWidget(m_add, 1, 1);
    layout->addWidget(m_list, 2, 0);
    layout->addWidget(m_delete, 2, 1, Qt::AlignTop);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(MakeOkButton());
    buttons->addWidget(MakeCancelButton());
    layout->addLayout(buttons, 3, 0, 1, 2);

    // clicked fires on user clicks only, not on setChecked, so OnInitDialog applies the flag to
    // the controls itself.
    connect(m_allowAllBox, &QCheckBox::clicked, this, &CAllowDlg::OnAllowAll);
    connect(m_add, &QPushButton::clicked, this, &CAllowDlg::OnAdd);
    connect(m_delete, &QPushButton::clicked, this, &CAllowDlg::OnDelete);
    // Add and Delete follow the address field and the selection as they
    // change.
    connect(m_address, &CIPAddressEdit::changed, this, &CAllowDlg::UpdateButtons);
    connect(m_list, &QListWidget::itemSelectionChanged, this, &CAllowDlg::UpdateButtons);
}

void CAllowDlg::OnInitDialog()
{
    for (const std::string& host : m_hosts) {
        const QString text = QString::fromStdString(host);
        // Exact, case-sensitive duplicates are listed once; hosts {a, b, a} give two rows.
        if (m_list->findItems(text, Qt::MatchExactly | Qt::MatchCaseSensitive).isEmpty())
            m_list->addItem(text);
    }
    // Rebuilt only when duplicates were dropped, so m_hosts again matches the rows one to one.
    if (static_cast<size_t>(m_list->count()) < m_hosts.size()) {
        m_hosts.clear();
        for (int row = 0; row < m_list->count(); ++row)
            m_hosts.push_back(m_list->item(row)->text().toStdString());
    }
    m_allowAllBox->setChecked(m_allowAll);
    EnableHostControls();
}

void CAllowDlg::EnableHostControls()
{
    m_address->setEnabled(!m_allowAll);
    m_list->setEnabled(!m_allowAll);
    UpdateButtons();
}

void CAllowDlg::UpdateButtons()
{
    m_add->setEnabled(!m_allowAll && m_address->IsComplete());
    m_delete->setEnabled(!m_allowAll && !m_list->selectedItems().isEmpty());
}

void CAllowDlg::OnAllowAll()
{
    m_allowAll = m_allowAllBox->isChecked();
    EnableHostControls();
}

void CAllowDlg::OnAdd()
{
    if (!m_address->IsComplete())
        return;
    const std::string text = m_address->Text();
    // Checked against m_hosts, which matches the list, so the same text is never listed twice.
    if (std::find(m_hosts.begin(), m_hosts.end(), text) != m_hosts.end()) {
        StationMessageBox(this, StationString::kDuplicatedAddress, MessageIcon::Stop);
        return;
    }
    m_hosts.push_back(text);
    m_list->addItem(QString::fromStdString(text));
    m_address->Clear();
    m_changed = true;
}

void CAllowDlg::OnDelete()
{
    const int row = m_list->currentRow();
    if (row < 0 || m_list->selectedItems().isEmpty())
        return;
    // Erasing at the list row relies on m_hosts matching the rows.
    m_hosts.erase(m_hosts.begin() + row);
    delete m_list->takeItem(row);
    m_changed = true;
}

void CAllowDlg::accept()
{
    m_allowAll = m_allowAllBox->isChecked();
    // The flag is read again from the box. An empty list without allow-all asks for confirmation,
    // and any answer but Yes keeps the dialog open.
    if (!m_allowAll && m_hosts.empty() &&
        StationMessageBox(this, StationString::kEmptyAllowList, MessageIcon::Warning, MessageButtons::YesNo) !=
            MessageAnswer::Yes)
        return;
    CStationDialog::accept();
}
