/*
 * Drives the PTZ dialog. A pane change becomes a camera record through the station and is queued
 * to the worker for login; the worker's queued report then hands the session number and URL to the
 * panel, along with the dialog's own client. Digital PTZ leaves the camera alone: the panel
 * reports held direction buttons here, and a 50 ms timer asks the station to step the selected
 * pane's fisheye view at a rising speed. m_paneDigitalPtz carries the pane's zoom state from the
 * pane change to the session start, where the panel is given it.
 */
#include "station/bridge/ptz/PTZControlDlg.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMetaObject>
#include <QVBoxLayout>

#include "station/core/StringResources.h"
#include "station/core/XaTrans.h"

namespace {

QString NotAvailable()
{
    std::string text;
    LoadTranslatedString(text, StationString::kPTZNotAvailable);
    return QString::fromStdString(text);
}

} // namespace

CPTZControlDlg::CPTZControlDlg(IPTZStation* station, QWidget* parent)
    : QDialog(parent), m_station(station), m_worker(std::make_unique<CPTZCtrlWorker>())
{
    m_client.SetCommandPort(CXASPClient::kDefaultCommandPort);
    m_client.SetConnectTimeout(CXASPClient::kDefaultConnectTimeoutMs);
    m_worker->SetOwner(this);
    m_worker->Start();

    setObjectName(QStringLiteral("PTZControlDlg"));
    setWindowTitle(QStringLiteral("PTZ Control"));
    m_captionBar = new QLabel(NotAvailable(), this);
    m_captionBar->setObjectName(QStringLiteral("1839"));
    m_captionBar->setAutoFillBackground(true);
    m_captionBar->setStyleSheet(QStringLiteral("background: #3a5f8f; color: white; padding: 3px; font-weight: bold;"));

    auto* group = new QGroupBox(QStringLiteral("PTZ"), this);
    m_cameraList = new QComboBox(group);
    m_cameraList->setObjectName(QStringLiteral("1896"));
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(m_cameraList);

    m_panel = new CPTZPanelDlg(this);
    m_panel->SetButtonCallback([this](int code, int digitalPtz) { OnButtonCallback(code, digitalPtz); });
    m_panel->SetOwnerNotification([this](int flag) { OnDigitalPtzChanged(flag); });

    // The fisheye group stays out of sight: the dialog is cut off above it.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_captionBar);
    layout->addWidget(group);
    layout->addWidget(m_panel, 0, Qt::AlignHCenter);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    ShowNoCamera();
    CXaTrans::TranslateDialog(this);

    m_dptzTimer.setInterval(kDigitalPtzPeriodMs);
    connect(&m_dptzTimer, &QTimer::timeout, this, &CPTZControlDlg::OnDigitalPtzTimer);
}

CPTZControlDlg::~CPTZControlDlg()
{
    // The worker's thread reports to this dialog: it ends (and logs the
    // camera out) while the dialog is whole.
    m_worker.reset();
}

void CPTZControlDlg::SetReplyWaits(const XaspReplyWaits& waits)
{
    m_client.SetReplyWaits(waits);
    m_worker->SetReplyWaits(waits);
}

void CPTZControlDlg::ShowNoCamera()
{
    m_cameraList->clear();
    m_cameraList->addItem(NotAvailable());
    m_cameraList->setCurrentIndex(0);
}

void CPTZControlDlg::PostPaneChanged(int pane)
{
    QMetaObject::invokeMethod(this, [this, pane] { OnPaneChanged(pane); }, Qt::QueuedConnection);
}

void CPTZControlDlg::OnPaneChanged(int pane)
{
    auto record = std::make_shared<PTZCameraRecord>();
    int digitalZoom = 0;
    // A missing station or a negative pane is handled like a pane that shows no camera.
    if (m_station != nullptr && pane >= 0 && m_station->PaneCamera(pane, *record, digitalZoom)) {
        m_paneDigitalPtz = digitalZoom;
        // Only the pane's one camera is listed, and the list is rebuilt, so SelectCamera finds its
        // label at index 0.
        m_cameras = {record};
        m_cameraList->clear();
        m_cameraList->addItem(QString::fromStdString(record->cameraLabel));
        // A new record on every report: the same camera is logged in again.
        SelectCamera(record);
        return;
    }
    m_cameras.clear();
    ShowNoCamera();
    // A null request, which has the worker log the current camera out, is queued only when a
    // camera was selected; otherwise only the stored zoom state is cleared.
    if (m_selected)
        SelectCamera(nullptr);
    else
        m_paneDigitalPtz = 0;
}

void CPTZControlDlg::SelectCamera(std::shared_ptr<const PTZCameraRecord> record)
{
    // The request is queued and the panel reset together, so the panel drops the old session while
    // the worker changes cameras; the panel has no client until OnSessionStarted.
    m_worker->QueueRequest(CPTZCtrlWorker::kConnect, record);
    m_panel->ResetSession();
    if (record) {
        m_captionBar->setText(QString::fromStdString(record->cameraName));
        const int at = m_cameraList->findText(QString::fromStdString(record->cameraLabel));
        if (at < 0)
            m_cameraList->addItem(QString::fromStdString(record->cameraLabel));
        // The label is added when absent, e.g. when the caller did not come through OnPaneChanged,
        // and that new last row is selected.
        m_cameraList->setCurrentIndex(at < 0 ? m_cameraList->count() - 1 : at);
    } else {
        m_captionBar->setText(NotAvailable());
    }
    m_selected = std::move(record);
    m_panel->SetDigitalPtz(0);
    m_digitalPtz = 0;
    m_panel->RefreshControls();
}

void CPTZControlDlg::PostPTZSessionStarted(uint32_t sessionNo, std::shared_ptr<const PTZCameraRecord> record)
{
    QMetaObject::invokeMethod(
        this, [this, sessionNo, record] { OnSessionStarted(sessionNo, record); }, Qt::QueuedConnection);
}

void CPTZControlDlg::OnSessionStarted(uint32_t sessionNo, const std::shared_ptr<const PTZCameraRecord>& record)
{
    // The commands go to the port the camera's server was logged in on.
    m_client.SetCommandPort(record->commandPort);
    // The panel keeps a pointer to m_client, a member that lives as long as the dialog.
    m_panel->StartSession(&m_client, record->serverUrl, sessionNo, record->protocolVersion);
    m_panel->SetDigitalPtz(m_paneDigitalPtz);
    m_digitalPtz = m_paneDigitalPtz;
    m_panel->RefreshControls();
    emit SessionStarted();
}

void CPTZControlDlg::OnDigitalPtzChanged(int flag)
{
    m_digitalPtz = flag;
    int layout = 0;
    int pane = 0;
    if (m_station != nullptr && m_station->SelectedPane(layout, pane))
        m_station->FisheyePtz(layout, pane, flag, -1, m_dptzSpeed);
}

void CPTZControlDlg::OnButtonCallback(int code, int digitalPtz)
{
    // Plain camera moves are sent by the panel itself; only digital-PTZ presses and releases reach
    // here.
    if (digitalPtz == 0)
        return;
    // Every press and release restarts from the resting speed, so each hold accelerates from
    // scratch.
    m_dptzSpeed = kRestingSpeed;
    if (code != PTZDirection::kStop) {
        m_dptzCode = code;
        m_dptzTimer.start();
        return;
    }
    m_dptzTimer.stop();
    m_dptzCode = -1;
}

void CPTZControlDlg::OnDigitalPtzTimer()
{
    // -1 means no held button, so a tick that fires just after the stop does nothing.
    if (m_dptzCode < 0)
        return;
    // Zoom speeds up by steps, movement by a factor: a held button moves
    // faster and faster.
    if (m_dptzCode == PTZDirection::kZoomIn || m_dptzCode == PTZDirection::kZoomOut)
        m_dptzSpeed += 0.01f;
    else
        m_dptzSpeed *= 1.1f;
    int layout = 0;
    int pane = 0;
    // enable 1 matches the mode the pane is already in, so the station steps it by the held code
    // instead of switching it.
    if (m_station != nullptr && m_station->SelectedPane(layout, pane))
        m_station->FisheyePtz(layout, pane, 1, m_dptzCode, m_dptzSpeed);
}
