#pragma once
#include <QJsonObject>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "agent/api/IXaAgentCore.h"

// Shared by the commands that drive the loaded library.
// Standard output kept for the JSON lines (returned); what the process
// writes to file descriptor 1 afterwards goes to standard error.
FILE* TakeStandardOutput();
void PrintLine(FILE* out, const QJsonObject& object);
// libXaAgent.so beside this program unless --library names one.
std::string LibraryPath(const std::map<std::string, std::string>& options);
// The library's factory, or null with the reason on standard error.
GetXaAgentCoreFunction LoadEntry(const std::string& path, void*& library);
// "HOST:PORT".
bool ReadServer(const std::string& text, std::string& host, int& port);
QJsonObject ServerObject(const std::string& address, int port);

// xaagentctl core [--library PATH]
int RunCore(const std::vector<std::string>& args);
// xaagentctl login --core --server H:P [--server H:P ...] --user U [--password W] [--type T]
//                  [--logout H:P@SECONDS] [--relogin H:P@SECONDS] [--seconds N] [--library PATH]
int RunCoreLogin(const std::vector<std::string>& args);
