#include "station/command/MatrixRequest.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>

#include "station/command/HeaderReaders.h"
#include "station/core/CodePage.h"
#include "station/core/MatrixConfig.h"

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

void ReadText(std::string_view head, std::string_view key, std::string& target)
{
    GetHeaderString(head, key, target);
}

// Server and camera names come as UTF-8; a name that is not valid UTF-8 is
// kept as received.
void ReadName(std::string_view head, std::string_view key, std::string& target)
{
    if (GetHeaderString(head, key, target))
        Utf8ToAnsiInPlace(target);
}

void ReadInt(std::string_view head, std::string_view key, int& target)
{
    GetHeaderInt(head, key, target);
}

void ReadUnsigned(std::string_view head, std::string_view key, uint32_t& target)
{
    int value = static_cast<int>(target);
    GetHeaderUInt(head, key, value);
    target = static_cast<uint32_t>(value);
}

// "%u" into an int target ("4294967295" gives -1).
void ReadUnsigned(std::string_view head, std::string_view key, int& target)
{
    GetHeaderUInt(head, key, target);
}

void ReadFloat(std::string_view head, std::string_view key, float& target)
{
    GetHeaderFloat(head, key, target);
}

DeviceUniqueId ReadIdentity(std::string_view head, const char* key = "DeviceUniqueID:")
{
    std::string form;
    GetHeaderValue(head, key, form);
    return DeviceUniqueId::Parse(form);
}

// A key with numbers in it ("Grid%d-Cam%d-Url:").
std::string Key(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Key(const char* format, ...)
{
    char key[96];
    va_list args;
    va_start(args, format);
    std::vsnprintf(key, sizeof(key), format, args);
    va_end(args);
    return key;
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
    head = UpToFirstNul(head);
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

// --- views, tours and auto-scan ---------------------------------------------

namespace {

// Camera c of position block d of a VIEWSETTING; false without its URL.
bool ReadViewCamera(std::string_view head, int d, int c, PaneCameraInfo& entry)
{
    MatrixCameraInfo& camera = entry.camera;
    if (!GetHeaderString(head, Key("Grid%d-Cam%d-Url:", d, c), camera.url))
        return false;
    ReadInt(head, Key("Grid%d-Cam%d-Port:", d, c), camera.port);
    ReadName(head, Key("Grid%d-Cam%d-ServerName:", d, c), camera.serverName);
    ReadName(head, Key("Grid%d-Cam%d-CameraName:", d, c), camera.cameraName);
    ReadText(head, Key("Grid%d-Cam%d-CameraType:", d, c), camera.cameraType);
    ReadText(head, Key("Grid%d-Cam%d-ServerType:", d, c), entry.serverType);
    ReadText(head, Key("Grid%d-Cam%d-ServerVersion:", d, c), entry.serverVersion);
    camera.deviceId = ReadIdentity(head, Key("Grid%d-Cam%d-DeviceUniqueID:", d, c).c_str());
    ReadText(head, Key("Grid%d-Cam%d-ServerUName:", d, c), entry.userName);
    ReadText(head, Key("Grid%d-Cam%d-ServerPass:", d, c), entry.password);
    ReadInt(head, Key("Grid%d-Cam%d-TimeZoneBias:", d, c), camera.timeZoneBias);
    ReadFloat(head, Key("Grid%d-Cam%d-XASPVersion:", d, c), camera.streamProtocolVersion);
    ReadInt(head, Key("Grid%d-Cam%d-DrawZone:", d, c), entry.drawZone);
    ReadInt(head, Key("Grid%d-Cam%d-DrawLine:", d, c), entry.drawLine);
    ReadInt(head, Key("Grid%d-Cam%d-DrawCounter:", d, c), entry.drawCounter);
    ReadUnsigned(head, Key("Grid%d-Cam%d-DisplayFlags:", d, c), entry.displayFlags);
    PaneFisheyeBlock& fisheye = entry.fisheye;
    ReadInt(head, Key("Grid%d-Cam%d-IMVOperation:", d, c), fisheye.operation);
    ReadUnsigned(head, Key("Grid%d-Cam%d-IMVPosition:", d, c), fisheye.position);
    ReadUnsigned(head, Key("Grid%d-Cam%d-IMVViewType:", d, c), fisheye.viewType);
    ReadUnsigned(head, Key("Grid%d-Cam%d-IMVViewIndex:", d, c), fisheye.viewIndex);
    ReadFloat(head, Key("Grid%d-Cam%d-IMVSpeed:", d, c), fisheye.speed);
    for (int view = 0; view < 4; ++view) {
        ReadFloat(head, Key("Grid%d-Cam%d-IMVPan%d:", d, c, view), fisheye.pan[view]);
        ReadFloat(head, Key("Grid%d-Cam%d-IMVTilt%d:", d, c, view), fisheye.tilt[view]);
        ReadFloat(head, Key("Grid%d-Cam%d-IMVZoom%d:", d, c, view), fisheye.zoom[view]);
    }
    return true;
}

void ReadPane(std::string_view head, PaneCameraInfo& request)
{
    ReadInt(head, "GridType:", request.gridType);
    ReadInt(head, "GridIndex:", request.gridIndex);
}

} // namespace

ViewSettingRead ReadViewSettingRequest(std::string_view head, ViewSettingRequest& request)
{
    request = ViewSettingRequest{};
    ReadInt(head, "ViewType:", request.layoutType);
    ReadInt(head, "ViewIndex:", request.viewIndex);
    int positions = 0;
    ReadInt(head, "GridCount:", positions);
    // "IsUpdate:", "SettingSerialNum:" and "RefResetSerialNum:" come along;
    // the station has no use for them.
    if (positions > kMaxViewPositions)
        return ViewSettingRead::TooLarge;
    int cameras = 0;
    for (int d = 0; d < positions; ++d) {
        int position = 0;
        int count = 0;
        ReadInt(head, Key("Grid%d-Index:", d), position);
        ReadInt(head, Key("Grid%d-CamCount:", d), count);
        if (count > kMaxViewCameras - cameras)
            return ViewSettingRead::TooLarge;
        std::vector<PaneCameraInfo> list;
        for (int c = 0; c < count; ++c) {
            PaneCameraInfo entry;
            entry.gridIndex = position;
            if (!ReadViewCamera(head, d, c, entry))
                return ViewSettingRead::MissingUrl;
            list.push_back(std::move(entry));
        }
        cameras += static_cast<int>(list.size());
        // A later block of the same position replaces the earlier one.
        request.panes[position] = std::move(list);
    }
    return ViewSettingRead::Ok;
}

PaneCameraInfo ReadGotoViewRequest(std::string_view head)
{
    PaneCameraInfo request;
    request.viewIndex = 0;
    request.autoScanIndex = 0;
    request.viewCarouselFlag = 0;
    ReadInt(head, "ViewIndex:", request.viewIndex);
    ReadInt(head, "AutoscanIndex:", request.autoScanIndex);
    ReadInt(head, "IsViewCarousel:", request.viewCarouselFlag);
    return request;
}

PaneCameraInfo ReadTourRequest(std::string_view head)
{
    PaneCameraInfo request;
    request.viewIndex = 0;
    request.gridIndex = 0;
    request.tourIndex = 0;
    ReadInt(head, "ViewIndex:", request.viewIndex);
    ReadInt(head, "GridIndex:", request.gridIndex);
    ReadInt(head, "TourIndex:", request.tourIndex);
    return request;
}

int ReadAutoScanRequest(std::string_view head)
{
    int enable = 0;
    ReadInt(head, "Enable:", enable);
    return enable;
}

// --- camera control ------------------------------------------------------------

PaneCameraInfo ReadImvRequest(std::string_view head)
{
    PaneCameraInfo request;
    request.tourIndex = -1;
    ReadPane(head, request);
    PaneFisheyeBlock& fisheye = request.fisheye;
    ReadInt(head, "IMVOperation:", fisheye.operation);
    ReadUnsigned(head, "IMVPosition:", fisheye.position);
    ReadUnsigned(head, "IMVViewType:", fisheye.viewType);
    ReadUnsigned(head, "IMVViewIndex:", fisheye.viewIndex);
    ReadFloat(head, "IMVSpeed:", fisheye.speed);
    ReadInt(head, "TourIndex:", request.tourIndex);
    for (int view = 0; view < 4; ++view) {
        ReadFloat(head, Key("IMV-PositionPanView%d:", view), fisheye.pan[view]);
        ReadFloat(head, Key("IMV-PositionTiltView%d:", view), fisheye.tilt[view]);
        ReadFloat(head, Key("IMV-PositionZoomView%d:", view), fisheye.zoom[view]);
    }
    return request;
}

PaneCameraInfo ReadDigitalPtzRequest(std::string_view head)
{
    PaneCameraInfo request;
    ReadPane(head, request);
    ReadInt(head, "DPTZOperation:", request.digitalPtz.operation);
    ReadInt(head, "DPTZEnable:", request.digitalPtz.enable);
    // Not 1.0: management clients tell a speed they sent from the default.
    request.digitalPtzSpeed = 1.001f;
    ReadFloat(head, "DPTZSpeed:", request.digitalPtzSpeed);
    return request;
}

PaneCameraInfo ReadIvsRequest(std::string_view head)
{
    PaneCameraInfo request;
    ReadPane(head, request);
    request.drawZone = 0;
    request.drawLine = 0;
    request.drawCounter = 0;
    request.displayFlags = 0;
    ReadUnsigned(head, "DrawZone:", request.drawZone);
    ReadUnsigned(head, "DrawLine:", request.drawLine);
    ReadUnsigned(head, "DrawCounter:", request.drawCounter);
    ReadUnsigned(head, "DisplayFlags:", request.displayFlags);
    return request;
}

void ReadPaneQuery(std::string_view head, int& gridType, int& gridIndex)
{
    gridType = -1;
    gridIndex = -1;
    ReadInt(head, "GridType:", gridType);
    ReadInt(head, "GridIndex:", gridIndex);
}

void ReadRecordModeRequest(std::string_view head, int& gridType, int& gridIndex, int& recordIndex)
{
    ReadPaneQuery(head, gridType, gridIndex);
    recordIndex = 0;
    ReadInt(head, "RecordIndex:", recordIndex);
}

// --- options -------------------------------------------------------------------

namespace {

// An option is stored only when its key carries a readable number.
bool StoreInt(std::string_view head, const char* key, int& option)
{
    int value = 0;
    if (!GetHeaderInt(head, key, value))
        return false;
    option = value;
    return true;
}

bool StoreFlag(std::string_view head, const char* key, bool& option)
{
    int value = 0;
    if (!GetHeaderInt(head, key, value))
        return false;
    option = value > 0;
    return true;
}

bool StoreColor(std::string_view head, const char* key, uint32_t& option)
{
    int value = 0;
    if (!GetHeaderInt(head, key, value))
        return false;
    option = static_cast<uint32_t>(value);
    return true;
}

// The six keys of a caption font ("Cam-" or "POS-"); true when one was stored.
bool StoreFont(std::string_view head, const std::string& prefix, FontSetting& font)
{
    bool stored = false;
    stored |= GetHeaderString(head, prefix + "Font:", font.face);
    stored |= StoreInt(head, (prefix + "FontSize:").c_str(), font.size);
    stored |= StoreInt(head, (prefix + "Bold:").c_str(), font.bold);
    stored |= StoreInt(head, (prefix + "Edge:").c_str(), font.edge);
    uint32_t color = 0;
    if (StoreColor(head, (prefix + "FontColor:").c_str(), color)) {
        font.SetTextColor(color);
        stored = true;
    }
    stored |= StoreColor(head, (prefix + "BkColor:").c_str(), font.backgroundColor);
    stored |= StoreInt(head, (prefix + "BkOpacity:").c_str(), font.backgroundOpacity);
    return stored;
}

} // namespace

SetOptionChanges ReadSetOptionRequest(std::string_view head, DisplayOptions& options, uint32_t& autoScanInterval)
{
    SetOptionChanges changes;
    const int oldRatio = options.fixedScreenRatio;
    if (StoreInt(head, "FixScreenRatio:", options.fixedScreenRatio))
        changes.fixedScreenRatio = options.fixedScreenRatio != oldRatio;
    StoreInt(head, "ShowEventText:", options.showEventText);
    // Spelled without the v of interval, as management clients send it.
    int interval = 0;
    if (GetHeaderInt(head, "AutoScanInteral:", interval))
        autoScanInterval = static_cast<uint32_t>(interval);
    StoreInt(head, "DisplayServerName:", options.displayServerName);
    StoreInt(head, "DisplayCameraName:", options.displayCameraName);
    StoreInt(head, "DisplayCameraType:", options.displayCameraType);
    StoreInt(head, "DisplayCameraBitrate:", options.displayCameraBitrate);
    StoreInt(head, "DisplayCameraFPS:", options.displayCameraFrameRate);
    StoreInt(head, "DisplayPOS:", options.displayPos);
    StoreInt(head, "DisplayCam:", options.displayCameraCaption);
    StoreFlag(head, "OSDShowDate:", options.showDate);
    StoreFlag(head, "OSDShowTime:", options.showTime);
    StoreInt(head, "OSDDateFormat:", options.dateFormat);
    StoreInt(head, "OSDTimeFormat:", options.timeFormat);
    StoreInt(head, "OSDTimeZoneOption:", options.timeZoneOption);
    StoreInt(head, "OSDClientTimeZoneBias:", options.clientTimeZoneBias);
    changes.font |= StoreFont(head, "Cam-", options.cameraFont);
    changes.font |= StoreFont(head, "POS-", options.posFont);
    return changes;
}

bool ReadPosWhiteListRequest(std::string_view head, std::vector<std::string>& list)
{
    int count = 0;
    ReadInt(head, "POSNum:", count);
    if (count > kMaxPosWhiteListEntries)
        return false;
    list.clear();
    for (int i = 0; i < count; ++i) {
        std::string entry;
        GetHeaderWordString(head, Key("POS%04d:", i), entry);
        list.push_back(std::move(entry));
    }
    return true;
}

std::string MaskSecretsInHead(std::string_view head)
{
    static constexpr std::string_view kSecretKeys[] = {"ServerPass:", "UserSessionNo:"};
    std::string masked;
    masked.reserve(head.size());
    size_t pos = 0;
    for (;;) {
        // The earliest secret key from here on; its value ends at the line end.
        size_t key = std::string_view::npos;
        size_t keyLength = 0;
        for (const std::string_view secret : kSecretKeys) {
            const size_t at = head.find(secret, pos);
            if (at < key) {
                key = at;
                keyLength = secret.size();
            }
        }
        if (key == std::string_view::npos)
            break;
        const size_t valueStart = key + keyLength;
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
