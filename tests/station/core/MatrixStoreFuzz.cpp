// Fuzz target: the configuration store as it lies on disk. The first byte
// chooses what the rest is: 'Z' the archive file itself (the zip reader),
// anything else the INI text, packed into a proper archive first (the key
// reader). Loading, saving and loading again must never crash, and what was
// saved must read back the same.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/DebugOutput.h"
#include "station/core/MatrixConfig.h"
#include "station/core/ZipArchive.h"
#include "tests/support/FuzzScratch.h"

namespace {

constexpr const char* kPassword = "HVQLD3862?";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    platform::SetDebugSink([](std::string_view) {});
    const std::string& folder = xatest::FuzzScratchFolder();
    for (const auto& file : std::filesystem::directory_iterator(folder))
        std::filesystem::remove_all(file.path());

    const std::string input(reinterpret_cast<const char*>(data), size);
    const bool archiveBytes = !input.empty() && input[0] == 'Z';
    const std::string rest = input.empty() ? std::string() : input.substr(1);
    const std::string store = folder + "/" + CMatrixConfig::kStoreFileName;
    xatest::FuzzCheck(
        ReplaceFileAtomically(store, archiveBytes ? rest : BuildZipArchive("MatrixConfig.ini", rest, kPassword)));

    CMatrixConfig::Options options;
    options.folder = folder;
    options.archivePassword = kPassword;
    options.hashCost = PasswordHashCost::Minimum();
    int port = 0;
    std::vector<std::string> allowList;
    {
        CMatrixConfig config(options);
        config.EnumInstances();
        xatest::FuzzCheck(!config.GetInstances().empty());
        port = config.GetPort();
        allowList = config.GetAllowList();
        xatest::FuzzCheck(config.WriteStore());
    }
    CMatrixConfig again(options);
    xatest::FuzzCheck(again.GetPort() == port);
    xatest::FuzzCheck(again.GetAllowList() == allowList);
    return 0;
}
