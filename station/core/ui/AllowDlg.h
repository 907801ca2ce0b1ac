#pragma once
// The allow-list dialog: which client IPv4 addresses may connect to the
// command service. The settings dialog hands it the allow-all flag and the
// list and takes them back after OK; nothing is stored here.
#include <string>
#include <vector>

#include "station/core/ui/StationDialog.h"

class CIPAddressEdit;
class QCheckBox;
class QListWidget;

class CAllowDlg : public CStationDialog {
    Q_OBJECT

public:
    CAllowDlg(QWidget* parent, bool allowAll, std::vector<std::string> hosts);

    bool AllowAll() const { return m_allowAll; }
    const std::vector<std::string>& Hosts() const { return m_hosts; }
    // Set by Add and Delete, never cleared.
    bool Changed() const { return m_changed; }

    QCheckBox* AllowAllBox() const { return m_allowAllBox; }
    CIPAddressEdit* AddressEdit() const { return m_address; }
    QListWidget* HostList() const { return m_list; }
    CStationButton* AddButton() const { return m_add; }
    CStationButton* DeleteButton() const { return m_delete; }

public slots:
    void accept() override;

protected:
    void OnInitDialog() override;

private:
    void OnAllowAll();
    void OnAdd();
    void OnDelete();
    void UpdateButtons();
    void EnableHostControls();

    bool m_allowAll;
    std::vector<std::string> m_hosts;
    bool m_changed = false;
    QCheckBox* m_allowAllBox;
    CIPAddressEdit* m_address;
    QListWidget* m_list;
    CStationButton* m_add;
    CStationButton* m_delete;
};
