#pragma once
// The PTZ control dialog's station: the matrix server's cells and server
// logins and the first screen's view manager.
#include "station/bridge/ptz/IPTZStation.h"

class CMatrixServer;

class CMatrixPTZStation : public IPTZStation {
public:
    explicit CMatrixPTZStation(CMatrixServer& server) : m_server(server) {}

    bool PaneCamera(int pane, PTZCameraRecord& record, int& digitalZoomState) override;
    bool SelectedPane(int& layoutType, int& pane) override;
    bool FisheyePtz(int layoutType, int pane, int enable, int operation, float speed) override;

private:
    CMatrixServer& m_server;
};
