#pragma once
// The text session a login hands its connection to: a server whose login
// reply offers one (HasTextSession: 1) keeps talking on the login's
// connection, and the session object reads it from then on. The station's
// XATEXTSESSION/1.0 client implements it; the XASP client only sets the
// session up from the login reply, starts it with the connection and ends it
// with the logout.
#include <cstdint>
#include <string>

class CSocketHelper;

class IXaspTextSession {
public:
    // Session states.
    static constexpr int kNotStarted = 0;
    static constexpr int kRunning = 1;
    static constexpr int kEnded = 2;

    virtual ~IXaspTextSession() = default;

    virtual int State() const = 0;
    virtual void SetMetadataExtension(uint32_t flag) = 0;
    // Replaces the server type text unless the given text is empty.
    virtual void SetClientName(const std::string& serverType) = 0;
    virtual void SetServerCodePage(int codePage) = 0;
    // Takes the connection over; false, the socket left with the caller, when
    // the session does not start.
    virtual bool Start(CSocketHelper& connection) = 0;
    // Sends USERLOGOUT, then disconnects.
    virtual bool Logout() = 0;
    // Closes the channel and stops its thread (waits for it).
    virtual void Disconnect() = 0;
};
