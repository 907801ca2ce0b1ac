#pragma once
// The client of a REST management server: four requests sent through the
// streaming engine's command holder, their JSON replies turned into plain
// records. One per user (an agent, a login probe, an IP confirmation
// thread), used by one thread at a time; prints nothing.
#include <QJsonObject>

#include <cstdint>
#include <list>
#include <memory>
#include <string>

#include "agent/api/EngineCommandHolder.h"
#include "agent/core/DynamicLibrary.h"

struct SRestAuthenticationKeys {
    std::string sessionKey;
    std::string secretKey;
};

struct SRestComponent {
    uint64_t id = 0;
    std::string name;
    std::string type;
    std::list<std::string> streamProfileNames;
};

struct SRestDevice {
    uint64_t id = 0;
    std::string name;
    std::string type;
    std::list<SRestComponent> components;
};

struct SRestStreamProfile {
    std::string id;
    std::string rtspUrl;
    std::string bitrates;
    std::string quality;
    std::string fps;
    std::string resolution;
    std::string format;
};

struct SRestStreamSetting {
    std::list<std::string> ips;
    int32_t port = 0;
    std::list<SRestStreamProfile> profiles;
};

class CRestCommandClient {
public:
    // No command holder could be had (no engine, no export, a null holder).
    static constexpr int kNoHolder = -1;
    // A 200 reply whose body is not JSON: nothing is filled.
    static constexpr int kNotJson = -2;

    CRestCommandClient();
    ~CRestCommandClient();
    CRestCommandClient(const CRestCommandClient&) = delete;
    CRestCommandClient& operator=(const CRestCommandClient&) = delete;

    // The connect and receive time-outs of the holder, milliseconds (the
    // engine's own until set).
    void SetTimeouts(int connectMs, int receiveMs);

    // Gives the holder back and frees the engine; safe to call more than once.
    void Release();

    // Each answers kNoHolder, kNotJson or the reply's HTTP status (0 when the
    // engine got none); the output is filled only on 200 with a JSON body.
    // Keys that are missing or null, ids that are not JSON strings and ports
    // that are not integers leave their fields as they were.
    int PostAuthenticationKeys(const char* host, int port, const char* credential1, const char* credential2,
                               SRestAuthenticationKeys& out);
    int GetAllDevices(const char* host, int port, const char* credential1, const char* credential2,
                      std::list<SRestDevice>& out);
    // Each id is overwritten only by a service of its type whose id text
    // starts with a decimal number; a later service of a type wins.
    int GetServices(const char* host, int port, const char* credential1, const char* credential2,
                    uint64_t* managementId, uint64_t* recordingId);
    int GetStreamProfiles(const char* host, int port, int32_t deviceId, int32_t componentId, const char* credential1,
                          const char* credential2, SRestStreamSetting& out);

private:
    // Sends the request; on a 200 reply with a body leaves it in `body`.
    int Send(const char* host, int port, const char* method, const std::string& path, const char* credential1,
             const char* credential2, std::string& body);

    // Send, and on a 200 reply the root of its JSON body (kNotJson when the
    // body is not JSON; a root that is not an object reads as empty).
    int Ask(const char* host, int port, const char* method, const std::string& path, const char* credential1,
            const char* credential2, QJsonObject& root);

    std::unique_ptr<CDynamicLibrary> m_library;
    ICommandHolder* m_holder = nullptr;
    int m_connectMs = 0;
    int m_receiveMs = 0;
};
