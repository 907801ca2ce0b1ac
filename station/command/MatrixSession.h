#pragma once
// The user session number handed to the management client at LOGIN.
#include <string>

// 32 characters, each one of "0-9A-Za-z", drawn from the operating system's
// random source, so a client cannot guess another client's number.
std::string MakeSessionNumber();
