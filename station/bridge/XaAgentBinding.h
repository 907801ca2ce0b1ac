#pragma once
// The station's binding of the agent library (libXaAgent.so): the library is
// opened by name from the program folder on the first request, its entry
// object (GetXaAgentCore) is taken once and kept for the process, also when
// it is null, so a library missing at the first use stays out of use.
//
// The facades count themselves as users. The library is closed at process
// exit, or after the last facade when facades outlive the exit handlers, so
// no facade ever calls into unloaded code.
#include <string>
#include <string_view>

class IXaAgentCore;

namespace XaAgentBinding {

// The file the binding opens: the program folder's "libXaAgent.so", unless a
// path was set before.
std::string LibraryPath();

// Seam for tests and tools: the file to open instead. Takes effect only
// before the first GetCore; later calls are ignored.
void SetLibraryPath(const std::string& path);

// The process-wide entry object; null when the library or its export is
// missing. The first call opens the library.
IXaAgentCore* GetCore();

// Whether the library is open now (tests watch it close).
bool IsLoaded();

// Every byte in 32..126; the empty text is printable.
bool IsPrintableAscii(std::string_view text);

// One user of the library (each facade holds one): the library stays open at
// least as long as any user lives.
class CLibraryUse {
public:
    CLibraryUse();
    ~CLibraryUse();
    CLibraryUse(const CLibraryUse&) = delete;
    CLibraryUse& operator=(const CLibraryUse&) = delete;
};

} // namespace XaAgentBinding
