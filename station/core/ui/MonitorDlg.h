#pragma once
// The instance option dialog: adds, changes and deletes station instances
// (name, command-service port, monitor, start at login) in a working copy
// of the store's instance list. OK replaces the store's list, deletes the
// files and autostart entries of instances that are gone and writes the
// autostart entries of the rest; the instance chooser then writes each
// instance's file.
#include <QRect>
#include <string>
#include <vector>

#include "station/core/MatrixConfig.h"
#include "station/core/ui/StationDialog.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QTreeWidget;

class CMonitorDlg : public CStationDialog {
    Q_OBJECT

public:
    static constexpr int kDefaultPort = 5210;
    static constexpr int kMaxNameLength = 255;

    // `monitors`: the monitors' rectangles in the station's monitor order.
    CMonitorDlg(QWidget* parent, CMatrixConfig& config, std::vector<QRect> monitors);

    const std::vector<MatrixInstanceInfo>& WorkingList() const { return m_working; }

    QLineEdit* NameEdit() const { return m_nameEdit; }
    QLineEdit* PortEdit() const { return m_portEdit; }
    QComboBox* MonitorBox() const { return m_monitorBox; }
    QCheckBox* StartAtLoginBox() const { return m_startBox; }
    QTreeWidget* InstanceList() const { return m_list; }
    CStationButton* DefaultButton() const { return m_default; }
    CStationButton* AddButton() const { return m_add; }
    CStationButton* DeleteButton() const { return m_delete; }
    CStationButton* UpdateButton() const { return m_update; }

public slots:
    void accept() override;

protected:
    void OnInitDialog() override;

private:
    void OnSelectionChanged();
    void OnDefault();
    void OnAdd();
    void OnUpdate();
    void OnDelete();

    // The controls into the members; false, with the message, for a port
    // outside 1..65535.
    bool TakeMembers();
    void ShowMembers();
    int SelectedRow() const;
    // An instance name the list can take: not empty, usable in a file name,
    // and held by no other row than `exceptRow`.
    bool IsNameAvailable(const std::string& name, int exceptRow) const;
    void SetRowTexts(int row, const MatrixInstanceInfo& instance);

    CMatrixConfig& m_config;
    std::vector<QRect> m_monitors;
    std::vector<MatrixInstanceInfo> m_working;

    std::string m_name;
    int m_port = kDefaultPort;
    int m_monitor = 0;
    bool m_start = false;

    QLineEdit* m_nameEdit;
    QLineEdit* m_portEdit;
    QComboBox* m_monitorBox;
    QCheckBox* m_startBox;
    QTreeWidget* m_list;
    CStationButton* m_default;
    CStationButton* m_add;
    CStationButton* m_delete;
    CStationButton* m_update;
};
