// The engine's event sessions. A session logs in on its own thread after the
// open and reports through the status callback:
// - a session scripted for its host and port (by the test entry point
//   xaengineScriptEventSession, else by an "eventsession" entry of the
//   XA_ENGINE_SCRIPT file) reports the scripted "login" code (default
//   0x10001000), carries the scripted "properties" and later reports each
//   of "statuses" ({"at": ms after the open, "code": ...});
// - an Xaxp server's session (connect kind 5) reports no login of its own:
//   the Xaxp manager logs in to such servers, and the caller counts the
//   session as logged in;
// - a REST server's session (connect kind 4) logs in for real: POST
//   /api/authentication_keys; session_key goes into 0x10004, secret_key
//   into 0x10005;
// - any other session reports 0x10002001 while its port is closed, else
//   0x10001003.
// Codes and property ids are numbers or texts ("0x10001000"). The test entry
// point xaengineReportSessionStatus hands a status to the open sessions of a
// host and port. Close stops the thread: no callback runs once it returned.
//
// Events come through the event callback after the login report: each of
// the script's "events" at its "at" (ms after the open, in order with the
// statuses), and each one the test entry point xaengineSendSessionEvent
// hands to the open sessions of a host and port. An event holds "id", "notify"
// (default false), "time" (ISO 8601 UTC, default 2024-01-02T03:04:05.006),
// "payload" (0 text, 1 id list, 2 failover, other numbers an empty payload)
// and by payload: 0 "server", "source", "text"; 1 "server", "ids" (numbers
// or texts of digits), "texts"; 2 "first" (the recording server), "second"
// (the failover server).
//
//   {"kind": "eventsession", "host": "127.0.0.1", "port": 80,
//    "login": "0x10001000",
//    "properties": {"0x10001": 7, "0x10002": "3.2.0.2", "0x10004": "A",
//                   "0x10005": "B", "0x10006": true, "0x10007": 3, "0x10008": 9},
//    "statuses": [{"at": 50, "code": "0x10002001"}],
//    "events": [{"at": 60, "id": 3202, "notify": true, "payload": 0,
//                "server": 5, "source": 101, "text": "door"}]}
#include "agent/api/EngineCommandHolder.h"
#include "agent/api/EngineEventSession.h"
#include "outside/xaclientengine/CannedScript.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

extern "C" ICommandHolder* createCommandHolder();
extern "C" void releaseCommandHolder(ICommandHolder** holder);

namespace xaengine {
namespace {

std::string KeyOf(const std::string& host, int port)
{
    return host + ":" + std::to_string(port);
}

// A code or property id: a number or a text in C notation.
std::optional<int64_t> NumberOf(const QJsonValue& value)
{
    if (value.isDouble())
        return static_cast<int64_t>(value.toDouble());
    if (value.isString()) {
        bool ok = false;
        const qlonglong number = value.toString().toLongLong(&ok, 0);
        if (ok)
            return number;
    }
    return std::nullopt;
}

class EventSession;

// Scripts set by the test entry point, and the open sessions.
std::mutex g_mutex;
std::map<std::string, QJsonObject> g_scripts;
std::set<EventSession*> g_open;

constexpr int kConnectKindXaxp = 5;

bool PortOpen(const std::string& host, int port)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || !found)
        return false;
    bool open = false;
    for (addrinfo* at = found; at && !open; at = at->ai_next) {
        const int fd = socket(at->ai_family, at->ai_socktype, at->ai_protocol);
        if (fd < 0)
            continue;
        timeval timeout{2, 0};
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
        open = connect(fd, at->ai_addr, at->ai_addrlen) == 0;
        close(fd);
    }
    freeaddrinfo(found);
    return open;
}

class EventSession final : public IEngineEventSession {
public:
    ~EventSession() override { Close(); }

    int Open(const SConnectSessionInfo* record, EngineSessionEventCallback event, void* eventContext,
             EngineSessionStatusCallback status, void* statusContext, const char* const*, int, const char* const*,
             int) override
    {
        if (!record || !status || m_thread.joinable())
            return -1;
        m_host = std::string(record->HostAddress());
        m_port = record->port;
        m_connectKind = record->connectKind;
        m_user = std::string(record->UserName());
        m_password = std::string(record->Password());
        m_event = event;
        m_eventContext = eventContext;
        m_status = status;
        m_statusContext = statusContext;
        {
            std::lock_guard<std::mutex> lock(g_mutex);
            auto it = g_scripts.find(KeyOf(m_host, m_port));
            if (it != g_scripts.end()) {
                m_script = it->second;
                m_scripted = true;
            }
            g_open.insert(this);
        }
        if (!m_scripted) {
            std::string error;
            m_scripted = FindCannedEventSession(m_host, m_port, m_script, error);
        }
        m_thread = std::thread([this] { Run(); });
        return 0;
    }

    void Close() override
    {
        {
            std::lock_guard<std::mutex> lock(g_mutex);
            g_open.erase(this);
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
            m_thread.join();
    }

    bool SetProperty(int id, const void* value, int size) override
    {
        if (!value || size <= 0)
            return false;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_properties[id] = std::string(static_cast<const char*>(value), static_cast<size_t>(size));
        return true;
    }

    bool GetProperty(int id, void* value, int size) override
    {
        if (!value || size <= 0)
            return false;
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_properties.find(id);
        std::memset(value, 0, static_cast<size_t>(size));
        if (it == m_properties.end())
            return false;
        std::memcpy(value, it->second.data(), std::min(it->second.size(), static_cast<size_t>(size)));
        return true;
    }

    const std::string& Host() const { return m_host; }
    int Port() const { return m_port; }

    void Report(int code)
    {
        QJsonObject entry;
        entry["code"] = code;
        Queue(entry);
    }

    void SendEvent(const QJsonObject& event)
    {
        QJsonObject entry;
        entry["event"] = event;
        Queue(entry);
    }

private:
    template <typename T>
    void Store(int id, T value)
    {
        m_properties[id] = std::string(reinterpret_cast<const char*>(&value), sizeof value);
    }

    void StoreText(int id, const std::string& text, size_t width)
    {
        std::string field(width, '\0');
        std::memcpy(field.data(), text.data(), std::min(text.size(), width - 1));
        m_properties[id] = field;
    }

    void StoreScriptedProperty(int id, const QJsonValue& value)
    {
        switch (id) {
        case kEnginePropertyServerVersion:
            StoreText(id, value.toString().toStdString(), 32);
            break;
        case kEnginePropertySessionTextA:
        case kEnginePropertySessionTextB:
            StoreText(id, value.toString().toStdString(), 64);
            break;
        case kEnginePropertySessionFlag:
        case kEnginePropertyLoggedIn:
            Store<bool>(id, value.toBool());
            break;
        case kEnginePropertySessionValue:
            Store<int64_t>(id, NumberOf(value).value_or(0));
            break;
        default:
            Store<int32_t>(id, static_cast<int32_t>(NumberOf(value).value_or(0)));
            break;
        }
    }

    void Queue(const QJsonObject& entry)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_reports.push_back(entry);
        }
        m_wake.notify_all();
    }

    // A status ("code") or an event ("event") to the callbacks.
    void Deliver(const QJsonObject& entry)
    {
        if (!entry.contains("event")) {
            m_status(static_cast<int>(NumberOf(entry["code"]).value_or(0)), m_statusContext);
            return;
        }
        if (!m_event)
            return;
        const QJsonObject event = entry["event"].toObject();
        QDateTime time = QDateTime::fromString(event["time"].toString("2024-01-02T03:04:05.006"), Qt::ISODateWithMs);
        time.setTimeSpec(Qt::UTC);
        const QDate date = time.date();
        const QTime clock = time.time();
        const int id = static_cast<int>(NumberOf(event["id"]).value_or(0));
        const bool notify = event["notify"].toBool(false);
        const int payloadKind = static_cast<int>(NumberOf(event["payload"]).value_or(0));
        const auto unsignedOf = [](const QJsonValue& value) {
            if (value.isString())
                return value.toString().toULongLong(nullptr, 0);
            return static_cast<qulonglong>(NumberOf(value).value_or(0));
        };
        const auto call = [&](const void* payload) {
            m_event(date.year(), date.month(), date.day(), clock.hour(), clock.minute(), clock.second(), clock.msec(),
                    id, notify, payloadKind, payload, m_eventContext);
        };
        if (payloadKind == kEnginePayloadText) {
            const std::string text = event["text"].toString().toStdString();
            SEngineEventText payload{unsignedOf(event["server"]), unsignedOf(event["source"]),
                                     event.contains("text") ? text.c_str() : nullptr};
            call(&payload);
        } else if (payloadKind == kEnginePayloadIdList) {
            std::vector<uint64_t> ids;
            for (const QJsonValue& value : event["ids"].toArray())
                ids.push_back(unsignedOf(value));
            std::vector<std::string> texts;
            for (const QJsonValue& value : event["texts"].toArray())
                texts.push_back(value.toString().toStdString());
            std::vector<const char*> textPointers;
            for (const std::string& text : texts)
                textPointers.push_back(text.c_str());
            SEngineEventIdList payload{unsignedOf(event["server"]), ids.data(), static_cast<int32_t>(ids.size()),
                                       textPointers.data(), static_cast<int32_t>(textPointers.size())};
            call(&payload);
        } else if (payloadKind == kEnginePayloadFailover) {
            SEngineEventFailover payload{unsignedOf(event["first"]), unsignedOf(event["second"])};
            call(&payload);
        } else {
            call(nullptr);
        }
    }

    int LogIn()
    {
        if (m_scripted) {
            const QJsonObject properties = m_script["properties"].toObject();
            std::lock_guard<std::mutex> lock(m_mutex);
            for (auto it = properties.begin(); it != properties.end(); ++it) {
                if (const auto id = NumberOf(QJsonValue(it.key())))
                    StoreScriptedProperty(static_cast<int>(*id), it.value());
            }
            return static_cast<int>(NumberOf(m_script["login"]).value_or(kEngineLoginSuccess));
        }
        if (m_connectKind == 4)
            return RestLogIn();
        return PortOpen(m_host, m_port) ? kEngineLoginError : kEngineConnectionLost;
    }

    int RestLogIn()
    {
        ICommandHolder* holder = createCommandHolder();
        if (!holder)
            return kEngineLoginError;
        const int sent = holder->Request(4, m_host.c_str(), m_port, "POST", "/api/authentication_keys",
                                         m_user.c_str(), m_password.c_str());
        int status = 0;
        int length = 0;
        holder->GetReply(&status, nullptr, &length);
        std::string body(static_cast<size_t>(std::max(length, 0)), '\0');
        if (length > 0)
            holder->GetReply(&status, body.data(), &length);
        releaseCommandHolder(&holder);
        if (sent != 0 && status == 0)
            return PortOpen(m_host, m_port) ? kEngineLoginError : kEngineConnectionLost;
        if (status != 200)
            return kEngineLoginError;
        const QJsonObject reply = QJsonDocument::fromJson(QByteArray::fromStdString(body)).object();
        std::lock_guard<std::mutex> lock(m_mutex);
        StoreText(kEnginePropertySessionTextA, reply["session_key"].toString().toStdString(), 64);
        StoreText(kEnginePropertySessionTextB, reply["secret_key"].toString().toStdString(), 64);
        return kEngineLoginSuccess;
    }

    void Run()
    {
        const auto opened = std::chrono::steady_clock::now();
        const bool reportsLogin = m_scripted || m_connectKind != kConnectKindXaxp;
        const int code = reportsLogin ? LogIn() : 0;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_stop)
                return;
        }
        if (reportsLogin)
            m_status(code, m_statusContext);
        std::deque<std::pair<int64_t, QJsonObject>> timed;
        for (const QJsonValue& value : m_script["statuses"].toArray()) {
            const QJsonObject entry = value.toObject();
            timed.emplace_back(NumberOf(entry["at"]).value_or(0), entry);
        }
        for (const QJsonValue& value : m_script["events"].toArray()) {
            QJsonObject entry;
            entry["event"] = value.toObject();
            timed.emplace_back(NumberOf(value.toObject()["at"]).value_or(0), entry);
        }
        std::stable_sort(timed.begin(), timed.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_stop) {
            if (!m_reports.empty()) {
                const QJsonObject report = m_reports.front();
                m_reports.pop_front();
                lock.unlock();
                Deliver(report);
                lock.lock();
                continue;
            }
            if (!timed.empty()) {
                const auto due = opened + std::chrono::milliseconds(timed.front().first);
                if (std::chrono::steady_clock::now() >= due) {
                    const QJsonObject report = timed.front().second;
                    timed.pop_front();
                    lock.unlock();
                    Deliver(report);
                    lock.lock();
                    continue;
                }
                m_wake.wait_until(lock, due);
            } else {
                m_wake.wait(lock);
            }
        }
    }

    std::string m_host;
    int m_port = 0;
    int m_connectKind = 0;
    std::string m_user;
    std::string m_password;
    EngineSessionEventCallback m_event = nullptr;
    void* m_eventContext = nullptr;
    EngineSessionStatusCallback m_status = nullptr;
    void* m_statusContext = nullptr;
    bool m_scripted = false;
    QJsonObject m_script;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    // Statuses and events handed in by the test entry points.
    std::deque<QJsonObject> m_reports;
    std::map<int, std::string> m_properties;
    std::thread m_thread;
};

} // namespace
} // namespace xaengine

extern "C" __attribute__((visibility("default"))) IEngineEventSession* createEventSession()
{
    return new xaengine::EventSession();
}

extern "C" __attribute__((visibility("default"))) void releaseEventSession(IEngineEventSession** session)
{
    if (session == nullptr)
        return;
    delete *session;
    *session = nullptr;
}

// Test entry points. A script (a JSON object as in the file, without "kind",
// "host" and "port") for the sessions opened later to host and port; null
// removes it.
extern "C" __attribute__((visibility("default"))) void xaengineScriptEventSession(const char* host, int port,
                                                                                  const char* json)
{
    std::lock_guard<std::mutex> lock(xaengine::g_mutex);
    const std::string key = xaengine::KeyOf(host ? host : "", port);
    if (!json) {
        xaengine::g_scripts.erase(key);
        return;
    }
    xaengine::g_scripts[key] = QJsonDocument::fromJson(QByteArray(json)).object();
}

// Hands a status to every open session of host and port; the number reached.
extern "C" __attribute__((visibility("default"))) int xaengineReportSessionStatus(const char* host, int port, int code)
{
    std::lock_guard<std::mutex> lock(xaengine::g_mutex);
    int reached = 0;
    for (xaengine::EventSession* session : xaengine::g_open) {
        if (session->Host() == (host ? host : "") && session->Port() == port) {
            session->Report(code);
            ++reached;
        }
    }
    return reached;
}

// Hands an event (a JSON object as in the script's "events") to every open
// session of host and port; the number reached.
extern "C" __attribute__((visibility("default"))) int xaengineSendSessionEvent(const char* host, int port,
                                                                               const char* json)
{
    const QJsonObject event = QJsonDocument::fromJson(QByteArray(json ? json : "{}")).object();
    std::lock_guard<std::mutex> lock(xaengine::g_mutex);
    int reached = 0;
    for (xaengine::EventSession* session : xaengine::g_open) {
        if (session->Host() == (host ? host : "") && session->Port() == port) {
            session->SendEvent(event);
            ++reached;
        }
    }
    return reached;
}
