#pragma once
#include <string>
#include <vector>

// Prints one picture line of a live session: "picture N WxH", with `md5`
// followed by the MD5 of the picture's bytes.
void PrintLivePicture(int index, int width, int height, const void* data, int size, bool md5);

// xaagentctl engine-live [options]; the exit status.
int RunEngineLive(const std::vector<std::string>& args);
