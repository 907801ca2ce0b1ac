/*
 * Answers the PTZ dialog's questions from the matrix server and the first screen's view manager. A
 * pane's camera is found in two steps: the pane record of the current layout gives a slot and a
 * device, and the matrix cell holding that device gives the port, name and URL. The server then
 * adds the cell's login and the pane's fisheye state. Digital-zoom requests are passed straight to
 * the server.
 */
#include "station/bridge/ptz/MatrixPTZStation.h"

#include "station/command/MatrixServer.h"
#include "station/command/ViewChannelInfo.h"
#include "station/video/IViewMgr.h"

bool CMatrixPTZStation::PaneCamera(int pane, PTZCameraRecord& record, int& digitalZoomState)
{
    IViewMgr* viewMgr = m_server.ViewMgr();
    if (viewMgr == nullptr || pane < 0)
        return false;
    const int layout = viewMgr->GetLayoutType();
    ViewChannelInfo paneRecord;
    if (!viewMgr->GetPaneRecord(layout, pane, paneRecord) || !paneRecord.deviceId.IsValid())
        return false;
    MatrixCameraInfo cell;
    if (!m_server.FindCellByDevice(paneRecord.slotIndex, paneRecord.deviceId, cell))
        return false;
    record.commandPort = cell.port;
    record.cameraName = cell.cameraName;
    record.cameraLabel = cell.cameraName;
    record.serverUrl = cell.url;
    // Any stream protocol version of 2.0 or more maps to 2; a lower one, e.g. 1.5, maps to 1.
    record.protocolVersion = cell.streamProtocolVersion >= 2.0f ? 2 : 1;
    m_server.GetCellLogin(cell.slotIndex, record.userName, record.password);
    digitalZoomState = 0;
    m_server.GetCellFisheyePosition(layout, pane, digitalZoomState);
    return true;
}

bool CMatrixPTZStation::SelectedPane(int& layoutType, int& pane)
{
    IViewMgr* viewMgr = m_server.ViewMgr();
    if (viewMgr == nullptr)
        return false;
    layoutType = viewMgr->GetLayoutType();
    pane = viewMgr->GetSelectedPane();
    return true;
}

bool CMatrixPTZStation::FisheyePtz(int layoutType, int pane, int enable, int operation, float speed)
{
    return m_server.FisheyePtz(layoutType, pane, enable, operation, speed);
}
