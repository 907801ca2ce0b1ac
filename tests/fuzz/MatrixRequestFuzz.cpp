// Fuzz target of the XAMX/1.0 request-head readers: the input is a request
// head as a management client would send it. Every method's reader runs over
// it, and these properties are checked: the request line never yields a word
// longer than the station takes, masking passwords twice changes nothing more
// than masking them once, a VIEWSETTING read holds no more positions and
// cameras than the limits, and a POSWHITELIST no more entries.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "station/command/MatrixRequest.h"
#include "station/core/MatrixConfig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view head(reinterpret_cast<const char*>(data), size);

    const MatrixRequestLine line = ParseMatrixRequestLine(head);
    if (line.method.size() > kMaxRequestWord || line.protocol.size() > kMaxRequestWord)
        std::abort();

    PaneCameraInfo request;
    std::string alarmText;
    ReadShowRequest(head, request);
    ReadHideRequest(head, request);
    ReadAlarmHappenRequest(head, request, alarmText);
    ReadAlarmDisappearRequest(head, request);
    ReadFocusCamRequest(head, request);
    ReadModifyStreamProfileRequest(head, request);
    int first = 0;
    int second = 0;
    ReadSwitchChannelRequest(head, first, second);
    int gridType = 0;
    if (ReadChangeGridRequest(head, gridType) && (gridType < 0 || gridType > 17))
        std::abort();
    FailoverRequest failover;
    ReadStartFailoverRequest(head, failover);
    ReadUserSessionNumber(head);

    ViewSettingRequest view;
    if (ReadViewSettingRequest(head, view) == ViewSettingRead::Ok) {
        if (view.panes.size() > static_cast<size_t>(kMaxViewPositions))
            std::abort();
        size_t cameras = 0;
        for (const auto& [position, list] : view.panes)
            cameras += list.size();
        if (cameras > static_cast<size_t>(kMaxViewCameras))
            std::abort();
    }
    ReadGotoViewRequest(head, request);
    ReadTourRequest(head, request);
    int enable = 0;
    ReadAutoScanRequest(head, enable);
    ReadImvRequest(head, request);
    ReadDigitalPtzRequest(head, request);
    ReadIvsRequest(head, request);
    int recordIndex = 0;
    ReadRecordModeRequest(head, first, second, recordIndex);
    DisplayOptions options;
    uint32_t interval = 0;
    SetOptionChanges changes;
    ReadSetOptionRequest(head, options, interval, changes);
    std::vector<std::string> whiteList;
    if (ReadPosWhiteListRequest(head, whiteList) && whiteList.size() > static_cast<size_t>(kMaxPosWhiteListEntries))
        std::abort();

    const std::string masked = MaskSecretsInHead(head);
    if (MaskSecretsInHead(masked) != masked)
        std::abort();
    return 0;
}
