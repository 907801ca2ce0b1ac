#pragma once
// "decerr.log": one entry per decoder error, written by every decoder of the
// program under one lock so entries never interleave. An entry is
// "[<ctime text>] <message>" and, when bytes are given, one line with up to 64
// of them as "%02X ". The file lives in the station's data folder and is kept
// below a size cap: a full file moves to "decerr.log.1" and a new one starts.
#include <cstddef>

inline constexpr const char* kDecoderErrorLogName = "decerr.log";
inline constexpr size_t kDecoderErrorLogDefaultCap = 1024 * 1024;

void WriteDecoderErrorLog(const void* bytes, int length, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// The cap in bytes (tests make it small).
void SetDecoderErrorLogCap(size_t bytes);
