#pragma once
// The e-map image agent of a management agent: it keeps the id lists of the
// server's e-map images and icons and downloads the pictures that need it, with
// its own server calls (so it holds its own copy of the login values). The
// management agent owns it and hands every change of the login on.
#include <cstdint>
#include <string>

class IEmapAgent {
public:
    virtual ~IEmapAgent() = default;

    // With `now` true the id list is read at once on the caller's thread and
    // the agent result code returned (1000 on success); with false the read
    // is queued on the e-map agent's own thread and the result is 1000.
    virtual int ReloadImageIdList(bool now) = 0;
    virtual int ReloadIconIdList(bool now) = 0;
    // Queue the download of every image (icon) whose picture is missing or
    // older than the server's.
    virtual void DownloadAllImages() = 0;
    virtual void DownloadAllIcons() = 0;

    // The login values of the agent's own calls (kept under its lock).
    virtual void SetUserName(const std::string& userName) = 0;
    virtual void SetPassword(const std::string& password) = 0;
    virtual void SetSessionId(uint32_t sessionId) = 0;
    virtual void SetSessionTextA(const std::string& text) = 0;
    virtual void SetSessionTextB(const std::string& text) = 0;
    // "http://host:port", the base of the endpoint of every call.
    virtual void SetEndpoint(const std::string& endpoint) = 0;
};
