// The older servers' protocol library, answered from fixture files.
//
// The servers it knows are JSON files in the folder named by the environment
// variable XA_VORUN1X_FIXTURES, one per server, named "<host>:<port>.json":
//   {"accounts": [{"user": "admin", "password": "secret"}, ...],
//    "answerSeconds": 0,
//    "results": {"<operation>": <result>, ...},
//    "presets": {"<sensor id>": [{"number": 1, "name": "Door"}, ...]},
//    "patrols": {"<sensor id>": [{"name": "North", "autoContinue": true,
//                "idleTime": 30, "presets": [{"number": 1, "duration": 5}]}]},
//    "patrolStatus": {"<sensor id>": {"doingPatrol": true, "index": 2}},
//    "patrolLimits": {"<sensor id>": [nine numbers, in the reply's order]},
//    "recordingDates": {"<sensor id>": "text"},
//    "backupSizes": {"<sensor id>": <bytes, a number or a decimal text>},
//    "emapImages": [{"id": 1, "size": 10, "imageType": 3}, ...],
//    "emapIcons": [{"id": 5, "size": 4, "iconType": 2, "imageType": 0}, ...],
//    "emapImageData": {"<id>": {"format": "png", "base64": "..."}},
//    "emapIconData": {"<id>": {"format": "bmp", "base64": "..."}},
//    "emapStoredId": 305}
// setEMapImage answers with "emapStoredId" (else the id it was given) and
// journals the picture's format text and bytes.
// A server without a file (or without the variable) cannot be reached
// (10003); a user name and password that no account holds is refused (401).
// "answerSeconds" (optional, 0) is how long the server takes to answer: when
// it is not below the receive time-out (setTimeoutB) the call times out, as
// unreachable, without waiting. "results" gives an operation (by its name)
// another result than 0 once the login passed. A successful data call for a
// sensor the fixture has no entry for returns no reply record. The basic
// status is asked of the server itself, over SOAP (the basic-status
// operation every recording server offers, at "<address>/api/RPC"); a
// server that does not answer it is out of reach (10003).
// A file that is not such JSON, or larger than 1 MiB, counts as missing and
// is reported once per look-up on standard error (without its contents).
//
// Every call is written to the stand-in journal (outside/standin), the
// password never: setPassword is journalled without its text.
#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "agent/api/Vorun1XRPCProtocol.h"
#include "agent/api/Vorun1XRecords.h"
#include "agent/soap/SoapBindings.h"
#include "agent/soap/SoapLimits.h"
#include "outside/standin/StandInJournal.h"

namespace {

// Plays the old servers' RPC interface without holding a session: every call is journalled first,
// then answered from the JSON fixture that the server address selects. Vorun1XProtocol keeps the
// address, user name, password and three time-outs given by its setters. On every operation it
// reloads the fixture, checks the login and the operation's result in Answer, and only then builds
// a reply record from the fixture with the free Build, Fill and Fixture helpers. Each reply record
// is owned by a member pointer and stays valid until the next call of the same operation, or until
// releaseVorun1XRPCProtocol deletes the object. The set calls turn what they receive back into
// compact JSON through the matching Json helpers, and getPresentServerBasicStatus is the one call
// that goes out over SOAP.
constexpr int kAccepted = 0;
// Result when no account matches the user name and password; login also gives it when no protocol
// version is offered.
constexpr int kRefused = 401;
// Result for an address with no usable fixture and for a server whose answer time reaches the
// receive time-out; getPresentServerBasicStatus reports every failure with this value.
constexpr int kUnreachable = 10003;
// 1 << 20 is 1048576 bytes. FixtureOf compares the file's size with it before reading, so a larger
// file is never parsed.
constexpr qint64 kMaxFixtureBytes = 1 << 20;

// "host:port" of an address text "http://host:port[/...]" (or "host:port"),
// empty when the text does not name a host and a port 1..65535. A host never
// holds '/' or starts with '.', so it cannot name another file.
std::string ServerKeyOf(const std::string& address)
{
    std::string rest = address;
    const std::string scheme = "http://";
    if (rest.compare(0, scheme.size(), scheme) == 0)
        rest.erase(0, scheme.size());
    // Keeps the text before the first '/'. When there is no '/', find returns npos and substr
    // keeps the whole text.
    rest = rest.substr(0, rest.find('/'));
    // rfind takes the last colon, so "a:b:80" keeps "a:b" as host. A colon in the first place (an
    // empty host) or a leading dot yields the empty key.
    const size_t colon = rest.rfind(':');
    if (colon == std::string::npos || colon == 0 || rest[0] == '.')
        return {};
    const std::string port = rest.substr(colon + 1);
    // Allowing only digits, at most five, keeps strtol from overflowing and rejects signs, spaces
    // and texts such as "80x". "99999" passes this test and is stopped by the range check that
    // follows.
    if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos)
        return {};
    const long number = std::strtol(port.c_str(), nullptr, 10);
    if (number < 1 || number > 65535)
        return {};
    // The port is rebuilt from the parsed number, not from the text, which is why "0080" and "80"
    // map to one key.
    return rest.substr(0, colon) + ":" + std::to_string(number);
}

// The fixture of the server, or nothing when the stand-in does not know it.
std::optional<QJsonObject> FixtureOf(const std::string& address)
{
    // The variable and the file are read on every look-up, so a change to either affects the very
    // next call without a restart.
    const char* folder = std::getenv("XA_VORUN1X_FIXTURES");
    const std::string key = ServerKeyOf(address);
    // An unset or empty variable, or an address that gives no key, means the server is unknown.
    // Callers turn nullopt into 10003.
    if (folder == nullptr || *folder == '\0' || key.empty())
        return std::nullopt;
    QFile file(QString::fromUtf8(folder) + "/" + QString::fromStdString(key) + ".json");
    // A file that cannot be opened, whether absent or unreadable, counts as missing without any
    // message. Only the size and parse failures below write to standard error.
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Only the key is printed, never the file's contents.
    if (file.size() > kMaxFixtureBytes) {
        std::fprintf(stderr, "Vorun1XRPCProtocol: fixture of %s is larger than 1 MiB, ignored\n", key.c_str());
        return std::nullopt;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    // Beyond valid JSON, only the object form and an "accounts" array are checked here. Each
    // operation reads its own key later and treats a value of the wrong type as absent.
    if (error.error != QJsonParseError::NoError || !document.isObject() || !document.object()["accounts"].isArray()) {
        std::fprintf(stderr, "Vorun1XRPCProtocol: fixture of %s is not {\"accounts\": [...]}, ignored\n", key.c_str());
        return std::nullopt;
    }
    return document.object();
}

// Hands the text's UTF-8 bytes and their length to Vorun1XNewText, which makes the text kept in
// the reply records. Unlike FixtureText it does not cut the text.
char* NewText(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    return Vorun1XNewText(utf8.constData(), static_cast<size_t>(utf8.size()));
}

// A null pointer becomes the empty string, so the journal and the JSON built from caller data
// never read through a null pointer.
std::string TextOf(const char* text)
{
    return text != nullptr ? std::string(text) : std::string();
}

// Takes the value as std::int32_t, so the int32 overload of Record is chosen whatever the caller's
// own integer type is, and the field is journalled as 4 bytes.
xastandin::CJournalEntry& Int32Field(xastandin::CJournalEntry& entry, std::int32_t value)
{
    return entry.Record(value);
}

// ---- The management servers' data: built from the fixture ----
//
// Fixture keys of the data calls (all optional; a missing key answers with
// no record):
//   "deviceTree": [node, ...]   node: {"type": 7|9|10|11|13|19|..., "serverId",
//       "id", "name", "info", "children": [...]}; servers add "mac", "role",
//       "lanAddress", "lanPort", "wanAddress", "wanPort", "timeZone": [a, d],
//       "serverVersion"; device groups "mac", "address", "port", "loginName",
//       "password"; sensors "profiles": [{"streamIndex", "frameRate",
//       "bitrate", "resolution", "codec", "quality", "profileName"}],
//       "digitalInputs", "outputRelays", "microphones", "speakers",
//       "ptzMotors": [[1.x server id, device id], ...], "recording",
//       "recordingType" (booleans), "immervision": [setting, sdk id]; PTZ
//       motors "pan", "tilt", "zoom", "focus", "preset", "areaZoom".
//   "privilege": ["part 0 text", "part 1 text"]
//   "views": {"private": folder, "shared": folder}; "layouts": folder
//       folder: {"index", "name", "expanded", "folders", "views",
//       "carousels"}; view: {"index", "id", "name", "selected", "items"};
//       item: {"type", "row", "col", "rowSpan", "colSpan", "order",
//       "notVisible"; type 1 "ptz": [p, t, z], "profile": [server, device,
//       profile id, auto], "fixedRatio", "fisheye": [viewType, position,
//       pan4, tilt4, zoom4]; type 3 "ptz", "eyeRotate": [h, v],
//       "panoramaId"; type 4 "indicatorId", "zoom": [ratio, x, y]; type 5
//       "io": [server, device]}; carousel: {"index", "id",
//       "name", "duration", "viewIds"}
//   "panoramas": [{"serverId", "id", "name", "info", "eyeRotate": [h, v],
//       "sources": [{"serverId", "sourceId", "profileId", ...}]}]
//   "eMaps": [map]  map or indicator: {"type": 6 (maps) | 2 | 3 | 4,
//       "serverId", "id", "name", "info", "box": [w, h, x, y, angle], "flip",
//       "iconImageId", "associated": [server, device], "fov": [profile,
//       show, range, start, sweep], "image": [id, mode, scale], "children"}
//   "supportedEvents": [1.x event type, ...]
//   "eventActionPairs": [[device id, 1.x event type, 1.x action type], ...]
// Texts are cut at kMaxFixtureText bytes, lists at kMaxFixtureEntries and
// trees at kMaxFixtureDepth levels. The set calls of views, panoramas and
// e-maps are journalled with one record: the compact JSON of what they
// received, in the same form (a null slot as null).
constexpr int kMaxFixtureText = 4096;
// Lists are cut by FixtureList. Counts are compared as qsizetype, the type QJsonArray::size
// returns.
constexpr qsizetype kMaxFixtureEntries = 4096;
// The depth starts at 0 for the top entries. A node or folder at depth 16 has its nested list read
// as empty, so the deepest tree holds 17 levels.
constexpr int kMaxFixtureDepth = 16;

// A value that is not a string becomes empty text, as QJsonValue::toString returns an empty string
// for other types. The cut counts UTF-8 bytes, not characters, so a 5000-byte name keeps its first
// 4096 bytes.
char* FixtureText(const QJsonValue& value)
{
    QByteArray utf8 = value.toString().toUtf8();
    if (utf8.size() > kMaxFixtureText)
        utf8.truncate(kMaxFixtureText);
    return Vorun1XNewText(utf8.constData(), static_cast<size_t>(utf8.size()));
}

// A value that is not an array gives an empty list. For example, 5000 entries keep the first 4096,
// and later entries are dropped from the end.
QJsonArray FixtureList(const QJsonValue& value)
{
    QJsonArray list = value.toArray();
    while (list.size() > kMaxFixtureEntries)
        list.removeLast();
    return list;
}

// A count of zero or below gives nullptr instead of an empty allocation, so every list built here
// has either entries or a null pointer with count 0.
template <class T>
T* NewArray(qsizetype count)
{
    return count > 0 ? new T[static_cast<size_t>(count)] : nullptr;
}

// Each entry is a pair [server id, device id], and a missing slot reads as 0. For example, [[2,
// 7]] gives count 1 and the reference {2, 7}, while a missing key gives count 0 and null entries.
void FillRefs(VORUN_DeviceRefList& refs, const QJsonValue& value)
{
    const QJsonArray list = FixtureList(value);
    refs.count = static_cast<std::uint32_t>(list.size());
    refs.entries = NewArray<VORUN_DeviceRef>(list.size());
    for (qsizetype i = 0; i < list.size(); ++i) {
        refs.entries[i].serverId = list[i][0].toInt();
        refs.entries[i].deviceId = list[i][1].toInt();
    }
}

// Declared ahead because FillChildren and BuildNode call each other, one step deeper on each call.
VORUN_Entity* BuildNode(const QJsonObject& node, int depth);

// Children are read only below the depth limit. At the limit the group gets count 0 and null
// children, even when the fixture lists more.
void FillChildren(VORUN_Group& group, const QJsonObject& node, int depth)
{
    const QJsonArray list = depth < kMaxFixtureDepth ? FixtureList(node["children"]) : QJsonArray();
    group.childCount = static_cast<std::uint32_t>(list.size());
    group.children = NewArray<VORUN_Entity*>(list.size());
    for (qsizetype i = 0; i < list.size(); ++i)
        group.children[i] = BuildNode(list[i].toObject(), depth + 1);
}

// The "type" value picks which entity class is allocated and which keys are read for it. The
// common fields are set last, on whichever class was chosen, so every node carries type, server
// id, id, name and info.
VORUN_Entity* BuildNode(const QJsonObject& node, int depth)
{
    const int type = node["type"].toInt();
    VORUN_Entity* entity = nullptr;
    // Directories and archivers read the same server-group keys; only the class allocated differs.
    if (type == kVorunDirectory || type == kVorunArchiver) {
        VORUN_ServerGroup* server = type == kVorunDirectory ? static_cast<VORUN_ServerGroup*>(new VORUN_Directory)
                                                            : new VORUN_Archiver;
        server->mac = FixtureText(node["mac"]);
        server->role = FixtureText(node["role"]);
        server->lanAddress = FixtureText(node["lanAddress"]);
        server->lanPort = node["lanPort"].toInt();
        server->wanAddress = FixtureText(node["wanAddress"]);
        server->wanPort = node["wanPort"].toInt();
        // "timeZone" is [area code, dst], and missing slots read as 0.
        server->timeZoneAreaCode = node["timeZone"][0].toInt();
        server->timeZoneDst = node["timeZone"][1].toInt();
        server->serverVersion = FixtureText(node["serverVersion"]);
        FillChildren(*server, node, depth);
        entity = server;
    } else if (type == kVorunDeviceGroup || type == kVorunIODeviceGroup) {
        auto* group = new VORUN_DeviceGroup;
        group->mac = FixtureText(node["mac"]);
        group->address = FixtureText(node["address"]);
        group->port = node["port"].toInt();
        group->loginName = FixtureText(node["loginName"]);
        group->password = FixtureText(node["password"]);
        FillChildren(*group, node, depth);
        entity = group;
    } else if (type == kVorunSensor) {
        auto* sensor = new VORUN_Sensor;
        // Each profile's numeric stream index and six texts are read; non-string texts become
        // empty.
        const QJsonArray profiles = FixtureList(node["profiles"]);
        sensor->profileCount = static_cast<std::uint32_t>(profiles.size());
        sensor->profiles = NewArray<VORUN_StreamProfileEntry>(profiles.size());
        for (qsizetype i = 0; i < profiles.size(); ++i) {
            VORUN_StreamProfileEntry& entry = sensor->profiles[i];
            entry.streamIndex = profiles[i]["streamIndex"].toInt();
            entry.frameRate = FixtureText(profiles[i]["frameRate"]);
            entry.bitrate = FixtureText(profiles[i]["bitrate"]);
            entry.resolution = FixtureText(profiles[i]["resolution"]);
            entry.codec = FixtureText(profiles[i]["codec"]);
            entry.quality = FixtureText(profiles[i]["quality"]);
            entry.profileName = FixtureText(profiles[i]["profileName"]);
        }
        // The five reference lists use the same [server, device] pair form, each cut at the list
        // limit.
        FillRefs(sensor->digitalInputs, node["digitalInputs"]);
        FillRefs(sensor->outputRelays, node["outputRelays"]);
        FillRefs(sensor->microphones, node["microphones"]);
        FillRefs(sensor->speakers, node["speakers"]);
        FillRefs(sensor->ptzMotors, node["ptzMotors"]);
        // JSON booleans are stored as 1 or 0; a missing key or a non-boolean gives 0.
        sensor->recording = node["recording"].toBool() ? 1 : 0;
        sensor->recordingType = node["recordingType"].toBool() ? 1 : 0;
        sensor->immervisionSetting = node["immervision"][0].toInt();
        sensor->immervisionSdkId = node["immervision"][1].toInt();
        entity = sensor;
    } else if (type == kVorunPTZMotor) {
        auto* motor = new VORUN_PTZMotor;
        motor->pan = node["pan"].toBool() ? 1 : 0;
        motor->tilt = node["tilt"].toBool() ? 1 : 0;
        motor->zoom = node["zoom"].toBool() ? 1 : 0;
        motor->focus = node["focus"].toBool() ? 1 : 0;
        motor->preset = node["preset"].toBool() ? 1 : 0;
        motor->areaZoom = node["areaZoom"].toBool() ? 1 : 0;
        entity = motor;
    } else {
        entity = new VORUN_Entity;
    }
    // The type is stored as read, so an unknown value is passed on unchanged.
    entity->type = type;
    entity->serverId = node["serverId"].toInt();
    entity->id = node["id"].toInt();
    entity->name = FixtureText(node["name"]);
    entity->info = FixtureText(node["info"]);
    return entity;
}

// Reads count elements of a JSON array as floats. Missing elements or a missing array give 0, and
// the caller's buffer must hold count values.
void FloatsFrom(const QJsonValue& value, float* out, int count)
{
    for (int i = 0; i < count; ++i)
        out[i] = static_cast<float>(value[i].toDouble());
}

// The reverse of FloatsFrom, used for journalling. Each float is widened to double, so the journal
// can show more digits than the fixture had.
QJsonArray FloatsOf(const float* values, int count)
{
    QJsonArray list;
    for (int i = 0; i < count; ++i)
        list.append(static_cast<double>(values[i]));
    return list;
}

// Item types 1 (single stream), 3 (panorama), 4 (e-map) and 5 (I/O) get their own class and keys.
// Every other type becomes a plain item, and the grid position fields are read for all of them.
VORUN_ViewItem* BuildViewItem(const QJsonObject& item)
{
    const int type = item["type"].toInt();
    VORUN_ViewItem* built = nullptr;
    if (type == 1) {
        auto* single = new VORUN_SingleStreamViewItem;
        for (int i = 0; i < 3; ++i)
            single->ptz[i] = item["ptz"][i].toDouble();
        single->profileServerId = item["profile"][0].toInt();
        single->deviceId = item["profile"][1].toInt();
        single->profileId = item["profile"][2].toInt();
        // "profile" is [server id, device id, profile id, auto flag]; the flag is stored as 1 or
        // 0.
        single->autoProfile = item["profile"][3].toBool() ? 1 : 0;
        single->fixedRatio = item["fixedRatio"].toBool() ? 1 : 0;
        // "fisheye" has five slots: view type, camera position, then three nested arrays of four
        // numbers for pan, tilt and zoom.
        single->viewType = item["fisheye"][0].toInt();
        single->cameraPosition = item["fisheye"][1].toInt();
        FloatsFrom(item["fisheye"][2], single->pan, 4);
        FloatsFrom(item["fisheye"][3], single->tilt, 4);
        FloatsFrom(item["fisheye"][4], single->zoom, 4);
        built = single;
    } else if (type == 3) {
        auto* pano = new VORUN_PanoViewItem;
        for (int i = 0; i < 3; ++i)
            pano->ptz[i] = item["ptz"][i].toDouble();
        pano->eyeRotateH = item["eyeRotate"][0].toDouble();
        pano->eyeRotateV = item["eyeRotate"][1].toDouble();
        // toInteger reads a 64-bit integer, and the cast keeps its bit pattern in the unsigned
        // field.
        pano->panoramaId = static_cast<std::uint64_t>(item["panoramaId"].toInteger());
        built = pano;
    } else if (type == 4) {
        auto* emap = new VORUN_EMapViewItem;
        // "zoom" is [ratio, centre x, centre y], with missing slots read as 0.
        emap->indicatorId = static_cast<std::uint64_t>(item["indicatorId"].toInteger());
        emap->zoomRatio = item["zoom"][0].toDouble();
        emap->center[0] = item["zoom"][1].toDouble();
        emap->center[1] = item["zoom"][2].toDouble();
        built = emap;
    } else if (type == 5) {
        auto* io = new VORUN_IOViewItem;
        io->serverId = item["io"][0].toInt();
        io->deviceId = item["io"][1].toInt();
        built = io;
    } else {
        built = new VORUN_ViewItem;
    }
    // These common fields are set after the class is chosen, so items of any type get them.
    built->itemType = type;
    built->row = item["row"].toInt();
    built->col = item["col"].toInt();
    built->rowSpan = item["rowSpan"].toInt();
    built->colSpan = item["colSpan"].toInt();
    built->orderNumber = item["order"].toInt();
    built->notVisible = item["notVisible"].toBool() ? 1 : 0;
    return built;
}

// Writes an item in the same keys and slot order that BuildViewItem reads, so a journalled view
// tree has the fixture's own form. dynamic_cast finds the subclass; an item of none of the four
// classes gets only the common keys.
QJsonObject ViewItemJson(const VORUN_ViewItem& item)
{
    QJsonObject json{{"type", item.itemType}, {"row", item.row}, {"col", item.col}, {"rowSpan", item.rowSpan},
                     {"colSpan", item.colSpan}, {"order", item.orderNumber}, {"notVisible", item.notVisible != 0}};
    if (const auto* single = dynamic_cast<const VORUN_SingleStreamViewItem*>(&item)) {
        json["ptz"] = QJsonArray{single->ptz[0], single->ptz[1], single->ptz[2]};
        json["profile"] = QJsonArray{single->profileServerId, single->deviceId, single->profileId,
                                     single->autoProfile != 0};
        json["fixedRatio"] = single->fixedRatio != 0;
        json["fisheye"] = QJsonArray{single->viewType, single->cameraPosition, FloatsOf(single->pan, 4),
                                     FloatsOf(single->tilt, 4), FloatsOf(single->zoom, 4)};
    } else if (const auto* pano = dynamic_cast<const VORUN_PanoViewItem*>(&item)) {
        json["ptz"] = QJsonArray{pano->ptz[0], pano->ptz[1], pano->ptz[2]};
        json["eyeRotate"] = QJsonArray{pano->eyeRotateH, pano->eyeRotateV};
        // The unsigned id is cast back to qint64, the reverse of the cast BuildViewItem makes.
        json["panoramaId"] = static_cast<qint64>(pano->panoramaId);
    } else if (const auto* emap = dynamic_cast<const VORUN_EMapViewItem*>(&item)) {
        json["indicatorId"] = static_cast<qint64>(emap->indicatorId);
        json["zoom"] = QJsonArray{emap->zoomRatio, emap->center[0], emap->center[1]};
    } else if (const auto* io = dynamic_cast<const VORUN_IOViewItem*>(&item)) {
        json["io"] = QJsonArray{io->serverId, io->deviceId};
    }
    return json;
}

// Fills a folder that already exists. Its subfolders come from NewArray and are filled in place by
// the recursive call, one level deeper.
void BuildFolder(VORUN_ViewFolder& folder, const QJsonObject& json, int depth)
{
    folder.index = json["index"].toInt();
    folder.name = FixtureText(json["name"]);
    folder.expanded = json["expanded"].toBool() ? 1 : 0;
    // Only subfolders obey the depth limit; views and carousels are read at every depth.
    const QJsonArray folders = depth < kMaxFixtureDepth ? FixtureList(json["folders"]) : QJsonArray();
    folder.folderCount = static_cast<std::uint32_t>(folders.size());
    folder.folders = NewArray<VORUN_ViewFolder>(folders.size());
    for (qsizetype i = 0; i < folders.size(); ++i)
        BuildFolder(folder.folders[i], folders[i].toObject(), depth + 1);
    const QJsonArray views = FixtureList(json["views"]);
    folder.viewCount = static_cast<std::uint32_t>(views.size());
    folder.views = NewArray<VORUN_View>(views.size());
    for (qsizetype i = 0; i < views.size(); ++i) {
        VORUN_View& view = folder.views[i];
        view.index = views[i]["index"].toInt();
        view.id = static_cast<std::uint64_t>(views[i]["id"].toInteger());
        view.name = FixtureText(views[i]["name"]);
        view.selected = views[i]["selected"].toBool() ? 1 : 0;
        const QJsonArray items = FixtureList(views[i]["items"]);
        view.itemCount = static_cast<std::uint32_t>(items.size());
        // Each item is allocated on its own and its pointer is stored, since the item classes
        // differ in size.
        view.items = NewArray<VORUN_ViewItem*>(items.size());
        for (qsizetype k = 0; k < items.size(); ++k)
            view.items[k] = BuildViewItem(items[k].toObject());
    }
    const QJsonArray carousels = FixtureList(json["carousels"]);
    folder.carouselCount = static_cast<std::uint32_t>(carousels.size());
    folder.carousels = NewArray<VORUN_ViewCarousel>(carousels.size());
    for (qsizetype i = 0; i < carousels.size(); ++i) {
        VORUN_ViewCarousel& carousel = folder.carousels[i];
        carousel.index = carousels[i]["index"].toInt();
        carousel.id = static_cast<std::uint64_t>(carousels[i]["id"].toInteger());
        carousel.name = FixtureText(carousels[i]["name"]);
        carousel.duration = carousels[i]["duration"].toInt();
        // A carousel's "viewIds" is a plain list of integers, cut at the list limit.
        const QJsonArray ids = FixtureList(carousels[i]["viewIds"]);
        carousel.viewIdCount = static_cast<std::uint32_t>(ids.size());
        carousel.viewIds = NewArray<std::uint64_t>(ids.size());
        for (qsizetype k = 0; k < ids.size(); ++k)
            carousel.viewIds[k] = static_cast<std::uint64_t>(ids[k].toInteger());
    }
}

// The journal form of a folder, written with BuildFolder's keys. Every array pointer is tested
// before its count is used, because the folder comes from the caller, and the depth guard matches
// BuildFolder's limit.
QJsonObject FolderJson(const VORUN_ViewFolder& folder, int depth)
{
    QJsonObject json{{"index", folder.index}, {"name", QString::fromUtf8(TextOf(folder.name))},
                     {"expanded", folder.expanded != 0}};
    QJsonArray folders;
    for (std::uint32_t i = 0; folder.folders != nullptr && i < folder.folderCount && depth < kMaxFixtureDepth; ++i)
        folders.append(FolderJson(folder.folders[i], depth + 1));
    QJsonArray views;
    for (std::uint32_t i = 0; folder.views != nullptr && i < folder.viewCount; ++i) {
        const VORUN_View& view = folder.views[i];
        QJsonArray items;
        for (std::uint32_t k = 0; view.items != nullptr && k < view.itemCount; ++k)
            items.append(view.items[k] != nullptr ? QJsonValue(ViewItemJson(*view.items[k])) : QJsonValue());
        views.append(QJsonObject{{"index", view.index}, {"id", static_cast<qint64>(view.id)},
                                 {"name", QString::fromUtf8(TextOf(view.name))}, {"selected", view.selected != 0},
                                 {"items", items}});
    }
    QJsonArray carousels;
    for (std::uint32_t i = 0; folder.carousels != nullptr && i < folder.carouselCount; ++i) {
        const VORUN_ViewCarousel& carousel = folder.carousels[i];
        QJsonArray ids;
        for (std::uint32_t k = 0; carousel.viewIds != nullptr && k < carousel.viewIdCount; ++k)
            ids.append(static_cast<qint64>(carousel.viewIds[k]));
        carousels.append(QJsonObject{{"index", carousel.index}, {"id", static_cast<qint64>(carousel.id)},
                                     {"name", QString::fromUtf8(TextOf(carousel.name))},
                                     {"duration", carousel.duration}, {"viewIds", ids}});
    }
    json["folders"] = folders;
    json["views"] = views;
    json["carousels"] = carousels;
    return json;
}

// Besides the listed keys, a source reads "autoOutputProfile", "transMatrix" (16 numbers),
// "homoMatrix" (9 numbers), "useParameter", "rotate" (three integers), "scale", "trans" (three
// numbers) and "yDisplayRot". Missing values read as 0 or false.
void BuildPanoramaSource(VORUN_PanoramaSource& source, const QJsonObject& json)
{
    source.serverId = json["serverId"].toInt();
    source.sourceId = json["sourceId"].toInt();
    source.profileId = json["profileId"].toInt();
    source.isAutoOutputProfile = json["autoOutputProfile"].toBool() ? 1 : 0;
    FloatsFrom(json["transMatrix"], source.transMatrix, 16);
    FloatsFrom(json["homoMatrix"], source.homoMatrix, 9);
    source.useParameter = json["useParameter"].toBool() ? 1 : 0;
    source.rotateX = json["rotate"][0].toInt();
    source.rotateY = json["rotate"][1].toInt();
    source.rotateZ = json["rotate"][2].toInt();
    source.scale = json["scale"].toDouble();
    source.transX = json["trans"][0].toDouble();
    source.transY = json["trans"][1].toDouble();
    source.transZ = json["trans"][2].toDouble();
    source.yDisplayRot = json["yDisplayRot"].toDouble();
}

// Writes every key that BuildPanoramaSource reads, in the same slot order, for the setPanoramaList
// journal record.
QJsonObject PanoramaSourceJson(const VORUN_PanoramaSource& source)
{
    return QJsonObject{{"serverId", source.serverId},
                       {"sourceId", source.sourceId},
                       {"profileId", source.profileId},
                       {"autoOutputProfile", source.isAutoOutputProfile != 0},
                       {"transMatrix", FloatsOf(source.transMatrix, 16)},
                       {"homoMatrix", FloatsOf(source.homoMatrix, 9)},
                       {"useParameter", source.useParameter != 0},
                       {"rotate", QJsonArray{source.rotateX, source.rotateY, source.rotateZ}},
                       {"scale", source.scale},
                       {"trans", QJsonArray{source.transX, source.transY, source.transZ}},
                       {"yDisplayRot", source.yDisplayRot}};
}

// The "type" value picks the indicator class, and only e-map indicators recurse into "children",
// down to the depth limit. Unknown types become plain indicators with the common fields.
VORUN_Indicator* BuildIndicator(const QJsonObject& json, int depth)
{
    const int type = json["type"].toInt();
    VORUN_Indicator* indicator = nullptr;
    if (type == kVorunSensorIndicator) {
        auto* sensor = new VORUN_SensorIndicator;
        // For sensor indicators, "associated" is [server, device] and "fov" is [profile id, show
        // flag, range, start angle, sweep angle].
        sensor->associatedServerId = json["associated"][0].toInt();
        sensor->associatedDeviceId = json["associated"][1].toInt();
        sensor->profileId = json["fov"][0].toInt();
        sensor->showFOV = json["fov"][1].toBool() ? 1 : 0;
        sensor->fovRange = json["fov"][2].toInt();
        sensor->fovStartAngle = json["fov"][3].toInt();
        sensor->fovSweepAngle = json["fov"][4].toInt();
        indicator = sensor;
    } else if (type == kVorunServerIndicator) {
        auto* server = new VORUN_ServerIndicator;
        // A server indicator reads only the first slot of "associated".
        server->associatedServerId = json["associated"][0].toInt();
        indicator = server;
    } else if (type == kVorunIOIndicator) {
        auto* io = new VORUN_IOIndicator;
        io->associatedServerId = json["associated"][0].toInt();
        io->associatedDeviceId = json["associated"][1].toInt();
        indicator = io;
    } else if (type == kVorunEMapIndicator) {
        auto* map = new VORUN_EMapIndicator;
        // "image" is [image id, scale mode, scale].
        map->imageId = json["image"][0].toInt();
        map->subIconScaleMode = json["image"][1].toInt();
        map->subIconScale = json["image"][2].toInt();
        const QJsonArray children = depth < kMaxFixtureDepth ? FixtureList(json["children"]) : QJsonArray();
        map->childCount = static_cast<std::uint32_t>(children.size());
        map->children = NewArray<VORUN_Indicator*>(children.size());
        for (qsizetype i = 0; i < children.size(); ++i)
            map->children[i] = BuildIndicator(children[i].toObject(), depth + 1);
        indicator = map;
    } else {
        indicator = new VORUN_Indicator;
    }
    indicator->type = type;
    indicator->serverId = json["serverId"].toInt();
    indicator->id = json["id"].toInt();
    indicator->name = FixtureText(json["name"]);
    indicator->info = FixtureText(json["info"]);
    // "box" slots map in order to scaled width, scaled height, x, y and rotation angle; missing
    // slots read as 0.
    indicator->scaledWidth = json["box"][0].toInt();
    indicator->scaledHeight = json["box"][1].toInt();
    indicator->relativePosX = json["box"][2].toInt();
    indicator->relativePosY = json["box"][3].toInt();
    indicator->rotateAngle = json["box"][4].toInt();
    indicator->flip = json["flip"].toBool() ? 1 : 0;
    indicator->iconImageId = json["iconImageId"].toInt();
    return indicator;
}

// Writes an indicator in BuildIndicator's keys. A null pointer becomes a JSON null, which keeps
// its slot in a children list or in the top list of setEMapTreeList.
QJsonValue IndicatorJson(const VORUN_Indicator* indicator, int depth)
{
    if (indicator == nullptr)
        return QJsonValue();
    QJsonObject json{{"type", indicator->type},
                     {"serverId", indicator->serverId},
                     {"id", indicator->id},
                     {"name", QString::fromUtf8(TextOf(indicator->name))},
                     {"info", QString::fromUtf8(TextOf(indicator->info))},
                     {"box", QJsonArray{indicator->scaledWidth, indicator->scaledHeight, indicator->relativePosX,
                                        indicator->relativePosY, indicator->rotateAngle}},
                     {"flip", indicator->flip != 0},
                     {"iconImageId", indicator->iconImageId}};
    if (const auto* sensor = dynamic_cast<const VORUN_SensorIndicator*>(indicator)) {
        json["associated"] = QJsonArray{sensor->associatedServerId, sensor->associatedDeviceId};
        json["fov"] = QJsonArray{sensor->profileId, sensor->showFOV != 0, sensor->fovRange, sensor->fovStartAngle,
                                 sensor->fovSweepAngle};
    } else if (const auto* server = dynamic_cast<const VORUN_ServerIndicator*>(indicator)) {
        // A server indicator writes a one-slot "associated", matching the single slot
        // BuildIndicator reads for it.
        json["associated"] = QJsonArray{server->associatedServerId};
    } else if (const auto* io = dynamic_cast<const VORUN_IOIndicator*>(indicator)) {
        json["associated"] = QJsonArray{io->associatedServerId, io->associatedDeviceId};
    } else if (const auto* map = dynamic_cast<const VORUN_EMapIndicator*>(indicator)) {
        json["image"] = QJsonArray{map->imageId, map->subIconScaleMode, map->subIconScale};
        QJsonArray children;
        // Children beyond the depth limit are left out of the journal, as BuildIndicator leaves
        // them out of the tree.
        for (std::uint32_t i = 0; map->children != nullptr && i < map->childCount && depth < kMaxFixtureDepth; ++i)
            children.append(IndicatorJson(map->children[i], depth + 1));
        json["children"] = children;
    }
    return json;
}

// An array is written as an array. Any other value goes through toObject, so a non-object would
// print as "{}"; the callers here pass arrays or objects only.
QByteArray Compact(const QJsonValue& value)
{
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
}

// Created by createVorun1XRPCProtocol and deleted by releaseVorun1XRPCProtocol. The setters only
// store their values, and every operation journals first and then answers through Answer, so a
// refused or failed call still appears in the journal.
class Vorun1XProtocol final : public IVorun1XRPCProtocol {
public:
    // Indices 0, 1 and 2 are the connect, receive and send time-outs. They take effect on the next
    // call: index 1 in the login check, and all three in the SOAP context.
    void setTimeoutA(int seconds) override { SetTimeout(0, "setTimeoutA", seconds); }
    void setTimeoutB(int seconds) override { SetTimeout(1, "setTimeoutB", seconds); }
    void setTimeoutC(int seconds) override { SetTimeout(2, "setTimeoutC", seconds); }
    void setServerAddress(const char* address) override
    {
        // The address is kept as given; the fixture key is derived from it again on every call.
        m_address = TextOf(address);
        xastandin::CJournalEntry("setServerAddress").Record(m_address.data(), m_address.size()).Write();
    }
    void setUserName(const char* userName) override
    {
        m_user = TextOf(userName);
        xastandin::CJournalEntry("setUserName").Record(m_user.data(), m_user.size()).Write();
    }
    void setPassword(const char* password) override
    {
        // The password is kept only for the account comparison in Authenticate, and only the
        // operation name reaches the journal.
        m_password = TextOf(password);
        xastandin::CJournalEntry("setPassword").Write();
    }
    // The stand-in keeps no session between calls.
    void close() override { xastandin::CJournalEntry("close").Write(); }

    // Answers only the login check. The fixture's "results" table is not consulted here, unlike
    // the operations that go through Answer.
    void checkLogin(int* result) override
    {
        xastandin::CJournalEntry("checkLogin").Write();
        const int outcome = Authenticate();
        if (result != nullptr)
            *result = outcome;
    }

    void login(int count, const char* const* versions, int* result) override
    {
        // Only the number of versions offered is journalled, not their texts.
        xastandin::CJournalEntry entry("login");
        Int32Field(entry, count).Write();
        // The servers this stand-in plays speak the first version offered.
        const int outcome = count > 0 && versions != nullptr && versions[0] != nullptr ? Authenticate() : kRefused;
        if (result != nullptr)
            *result = outcome;
    }

    void outputRelayControl(std::uint32_t sensorId, int on, int* result) override
    {
        // The sensor id is the entry's target, and the on value follows as a 4-byte field.
        xastandin::CJournalEntry entry("outputRelayControl", sensorId);
        Int32Field(entry, on).Write();
        // No reply record: the caller gets only the result, 0 or the fixture's value for this
        // operation.
        Answer("outputRelayControl", result);
    }

    void startRecording(std::uint32_t sensorId, int* result) override
    {
        xastandin::CJournalEntry("startRecording", sensorId).Write();
        Answer("startRecording", result);
    }

    void stopRecording(std::uint32_t sensorId, int* result) override
    {
        xastandin::CJournalEntry("stopRecording", sensorId).Write();
        Answer("stopRecording", result);
    }

    const VORUN_PtzPresetData* getPtzPreset(std::uint32_t sensorId, int* result) override
    {
        xastandin::CJournalEntry("getPtzPreset", sensorId).Write();
        // Released before the answer, so a refused call or a sensor with no entry returns null
        // rather than the previous reply. The pointer returned stays valid until the next
        // getPtzPreset.
        m_presets.reset();
        const std::optional<QJsonObject> fixture = Answer("getPtzPreset", result);
        const QJsonValue entry = SensorEntry(fixture, "presets", sensorId);
        // A successful call whose sensor has no array entry still returns null, with the result
        // left at 0.
        if (!entry.isArray())
            return nullptr;
        const QJsonArray list = entry.toArray();
        m_presets = std::make_unique<VORUN_PtzPresetData>();
        m_presets->count = static_cast<std::int32_t>(list.size());
        m_presets->items = new VORUN_PtzPresetItem[list.size()];
        for (qsizetype i = 0; i < list.size(); ++i) {
            m_presets->items[i].presetNo = list[i]["number"].toInt();
            // A missing or non-string name becomes empty text.
            m_presets->items[i].name = NewText(list[i]["name"].toString());
        }
        return m_presets.get();
    }

    const VORUN_PtzPatrolData* getPtzPatrol(std::uint32_t sensorId, int* result) override
    {
        xastandin::CJournalEntry("getPtzPatrol", sensorId).Write();
        // Released first for the same reason as in getPtzPreset, so an earlier patrol record never
        // outlives the next call.
        m_patrols.reset();
        const std::optional<QJsonObject> fixture = Answer("getPtzPatrol", result);
        const QJsonValue entry = SensorEntry(fixture, "patrols", sensorId);
        if (!entry.isArray())
            return nullptr;
        const QJsonArray list = entry.toArray();
        m_patrols = std::make_unique<VORUN_PtzPatrolData>();
        m_patrols->count = static_cast<std::uint32_t>(list.size());
        m_patrols->items = new VORUN_PatrolItem[list.size()];
        for (qsizetype i = 0; i < list.size(); ++i) {
            VORUN_PatrolItem& item = m_patrols->items[i];
            item.name = NewText(list[i]["name"].toString());
            item.autoContinue = list[i]["autoContinue"].toBool() ? 1 : 0;
            item.idleTime = list[i]["idleTime"].toInt();
            // A missing "presets" gives an empty array, so the patrol has count 0.
            const QJsonArray presets = list[i]["presets"].toArray();
            item.presetCount = static_cast<std::uint32_t>(presets.size());
            item.presets = new VORUN_PresetInPatrolItem[presets.size()];
            for (qsizetype p = 0; p < presets.size(); ++p) {
                item.presets[p].presetNo = presets[p]["number"].toInt();
                item.presets[p].duration = presets[p]["duration"].toInt();
            }
        }
        return m_patrols.get();
    }

    // Journalled as the count (4 bytes) and, per patrol, its name's bytes
    // and its fields packed little-endian without pointers: the flag (1
    // byte), the idle time and the preset count (4 bytes each), then per
    // preset its number and duration (4 bytes each).
    void setPtzPatrol(std::uint32_t sensorId, const VORUN_PtzPatrolData* patrols, int* result) override
    {
        // Worked example: one patrol named "N" with autoContinue 1, idle time 30 and one preset
        // {1, 5} journals the count 01 00 00 00, the byte 'N', then 17 packed bytes: 01, 1E 00 00
        // 00, 01 00 00 00, 01 00 00 00, 05 00 00 00.
        xastandin::CJournalEntry entry("setPtzPatrol", sensorId);
        const std::uint32_t count = patrols != nullptr ? patrols->count : 0;
        entry.Record(count);
        // A null list journals count 0. A null items pointer stops the loop, although the count
        // field already holds the caller's count.
        for (std::uint32_t i = 0; i < count && patrols->items != nullptr; ++i) {
            const VORUN_PatrolItem& item = patrols->items[i];
            const std::string name = TextOf(item.name);
            entry.Record(name.data(), name.size());
            std::vector<unsigned char> packed;
            Pack(packed, item.autoContinue, 1);
            Pack(packed, static_cast<std::uint32_t>(item.idleTime), 4);
            Pack(packed, item.presetCount, 4);
            // The caller's presetCount bounds the loop, which stops early when the presets pointer
            // is null.
            for (std::uint32_t p = 0; p < item.presetCount && item.presets != nullptr; ++p) {
                Pack(packed, static_cast<std::uint32_t>(item.presets[p].presetNo), 4);
                Pack(packed, static_cast<std::uint32_t>(item.presets[p].duration), 4);
            }
            entry.Record(packed.data(), packed.size());
        }
        entry.Write();
        // The journal entry is written before the answer, so even a refused call shows what it was
        // given.
        Answer("setPtzPatrol", result);
    }

    const VORUN_PtzPatrolStatus* getPtzPatrolStatus(std::uint32_t sensorId, int* result) override
    {
        xastandin::CJournalEntry("getPtzPatrolStatus", sensorId).Write();
        m_patrolStatus.reset();
        const std::optional<QJsonObject> fixture = Answer("getPtzPatrolStatus", result);
        const QJsonValue entry = SensorEntry(fixture, "patrolStatus", sensorId);
        // The status must be a JSON object; a missing or malformed entry returns null.
        if (!entry.isObject())
            return nullptr;
        m_patrolStatus = std::make_unique<VORUN_PtzPatrolStatus>();
        m_patrolStatus->doingPatrol = entry["doingPatrol"].toBool() ? 1 : 0;
        // "index" fills the applied patrol index, and a missing key gives 0.
        m_patrolStatus->appliedPatrolIndex = entry["index"].toInt();
        return m_patrolStatus.get();
    }

    const VORUN_PtzPatrolParameterLimit* getPtzPatrolParameterLimit(std::uint32_t sensorId, int* result) override
    {
        xastandin::CJournalEntry("getPtzPatrolParameterLimit", sensorId).Write();
        m_patrolLimit.reset();
        const std::optional<QJsonObject> fixture = Answer("getPtzPatrolParameterLimit", result);
        // A missing entry reads as an empty array, so anything other than exactly nine values
        // returns null.
        const QJsonArray values = SensorEntry(fixture, "patrolLimits", sensorId).toArray();
        if (values.size() != 9)
            return nullptr;
        m_patrolLimit = std::make_unique<VORUN_PtzPatrolParameterLimit>();
        // Array position i fills the field at position i of this table, in the order the fixture
        // lists them.
        std::int32_t* const fields[] = {
            &m_patrolLimit->maxPatrolNameLength, &m_patrolLimit->maxPatrolAmount,
            &m_patrolLimit->maxPresetAmountPerPatrol, &m_patrolLimit->maxPresetDuration,
            &m_patrolLimit->minPresetDuration, &m_patrolLimit->defaultPresetDuration,
            &m_patrolLimit->maxPatrolIdleTime, &m_patrolLimit->minPatrolIdleTime,
            &m_patrolLimit->defaultPatrolIdleTime};
        for (int i = 0; i < 9; ++i)
            *fields[i] = values[i].toInt();
        return m_patrolLimit.get();
    }

    const VORUN_ServerBasicStatus* getPresentServerBasicStatus(int* result) override
    {
        xastandin::CJournalEntry("getPresentServerBasicStatus").Write();
        m_basicStatus.reset();
        // The result goes to a local first, so the SOAP step can still change it before the caller
        // sees it.
        int outcome = 0;
        // Any failed check, whether an unknown server, a refused login or a nonzero fixture
        // result, is reported as 10003.
        if (!Answer("getPresentServerBasicStatus", &outcome))
            outcome = kUnreachable;
        if (outcome == 0)
            m_basicStatus = AskBasicStatus();
        // A SOAP failure leaves no record and turns a passing result into 10003, so result 0
        // always comes with a record.
        if (outcome == 0 && !m_basicStatus)
            outcome = kUnreachable;
        if (result != nullptr)
            *result = outcome;
        return m_basicStatus.get();
    }

    // Returns 0 on any failure, since the empty entry then reads as 0, and the caller must check
    // the result to tell this from a real size of 0.
    std::uint64_t queryBackupDataSize(std::uint32_t sensorId, std::int64_t start, std::int64_t end,
                                      int* result) override
    {
        xastandin::CJournalEntry entry("queryBackupDataSize", sensorId);
        entry.Record(start).Record(end).Write();
        const std::optional<QJsonObject> fixture = Answer("queryBackupDataSize", result);
        const QJsonValue size = SensorEntry(fixture, "backupSizes", sensorId);
        if (size.isString())
            return size.toString().toULongLong();
        // A number past what a double holds exactly is written as text.
        const double bytes = size.toDouble(0);
        // 1.8e19 lies below 2^64 (about 1.845e19), so the cast stays in range. Zero, negative
        // values and NaN all fail the test and give 0.
        return bytes > 0 && bytes < 1.8e19 ? static_cast<std::uint64_t>(bytes) : 0;
    }

    // Journalled as the 52-byte record; a set-preset command adds its name's
    // bytes, read through the object that holds the command.
    void ptzControl(std::uint32_t sensorId, const VORUN_PTZCommand* command, int* result) override
    {
        // The sensor id is the target. A null command journals an empty entry but is still
        // answered.
        xastandin::CJournalEntry entry("ptzControl", sensorId);
        if (command != nullptr) {
            entry.Record(*command);
            if (command->kind == VORUN_PTZCommand::kSetPreset) {
                // Only a set-preset command carries a name; other kinds journal the record alone.
                const std::string name = TextOf(VORUN_PresetSet::Holding(command)->name);
                entry.Record(name.data(), name.size());
            }
        }
        entry.Write();
        Answer("ptzControl", result);
    }

    // The target is the sensor ids joined by ","; the record holds the two
    // times (8 bytes each), the area code and the dst value (4 bytes each).
    const VORUN_RecordingDates* getRecordingDates(int count, const std::uint32_t* sensorIds, std::int64_t start,
                                                  std::int64_t end, int areaCode, int dst, int* result) override
    {
        // Worked example: ids {3, 12} give the target "3,12". A count of 0 or below, or null ids,
        // gives an empty target.
        std::string target;
        for (int i = 0; i < count && sensorIds != nullptr; ++i) {
            if (i > 0)
                target += ',';
            target.append(std::to_string(sensorIds[i]));
        }
        xastandin::CJournalEntry entry("getRecordingDates", target);
        entry.Record(start).Record(end);
        Int32Field(entry, areaCode);
        Int32Field(entry, dst).Write();
        m_dates.reset();
        const std::optional<QJsonObject> fixture = Answer("getRecordingDates", result);
        // The journal entry is already written, so these early returns still leave a trace of the
        // call.
        if (!fixture || count <= 0 || sensorIds == nullptr)
            return nullptr;
        bool any = false;
        // A record is made only when at least one requested sensor has a text entry; otherwise the
        // call returns null with result 0.
        for (int i = 0; i < count; ++i)
            any = any || SensorEntry(fixture, "recordingDates", sensorIds[i]).isString();
        if (!any)
            return nullptr;
        // One record per requested sensor, in the caller's order. Sensors without text get empty
        // text, so ids {3, 4} with only "3" listed give two records, the second empty.
        m_dates = std::make_unique<VORUN_RecordingDates[]>(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            m_dates[i].dates = NewText(SensorEntry(fixture, "recordingDates", sensorIds[i]).toString());
        return m_dates.get();
    }

    // Only parts 0 and 1 exist, read as slots 0 and 1 of "privilege"; any other part, or a
    // non-string slot, returns null.
    const VORUN_PrivilegePart* getUserPrivilege(int part, int* result) override
    {
        xastandin::CJournalEntry("getUserPrivilege", part).Write();
        m_privilege.reset();
        const std::optional<QJsonObject> fixture = Answer("getUserPrivilege", result);
        if (!fixture || part < 0 || part > 1 || !(*fixture)["privilege"][part].isString())
            return nullptr;
        m_privilege = std::make_unique<VORUN_PrivilegePart>();
        m_privilege->text = FixtureText((*fixture)["privilege"][part]);
        return m_privilege.get();
    }

    const VORUN_EMapTreeData* getEMapTreeList(int* result) override
    {
        xastandin::CJournalEntry("getEMapTreeList").Write();
        m_eMaps.reset();
        const std::optional<QJsonObject> fixture = Answer("getEMapTreeList", result);
        if (!fixture || !(*fixture)["eMaps"].isArray())
            return nullptr;
        const QJsonArray list = FixtureList((*fixture)["eMaps"]);
        m_eMaps = std::make_unique<VORUN_EMapTreeData>();
        m_eMaps->count = static_cast<std::uint32_t>(list.size());
        m_eMaps->maps = NewArray<VORUN_EMapIndicator*>(list.size());
        for (qsizetype i = 0; i < list.size(); ++i) {
            QJsonObject map = list[i].toObject();
            // Each top entry is forced to the e-map type so that BuildIndicator builds an e-map
            // indicator for it. This is what makes the cast to VORUN_EMapIndicator* on the next
            // line valid.
            map["type"] = kVorunEMapIndicator;
            m_eMaps->maps[i] = static_cast<VORUN_EMapIndicator*>(BuildIndicator(map, 0));
        }
        return m_eMaps.get();
    }

    // The top list is journalled in the fixture's "eMaps" form. The return value is true exactly
    // when the result is 0.
    bool setEMapTreeList(const VORUN_EMapTreeData* tree, int* result) override
    {
        QJsonArray list;
        for (std::uint32_t i = 0; tree != nullptr && tree->maps != nullptr && i < tree->count; ++i)
            list.append(IndicatorJson(tree->maps[i], 0));
        const QByteArray json = Compact(list);
        xastandin::CJournalEntry("setEMapTreeList").Record(json.constData(), static_cast<size_t>(json.size())).Write();
        return Answer("setEMapTreeList", result).has_value();
    }

    const VORUN_SupportedEventList* getAllSupportedEventList(int* result) override
    {
        xastandin::CJournalEntry("getAllSupportedEventList").Write();
        m_events.reset();
        const std::optional<QJsonObject> fixture = Answer("getAllSupportedEventList", result);
        if (!fixture || !(*fixture)["supportedEvents"].isArray())
            return nullptr;
        // Each event type is read as an integer, and non-numbers give 0.
        const QJsonArray list = FixtureList((*fixture)["supportedEvents"]);
        m_events = std::make_unique<VORUN_SupportedEventList>();
        m_events->count = static_cast<std::uint32_t>(list.size());
        m_events->types = NewArray<std::int32_t>(list.size());
        for (qsizetype i = 0; i < list.size(); ++i)
            m_events->types[i] = list[i].toInt();
        return m_events.get();
    }

    // Journalled with the server address as target and the action types.
    const VORUN_EventActionPairList* getEventActionPairSetting(int count, const std::int32_t* actionTypes,
                                                               int* result) override
    {
        // The target is the server key from the current address, which is empty when the address
        // has no valid host and port.
        xastandin::CJournalEntry entry("getEventActionPairSetting", ServerKeyOf(m_address));
        for (int i = 0; i < count && actionTypes != nullptr; ++i)
            Int32Field(entry, actionTypes[i]);
        entry.Write();
        m_pairs.reset();
        const std::optional<QJsonObject> fixture = Answer("getEventActionPairSetting", result);
        if (!fixture || !(*fixture)["eventActionPairs"].isArray())
            return nullptr;
        const QJsonArray list = FixtureList((*fixture)["eventActionPairs"]);
        m_pairs = std::make_unique<VORUN_EventActionPairList>();
        m_pairs->count = static_cast<std::uint32_t>(list.size());
        m_pairs->pairs = NewArray<VORUN_EventActionPair>(list.size());
        for (qsizetype i = 0; i < list.size(); ++i) {
            // Each pair is [device id, event type, action type]; the device id is read as a 64-bit
            // integer.
            m_pairs->pairs[i].deviceId = static_cast<std::uint64_t>(list[i][0].toInteger());
            m_pairs->pairs[i].eventType = list[i][1].toInt();
            m_pairs->pairs[i].actionType = list[i][2].toInt();
        }
        return m_pairs.get();
    }

    const VORUN_ViewFolder* getLayoutList(int* result) override
    {
        xastandin::CJournalEntry("getLayoutList").Write();
        // The "layouts" key gives the folder tree directly; ReplyFolder releases the old record
        // and builds the new one.
        return ReplyFolder(Answer("getLayoutList", result), "layouts", m_layouts);
    }

    const VORUN_ViewFolder* getViewTree(int kind, int* result) override
    {
        xastandin::CJournalEntry("getViewTree", kind).Write();
        const std::optional<QJsonObject> fixture = Answer("getViewTree", result);
        // Kind 1 reads the "private" folder and every other kind reads "shared".
        const QJsonValue views = fixture ? (*fixture)["views"][kind == 1 ? "private" : "shared"] : QJsonValue();
        std::optional<QJsonObject> part;
        if (views.isObject())
            part = QJsonObject{{"folder", views}};
        return ReplyFolder(part, "folder", m_views);
    }

    bool setViewTree(int kind, const VORUN_ViewFolder* folder, int* result) override
    {
        // A null folder journals an empty record; the call is still answered.
        const QByteArray json = folder != nullptr ? Compact(FolderJson(*folder, 0)) : QByteArray();
        xastandin::CJournalEntry("setViewTree", kind).Record(json.constData(), static_cast<size_t>(json.size())).Write();
        // Returns true exactly when the result is 0; the folder itself is not kept.
        return Answer("setViewTree", result).has_value();
    }

    const VORUN_PanoramaUnit* getPanoramaList(int* result) override
    {
        xastandin::CJournalEntry("getPanoramaList").Write();
        m_panoramas.reset();
        const std::optional<QJsonObject> fixture = Answer("getPanoramaList", result);
        if (!fixture || !(*fixture)["panoramas"].isArray())
            return nullptr;
        const QJsonArray list = FixtureList((*fixture)["panoramas"]);
        m_panoramas = std::make_unique<VORUN_PanoramaUnit>();
        m_panoramas->childCount = static_cast<std::uint32_t>(list.size());
        // Each panorama is stored in the unit's children as an entity pointer, which is why
        // setPanoramaList tells panoramas apart with dynamic_cast.
        m_panoramas->children = NewArray<VORUN_Entity*>(list.size());
        for (qsizetype i = 0; i < list.size(); ++i) {
            auto* panorama = new VORUN_Panorama;
            m_panoramas->children[i] = panorama;
            panorama->serverId = list[i]["serverId"].toInt();
            panorama->id = list[i]["id"].toInt();
            panorama->name = FixtureText(list[i]["name"]);
            panorama->info = FixtureText(list[i]["info"]);
            panorama->eyeRotateH = list[i]["eyeRotate"][0].toDouble();
            panorama->eyeRotateV = list[i]["eyeRotate"][1].toDouble();
            // Sources are cut at the list limit and built in place by BuildPanoramaSource.
            const QJsonArray sources = FixtureList(list[i]["sources"]);
            panorama->sourceCount = static_cast<std::uint32_t>(sources.size());
            panorama->sources = NewArray<VORUN_PanoramaSource>(sources.size());
            for (qsizetype k = 0; k < sources.size(); ++k)
                BuildPanoramaSource(panorama->sources[k], sources[k].toObject());
        }
        return m_panoramas.get();
    }

    bool setPanoramaList(const VORUN_PanoramaUnit* unit, int* result) override
    {
        QJsonArray list;
        for (std::uint32_t i = 0; unit != nullptr && unit->children != nullptr && i < unit->childCount; ++i) {
            const auto* panorama = dynamic_cast<const VORUN_Panorama*>(unit->children[i]);
            // A child that is not a panorama, or is null, journals as a JSON null so the positions
            // of the others stay unchanged.
            if (panorama == nullptr) {
                list.append(QJsonValue());
                continue;
            }
            QJsonArray sources;
            for (std::uint32_t k = 0; panorama->sources != nullptr && k < panorama->sourceCount; ++k)
                sources.append(PanoramaSourceJson(panorama->sources[k]));
            list.append(QJsonObject{{"serverId", panorama->serverId},
                                    {"id", panorama->id},
                                    {"name", QString::fromUtf8(TextOf(panorama->name))},
                                    {"info", QString::fromUtf8(TextOf(panorama->info))},
                                    {"eyeRotate", QJsonArray{panorama->eyeRotateH, panorama->eyeRotateV}},
                                    {"sources", sources}});
        }
        const QByteArray json = Compact(list);
        xastandin::CJournalEntry("setPanoramaList").Record(json.constData(), static_cast<size_t>(json.size())).Write();
        return Answer("setPanoramaList", result).has_value();
    }

    const VORUN_DeviceTree* getVorunDeviceTreeList(int level, const char* root, int* result) override
    {
        // The root text is the target and the level is a 4-byte field. The tree returned comes
        // from "deviceTree" whatever the level and root are.
        xastandin::CJournalEntry entry("getVorunDeviceTreeList", TextOf(root));
        Int32Field(entry, level).Write();
        m_tree.reset();
        const std::optional<QJsonObject> fixture = Answer("getVorunDeviceTreeList", result);
        if (!fixture || !(*fixture)["deviceTree"].isArray())
            return nullptr;
        const QJsonArray list = FixtureList((*fixture)["deviceTree"]);
        m_tree = std::make_unique<VORUN_DeviceTree>();
        m_tree->count = static_cast<std::uint32_t>(list.size());
        m_tree->roots = NewArray<VORUN_Entity*>(list.size());
        for (qsizetype i = 0; i < list.size(); ++i)
            m_tree->roots[i] = BuildNode(list[i].toObject(), 0);
        return m_tree.get();
    }

private:
    // Shared by getLayoutList and getViewTree. It releases the kept folder first, so a failed call
    // or a missing or non-object key returns null, then builds the new tree from depth 0.
    static const VORUN_ViewFolder* ReplyFolder(const std::optional<QJsonObject>& fixture, const char* key,
                                               std::unique_ptr<VORUN_ViewFolder>& keep)
    {
        keep.reset();
        if (!fixture || !(*fixture)[QString::fromLatin1(key)].isObject())
            return nullptr;
        keep = std::make_unique<VORUN_ViewFolder>();
        BuildFolder(*keep, (*fixture)[QString::fromLatin1(key)].toObject(), 0);
        return keep.get();
    }

    // which must be 0, 1 or 2. The value is stored unchecked and journalled as a 4-byte field.
    void SetTimeout(int which, const char* operation, int seconds)
    {
        m_timeouts[which] = seconds;
        xastandin::CJournalEntry entry(operation);
        Int32Field(entry, seconds).Write();
    }

    // Appends the low width bytes of value, lowest first (little-endian). Width 1 keeps only the
    // low byte, so an autoContinue of 257 would journal as 01.
    static void Pack(std::vector<unsigned char>& bytes, std::uint32_t value, int width)
    {
        for (int i = 0; i < width; ++i)
            bytes.push_back(static_cast<unsigned char>(value >> (8 * i)));
    }

    // Reloads the fixture for the current address, so checkLogin and login see file changes at
    // once.
    int Authenticate() const { return Authenticate(FixtureOf(m_address)); }

    int Authenticate(const std::optional<QJsonObject>& fixture) const
    {
        // Worked example: with "answerSeconds" 20 and the default receive time-out of 15, 20 >= 15
        // makes the server unreachable. With the time-out set to 0, even an answer time of 0
        // fails, since 0 >= 0.
        if (!fixture || (*fixture)["answerSeconds"].toDouble(0) >= m_timeouts[1])
            return kUnreachable;
        const QString user = QString::fromStdString(m_user);
        const QString password = QString::fromStdString(m_password);
        // Only string user and password values that equal the stored ones exactly are accepted;
        // the first match wins, so duplicate accounts change nothing.
        for (const QJsonValue& account : (*fixture)["accounts"].toArray()) {
            const QJsonObject entry = account.toObject();
            if (entry["user"].isString() && entry["user"].toString() == user && entry["password"].isString() &&
                entry["password"].toString() == password)
                return kAccepted;
        }
        return kRefused;
    }

    // Sets the call's result: the login's, then the fixture's result for the
    // operation. The fixture when the call succeeded, else nothing.
    const VORUN_ImageData* Picture(const char* operation, const char* table, std::int32_t id, int* result,
                                   std::unique_ptr<VORUN_ImageData>& slot) const
    {
        // The picture id is the journal target; the data itself is not journalled.
        xastandin::CJournalEntry(operation, id).Write();
        slot.reset();
        const std::optional<QJsonObject> fixture = Answer(operation, result);
        if (!fixture)
            return nullptr;
        // The id is looked up as its decimal text, so id 5 reads key "5". A missing table or entry
        // returns null with the result left at 0.
        const QJsonValue entry = (*fixture)[QString::fromLatin1(table)].toObject()[QString::number(id)];
        if (!entry.isObject())
            return nullptr;
        // A missing "base64" gives empty data, with size 0.
        const QByteArray bytes = QByteArray::fromBase64(entry["base64"].toString().toLatin1());
        slot = std::make_unique<VORUN_ImageData>();
        slot->size = static_cast<std::int32_t>(bytes.size());
        // One byte more than the data is allocated, so the buffer is never of size zero.
        slot->data = new unsigned char[static_cast<size_t>(bytes.size()) + 1];
        std::memcpy(slot->data, bytes.constData(), static_cast<size_t>(bytes.size()));
        slot->format = NewText(entry["format"].toString());
        return slot.get();
    }

    std::optional<QJsonObject> Answer(const char* operation, int* result) const
    {
        // The fixture is read once and the same object is returned, so the caller builds its reply
        // from the same data the checks used.
        std::optional<QJsonObject> fixture = FixtureOf(m_address);
        int outcome = Authenticate(fixture);
        if (outcome == kAccepted)
            outcome = (*fixture)["results"].toObject()[QString::fromLatin1(operation)].toInt(kAccepted);
        if (result != nullptr)
            *result = outcome;
        if (outcome != kAccepted)
            return std::nullopt;
        return fixture;
    }

    // The sensor id is looked up as its decimal text, so sensor 42 reads key "42". A missing
    // fixture, table or entry gives an undefined value, which the callers treat as absent.
    static QJsonValue SensorEntry(const std::optional<QJsonObject>& fixture, const char* table, std::uint32_t sensorId)
    {
        if (!fixture)
            return {};
        return (*fixture)[QString::fromLatin1(table)].toObject()[QString::number(sensorId)];
    }

    // Asks the server itself for its basic status through the generated SOAP binding. It returns
    // null when no context can be made or the call does not return SOAP_OK.
    std::unique_ptr<VORUN_ServerBasicStatus> AskBasicStatus() const
    {
        xasoap::SoapContextPtr context = xasoap::NewSoapContext();
        if (!context)
            return nullptr;
        // The three stored time-outs are applied in their order: connect, receive, send.
        context->connect_timeout = m_timeouts[0];
        context->recv_timeout = m_timeouts[1];
        context->send_timeout = m_timeouts[2];
        std::string endpoint = m_address;
        if (endpoint.find("://") == std::string::npos)
            endpoint = "http://" + endpoint;
        if (endpoint.find('/', endpoint.find("://") + 3) == std::string::npos)
            endpoint += "/api/RPC";
        XavoVorunBasicRecordingService::np__getPresentServerBasicStatusResponse reply;
        // No SOAP action is given; the two zero arguments are the request's parameters.
        if (XavoVorunBasicRecordingService::soap_call_np__getPresentServerBasicStatus(
                context.get(), endpoint.c_str(), nullptr, 0, 0, &reply) != SOAP_OK)
            return nullptr;
        auto status = std::make_unique<VORUN_ServerBasicStatus>();
        status->bitrateUnit = reply.bitrateUnit;
        status->validBitMask = reply.validBitMask;
        status->ulBitrate1 = reply.ulBitrate1;
        status->dlBitrate1 = reply.dlBitrate1;
        status->ulBitrate2 = reply.ulBitrate2;
        status->dlBitrate2 = reply.dlBitrate2;
        status->cpuTemperature = reply.cpuTemperature;
        status->systemTemperature = reply.systemTemperature;
        status->cpuFanSpeed = reply.cpuFanSpeed;
        status->systemFanSpeed = reply.systemFanSpeed;
        status->cpuLoading = reply.cpuLoading;
        // Each volume's index and capacity are copied in the order the reply lists them.
        const auto& volumes = reply.volumeCapacityList.item;
        status->volumeCount = static_cast<std::uint32_t>(volumes.size());
        status->volumes = new VORUN_VolumeCapacity[volumes.size()];
        for (size_t i = 0; i < volumes.size(); ++i) {
            status->volumes[i].index = volumes[i].index;
            status->volumes[i].capacity = volumes[i].capacity;
        }
        return status;
    }

    const VORUN_EMapImageIDList* getEMapImageIDList(int* result) override
    {
        xastandin::CJournalEntry("getEMapImageIDList").Write();
        m_imageList.reset();
        const std::optional<QJsonObject> fixture = Answer("getEMapImageIDList", result);
        if (!fixture)
            return nullptr;
        // Unlike the sensor tables, a missing "emapImages" still yields a record, with count 0,
        // whenever the call succeeds.
        const QJsonArray list = (*fixture)["emapImages"].toArray();
        m_imageList = std::make_unique<VORUN_EMapImageIDList>();
        m_imageList->count = static_cast<std::uint32_t>(list.size());
        m_imageList->items = new VORUN_EMapImageInfo[list.size()];
        for (qsizetype i = 0; i < list.size(); ++i)
            m_imageList->items[i] = {list[i]["id"].toInt(), list[i]["size"].toInt(), list[i]["imageType"].toInt()};
        return m_imageList.get();
    }

    const VORUN_EMapIconImageIDList* getEMapIconImageIDList(int* result) override
    {
        xastandin::CJournalEntry("getEMapIconImageIDList").Write();
        m_iconList.reset();
        const std::optional<QJsonObject> fixture = Answer("getEMapIconImageIDList", result);
        if (!fixture)
            return nullptr;
        // As with images, a missing "emapIcons" gives an empty record rather than null.
        const QJsonArray list = (*fixture)["emapIcons"].toArray();
        m_iconList = std::make_unique<VORUN_EMapIconImageIDList>();
        m_iconList->count = static_cast<std::uint32_t>(list.size());
        m_iconList->items = new VORUN_EMapIconImageInfo[list.size()];
        for (qsizetype i = 0; i < list.size(); ++i)
            m_iconList->items[i] = {list[i]["id"].toInt(), list[i]["size"].toInt(), list[i]["iconType"].toInt(),
                                    list[i]["imageType"].toInt()};
        return m_iconList.get();
    }

    const VORUN_ImageData* getEMapImage(std::int32_t id, int* result) override
    {
        // Picture journals the id, answers the call and decodes the entry from the "emapImageData"
        // table.
        return Picture("getEMapImage", "emapImageData", id, result, m_image);
    }

    const VORUN_ImageData* getEMapIconImage(std::int32_t id, int* result) override
    {
        // The same steps as getEMapImage, reading the "emapIconData" table and keeping the reply
        // in m_icon.
        return Picture("getEMapIconImage", "emapIconData", id, result, m_icon);
    }

    std::int32_t setEMapImage(std::int32_t id, const VORUN_ImageData* image, int* result) override
    {
        // The id is the target; the format text and then the data bytes follow, and data is
        // recorded only when it is present with a positive size.
        xastandin::CJournalEntry entry("setEMapImage", id);
        if (image != nullptr) {
            const std::string format = TextOf(image->format);
            entry.Record(format.data(), format.size());
            if (image->data != nullptr && image->size > 0)
                entry.Record(image->data, static_cast<std::size_t>(image->size));
        }
        entry.Write();
        const std::optional<QJsonObject> fixture = Answer("setEMapImage", result);
        // 0 is returned for every failure, so the caller must read the result to tell it apart
        // from a stored id.
        if (!fixture)
            return 0;
        // "emapStoredId" is returned when present, otherwise the id that was given.
        return (*fixture)["emapStoredId"].toInt(id);
    }

    // Connect, receive, send; until set, the library's own 15 seconds.
    int m_timeouts[3] = {15, 15, 15};
    // The raw address text; ServerKeyOf and AskBasicStatus each derive what they need from it on
    // every call.
    std::string m_address;
    std::string m_user;
    std::string m_password;
    // The reply records, each kept until the next call of its operation.
    std::unique_ptr<VORUN_PtzPresetData> m_presets;
    std::unique_ptr<VORUN_PtzPatrolData> m_patrols;
    std::unique_ptr<VORUN_PtzPatrolStatus> m_patrolStatus;
    std::unique_ptr<VORUN_PtzPatrolParameterLimit> m_patrolLimit;
    std::unique_ptr<VORUN_ServerBasicStatus> m_basicStatus;
    // The one array-form record, allocated with the requested sensor count.
    std::unique_ptr<VORUN_RecordingDates[]> m_dates;
    std::unique_ptr<VORUN_PrivilegePart> m_privilege;
    std::unique_ptr<VORUN_SupportedEventList> m_events;
    std::unique_ptr<VORUN_EventActionPairList> m_pairs;
    std::unique_ptr<VORUN_ViewFolder> m_layouts;
    std::unique_ptr<VORUN_ViewFolder> m_views;
    std::unique_ptr<VORUN_PanoramaUnit> m_panoramas;
    std::unique_ptr<VORUN_EMapTreeData> m_eMaps;
    std::unique_ptr<VORUN_DeviceTree> m_tree;
    std::unique_ptr<VORUN_EMapImageIDList> m_imageList;
    std::unique_ptr<VORUN_EMapIconImageIDList> m_iconList;
    // m_image and m_icon are separate so that an icon request does not release a picture record
    // still in use.
    std::unique_ptr<VORUN_ImageData> m_image;
    std::unique_ptr<VORUN_ImageData> m_icon;
};

} // namespace

// nothrow new returns nullptr when allocation fails instead of throwing across the C boundary.
extern "C" __attribute__((visibility("default"))) IVorun1XRPCProtocol* createVorun1XRPCProtocol()
{
    return new (std::nothrow) Vorun1XProtocol();
}

// Only objects made by createVorun1XRPCProtocol may be passed, since the cast assumes that class.
// A null pointer is a no-op, as delete of null does nothing.
extern "C" __attribute__((visibility("default"))) void releaseVorun1XRPCProtocol(IVorun1XRPCProtocol* protocol)
{
    delete static_cast<Vorun1XProtocol*>(protocol);
}
