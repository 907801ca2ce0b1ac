#pragma once
// Configuration stores for tests: a store in a temporary folder with a cheap
// password hash, and the INI that Info-ZIP's unzip reads from a store file.
#include <string>

#include "station/core/MatrixConfig.h"
#include "tests/support/TempDir.h"

namespace xatest {

CMatrixConfig::Options TestConfigOptions(const TempDir& dir);

// What Info-ZIP's unzip makes of a store's "MatrixConfig.ini"; "unzip failed"
// when it cannot.
std::string UnzipStoreIni(const std::string& archive, const std::string& password);

} // namespace xatest
