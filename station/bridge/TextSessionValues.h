#pragma once
// The value form of text-session keys that the shared header readers lack: an
// unsigned 64-bit decimal (POS and camera ids of transactions).
#include <cstdint>
#include <string_view>

// Same lookup rule as the other readers (first occurrence of the key anywhere
// in the text). The output is set to 0 as soon as the key is found; true when
// a number was read after it.
bool GetHeaderUInt64(std::string_view text, std::string_view key, uint64_t& value);
