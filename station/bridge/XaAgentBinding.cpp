/*
 * Opens the agent library once per process with dlopen and caches its entry object for all
 * facades. A heap Binding that is never freed holds the state: a mutex guards the path, handle,
 * user count and exit flag, and call_once guards the load. The library is closed by the exit
 * handler when no user remains, or else by the last user's destructor once exit has begun.
 */
#include "station/bridge/XaAgentBinding.h"

#include <dlfcn.h>

#include <cstdlib>
#include <mutex>

#include "agent/api/IXaAgentCore.h"
#include "common/SysUtils.h"
#include "platform/DebugOutput.h"

namespace XaAgentBinding {
namespace {

constexpr char kLibraryFile[] = "libXaAgent.so";
constexpr char kEntryExport[] = "GetXaAgentCore";

struct Binding {
    std::mutex lock;  // guards everything below but the once flag
    std::string pathOverride;
    bool pathFixed = false;  // the first GetCore fixed the path
    void* handle = nullptr;
    int users = 0;
    bool exiting = false;

    std::once_flag once;
    IXaAgentCore* core = nullptr;
};

// Never destroyed: the exit handler and the last facade may run after static
// destruction has begun.
Binding& State()
{
    static Binding* binding = new Binding;
    return *binding;
}

// Under the lock.
void CloseLocked(Binding& binding)
{
    if (binding.handle != nullptr) {
        dlclose(binding.handle);
        binding.handle = nullptr;
    }
}

void OnExit()
{
    Binding& binding = State();
    std::lock_guard<std::mutex> guard(binding.lock);
    binding.exiting = true;
    if (binding.users == 0)
        CloseLocked(binding);
}

void Load()
{
    Binding& binding = State();
    std::lock_guard<std::mutex> guard(binding.lock);
    // Fixed before the open, even a failing one, so SetLibraryPath cannot change the file after
    // the only load attempt.
    binding.pathFixed = true;
    const std::string path =
        binding.pathOverride.empty() ? SysUtils::CombinePath(SysUtils::GetAppDirectory(), kLibraryFile)
                                     : binding.pathOverride;
    binding.handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (binding.handle == nullptr) {
        const char* error = dlerror();
        platform::DebugOutputF("XaAgent: cannot open %s: %s\n", path.c_str(), error != nullptr ? error : "");
        return;
    }
    // Registered only after a successful open; without a library there is nothing to close at
    // exit.
    std::atexit(&OnExit);
    auto entry = reinterpret_cast<GetXaAgentCoreFunction>(dlsym(binding.handle, kEntryExport));
    if (entry == nullptr) {
        platform::DebugOutputF("XaAgent: %s has no %s\n", path.c_str(), kEntryExport);
        return;
    }
    // core stays null when the export is missing, and call_once never retries, so GetCore returns
    // null for the rest of the process.
    binding.core = entry();
}

} // namespace

std::string LibraryPath()
{
    Binding& binding = State();
    std::lock_guard<std::mutex> guard(binding.lock);
    return binding.pathOverride.empty() ? SysUtils::CombinePath(SysUtils::GetAppDirectory(), kLibraryFile)
                                        : binding.pathOverride;
}

void SetLibraryPath(const std::string& path)
{
    Binding& binding = State();
    std::lock_guard<std::mutex> guard(binding.lock);
    if (!binding.pathFixed)
        binding.pathOverride = path;
}

IXaAgentCore* GetCore()
{
    Binding& binding = State();
    // Concurrent first callers wait in call_once until Load has set core; Load takes the binding's
    // lock itself.
    std::call_once(binding.once, &Load);
    return binding.core;
}

bool IsLoaded()
{
    Binding& binding = State();
    std::lock_guard<std::mutex> guard(binding.lock);
    return binding.handle != nullptr;
}

bool IsPrintableAscii(std::string_view text)
{
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 32 || byte > 126)
            return false;
    }
    return true;
}

CLibraryUse::CLibraryUse()
{
    Binding& binding = State();
    std::lock_guard<std::mutex> guard(binding.lock);
    ++binding.users;
}

CLibraryUse::~CLibraryUse()
{
    Binding& binding = State();
    std::lock_guard<std::mutex> guard(binding.lock);
    // Closes only when exit has already run and found users; before exit the count may reach zero
    // without closing, because core stays cached for later facades.
    if (--binding.users == 0 && binding.exiting)
        CloseLocked(binding);
}

} // namespace XaAgentBinding
