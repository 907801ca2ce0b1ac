// Fuzz target: any bytes as an INI file. Reading, looking up, changing and
// writing it back must never crash, and a key just set must be found again.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "station/core/InitialFile.h"

namespace {

const std::string& ScratchPath()
{
    static const std::string path = [] {
        std::string pattern = "/tmp/ini-fuzz-XXXXXX";
        const int fd = ::mkstemp(pattern.data());
        if (fd < 0)
            std::abort();
        ::close(fd);
        std::atexit([] { std::remove(ScratchPath().c_str()); });
        return pattern;
    }();
    return path;
}

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = ScratchPath();
    if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    CInitialFile ini(path);
    Check(ini.IsLoaded());
    for (const IniEntry& entry : ini.Entries())
        ini.GetValue(entry.key, entry.section);

    std::string section = ini.Entries().empty() ? "Fuzz" : ini.Entries().back().section;
    if (section.find_first_of("\r\n") != std::string::npos)
        section = "Fuzz";
    Check(ini.SetValue("FuzzKey", "v", section));
    Check(ini.GetValue("FuzzKey", section) == "v");
    Check(ini.SetValue("FuzzKey", "w", section));
    Check(ini.GetValue("FuzzKey", section) == "w");
    Check(ini.SetInt("Other", -1, "Fuzz2"));
    Check(ini.Save());

    CInitialFile again(path);
    Check(again.IsLoaded());
    return 0;
}
