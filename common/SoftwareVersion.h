#pragma once
// The software versions the station reports: its own (the XAMX LOGIN reply's
// MatrixVersion, the settings dialog's caption) and that of the installed
// console software (sent by the XASP client as "Client-Version").
#include <string>

// The version of a file's version resource in one of three forms:
// "STRFILEVER" "a, b, c, d"; "STROFFICIALSWVER" "a.b.c"; any other form
// (such as "STRBUILDVER") "a.b.c.d". False, `out` untouched, when the file
// has no version resource with fixed information.
bool GetFileVersionText(const std::string& path, const std::string& form, std::string& out);

// The station's version: the build setting XA_STATION_VERSION, exactly as
// configured ("2.0.0" should it be empty). LOGIN compares a client's
// ClientVersion with it byte for byte.
std::string GetStationSoftwareVersion();

// The folder of the console software: the program's own folder when it
// holds "Pallador", "FailoverPallador" or "Rewynd", else the folder of the
// loaded codec library when that one does.
bool FindSiblingConsoleFolder(std::string& folder);

// The official version ("a.b.c") of the first of libXaCodecMC.so, Pallador,
// FailoverPallador and Rewynd in `folder` that has one; empty when none.
std::string ConsoleVersionIn(const std::string& folder);

// The console software's version, found once and then kept; "4.1.0" (not
// kept, so the next call looks again) when none is found.
std::string GetConsoleSoftwareVersion();
