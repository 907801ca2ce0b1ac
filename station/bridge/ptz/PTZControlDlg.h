#pragma once
// The "PTZ Control" dialog: follows the pane to steer on the first screen,
// has its worker log the pane's camera in, and hands the session to its PTZ
// panel; with "Enable Digital PTZ" it steps the pane's digital zoom every
// 50 ms while a direction or zoom button is held.
//
// UI thread only, apart from the worker's report (PostPTZSessionStarted),
// which is queued to the UI thread. The station's application object holds
// the dialog for the whole run; the message numbers of its inputs are kept as
// names: kWmPTZSessionStarted (0x802B), kWmPTZDigitalPtzChanged (0x8093),
// kWmPTZPaneChanged (0x80DF), kWmPTZPresetGo (0x8029, the panel's own).
#include <QDialog>
#include <QTimer>

#include <memory>
#include <vector>

#include "station/bridge/ptz/IPTZStation.h"
#include "station/bridge/ptz/PTZCtrlWorker.h"
#include "station/bridge/ptz/PTZPanelDlg.h"
#include "xasp/XASPClient.h"

class QComboBox;
class QLabel;

inline constexpr uint32_t kWmPTZDigitalPtzChanged = 0x8093;
inline constexpr uint32_t kWmPTZPaneChanged = 0x80DF;

class CPTZControlDlg : public QDialog, public IPTZCtrlOwner {
    Q_OBJECT

public:
    static constexpr int kDigitalPtzPeriodMs = 50;
    static constexpr float kRestingSpeed = 1.001f;

    // The worker starts here. `station` may be null (no pane follows).
    explicit CPTZControlDlg(IPTZStation* station = nullptr, QWidget* parent = nullptr);
    ~CPTZControlDlg() override;

    void SetStation(IPTZStation* station) { m_station = station; }
    // Before a camera is selected: the waits of the worker's and the panel's
    // clients (tests shorten them).
    void SetReplyWaits(const XaspReplyWaits& waits);

    // 0x80DF: the pane to steer changed (negative: none). Any thread.
    void PostPaneChanged(int pane);
    void OnPaneChanged(int pane);
    // Selects a camera (null: none): the worker logs it in, the panel waits
    // for the session.
    void SelectCamera(std::shared_ptr<const PTZCameraRecord> record);

    // IPTZCtrlOwner (the worker's thread).
    void PostPTZSessionStarted(uint32_t sessionNo, std::shared_ptr<const PTZCameraRecord> record) override;

    CPTZPanelDlg& Panel() { return *m_panel; }
    QComboBox* CameraList() const { return m_cameraList; }
    QLabel* CaptionBar() const { return m_captionBar; }
    const QTimer& DigitalPtzTimer() const { return m_dptzTimer; }
    float DigitalPtzSpeed() const { return m_dptzSpeed; }

signals:
    // After the panel took a session (for tools that wait for it).
    void SessionStarted();

private:
    void OnSessionStarted(uint32_t sessionNo, const std::shared_ptr<const PTZCameraRecord>& record);
    void OnDigitalPtzChanged(int flag);
    void OnButtonCallback(int code, int digitalPtz);
    void OnDigitalPtzTimer();
    void ShowNoCamera();

    IPTZStation* m_station;
    QLabel* m_captionBar = nullptr;
    QComboBox* m_cameraList = nullptr;
    CPTZPanelDlg* m_panel = nullptr;
    CXASPClient m_client;
    std::unique_ptr<CPTZCtrlWorker> m_worker;
    std::vector<std::shared_ptr<const PTZCameraRecord>> m_cameras;
    std::shared_ptr<const PTZCameraRecord> m_selected;
    int m_paneDigitalPtz = 0;
    int m_digitalPtz = 0;
    QTimer m_dptzTimer;
    float m_dptzSpeed = kRestingSpeed;
    int m_dptzCode = -1;
};
