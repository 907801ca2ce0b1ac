// libXaAgent.so as the station loads it: by path with dlopen; loading
// registers the value types its signals carry. The library is built below
// the station: none of its sources includes a station header.
#include <QMetaType>

#include <dlfcn.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "agent/api/CalibrateParameterList.h"

namespace {

TEST(AgentLibrary, LoadsAndRegistersItsSignalTypes)
{
    ASSERT_FALSE(QMetaType::fromName("CalibrateParameterList").isValid());
    void* library = dlopen(XA_AGENT_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    const QMetaType type = QMetaType::fromName("CalibrateParameterList");
    EXPECT_TRUE(type.isValid());
    EXPECT_EQ(type, QMetaType::fromType<CalibrateParameterList>());
    dlclose(library);
}

TEST(AgentLibrary, IncludesNoStationHeader)
{
    namespace fs = std::filesystem;
    int files = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(XA_AGENT_SOURCES)) {
        const std::string extension = entry.path().extension().string();
        if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp"))
            continue;
        ++files;
        std::ifstream file(entry.path());
        std::string line;
        for (int number = 1; std::getline(file, line); ++number) {
            const size_t start = line.find_first_not_of(" \t");
            if (start == std::string::npos || line[start] != '#' || line.find("include") == std::string::npos)
                continue;
            EXPECT_EQ(line.find("station/"), std::string::npos)
                << entry.path().string() << ":" << number << ": " << line;
        }
    }
    EXPECT_GT(files, 100);
}

} // namespace
