#pragma once
// The key of the version-3 text cipher. Texts in that form are shared with
// other clients of an installation (the server-side multisite address book),
// so every client must use the same key: the built-in one unless the product
// settings file names another. "xa_config.ini" beside the library, section
// SETUP, key AGENT_CIPHER_KEY: 16 hexadecimal digits, the 64-bit key written
// most significant digit first.
#include <cstdint>
#include <string>

constexpr uint64_t kDefaultStringCipherKey = 0x4B746E6567416158ULL;

// Exactly 16 hexadecimal digits; false (key unchanged) otherwise.
bool ParseCipherKeyHex(const std::string& text, uint64_t& key);

// The key the settings file at `path` names, or the built-in one when the
// file, the key or a valid value is missing (a broken value is reported once
// through the progress texts, without the value).
uint64_t ReadStringCipherKey(const std::string& path);

// The key of this installation: ReadStringCipherKey of "xa_config.ini" in the
// library's own folder, read once.
uint64_t AgentStringCipherKey();
