// Fuzz target of the XAMX/1.0 request-head readers: the input is a request
// head as a management client would send it. Every method's reader runs over
// it, and two properties are checked: the request line never yields a word
// longer than the station takes, and masking passwords twice changes nothing
// more than masking them once.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "station/command/MatrixRequest.h"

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
    ReadStartFailoverRequest(head);
    ReadUserSessionNumber(head);

    const std::string masked = MaskPasswordsInHead(head);
    if (MaskPasswordsInHead(masked) != masked)
        std::abort();
    return 0;
}
