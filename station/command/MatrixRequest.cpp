/*
 * Turns the text of an XAMX request head into the values each method needs. Each public reader
 * builds a RequestHead over the head, resets its output to the method's defaults and reads its
 * keys through the RequestHead helpers, often via shared helpers for camera, pane or font keys. It
 * then asks the head whether every number fitted its field. Numbered keys such as
 * "Grid3-Cam1-Url:" or "POS0007:" are built with Key or CameraKeys. MaskSecretsInHead works on the
 * raw head text alone and uses none of the readers.
 */
#include "station/command/MatrixRequest.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>

#include "common/CodePage.h"
#include "common/HeaderReaders.h"
#include "station/core/MatrixConfig.h"

namespace {

bool IsSpace(char c)
{
    // The cast to unsigned char keeps a byte above 127 from reaching std::isspace as a negative
    // value, which is undefined for it.
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// One white-space-separated word from `pos` on, as "%s" reads it.
std::string NextWord(std::string_view text, size_t& pos)
{
    // Leading white space, line ends included, is skipped; at the end of the text the word is
    // empty and pos stays at text.size().
    while (pos < text.size() && IsSpace(text[pos]))
        ++pos;
    const size_t start = pos;
    while (pos < text.size() && !IsSpace(text[pos]))
        ++pos;
    std::string word(text.substr(start, pos - start));
    // An over-long word is dropped only here, after pos has moved past all of it: a 31-letter
    // method reads as empty, and the word after it is still taken as the protocol.
    return word.size() > kMaxRequestWord ? std::string() : word;
}

// One request head with its keys indexed once. Every number is read into
// its field only when it fits it; one that does not is remembered, and the
// method answers 406 instead of acting on a wrapped value.
class RequestHead {
public:
    // m_keys is built from the head once, and every lookup made through this object goes through
    // it.
    explicit RequestHead(std::string_view head) : m_keys(head) {}

    // Stays true until an Int, Unsigned or Float lookup reports OutOfRange; nothing sets it back,
    // so each reader checks it once after its last key.
    bool NumbersFit() const { return m_numbersFit; }

    bool Text(std::string_view key, std::string& target) const { return GetHeaderString(m_keys, key, target); }
    bool Word(std::string_view key, std::string& target) const { return GetHeaderWordString(m_keys, key, target); }
    // Server and camera names come as UTF-8; a name that is not valid UTF-8
    // is kept as received.
    void Name(std::string_view key, std::string& target) const
    {
        if (Text(key, target))
            Utf8ToAnsiInPlace(target);
    }
    // VIEWSETTING passes its "Grid%d-Cam%d-DeviceUniqueID:" form here; every other reader uses the
    // plain key.
    DeviceUniqueId Identity(std::string_view key = "DeviceUniqueID:") const
    {
        return DeviceUniqueId::Parse(IdentityForm(key));
    }
    // The identity as sent; empty when the key is missing.
    std::string IdentityForm(std::string_view key) const
    {
        std::string form;
        GetHeaderValue(m_keys, key, form);
        return form;
    }

    // "%d"; a key without a number sets 0. True when a number was read.
    bool Int(std::string_view key, int& target) { return Note(ReadHeaderInt(m_keys, key, target)); }
    // "%u": 32 bits, a negative value counted from the top.
    bool Unsigned(std::string_view key, uint32_t& target) { return Note(ReadHeaderUInt32(m_keys, key, target)); }
    // "%u" into an int field: "4294967295" gives -1.
    bool Unsigned(std::string_view key, int& target)
    {
        // Seeding value with target's bits means that, if the reader leaves value alone, target
        // gets its own bits back.
        uint32_t value = static_cast<uint32_t>(target);
        const bool read = Unsigned(key, value);
        target = static_cast<int>(value);
        return read;
    }
    bool Float(std::string_view key, float& target) { return Note(ReadHeaderFloat(m_keys, key, target)); }

private:
    // Only OutOfRange clears the flag; an outcome other than Read or OutOfRange returns false
    // without touching it.
    bool Note(HeaderNumber outcome)
    {
        if (outcome == HeaderNumber::OutOfRange)
            m_numbersFit = false;
        return outcome == HeaderNumber::Read;
    }

    CHeaderKeyIndex m_keys;
    bool m_numbersFit = true;
};

// A key with numbers in it ("Grid%d-Cam%d-Url:").
std::string Key(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Key(const char* format, ...)
{
    // A formatted key longer than 95 characters is cut by vsnprintf to fit the buffer with its
    // terminating NUL.
    char key[96];
    va_list args;
    va_start(args, format);
    std::vsnprintf(key, sizeof(key), format, args);
    va_end(args);
    return key;
}

bool ReadUrl(const RequestHead& head, PaneCameraInfo& request)
{
    return head.Text("Url:", request.camera.url);
}

// alarmFlag is only ever raised here, by a non-empty text; an empty or missing "AlarmDesc:" leaves
// the flag at the value from the caller's reset.
void ReadAlarmText(const RequestHead& head, MatrixCameraInfo& camera)
{
    head.Text("AlarmDesc:", camera.alarmText);
    if (!camera.alarmText.empty())
        camera.alarmFlag = 1;
}

void ReadServerTexts(const RequestHead& head, PaneCameraInfo& request)
{
    head.Text("ServerType:", request.serverType);
    head.Text("ServerVersion:", request.serverVersion);
    head.Text("ServerUName:", request.userName);
    head.Text("ServerPass:", request.password);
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
    // Reads the raw head without a RequestHead index, since only this one key is needed.
    GetHeaderWordString(head, "UserSessionNo:", session);
    return session;
}

namespace {

// The camera keys SHOW and FOCUSCAM share.
void ReadCameraKeys(RequestHead& head, PaneCameraInfo& request)
{
    // Text and Name lookups that find nothing leave their fields as the caller's reset left them,
    // so every caller resets the request before calling this.
    MatrixCameraInfo& camera = request.camera;
    head.Int("Port:", camera.port);
    head.Name("ServerName:", camera.serverName);
    head.Name("CameraName:", camera.cameraName);
    head.Text("CameraType:", camera.cameraType);
    head.Text("CurrProfile:", camera.currentProfile);
    // deviceId is assigned whether or not the key is present; the responder logs a camera whose
    // identity is not valid.
    camera.deviceId = head.Identity();
    head.Int("GridType:", request.gridType);
    head.Int("GridIndex:", request.gridIndex);
    ReadServerTexts(head, request);
    head.Unsigned("SerialNum:", camera.serialNumber);
    head.Float("XASPVersion:", camera.streamProtocolVersion);
}

// The pane keys HIDE and ALARMDISAPEAR share; their server name is kept as
// received.
void ReadPaneKeys(RequestHead& head, PaneCameraInfo& request)
{
    MatrixCameraInfo& camera = request.camera;
    head.Int("Port:", camera.port);
    camera.deviceId = head.Identity();
    head.Text("ServerName:", camera.serverName);
    head.Int("GridType:", request.gridType);
    head.Int("GridIndex:", request.gridIndex);
    head.Unsigned("SerialNum:", camera.serialNumber);
}

} // namespace

bool ReadShowRequest(std::string_view text, PaneCameraInfo& request)
{
    RequestHead head(text);
    // The reset comes before the URL check, so a false return for a missing URL leaves every field
    // other than the URL at its default.
    request = PaneCameraInfo{};
    // SHOW defaults the view to 0 where HIDE defaults it to -1; the default is kept when
    // "ViewIndex:" is missing.
    request.viewIndex = 0;
    if (!ReadUrl(head, request))
        return false;
    ReadCameraKeys(head, request);
    // ReadAlarmText runs after the camera keys, so "AlarmDesc:" sets alarmFlag on the same camera
    // record that SHOW queues.
    ReadAlarmText(head, request.camera);
    head.Int("ViewIndex:", request.viewIndex);
    head.Int("ModifyURL:", request.camera.modifyUrlFlag);
    head.Int("ForceReconnect:", request.camera.forceReconnectFlag);
    // Checked once after all keys: an oversized number in any key fails the whole SHOW even though
    // every field was read.
    return head.NumbersFit();
}

bool ReadHideRequest(std::string_view text, PaneCameraInfo& request)
{
    RequestHead head(text);
    request = PaneCameraInfo{};
    request.viewIndex = -1;
    if (!ReadUrl(head, request))
        return false;
    // HIDE reads the pane keys, not the camera keys: its server name is not converted from UTF-8,
    // and no camera name, type or profile is read.
    ReadPaneKeys(head, request);
    head.Int("ViewIndex:", request.viewIndex);
    ReadAlarmText(head, request.camera);
    return head.NumbersFit();
}

bool ReadAlarmHappenRequest(std::string_view text, PaneCameraInfo& request, std::string& alarmText)
{
    RequestHead head(text);
    request = PaneCameraInfo{};
    // alarmText is cleared before the URL check, so a false return never hands back text from an
    // earlier call.
    alarmText.clear();
    if (!ReadUrl(head, request))
        return false;
    head.Int("Port:", request.camera.port);
    // The description goes to alarmText, not into the camera record, so alarmFlag keeps its reset
    // value.
    head.Text("AlarmDesc:", alarmText);
    request.camera.deviceId = head.Identity();
    return head.NumbersFit();
}

bool ReadAlarmDisappearRequest(std::string_view text, PaneCameraInfo& request)
{
    RequestHead head(text);
    request = PaneCameraInfo{};
    if (!ReadUrl(head, request))
        return false;
    // ALARMDISAPEAR reads only the pane keys; its alarm text and flag stay at their reset values.
    ReadPaneKeys(head, request);
    return head.NumbersFit();
}

bool ReadFocusCamRequest(std::string_view text, PaneCameraInfo& request)
{
    RequestHead head(text);
    request = PaneCameraInfo{};
    if (!ReadUrl(head, request))
        return false;
    // Like SHOW without the alarm, view and flag keys; viewIndex keeps the PaneCameraInfo default,
    // since this reader sets none.
    ReadCameraKeys(head, request);
    return head.NumbersFit();
}

bool ReadModifyStreamProfileRequest(std::string_view text, PaneCameraInfo& request)
{
    RequestHead head(text);
    request = PaneCameraInfo{};
    request.viewIndex = 0;
    if (!ReadUrl(head, request))
        return false;
    // Only the server name, identity and placement are read; port, camera name and profile stay at
    // their defaults.
    head.Name("ServerName:", request.camera.serverName);
    request.camera.deviceId = head.Identity();
    head.Int("ViewIndex:", request.viewIndex);
    head.Int("GridType:", request.gridType);
    head.Int("GridIndex:", request.gridIndex);
    return head.NumbersFit();
}

bool ReadSwitchChannelRequest(std::string_view text, int& gridIndex1, int& gridIndex2)
{
    RequestHead head(text);
    gridIndex1 = -1;
    gridIndex2 = -1;
    head.Int("GridIndex1:", gridIndex1);
    head.Int("GridIndex2:", gridIndex2);
    return head.NumbersFit();
}

bool ReadChangeGridRequest(std::string_view text, int& gridType)
{
    RequestHead head(text);
    gridType = 6;
    head.Int("GridType:", gridType);
    // The range is checked after NumbersFit: "GridType: 18" and "GridType: -1" both read but fail.
    return head.NumbersFit() && gridType >= 0 && gridType <= 17;
}

bool ReadStartFailoverRequest(std::string_view text, FailoverRequest& request)
{
    RequestHead head(text);
    request = FailoverRequest{};
    head.Int("Start:", request.start);
    head.Text("SourceServerName:", request.serverName);
    head.Text("OriginalServerIP:", request.originalAddress);
    head.Text("FailoverIP:", request.failoverAddress);
    // failoverPort keeps FailoverRequest's 5220 unless the key reads; it goes through the int
    // overload of Unsigned, so "FailoverPort: 4294967295" stores -1.
    head.Unsigned("FailoverPort:", request.failoverPort);
    return head.NumbersFit();
}

// --- views, tours and auto-scan ---------------------------------------------

namespace {

// The keys of one camera block: "Grid%d-Cam%d-" and a name, built in one
// buffer (a VIEWSETTING may name a thousand cameras of thirty keys each).
class CameraKeys {
public:
    // m_prefix marks where the name starts, so each call cuts back to "Grid%d-Cam%d-" and appends;
    // the returned reference changes on the next call and must be used before it.
    CameraKeys(int d, int c) : m_key(Key("Grid%d-Cam%d-", d, c)), m_prefix(m_key.size()) {}
    const std::string& operator()(const char* name)
    {
        m_key.resize(m_prefix);
        m_key += name;
        return m_key;
    }
    // The view number goes before the name's last letter ("Url" -> "Ur1l").
    const std::string& operator()(const char* name, int view)
    {
        // name must not be empty, since text.back() is taken. Example: key("IMVPan:", 1) for block
        // 2, camera 0 gives "Grid2-Cam0-IMVPan1:".
        const std::string_view text(name);
        m_key.resize(m_prefix);
        m_key.append(text.substr(0, text.size() - 1));
        m_key += std::to_string(view);
        m_key += text.back();
        return m_key;
    }

private:
    std::string m_key;
    size_t m_prefix;
};

// Camera c of position block d of a VIEWSETTING; false without its URL.
bool ReadViewCamera(RequestHead& head, int d, int c, PaneCameraInfo& entry)
{
    CameraKeys key(d, c);
    MatrixCameraInfo& camera = entry.camera;
    // Without its URL nothing else of the block is read, and the whole VIEWSETTING fails with
    // MissingUrl.
    if (!head.Text(key("Url:"), camera.url))
        return false;
    head.Int(key("Port:"), camera.port);
    head.Name(key("ServerName:"), camera.serverName);
    head.Name(key("CameraName:"), camera.cameraName);
    head.Text(key("CameraType:"), camera.cameraType);
    head.Text(key("ServerType:"), entry.serverType);
    head.Text(key("ServerVersion:"), entry.serverVersion);
    // The identity is read through the prefixed key, not the default "DeviceUniqueID:".
    camera.deviceId = head.Identity(key("DeviceUniqueID:"));
    head.Text(key("ServerUName:"), entry.userName);
    head.Text(key("ServerPass:"), entry.password);
    head.Int(key("TimeZoneBias:"), camera.timeZoneBias);
    head.Float(key("XASPVersion:"), camera.streamProtocolVersion);
    // The three draw keys are read as "%d" here, where IVSOp reads the same keys unsigned.
    head.Int(key("DrawZone:"), entry.drawZone);
    head.Int(key("DrawLine:"), entry.drawLine);
    head.Int(key("DrawCounter:"), entry.drawCounter);
    head.Unsigned(key("DisplayFlags:"), entry.displayFlags);
    PaneFisheyeBlock& fisheye = entry.fisheye;
    head.Int(key("IMVOperation:"), fisheye.operation);
    head.Unsigned(key("IMVPosition:"), fisheye.position);
    head.Unsigned(key("IMVViewType:"), fisheye.viewType);
    head.Unsigned(key("IMVViewIndex:"), fisheye.viewIndex);
    head.Float(key("IMVSpeed:"), fisheye.speed);
    // Four sub-views, each with a pan, tilt and zoom, keyed through the two-argument form of
    // CameraKeys.
    for (int view = 0; view < 4; ++view) {
        head.Float(key("IMVPan:", view), fisheye.pan[view]);
        head.Float(key("IMVTilt:", view), fisheye.tilt[view]);
        head.Float(key("IMVZoom:", view), fisheye.zoom[view]);
    }
    return true;
}

// Shared by the camera-control readers; a missing key keeps the caller's reset value.
void ReadPane(RequestHead& head, PaneCameraInfo& request)
{
    head.Int("GridType:", request.gridType);
    head.Int("GridIndex:", request.gridIndex);
}

} // namespace

ViewSettingRead ReadViewSettingRequest(std::string_view text, ViewSettingRequest& request)
{
    RequestHead head(text);
    request = ViewSettingRequest{};
    head.Int("ViewType:", request.layoutType);
    head.Int("ViewIndex:", request.viewIndex);
    int positions = 0;
    // GridCount starts at 0, so a VIEWSETTING without it reads no position blocks and stores no
    // panes.
    head.Int("GridCount:", positions);
    // "IsUpdate:", "SettingSerialNum:" and "RefResetSerialNum:" come along;
    // the station has no use for them.
    if (!head.NumbersFit())
        return ViewSettingRead::OutOfRange;
    // A negative GridCount passes this check and runs no block.
    if (positions > kMaxViewPositions)
        return ViewSettingRead::TooLarge;
    int cameras = 0;
    for (int d = 0; d < positions; ++d) {
        int position = 0;
        int count = 0;
        // The pane position comes from "Grid%d-Index:"; d itself only numbers the block.
        head.Int(Key("Grid%d-Index:", d), position);
        head.Int(Key("Grid%d-CamCount:", d), count);
        // Checked before the camera loop so that a count which did not fit is never looped over.
        if (!head.NumbersFit())
            return ViewSettingRead::OutOfRange;
        // Written as a subtraction so the running total cannot overflow: with 1000 cameras read, a
        // count of 30 exceeds 1024 - 1000 = 24 and the request is TooLarge. A negative count
        // passes and stores an empty list.
        if (count > kMaxViewCameras - cameras)
            return ViewSettingRead::TooLarge;
        std::vector<PaneCameraInfo> list;
        for (int c = 0; c < count; ++c) {
            PaneCameraInfo entry;
            entry.gridIndex = position;
            if (!ReadViewCamera(head, d, c, entry))
                return ViewSettingRead::MissingUrl;
            // The post-increment counts every unshowable camera but records a position and
            // identity only for the first, while the count was still 0.
            if (!entry.camera.deviceId.IsValid() && request.unshowableCameras++ == 0) {
                request.firstUnshowablePosition = position;
                request.firstUnshowableIdentity = head.IdentityForm(Key("Grid%d-Cam%d-DeviceUniqueID:", d, c));
            }
            list.push_back(std::move(entry));
        }
        cameras += static_cast<int>(list.size());
        // A later block of the same position replaces the earlier one.
        request.panes[position] = std::move(list);
    }
    // Numbers inside camera blocks are checked only by the next block's check or here; this
    // catches those of the last block.
    return head.NumbersFit() ? ViewSettingRead::Ok : ViewSettingRead::OutOfRange;
}

bool ReadGotoViewRequest(std::string_view text, PaneCameraInfo& request)
{
    RequestHead head(text);
    request = PaneCameraInfo{};
    request.viewIndex = 0;
    request.autoScanIndex = 0;
    request.viewCarouselFlag = 0;
    head.Int("ViewIndex:", request.viewIndex);
    head.Int("AutoscanIndex:", request.autoScanIndex);
    head.Int("IsViewCarousel:", request.viewCarouselFlag);
    return head.NumbersFit();
}

bool ReadTourRequest(std::string_view text, PaneCameraInfo& request)
{
    RequestHead head(text);
    request = PaneCameraInfo{};
    request.viewIndex = 0;
    request.gridIndex = 0;
    request.tourIndex = 0;
    head.Int("ViewIndex:", request.viewIndex);
    head.Int("GridIndex:", request.gridIndex);
    head.Int("TourIndex:", request.tourIndex);
    return head.NumbersFit();
}

bool ReadAutoScanRequest(std::string_view text, int& enable)
{
    RequestHead head(text);
    enable = 0;
    head.Int("Enable:", enable);
    return head.NumbersFit();
}

// --- camera control ------------------------------------------------------------

bool ReadImvRequest(std::string_view text, PaneCameraInfo& request)
{
    RequestHead head(text);
    request = PaneCameraInfo{};
    // IMV defaults the tour to -1, where TOUR defaults it to 0.
    request.tourIndex = -1;
    ReadPane(head, request);
    PaneFisheyeBlock& fisheye = request.fisheye;
    head.Int("IMVOperation:", fisheye.operation);
    head.Unsigned("IMVPosition:", fisheye.position);
    head.Unsigned("IMVViewType:", fisheye.viewType);
    head.Unsigned("IMVViewIndex:", fisheye.viewIndex);
    head.Float("IMVSpeed:", fisheye.speed);
    head.Int("TourIndex:", request.tourIndex);
    for (int view = 0; view < 4; ++view) {
        // Sub-view keys use the "IMV-PositionPanView%d:" spelling here, unlike VIEWSETTING's
        // "Grid%d-Cam%d-IMVPan%d:"; GETIMVINFO answers in the same spelling.
        head.Float(Key("IMV-PositionPanView%d:", view), fisheye.pan[view]);
        head.Float(Key("IMV-PositionTiltView%d:", view), fisheye.tilt[view]);
        head.Float(Key("IMV-PositionZoomView%d:", view), fisheye.zoom[view]);
    }
    return head.NumbersFit();
}

bool ReadDigitalPtzRequest(std::string_view text, PaneCameraInfo& request)
{
    RequestHead head(text);
    request = PaneCameraInfo{};
    ReadPane(head, request);
    head.Int("DPTZOperation:", request.digitalPtz.operation);
    head.Int("DPTZEnable:", request.digitalPtz.enable);
    // Not 1.0: management clients tell a speed they sent from the default.
    request.digitalPtzSpeed = 1.001f;
    head.Float("DPTZSpeed:", request.digitalPtzSpeed);
    return head.NumbersFit();
}

bool ReadIvsRequest(std::string_view text, PaneCameraInfo& request)
{
    RequestHead head(text);
    request = PaneCameraInfo{};
    ReadPane(head, request);
    request.drawZone = 0;
    request.drawLine = 0;
    request.drawCounter = 0;
    request.displayFlags = 0;
    // Read unsigned through the int overload: "DrawZone: 4294967295" stores -1 here, while
    // VIEWSETTING's "%d" read refuses it as not fitting.
    head.Unsigned("DrawZone:", request.drawZone);
    head.Unsigned("DrawLine:", request.drawLine);
    head.Unsigned("DrawCounter:", request.drawCounter);
    head.Unsigned("DisplayFlags:", request.displayFlags);
    return head.NumbersFit();
}

bool ReadPaneQuery(std::string_view text, int& gridType, int& gridIndex)
{
    RequestHead head(text);
    gridType = -1;
    gridIndex = -1;
    head.Int("GridType:", gridType);
    head.Int("GridIndex:", gridIndex);
    return head.NumbersFit();
}

bool ReadRecordModeRequest(std::string_view text, int& gridType, int& gridIndex, int& recordIndex)
{
    RequestHead head(text);
    gridType = -1;
    gridIndex = -1;
    recordIndex = 0;
    head.Int("GridType:", gridType);
    head.Int("GridIndex:", gridIndex);
    head.Int("RecordIndex:", recordIndex);
    return head.NumbersFit();
}

// --- options -------------------------------------------------------------------

namespace {

// An option is stored only when its key carries a readable number.
bool StoreInt(RequestHead& head, const std::string& key, int& option)
{
    // value is a local, so a key without a number (which sets its target to 0) leaves the option
    // as it was.
    int value = 0;
    if (!head.Int(key, value))
        return false;
    option = value;
    return true;
}

bool StoreFlag(RequestHead& head, const char* key, bool& option)
{
    int value = 0;
    if (!head.Int(key, value))
        return false;
    // Any positive number is true: "OSDShowDate: 2" sets the flag, "0" and "-1" clear it.
    option = value > 0;
    return true;
}

// Colours are read as "%d", but their field holds all 32 bits: a colour
// written unsigned ("4278190080") fits as well as its signed form.
bool StoreColor(RequestHead& head, const std::string& key, uint32_t& option)
{
    uint32_t value = 0;
    if (!head.Unsigned(key, value))
        return false;
    option = value;
    return true;
}

// The six keys of a caption font ("Cam-" or "POS-"); true when one was stored.
bool StoreFont(RequestHead& head, const std::string& prefix, FontSetting& font)
{
    bool stored = false;
    // `|=` on a bool evaluates every call, so each key is read even after an earlier one was
    // stored.
    stored |= head.Text(prefix + "Font:", font.face);
    stored |= StoreInt(head, prefix + "FontSize:", font.size);
    stored |= StoreInt(head, prefix + "Bold:", font.bold);
    stored |= StoreInt(head, prefix + "Edge:", font.edge);
    uint32_t color = 0;
    if (StoreColor(head, prefix + "FontColor:", color)) {
        // The text colour is passed through SetTextColor rather than stored straight into a field.
        font.SetTextColor(color);
        stored = true;
    }
    stored |= StoreColor(head, prefix + "BkColor:", font.backgroundColor);
    stored |= StoreInt(head, prefix + "BkOpacity:", font.backgroundOpacity);
    return stored;
}

} // namespace

bool ReadSetOptionRequest(std::string_view text, DisplayOptions& options, uint32_t& autoScanInterval,
                          SetOptionChanges& changes)
{
    RequestHead head(text);
    changes = SetOptionChanges{};
    // Read into copies: a request with a number that does not fit changes
    // nothing.
    DisplayOptions read = options;
    uint32_t interval = autoScanInterval;
    const int oldRatio = read.fixedScreenRatio;
    // The flag is set only when the key reads, and only to whether the value differs:
    // "FixScreenRatio: 1" over a stored 1 leaves it false.
    if (StoreInt(head, "FixScreenRatio:", read.fixedScreenRatio))
        changes.fixedScreenRatio = read.fixedScreenRatio != oldRatio;
    StoreInt(head, "ShowEventText:", read.showEventText);
    // Spelled without the v of interval, as management clients send it.
    int scanInterval = 0;
    if (head.Int("AutoScanInteral:", scanInterval))
        interval = static_cast<uint32_t>(scanInterval);
    StoreInt(head, "DisplayServerName:", read.displayServerName);
    StoreInt(head, "DisplayCameraName:", read.displayCameraName);
    StoreInt(head, "DisplayCameraType:", read.displayCameraType);
    StoreInt(head, "DisplayCameraBitrate:", read.displayCameraBitrate);
    StoreInt(head, "DisplayCameraFPS:", read.displayCameraFrameRate);
    StoreInt(head, "DisplayPOS:", read.displayPos);
    StoreInt(head, "DisplayCam:", read.displayCameraCaption);
    StoreFlag(head, "OSDShowDate:", read.showDate);
    StoreFlag(head, "OSDShowTime:", read.showTime);
    StoreInt(head, "OSDDateFormat:", read.dateFormat);
    StoreInt(head, "OSDTimeFormat:", read.timeFormat);
    StoreInt(head, "OSDTimeZoneOption:", read.timeZoneOption);
    StoreInt(head, "OSDClientTimeZoneBias:", read.clientTimeZoneBias);
    changes.font |= StoreFont(head, "Cam-", read.cameraFont);
    changes.font |= StoreFont(head, "POS-", read.posFont);
    // The copies are dropped and changes is cleared, so the caller sees neither stored values nor
    // change flags.
    if (!head.NumbersFit()) {
        changes = SetOptionChanges{};
        return false;
    }
    options = read;
    autoScanInterval = interval;
    return true;
}

bool ReadPosWhiteListRequest(std::string_view text, std::vector<std::string>& list)
{
    RequestHead head(text);
    int count = 0;
    head.Int("POSNum:", count);
    // A negative POSNum passes this check and yields an empty list; the list is cleared only after
    // both checks have passed.
    if (!head.NumbersFit() || count > kMaxPosWhiteListEntries)
        return false;
    list.clear();
    for (int i = 0; i < count; ++i) {
        std::string entry;
        // The limit keeps every index at four digits: 10000 entries run from "POS0000:" to
        // "POS9999:". A missing key still adds an empty entry, so the list holds exactly count
        // entries.
        head.Word(Key("POS%04d:", i), entry);
        list.push_back(std::move(entry));
    }
    return true;
}

std::string MaskSecretsInHead(std::string_view head)
{
    // The plain key also matches inside longer keys, so "Grid0-Cam0-ServerPass:" is masked as
    // well.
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
            // npos is the largest size_t, so any found key beats it and the earlier of the two
            // keys wins.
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
        // Everything up to the end of the key is kept and the value replaced; the line end is
        // copied by the next append. Example: "ServerPass: abc\r\n" becomes "ServerPass: ***\r\n".
        masked.append(head.substr(pos, valueStart - pos));
        masked.append(" ***");
        // pos always moves past the key just found, so each pass makes progress and the loop ends.
        pos = valueEnd;
    }
    masked.append(head.substr(pos));
    return masked;
}
