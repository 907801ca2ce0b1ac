#pragma once
// The streaming engine's command holder: one blocking HTTP request at a time
// to a server's REST interface, and its reply kept until the next request.
// Made by the engine export "createCommandHolder" and given back with
// "releaseCommandHolder" (the address of the pointer, which it clears).

class ICommandHolder {
public:
    // The one request kind the holder speaks: HTTP/1.1 over TCP.
    static constexpr int kHttpRequest = 4;
    // Replies larger than this are refused.
    static constexpr int kMaxReplyBytes = 16 * 1024 * 1024;

    // 0: sends `method` `path` to host:port and waits for the whole reply.
    // Non-empty credentials go as HTTP Basic credentials (credential1 the
    // user, credential2 the password). Answers the HTTP status, 0 when there
    // is none (no connection, time-out, a reply that is not HTTP or is too
    // large, an unknown kind).
    virtual int Request(int kind, const char* host, int port, const char* method, const char* path,
                        const char* credential1, const char* credential2) = 0;
    // 1: the connect and receive time-outs of later requests, milliseconds
    // (5000 and 15000 until set; values below 1 keep the current ones).
    virtual void SetTimeouts(int connectMs, int receiveMs) = 0;
    // 2: the last reply: its status (0 without one) and body length. With a
    // buffer, `*length` on entry is the buffer's size; up to that many bytes
    // of the body are copied (no terminator is added) and `*length` is set
    // to the body's length again.
    virtual void GetReply(int* status, char* buffer, int* length) = 0;

protected:
    ~ICommandHolder() = default;
};

extern "C" {
using CreateCommandHolderFunction = ICommandHolder* (*)();
using ReleaseCommandHolderFunction = void (*)(ICommandHolder**);
}
inline constexpr const char* kCreateCommandHolderExport = "createCommandHolder";
inline constexpr const char* kReleaseCommandHolderExport = "releaseCommandHolder";
