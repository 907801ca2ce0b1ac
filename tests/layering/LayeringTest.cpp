// The libraries the station is built on sit below it: none of their sources
// includes a station header, and none of their CMake files compiles a station
// source or links a station library (xa_station_*).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace layering_test {

namespace fs = std::filesystem;

struct LibraryFolder {
    const char* folder;
    // Sources the walk must find at least, so that a folder that moved or
    // emptied is noticed instead of passing with nothing read.
    int minimumSources;
};

const LibraryFolder kLibraryFolders[] = {
    {"platform", 40}, {"common", 40},      {"decoder", 30}, {"xasp", 50},   {"headerparser", 15},
    {"renderer", 30}, {"computeprobe", 5}, {"outside", 50}, {"agent", 300},
};

bool IsCMakeFile(const fs::path& path)
{
    return path.filename() == "CMakeLists.txt" || path.extension() == ".cmake";
}

// The station names on a line.
std::vector<std::string> StationNames(std::string_view line)
{
    std::vector<std::string> names;
    for (const std::string_view marker : {std::string_view("station/"), std::string_view("xa_station_")}) {
        for (size_t at = line.find(marker); at != std::string_view::npos; at = line.find(marker, at + 1)) {
            const std::string_view rest = line.substr(at);
            names.emplace_back(rest.substr(0, rest.find_first_of(" \t\")>")));
        }
    }
    return names;
}

TEST(Layering, LibrariesIncludeNoStationHeader)
{
    const fs::path root(XA_SOURCE_ROOT);
    for (const LibraryFolder& library : kLibraryFolders) {
        SCOPED_TRACE(library.folder);
        int sources = 0;
        int cmakeFiles = 0;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root / library.folder)) {
            const fs::path& path = entry.path();
            const std::string extension = path.extension().string();
            const bool cmake = IsCMakeFile(path);
            if (!entry.is_regular_file() || (!cmake && extension != ".h" && extension != ".cpp"))
                continue;
            ++(cmake ? cmakeFiles : sources);
            const std::string relative = path.lexically_relative(root).generic_string();
            std::ifstream file(path);
            std::string line;
            for (int number = 1; std::getline(file, line); ++number) {
                std::string_view code(line);
                if (cmake) {
                    // Comments may say what the station does with a file.
                    code = code.substr(0, code.find('#'));
                } else {
                    const size_t start = code.find_first_not_of(" \t");
                    if (start == std::string_view::npos || code[start] != '#' ||
                        code.find("include") == std::string_view::npos)
                        continue;
                }
                for (const std::string& name : StationNames(code))
                    ADD_FAILURE() << relative << ":" << number << " names " << name << ": " << line;
            }
        }
        EXPECT_GE(sources, library.minimumSources);
        EXPECT_GE(cmakeFiles, 1);
    }
}

} // namespace layering_test
