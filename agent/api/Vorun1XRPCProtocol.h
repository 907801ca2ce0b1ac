#pragma once
// The protocol object of the older (1.x) servers' library, loaded by name
// as "Vorun1XRPCProtocol" ("libVorun1XRPCProtocol.so" beside the program).
// The library exports
//   IVorun1XRPCProtocol* createVorun1XRPCProtocol();          null on failure
//   void releaseVorun1XRPCProtocol(IVorun1XRPCProtocol*);
// and the object is given back through the release entry, never deleted by
// the caller.
//
// Operations are declared in the library's order; the data operations join
// the table with the agents that use them. Texts are zero-terminated UTF-8.
// Every operation that talks to the server sets its `result` to 0 on
// success, else to one of the library's failure codes:
//   401    the user name or password was refused
//   10003  the server could not be reached
// (MapOneXRpcResultCode turns them into agent result codes).

class IVorun1XRPCProtocol {
public:
    // Connect, receive and send time-outs in seconds.
    virtual void setTimeoutA(int seconds) = 0;
    virtual void setTimeoutB(int seconds) = 0;
    virtual void setTimeoutC(int seconds) = 0;
    // "http://host:port", as MakeHttpAddress writes it; a text without the
    // scheme names the host and port alone.
    virtual void setServerAddress(const char* address) = 0;
    virtual void setUserName(const char* userName) = 0;
    virtual void setPassword(const char* password) = 0;
    // Ends the session `login` opened; called right after it.
    virtual void close() = 0;
    // The connection test: logs in and out at once.
    virtual void checkLogin(int* result) = 0;
    // Logs in offering `count` protocol versions ("1.0.0.0", ...).
    virtual void login(int count, const char* const* versions, int* result) = 0;

protected:
    ~IVorun1XRPCProtocol() = default;
};

extern "C" {
using CreateVorun1XRPCProtocolFunction = IVorun1XRPCProtocol* (*)();
using ReleaseVorun1XRPCProtocolFunction = void (*)(IVorun1XRPCProtocol*);
}
