#pragma once
// The process-wide handle of the streaming engine library, loaded by name on
// first use and closed at exit.

// The dlopen handle of libxaclientengine.so, or null when it cannot be loaded.
void* GetClientEngineLibrary();
