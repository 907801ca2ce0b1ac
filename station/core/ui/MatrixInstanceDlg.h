#pragma once
// The instance chooser shown at start-up when the PC has several monitors
// and the command line names neither a monitor nor an instance. "Start"
// yields the chosen instance's name, port, monitor and autostart flag;
// "Option..." opens the instance option dialog.
#include <QRect>
#include <string>
#include <vector>

#include "station/core/ui/StationDialog.h"

class CMatrixConfig;
class QComboBox;

// The first record of the store's instance list with exactly that name;
// 5210, monitor 0 and off when none has it.
int LookupInstancePort(const CMatrixConfig& config, const std::string& name);
int LookupInstanceMonitor(const CMatrixConfig& config, const std::string& name);
bool LookupInstanceAutoStart(const CMatrixConfig& config, const std::string& name);

class CMatrixInstanceDlg : public CStationDialog {
    Q_OBJECT

public:
    // `monitors`: the monitors' rectangles in the station's monitor order,
    // for the option dialog.
    CMatrixInstanceDlg(QWidget* parent, CMatrixConfig& config, std::vector<QRect> monitors);

    const std::string& InstanceName() const { return m_name; }
    int Port() const { return m_port; }
    int Monitor() const { return m_monitor; }
    bool StartWithWindows() const { return m_startWithWindows; }

    QComboBox* InstanceBox() const { return m_instances; }
    CStationButton* OptionButton() const { return m_option; }

public slots:
    void accept() override;

protected:
    void OnInitDialog() override;

private:
    void OnOption();
    // Fills the combo box from the store's list, sorted by name, and selects
    // the first.
    void FillInstances();

    CMatrixConfig& m_config;
    std::vector<QRect> m_monitors;
    std::string m_name;
    int m_port = 5210;
    int m_monitor = 0;
    bool m_startWithWindows = false;
    QComboBox* m_instances;
    CStationButton* m_option;
};
