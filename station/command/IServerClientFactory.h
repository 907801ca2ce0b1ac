#pragma once
// Makes the server client of a newly taken server slot. The product's factory
// gives a "Vorun/Brannic" server the agent facade cache's facade and any other
// server a new XASP client; tests put recording fakes in the slots instead.
#include <string>

class SlotClient;

// The server a slot was taken for.
struct ServerClientSpec {
    std::string url;         // camera URL of the SHOW that took the slot
    std::string host;        // its host part
    int port = 5150;         // command port
    std::string serverName;
    std::string serverType;  // "Vorun/Brannic": reached through the agent library
    std::string userName;
    std::string password;
};

inline constexpr const char* kAgentServerType = "Vorun/Brannic";

class IServerClientFactory {
public:
    // Puts the new client into `client` (left empty when none can be made).
    virtual void CreateClient(const ServerClientSpec& server, SlotClient& client) = 0;

protected:
    ~IServerClientFactory() = default;
};
