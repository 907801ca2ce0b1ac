#pragma once
// One protocol object of the older servers' library "Vorun1XRPCProtocol"
// with the library that made it: loaded on construction, given back through
// the library's release entry and the library freed on destruction.
#include <string>

#include "agent/api/Vorun1XRPCProtocol.h"
#include "agent/core/DynamicLibrary.h"

class COneXProtocolLibrary {
public:
    // Loads the library and makes the object. With `report`, a missing
    // library or entry point is printed in the library's words
    // ("Load Vorun1XRPCProtocol.dll fail", "Load createVorun1XRPCProtocol
    // fail", "Load releaseVorun1XRPCProtocol fail"). No object is made when
    // either entry point is missing: one that cannot be given back would leak.
    // `libraryName` is for tests: another library in its place.
    explicit COneXProtocolLibrary(bool report, const char* libraryName = "Vorun1XRPCProtocol");
    ~COneXProtocolLibrary();
    COneXProtocolLibrary(const COneXProtocolLibrary&) = delete;
    COneXProtocolLibrary& operator=(const COneXProtocolLibrary&) = delete;

    // Null when the library, an entry point or the object is missing.
    IVorun1XRPCProtocol* Object() const { return m_object; }

    // The set-up before every call: the three time-outs, the server address
    // and the credentials. False (nothing done) without an object.
    bool SetUp(int timeoutSeconds, const std::string& address, const std::string& userName,
               const std::string& password) const;
    // The three time-outs alone (15 for calls, 45 around the device tree).
    void SetTimeouts(int seconds) const;

private:
    CDynamicLibrary m_library;
    ReleaseVorun1XRPCProtocolFunction m_release = nullptr;
    IVorun1XRPCProtocol* m_object = nullptr;
};
