// Replays a fuzz target over files: every argument is a file or a folder whose
// regular files are fed one by one to LLVMFuzzerTestOneInput. Used as the smoke
// run of each fuzz target in the test suite and to reproduce a crash file.
// Besides each seed it feeds a fixed set of variants (every truncation of the
// first 64 bytes' worth of lengths and some seeded byte mutations), so the smoke
// run reaches a little beyond the seeds while staying repeatable.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

int RunFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", file.c_str());
        return 1;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());

    const size_t cuts = std::min<size_t>(bytes.size(), 64);
    for (size_t i = 1; i <= cuts; ++i) {
        std::vector<uint8_t> cut(bytes.begin(), bytes.end() - static_cast<std::ptrdiff_t>(i));
        LLVMFuzzerTestOneInput(cut.data(), cut.size());
    }
    std::mt19937 rng(static_cast<uint32_t>(bytes.size()) * 2654435761u);
    for (int round = 0; round < 64 && !bytes.empty(); ++round) {
        std::vector<uint8_t> mutated = bytes;
        const int flips = 1 + static_cast<int>(rng() % 4);
        for (int f = 0; f < flips; ++f) {
            const size_t at = rng() % mutated.size();
            switch (rng() % 3) {
            case 0: mutated[at] ^= static_cast<uint8_t>(1u << (rng() % 8)); break;
            case 1: mutated[at] = static_cast<uint8_t>(rng()); break;
            default: mutated[at] = (rng() & 1) ? 0xFF : 0x00; break;
            }
        }
        LLVMFuzzerTestOneInput(mutated.data(), mutated.size());
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    int failures = 0;
    int count = 0;
    for (int i = 1; i < argc; ++i) {
        std::filesystem::path arg(argv[i]);
        if (std::filesystem::is_directory(arg)) {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(arg)) {
                if (entry.is_regular_file()) {
                    failures += RunFile(entry.path());
                    ++count;
                }
            }
        } else {
            failures += RunFile(arg);
            ++count;
        }
    }
    std::printf("replayed %d inputs\n", count);
    return failures == 0 && count > 0 ? 0 : 1;
}
