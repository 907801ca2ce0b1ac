#include "station/command/MatrixRequest.h"

#include <cctype>

#include "station/command/HeaderReaders.h"
#include "station/core/CodePage.h"

namespace {

bool IsSpace(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// One white-space-separated word from `pos` on, as "%s" reads it.
std::string NextWord(std::string_view text, size_t& pos)
{
    while (pos < text.size() && IsSpace(text[pos]))
        ++pos;
    const size_t start = pos;
    while (pos < text.size() && !IsSpace(text[pos]))
        ++pos;
    std::string word(text.substr(start, pos - start));
    return word.size() > kMaxRequestWord ? std::string() : word;
}

std::string_view UpToNul(std::string_view head)
{
    const size_t nul = head.find('\0');
    return nul == std::string_view::npos ? head : head.substr(0, nul);
}

void ReadText(std::string_view head, const char* key, std::string& target)
{
    GetHeaderString(head, key, target);
}

// Server and camera names come as UTF-8; a name that is not valid UTF-8 is
// kept as received.
void ReadName(std::string_view head, const char* key, std::string& target)
{
    if (GetHeaderString(head, key, target))
        Utf8ToAnsiInPlace(target);
}

void ReadInt(std::string_view head, const char* key, int& target)
{
    GetHeaderInt(head, key, target);
}

void ReadUnsigned(std::string_view head, const char* key, uint32_t& target)
{
    int value = static_cast<int>(target);
    GetHeaderUInt(head, key, value);
    target = static_cast<uint32_t>(value);
}

void ReadFloat(std::string_view head, const char* key, float& target)
{
    GetHeaderFloat(head, key, target);
}

DeviceUniqueId ReadIdentity(std::string_view head)
{
    std::string form;
    GetHeaderValue(head, "DeviceUniqueID:", form);
    return DeviceUniqueId::Parse(form);
}

bool ReadUrl(std::string_view head, PaneCameraInfo& request)
{
    return GetHeaderString(head, "Url:", request.camera.url);
}

void ReadAlarmText(std::string_view head, MatrixCameraInfo& camera)
{
    ReadText(head, "AlarmDesc:", camera.alarmText);
    if (!camera.alarmText.empty())
        camera.alarmFlag = 1;
}

void ReadServerTexts(std::string_view head, PaneCameraInfo& request)
{
    ReadText(head, "ServerType:", request.serverType);
    ReadText(head, "ServerVersion:", request.serverVersion);
    ReadText(head, "ServerUName:", request.userName);
    ReadText(head, "ServerPass:", request.password);
}

} // namespace

MatrixRequestLine ParseMatrixRequestLine(std::string_view head)
{
    head = UpToNul(head);
    size_t pos = 0;
    MatrixRequestLine line;
    line.method = NextWord(head, pos);
    line.protocol = NextWord(head, pos);
    return line;
}

std::string ReadUserSessionNumber(std::string_view head)
{
    std::string session;
    GetHeaderWordString(head, "UserSessionNo:", session);
    return session;
}

namespace {

// The camera keys SHOW and FOCUSCAM share.
void ReadCameraKeys(std::string_view head, PaneCameraInfo& request)
{
    MatrixCameraInfo& camera = request.camera;
    ReadInt(head, "Port:", camera.port);
    ReadName(head, "ServerName:", camera.serverName);
    ReadName(head, "CameraName:", camera.cameraName);
    ReadText(head, "CameraType:", camera.cameraType);
    ReadText(head, "CurrProfile:", camera.currentProfile);
    camera.deviceId = ReadIdentity(head);
    ReadInt(head, "GridType:", request.gridType);
    ReadInt(head, "GridIndex:", request.gridIndex);
    ReadServerTexts(head, request);
    ReadUnsigned(head, "SerialNum:", camera.serialNumber);
    ReadFloat(head, "XASPVersion:", camera.streamProtocolVersion);
}

// The pane keys HIDE and ALARMDISAPEAR share; their server name is kept as
// received.
void ReadPaneKeys(std::string_view head, PaneCameraInfo& request)
{
    MatrixCameraInfo& camera = request.camera;
    ReadInt(head, "Port:", camera.port);
    camera.deviceId = ReadIdentity(head);
    ReadText(head, "ServerName:", camera.serverName);
    ReadInt(head, "GridType:", request.gridType);
    ReadInt(head, "GridIndex:", request.gridIndex);
    ReadUnsigned(head, "SerialNum:", camera.serialNumber);
}

} // namespace

bool ReadShowRequest(std::string_view head, PaneCameraInfo& request)
{
    request = PaneCameraInfo{};
    request.viewIndex = 0;
    if (!ReadUrl(head, request))
        return false;
    ReadCameraKeys(head, request);
    ReadAlarmText(head, request.camera);
    ReadInt(head, "ViewIndex:", request.viewIndex);
    ReadInt(head, "ModifyURL:", request.camera.modifyUrlFlag);
    ReadInt(head, "ForceReconnect:", request.camera.forceReconnectFlag);
    return true;
}

bool ReadHideRequest(std::string_view head, PaneCameraInfo& request)
{
    request = PaneCameraInfo{};
    request.viewIndex = -1;
    if (!ReadUrl(head, request))
        return false;
    ReadPaneKeys(head, request);
    ReadInt(head, "ViewIndex:", request.viewIndex);
    ReadAlarmText(head, request.camera);
    return true;
}

bool ReadAlarmHappenRequest(std::string_view head, PaneCameraInfo& request, std::string& alarmText)
{
    request = PaneCameraInfo{};
    alarmText.clear();
    if (!ReadUrl(head, request))
        return false;
    ReadInt(head, "Port:", request.camera.port);
    ReadText(head, "AlarmDesc:", alarmText);
    request.camera.deviceId = ReadIdentity(head);
    return true;
}

bool ReadAlarmDisappearRequest(std::string_view head, PaneCameraInfo& request)
{
    request = PaneCameraInfo{};
    if (!ReadUrl(head, request))
        return false;
    ReadPaneKeys(head, request);
    return true;
}

bool ReadFocusCamRequest(std::string_view head, PaneCameraInfo& request)
{
    request = PaneCameraInfo{};
    if (!ReadUrl(head, request))
        return false;
    ReadCameraKeys(head, request);
    return true;
}

bool ReadModifyStreamProfileRequest(std::string_view head, PaneCameraInfo& request)
{
    request = PaneCameraInfo{};
    request.viewIndex = 0;
    if (!ReadUrl(head, request))
        return false;
    ReadName(head, "ServerName:", request.camera.serverName);
    request.camera.deviceId = ReadIdentity(head);
    ReadInt(head, "ViewIndex:", request.viewIndex);
    ReadInt(head, "GridType:", request.gridType);
    ReadInt(head, "GridIndex:", request.gridIndex);
    return true;
}

void ReadSwitchChannelRequest(std::string_view head, int& gridIndex1, int& gridIndex2)
{
    gridIndex1 = -1;
    gridIndex2 = -1;
    ReadInt(head, "GridIndex1:", gridIndex1);
    ReadInt(head, "GridIndex2:", gridIndex2);
}

bool ReadChangeGridRequest(std::string_view head, int& gridType)
{
    gridType = 6;
    ReadInt(head, "GridType:", gridType);
    return gridType >= 0 && gridType <= 17;
}

FailoverRequest ReadStartFailoverRequest(std::string_view head)
{
    FailoverRequest request;
    ReadInt(head, "Start:", request.start);
    ReadText(head, "SourceServerName:", request.serverName);
    ReadText(head, "OriginalServerIP:", request.originalAddress);
    ReadText(head, "FailoverIP:", request.failoverAddress);
    GetHeaderUInt(head, "FailoverPort:", request.failoverPort);
    return request;
}

std::string MaskPasswordsInHead(std::string_view head)
{
    static constexpr std::string_view kKey = "ServerPass:";
    std::string masked;
    masked.reserve(head.size());
    size_t pos = 0;
    for (;;) {
        const size_t key = head.find(kKey, pos);
        if (key == std::string_view::npos)
            break;
        const size_t valueStart = key + kKey.size();
        size_t valueEnd = head.find_first_of("\r\n", valueStart);
        if (valueEnd == std::string_view::npos)
            valueEnd = head.size();
        masked.append(head.substr(pos, valueStart - pos));
        masked.append(" ***");
        pos = valueEnd;
    }
    masked.append(head.substr(pos));
    return masked;
}
