#pragma once
// The operations of xaspclient, one table row each: a name, the name=value
// arguments it takes, and the call of the client that prints its outputs as
// "Key: value" lines (the keys the protocol uses for those values).
#include <cstdint>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

class CXASPClient;

// Raised for a missing or malformed argument: the tool exits with its usage
// status.
struct XaspToolUsageError {
    std::string message;
};

struct XaspToolContext {
    CXASPClient& client;
    std::string url;
    uint32_t sessionNo = 0;
    std::map<std::string, std::string> arguments;
    std::ostream& out;
    // Why the operation failed, when the operation itself knows better than
    // the outcome of the client's last request.
    std::string failure;

    const std::string& Text(const std::string& name) const;
    std::string TextOr(const std::string& name, const std::string& fallback) const;
    uint64_t Number(const std::string& name, uint64_t max) const;
    uint64_t NumberOr(const std::string& name, uint64_t fallback, uint64_t max) const;
    // A decimal that may be negative, within min and max.
    int64_t Signed(const std::string& name, int64_t min, int64_t max) const;
    // version=1 selects the XASP/1.0 form of an operation that has both.
    bool Version1() const { return NumberOr("version", 2, 2) == 1; }
    // Keeps the reason and answers the failed result.
    int Fail(std::string reason)
    {
        failure = std::move(reason);
        return 0;
    }
};

struct XaspToolOperation {
    const char* name;
    // Accepted argument names; those in required must be given.
    std::vector<std::string> arguments;
    std::vector<std::string> required;
    const char* summary;
    // The operation's result: 1 (true) or 0 for the bool operations.
    std::function<int(XaspToolContext&)> run;
};

const std::vector<XaspToolOperation>& XaspToolOperations();
const XaspToolOperation* FindXaspToolOperation(const std::string& name);
