#pragma once
// The settings dialog: the command service's TCP port, the station password,
// starting at login and GPU fisheye dewarping, and (through the allow-list
// dialog) which client addresses may connect. It works on copies and, on
// OK, writes the configuration store, writes or removes the autostart entry
// and reports what the running station must change to its owner.
#include <functional>
#include <string>
#include <vector>

#include "station/core/ui/StationDialog.h"

class CMatrixConfig;
class QCheckBox;
class QLineEdit;

// What the settings dialog asks of the running station.
struct ConfigDlgHooks {
    // The port or the allow list changed: stop the command service, reset it,
    // give it the allow list and the port and start it again. False when it
    // cannot start (another program holds the port); the dialog then stays
    // open for another port. Without it nothing is restarted.
    std::function<bool(int port, bool allowAll, const std::vector<std::string>& allowList)> restartCommandService;
    // The GPU dewarping choice changed: hand it to the live view.
    std::function<void(bool enabled)> applyGpuDewarp;
    // "Let Me Dump": a fault in the UI thread, so the crash dump and restart
    // can be tried out. Without it the thread raises SIGSEGV.
    std::function<void()> raiseTestFault;
};

class CConfigDlg : public CStationDialog {
    Q_OBJECT

public:
    static constexpr int kDefaultPort = 5210;
    static constexpr int kMaxPasswordLength = 255;

    // `dumpTestEnabled`: the EnableDumpTest setting, which shows "Let Me Dump".
    CConfigDlg(QWidget* parent, CMatrixConfig& config, ConfigDlgHooks hooks = {}, bool dumpTestEnabled = false);

    QLineEdit* PortEdit() const { return m_port; }
    QLineEdit* PasswordEdit() const { return m_password; }
    QLineEdit* ConfirmEdit() const { return m_confirm; }
    QCheckBox* StartAtLoginBox() const { return m_startAtLogin; }
    QCheckBox* GpuDewarpBox() const { return m_gpuDewarp; }
    CStationButton* AllowListButton() const { return m_allowListButton; }
    CStationButton* DumpButton() const { return m_dumpButton; }
    bool AllowListChanged() const { return m_allowListChanged; }

public slots:
    void accept() override;

protected:
    void OnInitDialog() override;

private:
    void OnAllowList();
    void OnLetMeDump();
    // The port field as a port number; false (with the message) otherwise.
    bool TakePort(int& port);

    CMatrixConfig& m_config;
    ConfigDlgHooks m_hooks;
    bool m_dumpTestEnabled;
    int m_allowAll = 0;
    std::vector<std::string> m_allowList;
    bool m_allowListChanged = false;

    QLineEdit* m_port;
    QLineEdit* m_password;
    QLineEdit* m_confirm;
    QCheckBox* m_startAtLogin;
    QCheckBox* m_gpuDewarp;
    CStationButton* m_allowListButton;
    CStationButton* m_dumpButton;
};
