// Fuzz target: any bytes as an INI file. Reading, looking up, changing and
// writing it back must never crash, and a key just set must be found again.
#include <cstdint>
#include <string>

#include "common/InitialFile.h"
#include "tests/support/FuzzScratch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = xatest::WriteFuzzScratch(data, size);
    CInitialFile ini(path);
    xatest::FuzzCheck(ini.IsLoaded());
    for (const IniEntry& entry : ini.Entries())
        ini.GetValue(entry.key, entry.section);

    std::string section = ini.Entries().empty() ? "Fuzz" : ini.Entries().back().section;
    if (section.find_first_of("\r\n") != std::string::npos)
        section = "Fuzz";
    xatest::FuzzCheck(ini.SetValue("FuzzKey", "v", section));
    xatest::FuzzCheck(ini.GetValue("FuzzKey", section) == "v");
    xatest::FuzzCheck(ini.SetValue("FuzzKey", "w", section));
    xatest::FuzzCheck(ini.GetValue("FuzzKey", section) == "w");
    xatest::FuzzCheck(ini.SetInt("Other", -1, "Fuzz2"));
    xatest::FuzzCheck(ini.Save());

    CInitialFile again(path);
    xatest::FuzzCheck(again.IsLoaded());
    return 0;
}
