#pragma once
// An application launcher: a program a client's operator can start. The
// management server keeps the list under the client-defined key
// "APPLaunchers".
#include <cstdint>
#include <string>

class IAPPDataWrapper {
public:
    virtual uint64_t GetId() const = 0;
    virtual std::string GetName() const = 0; // UTF-8
    virtual std::string GetPath() const = 0; // UTF-8
    virtual void SetId(uint64_t id) = 0;
    virtual void SetName(const std::string& name) = 0;
    virtual void SetPath(const std::string& path) = 0;
    virtual ~IAPPDataWrapper() = default;
};
