#pragma once
// One of the matrix server's 128 server slots: a recording server that one or
// more cells use, with its login, its server client and what its login told
// about the server's cameras. The slot owns its client unless the client is a
// facade of the agent facade cache, which owns its facades.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "xasp/DeviceUniqueId.h"
#include "xasp/PrivacyMask.h"

class IXASPClient;
class ISlotTextSession;

// The slot's hold on its server client. Whoever puts a client in passes its
// concrete type, so the slot can delete it without knowing the class.
class SlotClient {
public:
    SlotClient() = default;
    ~SlotClient() { Reset(); }
    SlotClient(const SlotClient&) = delete;
    SlotClient& operator=(const SlotClient&) = delete;

    IXASPClient* Get() const { return m_client; }
    explicit operator bool() const { return m_client != nullptr; }

    // Takes `client` (a CXASPClient, or a facade that stays the cache's).
    template <class Client>
    void Reset(Client* client)
    {
        Reset();
        m_client = client;
        m_delete = client != nullptr ? &DeleteAs<Client> : nullptr;
    }

    // Lets go of the client: a facade of the cache is only dropped, any other
    // client is deleted.
    void Reset();

    // Hands the client to the caller, who from now on decides its fate (the
    // matrix server retires clients this way).
    IXASPClient* Release();

private:
    template <class Client>
    static void DeleteAs(IXASPClient* client)
    {
        delete static_cast<Client*>(client);
    }

    IXASPClient* m_client = nullptr;
    void (*m_delete)(IXASPClient*) = nullptr;
};

struct MatrixServerSlot {
    MatrixServerSlot() = default;
    // The client goes first, before the camera lists and the text session.
    ~MatrixServerSlot() { client.Reset(); }
    MatrixServerSlot(const MatrixServerSlot&) = delete;
    MatrixServerSlot& operator=(const MatrixServerSlot&) = delete;

    int index = -1;          // numbered 0..127 by the matrix server
    int cellCount = 0;       // cells whose slot index points here
    std::string serverName;
    // The camera URL up to, not including, the first "/live". With the port
    // below it is the slot's identity: one recording server.
    std::string serverKey;
    std::string userName;
    std::string password;
    int port = 5150;         // command port of the server
    std::string serverType;
    SlotClient client;
    int loggedIn = 0;
    int loginHandle = 0;     // handed to the live view's connect
    uint32_t lastLoginAttempt = 0;  // millisecond tick; 0 = never
    // The server's XATEXTSESSION/1.0 channel, made once for the slot
    // (CMatrixServer::SetTextSessionMaker); empty without a maker.
    std::shared_ptr<ISlotTextSession> textSession;
    // Cameras with a fisheye lens, with their mounts ("Wall", "Ground",
    // "Ceiling" or "Disabled") and lens types, three parallel lists.
    std::vector<DeviceUniqueId> fisheyeCameras;
    std::vector<std::string> fisheyeMounts;
    std::vector<int> fisheyeLensTypes;
    std::map<DeviceUniqueId, CPrivacyMask> privacyMasks;
};
