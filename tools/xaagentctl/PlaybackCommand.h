#pragma once
#include <string>
#include <vector>

// xaagentctl playback [options]; the exit status.
int RunPlayback(const std::vector<std::string>& args);
// xaagentctl thumbnail [options]; the exit status.
int RunThumbnail(const std::vector<std::string>& args);
