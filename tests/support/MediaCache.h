#pragma once
// What ffmpeg makes for the tests (streams, pictures, its per-picture MD5s),
// made once per test run rather than once per test process: ctest runs every
// test in a process of its own, and most of a video test's time went into
// starting ffmpeg for a stream another test had made already.
//
// ctest names the run's folder in XA_TEST_MEDIA_CACHE and empties it before
// the first test. The first process that needs an item makes it while it
// holds a lock on the item; the others wait for the lock and read what it
// stored. Without the variable (a test program run by hand) every call makes
// its own item, as before.
#include <functional>
#include <string>

namespace xatest {

inline constexpr const char* kMediaCacheVariable = "XA_TEST_MEDIA_CACHE";

// The bytes of the item `key` describes, made by `make` when this run has
// none yet. The key says everything the bytes depend on: the tool, its
// options, and ContentKey() of any input. False when `make` fails; nothing
// is stored then.
bool CachedBytes(const std::string& key, std::string& bytes, const std::function<bool(std::string&)>& make);

// A short stand-in for some input bytes in a key.
std::string ContentKey(const std::string& bytes);

} // namespace xatest
