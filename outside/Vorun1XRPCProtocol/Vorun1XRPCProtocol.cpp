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
#include "agent/soap/SoapBindings.h"
#include "agent/soap/SoapLimits.h"
#include "outside/standin/StandInJournal.h"

namespace {

constexpr int kAccepted = 0;
constexpr int kRefused = 401;
constexpr int kUnreachable = 10003;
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
    rest = rest.substr(0, rest.find('/'));
    const size_t colon = rest.rfind(':');
    if (colon == std::string::npos || colon == 0 || rest[0] == '.')
        return {};
    const std::string port = rest.substr(colon + 1);
    if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos)
        return {};
    const long number = std::strtol(port.c_str(), nullptr, 10);
    if (number < 1 || number > 65535)
        return {};
    return rest.substr(0, colon) + ":" + std::to_string(number);
}

// The fixture of the server, or nothing when the stand-in does not know it.
std::optional<QJsonObject> FixtureOf(const std::string& address)
{
    const char* folder = std::getenv("XA_VORUN1X_FIXTURES");
    const std::string key = ServerKeyOf(address);
    if (folder == nullptr || *folder == '\0' || key.empty())
        return std::nullopt;
    QFile file(QString::fromUtf8(folder) + "/" + QString::fromStdString(key) + ".json");
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    if (file.size() > kMaxFixtureBytes) {
        std::fprintf(stderr, "Vorun1XRPCProtocol: fixture of %s is larger than 1 MiB, ignored\n", key.c_str());
        return std::nullopt;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject() || !document.object()["accounts"].isArray()) {
        std::fprintf(stderr, "Vorun1XRPCProtocol: fixture of %s is not {\"accounts\": [...]}, ignored\n", key.c_str());
        return std::nullopt;
    }
    return document.object();
}

char* NewText(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    return Vorun1XNewText(utf8.constData(), static_cast<size_t>(utf8.size()));
}

std::string TextOf(const char* text)
{
    return text != nullptr ? std::string(text) : std::string();
}

xastandin::CJournalEntry& Int32Field(xastandin::CJournalEntry& entry, std::int32_t value)
{
    return entry.Record(value);
}

class Vorun1XProtocol final : public IVorun1XRPCProtocol {
public:
    void setTimeoutA(int seconds) override { SetTimeout(0, "setTimeoutA", seconds); }
    void setTimeoutB(int seconds) override { SetTimeout(1, "setTimeoutB", seconds); }
    void setTimeoutC(int seconds) override { SetTimeout(2, "setTimeoutC", seconds); }
    void setServerAddress(const char* address) override
    {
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
        m_password = TextOf(password);
        xastandin::CJournalEntry("setPassword").Write();
    }
    // The stand-in keeps no session between calls.
    void close() override { xastandin::CJournalEntry("close").Write(); }

    void checkLogin(int* result) override
    {
        xastandin::CJournalEntry("checkLogin").Write();
        const int outcome = Authenticate();
        if (result != nullptr)
            *result = outcome;
    }

    void login(int count, const char* const* versions, int* result) override
    {
        xastandin::CJournalEntry entry("login");
        Int32Field(entry, count).Write();
        // The servers this stand-in plays speak the first version offered.
        const int outcome = count > 0 && versions != nullptr && versions[0] != nullptr ? Authenticate() : kRefused;
        if (result != nullptr)
            *result = outcome;
    }

    void outputRelayControl(std::uint32_t sensorId, int on, int* result) override
    {
        xastandin::CJournalEntry entry("outputRelayControl", sensorId);
        Int32Field(entry, on).Write();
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
        m_presets.reset();
        const std::optional<QJsonObject> fixture = Answer("getPtzPreset", result);
        const QJsonValue entry = SensorEntry(fixture, "presets", sensorId);
        if (!entry.isArray())
            return nullptr;
        const QJsonArray list = entry.toArray();
        m_presets = std::make_unique<VORUN_PtzPresetData>();
        m_presets->count = static_cast<std::int32_t>(list.size());
        m_presets->items = new VORUN_PtzPresetItem[list.size()];
        for (qsizetype i = 0; i < list.size(); ++i) {
            m_presets->items[i].presetNo = list[i]["number"].toInt();
            m_presets->items[i].name = NewText(list[i]["name"].toString());
        }
        return m_presets.get();
    }

    const VORUN_PtzPatrolData* getPtzPatrol(std::uint32_t sensorId, int* result) override
    {
        xastandin::CJournalEntry("getPtzPatrol", sensorId).Write();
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
        xastandin::CJournalEntry entry("setPtzPatrol", sensorId);
        const std::uint32_t count = patrols != nullptr ? patrols->count : 0;
        entry.Record(count);
        for (std::uint32_t i = 0; i < count && patrols->items != nullptr; ++i) {
            const VORUN_PatrolItem& item = patrols->items[i];
            const std::string name = TextOf(item.name);
            entry.Record(name.data(), name.size());
            std::vector<unsigned char> packed;
            Pack(packed, item.autoContinue, 1);
            Pack(packed, static_cast<std::uint32_t>(item.idleTime), 4);
            Pack(packed, item.presetCount, 4);
            for (std::uint32_t p = 0; p < item.presetCount && item.presets != nullptr; ++p) {
                Pack(packed, static_cast<std::uint32_t>(item.presets[p].presetNo), 4);
                Pack(packed, static_cast<std::uint32_t>(item.presets[p].duration), 4);
            }
            entry.Record(packed.data(), packed.size());
        }
        entry.Write();
        Answer("setPtzPatrol", result);
    }

    const VORUN_PtzPatrolStatus* getPtzPatrolStatus(std::uint32_t sensorId, int* result) override
    {
        xastandin::CJournalEntry("getPtzPatrolStatus", sensorId).Write();
        m_patrolStatus.reset();
        const std::optional<QJsonObject> fixture = Answer("getPtzPatrolStatus", result);
        const QJsonValue entry = SensorEntry(fixture, "patrolStatus", sensorId);
        if (!entry.isObject())
            return nullptr;
        m_patrolStatus = std::make_unique<VORUN_PtzPatrolStatus>();
        m_patrolStatus->doingPatrol = entry["doingPatrol"].toBool() ? 1 : 0;
        m_patrolStatus->appliedPatrolIndex = entry["index"].toInt();
        return m_patrolStatus.get();
    }

    const VORUN_PtzPatrolParameterLimit* getPtzPatrolParameterLimit(std::uint32_t sensorId, int* result) override
    {
        xastandin::CJournalEntry("getPtzPatrolParameterLimit", sensorId).Write();
        m_patrolLimit.reset();
        const std::optional<QJsonObject> fixture = Answer("getPtzPatrolParameterLimit", result);
        const QJsonArray values = SensorEntry(fixture, "patrolLimits", sensorId).toArray();
        if (values.size() != 9)
            return nullptr;
        m_patrolLimit = std::make_unique<VORUN_PtzPatrolParameterLimit>();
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
        int outcome = 0;
        if (!Answer("getPresentServerBasicStatus", &outcome))
            outcome = kUnreachable;
        if (outcome == 0)
            m_basicStatus = AskBasicStatus();
        if (outcome == 0 && !m_basicStatus)
            outcome = kUnreachable;
        if (result != nullptr)
            *result = outcome;
        return m_basicStatus.get();
    }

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
        return bytes > 0 && bytes < 1.8e19 ? static_cast<std::uint64_t>(bytes) : 0;
    }

    // Journalled as the 52-byte record; a set-preset command adds its name's
    // bytes, read through the object that holds the command.
    void ptzControl(std::uint32_t sensorId, const VORUN_PTZCommand* command, int* result) override
    {
        xastandin::CJournalEntry entry("ptzControl", sensorId);
        if (command != nullptr) {
            entry.Record(*command);
            if (command->kind == VORUN_PTZCommand::kSetPreset) {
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
        if (!fixture || count <= 0 || sensorIds == nullptr)
            return nullptr;
        bool any = false;
        for (int i = 0; i < count; ++i)
            any = any || SensorEntry(fixture, "recordingDates", sensorIds[i]).isString();
        if (!any)
            return nullptr;
        m_dates = std::make_unique<VORUN_RecordingDates[]>(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            m_dates[i].dates = NewText(SensorEntry(fixture, "recordingDates", sensorIds[i]).toString());
        return m_dates.get();
    }

private:
    void SetTimeout(int which, const char* operation, int seconds)
    {
        m_timeouts[which] = seconds;
        xastandin::CJournalEntry entry(operation);
        Int32Field(entry, seconds).Write();
    }

    static void Pack(std::vector<unsigned char>& bytes, std::uint32_t value, int width)
    {
        for (int i = 0; i < width; ++i)
            bytes.push_back(static_cast<unsigned char>(value >> (8 * i)));
    }

    int Authenticate() const { return Authenticate(FixtureOf(m_address)); }

    int Authenticate(const std::optional<QJsonObject>& fixture) const
    {
        if (!fixture || (*fixture)["answerSeconds"].toDouble(0) >= m_timeouts[1])
            return kUnreachable;
        const QString user = QString::fromStdString(m_user);
        const QString password = QString::fromStdString(m_password);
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
        xastandin::CJournalEntry(operation, id).Write();
        slot.reset();
        const std::optional<QJsonObject> fixture = Answer(operation, result);
        if (!fixture)
            return nullptr;
        const QJsonValue entry = (*fixture)[QString::fromLatin1(table)].toObject()[QString::number(id)];
        if (!entry.isObject())
            return nullptr;
        const QByteArray bytes = QByteArray::fromBase64(entry["base64"].toString().toLatin1());
        slot = std::make_unique<VORUN_ImageData>();
        slot->size = static_cast<std::int32_t>(bytes.size());
        slot->data = new unsigned char[static_cast<size_t>(bytes.size()) + 1];
        std::memcpy(slot->data, bytes.constData(), static_cast<size_t>(bytes.size()));
        slot->format = NewText(entry["format"].toString());
        return slot.get();
    }

    std::optional<QJsonObject> Answer(const char* operation, int* result) const
    {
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

    static QJsonValue SensorEntry(const std::optional<QJsonObject>& fixture, const char* table, std::uint32_t sensorId)
    {
        if (!fixture)
            return {};
        return (*fixture)[QString::fromLatin1(table)].toObject()[QString::number(sensorId)];
    }

    std::unique_ptr<VORUN_ServerBasicStatus> AskBasicStatus() const
    {
        xasoap::SoapContextPtr context = xasoap::NewSoapContext();
        if (!context)
            return nullptr;
        context->connect_timeout = m_timeouts[0];
        context->recv_timeout = m_timeouts[1];
        context->send_timeout = m_timeouts[2];
        std::string endpoint = m_address;
        if (endpoint.find("://") == std::string::npos)
            endpoint = "http://" + endpoint;
        if (endpoint.find('/', endpoint.find("://") + 3) == std::string::npos)
            endpoint += "/api/RPC";
        XavoVorunBasicRecordingService::np__getPresentServerBasicStatusResponse reply;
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
        return Picture("getEMapImage", "emapImageData", id, result, m_image);
    }

    const VORUN_ImageData* getEMapIconImage(std::int32_t id, int* result) override
    {
        return Picture("getEMapIconImage", "emapIconData", id, result, m_icon);
    }

    std::int32_t setEMapImage(std::int32_t id, const VORUN_ImageData* image, int* result) override
    {
        xastandin::CJournalEntry entry("setEMapImage", id);
        if (image != nullptr) {
            const std::string format = TextOf(image->format);
            entry.Record(format.data(), format.size());
            if (image->data != nullptr && image->size > 0)
                entry.Record(image->data, static_cast<std::size_t>(image->size));
        }
        entry.Write();
        const std::optional<QJsonObject> fixture = Answer("setEMapImage", result);
        if (!fixture)
            return 0;
        return (*fixture)["emapStoredId"].toInt(id);
    }

    // Connect, receive, send; until set, the library's own 15 seconds.
    int m_timeouts[3] = {15, 15, 15};
    std::string m_address;
    std::string m_user;
    std::string m_password;
    // The reply records, each kept until the next call of its operation.
    std::unique_ptr<VORUN_PtzPresetData> m_presets;
    std::unique_ptr<VORUN_PtzPatrolData> m_patrols;
    std::unique_ptr<VORUN_PtzPatrolStatus> m_patrolStatus;
    std::unique_ptr<VORUN_PtzPatrolParameterLimit> m_patrolLimit;
    std::unique_ptr<VORUN_ServerBasicStatus> m_basicStatus;
    std::unique_ptr<VORUN_RecordingDates[]> m_dates;
    std::unique_ptr<VORUN_EMapImageIDList> m_imageList;
    std::unique_ptr<VORUN_EMapIconImageIDList> m_iconList;
    std::unique_ptr<VORUN_ImageData> m_image;
    std::unique_ptr<VORUN_ImageData> m_icon;
};

} // namespace

extern "C" __attribute__((visibility("default"))) IVorun1XRPCProtocol* createVorun1XRPCProtocol()
{
    return new (std::nothrow) Vorun1XProtocol();
}

extern "C" __attribute__((visibility("default"))) void releaseVorun1XRPCProtocol(IVorun1XRPCProtocol* protocol)
{
    delete static_cast<Vorun1XProtocol*>(protocol);
}
