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
    {"platform", 40},    {"common", 8},  {"headerparser", 15}, {"renderer", 30},
    {"computeprobe", 5}, {"outside", 50}, {"agent", 300},
};

// Files that still reach into the station, and the only station names they
// may use there; anything else they name in the station fails as elsewhere.
//
// The engine stand-in runs its sessions over the station's own XASP client
// (station/xasp, with the login records and socket helper of station/command)
// and links xa_station_xasp. That client cannot move below the station
// alone: the live client decodes with station/video's decoders (AVDecoder,
// XaDecoder, XaMJPGDecoder) and runs on station/core's XaThread, the client's
// login, settings and PTZ parts use station/bridge (text session, header
// blocks, POS and PTZ settings), and xa_station_xasp and xa_station_command
// link each other. Taking it out needs those split first.
struct KnownReach {
    const char* under; // files whose path below the root starts so
    std::vector<std::string_view> allowed;
};

const KnownReach kKnownReaches[] = {
    {"outside/xaclientengine/", {"station/xasp/", "station/command/", "xa_station_xasp"}},
};

bool IsCMakeFile(const fs::path& path)
{
    return path.filename() == "CMakeLists.txt" || path.extension() == ".cmake";
}

// The station names on a line that no known reach of the file allows.
std::vector<std::string> ForbiddenNames(std::string_view line, const KnownReach* reach)
{
    std::vector<std::string> names;
    for (const std::string_view marker : {std::string_view("station/"), std::string_view("xa_station_")}) {
        for (size_t at = line.find(marker); at != std::string_view::npos; at = line.find(marker, at + 1)) {
            const std::string_view rest = line.substr(at);
            bool allowed = false;
            if (reach != nullptr) {
                for (const std::string_view name : reach->allowed)
                    allowed = allowed || rest.starts_with(name);
            }
            if (!allowed)
                names.emplace_back(rest.substr(0, rest.find_first_of(" \t\")>")));
        }
    }
    return names;
}

TEST(Layering, LibrariesIncludeNoStationHeader)
{
    const fs::path root(XA_SOURCE_ROOT);
    std::vector<int> reachesUsed(std::size(kKnownReaches), 0);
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
            const KnownReach* reach = nullptr;
            for (size_t i = 0; i < std::size(kKnownReaches); ++i) {
                if (relative.starts_with(kKnownReaches[i].under))
                    reach = &kKnownReaches[i];
            }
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
                for (const std::string& name : ForbiddenNames(code, reach))
                    ADD_FAILURE() << relative << ":" << number << " names " << name << ": " << line;
                if (reach != nullptr && code.find("station") != std::string_view::npos)
                    ++reachesUsed[static_cast<size_t>(reach - kKnownReaches)];
            }
        }
        EXPECT_GE(sources, library.minimumSources);
        EXPECT_GE(cmakeFiles, 1);
    }
    for (size_t i = 0; i < std::size(kKnownReaches); ++i)
        EXPECT_GT(reachesUsed[i], 0) << kKnownReaches[i].under << " no longer reaches into the station: drop it";
}

} // namespace layering_test
