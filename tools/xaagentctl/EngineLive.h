#pragma once
#include <string>
#include <vector>

// Prints one picture line of a live session: "picture N WxH", with `md5`
// followed by the MD5 of the picture's bytes.
void PrintLivePicture(int index, int width, int height, const void* data, int size, bool md5);

// "status N" with what it means, for the statuses that end a live session:
// 2, 7 and 11.
std::string LiveStatusText(int status);

// The exit status of a closed live session that printed `pictures` of the
// `wanted`: 0 once they all came (an error after them changes nothing);
// otherwise 1, with a line on standard error that gives `why` when the
// stream ended after some of them.
int LiveExitStatus(int pictures, int wanted, const std::string& why);

// xaagentctl engine-live [options]; the exit status.
int RunEngineLive(const std::vector<std::string>& args);
