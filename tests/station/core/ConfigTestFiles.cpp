/*
 * Points store options at a test's temporary folder with the minimum hash cost, and reads a
 * store's INI back through unzip.
 */
#include "tests/station/core/ConfigTestFiles.h"

namespace xatest {

CMatrixConfig::Options TestConfigOptions(const TempDir& dir)
{
    CMatrixConfig::Options options;
    options.folder = dir.Path().string();
    options.hashCost = PasswordHashCost::Minimum();
    return options;
}

std::string UnzipStoreIni(const std::string& archive, const std::string& password)
{
    std::string out;
    const int status = RunCommand("unzip -P '" + password + "' -p '" + archive + "' MatrixConfig.ini 2>/dev/null", &out);
    // Any nonzero exit gives the marker text.
    return status == 0 ? out : "unzip failed";
}

} // namespace xatest
