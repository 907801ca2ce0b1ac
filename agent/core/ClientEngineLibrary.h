#pragma once
// The process-wide handle of the streaming engine library, loaded by name on
// first use and closed at exit, and the engine's process-wide objects.

class IXaxpManager;

// The dlopen handle of libxaclientengine.so, or null when it cannot be loaded.
void* GetClientEngineLibrary();

// The engine's Xaxp manager, or null when the library or its export is
// missing. The manager is the engine's and lives as long as the library.
IXaxpManager* GetXaxpManager();
