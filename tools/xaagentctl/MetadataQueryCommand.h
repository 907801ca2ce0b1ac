#pragma once
#include <string>
#include <vector>

// xaagentctl metadata-query --server-kind analytics|metadata --server S
// --target T --device S:D[,S:D...] --from ISO --to ISO [--logs]
// [--host H --port P --user U --password W]; the exit status.
int RunMetadataQuery(const std::vector<std::string>& args);
