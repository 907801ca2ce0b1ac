#pragma once
// A web bookmark: a named web address. The management server keeps the list
// under the client-defined key "WebBookmarks".
#include <cstdint>
#include <string>

class IWebDataWrapper {
public:
    virtual uint64_t GetId() const = 0;
    virtual std::string GetName() const = 0; // UTF-8
    virtual std::string GetUrl() const = 0;  // UTF-8
    virtual void SetId(uint64_t id) = 0;
    virtual void SetName(const std::string& name) = 0;
    virtual void SetUrl(const std::string& url) = 0;
    virtual ~IWebDataWrapper() = default;
};
