#pragma once
// The engine's canned-data file: sources the engine has no wire format for
// here, served from a JSON file named by the environment variable
// XA_ENGINE_SCRIPT. The file is read again by every open, so a caller may
// change it between sessions.
//
//   {"sessions": [
//     {"kind": "metadata", "host": "127.0.0.1", "port": 5150, "device": 12,
//      "blocks": [{"at": 0, "text": "<event/>"}, {"at": 250, "base64": "AAEC"}]}
//   ]}
//
// Each session names its kind ("metadata": live metadata sessions, session
// type 3); entries of other kinds are left to the sessions that serve them.
// "host", "port", "device" (the device id, a number or a text of digits) and
// "path" (the stream path, leading "/" ignored) choose the records a session
// answers; a key left out matches every record; the first session that
// matches serves. Blocks hold "at", milliseconds after the session opened,
// not less than the block before, and the block's bytes as "text" (UTF-8) or
// "base64". Any other key is an error, so a misspelt key never widens a
// match.
#include <cstdint>
#include <string>
#include <vector>

#include "agent/api/ConnectSessionInfo.h"

namespace xaengine {

inline constexpr const char* kEngineScriptVariable = "XA_ENGINE_SCRIPT";

struct CannedBlock {
    int64_t atMs = 0;
    std::string bytes;
};

// The blocks of the metadata session of the script that answers `record`;
// false with the reason (naming the file and the place in it) in `error`.
bool FindCannedMetadata(const SConnectSessionInfo& record, std::vector<CannedBlock>& blocks, std::string& error);

} // namespace xaengine
