// The older servers' protocol library, answered from fixture files.
//
// The servers it knows are JSON files in the folder named by the environment
// variable XA_VORUN1X_FIXTURES, one per server, named "<host>:<port>.json":
//   {"accounts": [{"user": "admin", "password": "secret"}, ...],
//    "answerSeconds": 0}
// A server without a file (or without the variable) cannot be reached
// (10003); a user name and password that no account holds is refused (401).
// "answerSeconds" (optional, 0) is how long the server takes to answer: when
// it is not below the receive time-out (setTimeoutB) the call times out, as
// unreachable, without waiting.
// A file that is not such JSON, or larger than 1 MiB, counts as missing and
// is reported once per look-up on standard error (without its contents).
#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "agent/api/Vorun1XRPCProtocol.h"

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

class Vorun1XProtocol final : public IVorun1XRPCProtocol {
public:
    void setTimeoutA(int seconds) override { m_timeouts[0] = seconds; }
    void setTimeoutB(int seconds) override { m_timeouts[1] = seconds; }
    void setTimeoutC(int seconds) override { m_timeouts[2] = seconds; }
    void setServerAddress(const char* address) override { m_address = address != nullptr ? address : ""; }
    void setUserName(const char* userName) override { m_user = userName != nullptr ? userName : ""; }
    void setPassword(const char* password) override { m_password = password != nullptr ? password : ""; }
    // The stand-in keeps no session between calls.
    void close() override {}

    void checkLogin(int* result) override
    {
        const int outcome = Authenticate();
        if (result != nullptr)
            *result = outcome;
    }

    void login(int count, const char* const* versions, int* result) override
    {
        // The servers this stand-in plays speak the first version offered.
        const int outcome = count > 0 && versions != nullptr && versions[0] != nullptr ? Authenticate() : kRefused;
        if (result != nullptr)
            *result = outcome;
    }

private:
    int Authenticate() const
    {
        const std::optional<QJsonObject> fixture = FixtureOf(m_address);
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

    // Connect, receive, send; until set, the library's own 15 seconds.
    int m_timeouts[3] = {15, 15, 15};
    std::string m_address;
    std::string m_user;
    std::string m_password;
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
