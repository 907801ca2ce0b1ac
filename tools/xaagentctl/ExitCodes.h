#pragma once
// xaagentctl's exit status, the same for every command.

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitNoAnswer = 2;
constexpr int kExitUsage = 64;
