/*
 * Wraps the engine library's command holder for the REST calls. The library is loaded on
 * construction. Send creates the holder on its first call, applies the stored time-outs and
 * performs a request and a two-step reply read. Ask turns a status-200 body into a JSON root. Each
 * Get/Post method fills its result from that root and returns the HTTP status, kNoHolder or
 * kNotJson. Release gives the holder back and unloads the library.
 */
#include "agent/core/RestCommandClient.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <optional>
#include <sstream>
#include <vector>

namespace {

// The body without // and /* */ comments outside strings: replies may carry
// them.
std::string WithoutComments(const std::string& text)
{
    // A string is copied whole, escapes included, so comment marks inside a string such as "//x"
    // are kept.
    std::string out;
    out.reserve(text.size());
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            out += c;
            // The escaped character is copied at once, so an escaped quote does not end the
            // string.
            if (c == '\\' && i + 1 < text.size())
                out += text[++i];
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
            out += c;
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            while (i < text.size() && text[i] != '\n')
                ++i;
            // A line comment is dropped up to its newline, and a newline is written in its place.
            out += '\n';
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            const size_t end = text.find("*/", i + 2);
            // Moves to the closing '/', which the loop's ++i then passes. An unclosed block
            // comment drops the rest of the text.
            i = end == std::string::npos ? text.size() : end + 1;
            out += ' ';
        } else {
            out += c;
        }
    }
    return out;
}

// The root of a JSON body; nothing when it is not JSON. A root that is not
// an object answers every key as missing.
std::optional<QJsonObject> ParseRoot(const std::string& body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(WithoutComments(body)), &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    // A root array or scalar becomes an empty object, so every key lookup misses.
    return document.isObject() ? document.object() : QJsonObject();
}

void ReadText(const QJsonObject& object, const char* key, std::string& field)
{
    const QJsonValue value = object[key];
    if (value.isString())
        field = value.toString().toStdString();
}

// An "id" string read by stream extraction: a text that is not a number
// leaves 0; a value that is not a string leaves the field.
void ReadStreamId(const QJsonObject& object, uint64_t& field)
{
    const QJsonValue value = object["id"];
    if (!value.isString())
        return;
    std::istringstream text(value.toString().toStdString());
    uint64_t id = 0;
    // Extraction stops at the first character that is not a digit, so "12abc" gives 12 and "abc"
    // gives 0.
    text >> id;
    field = text.fail() ? 0 : id;
}

QJsonArray ArrayOf(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object[key];
    return value.isArray() ? value.toArray() : QJsonArray();
}

} // namespace

// Only the library is loaded here; the holder is created lazily by Send.
CRestCommandClient::CRestCommandClient() : m_library(std::make_unique<CDynamicLibrary>("xaclientengine")) {}

CRestCommandClient::~CRestCommandClient()
{
    Release();
}

void CRestCommandClient::SetTimeouts(int connectMs, int receiveMs)
{
    // Stored so that a holder created later by Send gets the same time-outs.
    m_connectMs = connectMs;
    m_receiveMs = receiveMs;
    if (m_holder != nullptr)
        m_holder->SetTimeouts(connectMs, receiveMs);
}

void CRestCommandClient::Release()
{
    if (m_holder != nullptr) {
        // The holder is given back through the library's own release entry before the library is
        // unloaded, because that entry lives in the library.
        const auto release = m_library != nullptr
                                 ? m_library->Entry<ReleaseCommandHolderFunction>(kReleaseCommandHolderExport)
                                 : nullptr;
        if (release != nullptr)
            release(&m_holder);
        m_holder = nullptr;
    }
    // With the library gone, every later Send returns kNoHolder.
    m_library.reset();
}

int CRestCommandClient::Send(const char* host, int port, const char* method, const std::string& path,
                             const char* credential1, const char* credential2, std::string& body)
{
    // A failed create is tried again on the next Send, as long as the library is loaded.
    if (m_holder == nullptr && m_library != nullptr) {
        const auto create = m_library->Entry<CreateCommandHolderFunction>(kCreateCommandHolderExport);
        if (create != nullptr)
            m_holder = create();
        if (m_holder != nullptr)
            m_holder->SetTimeouts(m_connectMs, m_receiveMs);
    }
    if (m_holder == nullptr)
        return kNoHolder;
    m_holder->Request(ICommandHolder::kHttpRequest, host, port, method, path.c_str(), credential1, credential2);
    int status = 0;
    int length = 0;
    // The first read, with no buffer, fetches only the status and the body length; a non-200
    // status is returned without reading the body.
    m_holder->GetReply(&status, nullptr, &length);
    if (status != 200)
        return status;
    // One byte more than the reply, so that it always ends in a terminator.
    std::vector<char> buffer(size_t(std::max(length, 0)) + 1, '\0');
    int capacity = length;
    m_holder->GetReply(&status, buffer.data(), &capacity);
    // The body ends at the first zero byte or at `length`, whichever comes first. A negative
    // length gives an empty body. For a 5-byte reply the buffer has 6 bytes and the body holds all
    // 5.
    body.assign(buffer.data(), std::min<size_t>(size_t(std::max(length, 0)), std::strlen(buffer.data())));
    return status;
}

int CRestCommandClient::Ask(const char* host, int port, const char* method, const std::string& path,
                            const char* credential1, const char* credential2, QJsonObject& root)
{
    std::string body;
    const int status = Send(host, port, method, path, credential1, credential2, body);
    // A non-200 status passes through unchanged, and `root` is written only on success.
    if (status != 200)
        return status;
    const std::optional<QJsonObject> parsed = ParseRoot(body);
    if (!parsed)
        return kNotJson;
    root = *parsed;
    return status;
}

int CRestCommandClient::PostAuthenticationKeys(const char* host, int port, const char* credential1,
                                               const char* credential2, SRestAuthenticationKeys& out)
{
    QJsonObject root;
    const int status = Ask(host, port, "POST", "/api/authentication_keys", credential1, credential2, root);
    if (status != 200)
        return status;
    // Keys that are missing or not strings leave their fields as they were.
    ReadText(root, "session_key", out.sessionKey);
    ReadText(root, "secret_key", out.secretKey);
    return status;
}

int CRestCommandClient::GetAllDevices(const char* host, int port, const char* credential1, const char* credential2,
                                      std::list<SRestDevice>& out)
{
    QJsonObject root;
    const int status =
        Ask(host, port, "GET", "/api/services/all/devices?embed=components", credential1, credential2, root);
    if (status != 200)
        return status;
    // Devices are appended to `out`, which is not cleared. An element that is not an object reads
    // as an empty object and still adds a device with default fields.
    for (const QJsonValue& element : ArrayOf(root, "data")) {
        const QJsonObject object = element.toObject();
        SRestDevice device;
        ReadStreamId(object, device.id);
        for (const QJsonValue& part : ArrayOf(object, "components")) {
            const QJsonObject componentObject = part.toObject();
            SRestComponent component;
            ReadStreamId(componentObject, component.id);
            for (const QJsonValue& name : ArrayOf(componentObject, "stream_profiles"))
                if (name.isString())
                    component.streamProfileNames.push_back(name.toString().toStdString());
            ReadText(componentObject, "name", component.name);
            ReadText(componentObject, "type", component.type);
            device.components.push_back(std::move(component));
        }
        ReadText(object, "name", device.name);
        ReadText(object, "type", device.type);
        out.push_back(std::move(device));
    }
    return status;
}

int CRestCommandClient::GetServices(const char* host, int port, const char* credential1, const char* credential2,
                                    uint64_t* managementId, uint64_t* recordingId)
{
    QJsonObject root;
    const int status = Ask(host, port, "GET", "/api/services", credential1, credential2, root);
    if (status != 200)
        return status;
    for (const QJsonValue& element : ArrayOf(root, "data")) {
        const QJsonObject object = element.toObject();
        const QJsonValue type = object["type"];
        const QJsonValue id = object["id"];
        if (!type.isString() || !id.isString())
            continue;
        // A null pointer means that id is not wanted; types other than these two are ignored. A
        // later entry of the same type overwrites an earlier one.
        uint64_t* target = type.toString() == "management" ? managementId
                           : type.toString() == "recording" ? recordingId
                                                             : nullptr;
        unsigned long long value = 0;
        // An id that does not start with digits leaves the target unchanged.
        if (target != nullptr && std::sscanf(id.toString().toStdString().c_str(), "%llu", &value) == 1)
            *target = value;
    }
    return status;
}

int CRestCommandClient::GetStreamProfiles(const char* host, int port, int32_t deviceId, int32_t componentId,
                                          const char* credential1, const char* credential2, SRestStreamSetting& out)
{
    const std::string path = "/api/services/recording/devices/" + std::to_string(deviceId) + "/components/" +
                             std::to_string(componentId) + "/stream_profiles";
    QJsonObject root;
    const int status = Ask(host, port, "GET", path, credential1, credential2, root);
    if (status != 200)
        return status;
    const QJsonValue setting = root["rtsp_setting"];
    if (setting.isObject()) {
        const QJsonObject object = setting.toObject();
        for (const QJsonValue& ip : ArrayOf(object, "ips"))
            if (ip.isString())
                out.ips.push_back(ip.toString().toStdString());
        const QJsonValue port = object["port"];
        // The 0.5 default cannot pass the whole-number test. With the isDouble check, a string
        // "554" or a value of 554.5 leaves out.port unchanged, while 554 is stored.
        const double number = port.toDouble(0.5);
        if (port.isDouble() && std::floor(number) == number && number >= INT32_MIN && number <= INT32_MAX)
            out.port = int32_t(number);
    }
    // Profiles and ips are appended, not replaced. Each profile field is set only from a string
    // value.
    for (const QJsonValue& element : ArrayOf(root, "data")) {
        const QJsonObject object = element.toObject();
        SRestStreamProfile profile;
        ReadText(object, "id", profile.id);
        ReadText(object, "rtsp_url", profile.rtspUrl);
        ReadText(object, "bitrates", profile.bitrates);
        ReadText(object, "quality", profile.quality);
        ReadText(object, "fps", profile.fps);
        ReadText(object, "resolution", profile.resolution);
        ReadText(object, "format", profile.format);
        out.profiles.push_back(std::move(profile));
    }
    return status;
}
