#pragma once
// The PTZ panel of the PTZ control dialog: direction, home, zoom and focus
// buttons, the preset and patrol lists, the patrol and speed-dome buttons,
// and the "Enable Digital PTZ" check box. It sends PTZ commands through the
// dialog's XASP client once the dialog started a session on it; with digital
// PTZ on, the direction and zoom buttons steer the pane's digital zoom
// through the button callback instead.
//
// UI thread only. Controls carry their control ids as object names.
#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "xasp/IXASPClient.h"
#include "xasp/PTZSettings.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class CPTZButton;

namespace PTZControlId {
enum : int {
    kTiltUp = 1106,
    kHome = 1107,
    kPanRight = 1108,
    kPanLeft = 1109,
    kTiltDown = 1110,
    kZoomIn = 1111,
    kZoomOut = 1113,
    kFocusNear = 1114,
    kFocusFar = 1115,
    kGroup = 1120,
    kPresetList = 1121,
    kPatrolList = 1122,
    kSpeedDomeMenu = 1897,
    kPresetLabel = 2138,
    kZoomLabel = 2139,
    kFocusLabel = 2140,
    kDigitalPtz = 2174,
    kPatrolButton = 2207,
};
}

// Direction codes of the button callback.
namespace PTZDirection {
enum : int { kStop = 0, kRight = 1, kLeft = 2, kUp = 3, kDown = 4, kZoomIn = 5, kZoomOut = 6 };
}

// The panel's message to itself: go to preset wParam.
inline constexpr uint32_t kWmPTZPresetGo = 0x8029;

class CPTZPanelDlg : public QWidget {
    Q_OBJECT

public:
    // (direction code, digital-PTZ flag).
    using ButtonCallback = std::function<void(int code, int digitalPtz)>;
    // 0x8093 to the owner: the check box changed (the new flag).
    using DigitalPtzChanged = std::function<void(int digitalPtz)>;

    explicit CPTZPanelDlg(QWidget* parent = nullptr);

    void SetButtonCallback(ButtonCallback callback) { m_buttonCallback = std::move(callback); }
    void SetOwnerNotification(DigitalPtzChanged changed) { m_digitalPtzChanged = std::move(changed); }

    // No server, no URL, disconnected, version 2, session zero, settings
    // reset.
    void ResetSession();
    // The session the worker's login started: reads the camera's PTZ
    // settings and refills the lists.
    void StartSession(IXASPClient* client, const std::string& url, uint32_t sessionNo, int protocolVersion);
    // The digital-PTZ flag as the check box shows it.
    void SetDigitalPtz(int flag);
    int DigitalPtz() const { return m_digitalPtz; }
    void RefreshControls();

    // Panel handlers of the PTZ buttons (public for the dialog's scripted
    // use in the demo; the buttons call them).
    void OnButtonDown(int controlId);
    void OnButtonUp(int controlId);
    // 0x8029.
    void OnPresetGo(int presetIndex);

    bool IsConnected() const { return m_connected; }
    bool IsPatrolRunning() const { return m_patrolRunning; }
    int ProtocolVersion() const { return m_protocolVersion; }
    const CPTZSettings& Settings() const { return m_settings; }
    const CPTZSettingsExt& Capabilities() const { return m_capabilities; }
    QWidget* Control(int controlId) const;
    QComboBox* PresetList() const { return m_presets; }
    QComboBox* PatrolList() const { return m_patrols; }
    QPushButton* PatrolButton() const { return m_patrolButton; }
    QCheckBox* DigitalPtzBox() const { return m_digitalPtzBox; }

private:
    void BuildControls();
    CPTZButton* AddButton(int controlId, const QString& textOrBitmap, bool bitmap);
    bool CanSteer() const;
    void FillPresetList();
    void FillPatrolList();
    void ShowPatrolState();
    void SendCommand(const std::string& command);
    void OnPresetSelected(int index);
    void OnPatrolSelected(int index);
    void OnPatrolButton();
    void OnSpeedDomeMenu();
    void OnDigitalPtzToggled(bool checked);
    void SendPatrolCommand(int choice, bool running);

    IXASPClient* m_client = nullptr;
    std::string m_url;
    XaspSessionRecord m_session;
    int m_protocolVersion = 2;
    bool m_connected = false;
    CPTZSettings m_settings;
    CPTZSettingsExt m_capabilities;
    bool m_ptzAvailable = false;
    bool m_patrolRunning = false;
    int m_patrolChoice = -1;
    int m_digitalPtz = 0;
    // Set while the lists are refilled: their selection changes are the
    // panel's own, not the operator's.
    bool m_filling = false;
    ButtonCallback m_buttonCallback;
    DigitalPtzChanged m_digitalPtzChanged;

    std::map<int, QWidget*> m_controls;
    QComboBox* m_presets = nullptr;
    QComboBox* m_patrols = nullptr;
    QPushButton* m_patrolButton = nullptr;
    QPushButton* m_speedDome = nullptr;
    QCheckBox* m_digitalPtzBox = nullptr;
};
