#pragma once
// Checks of the texts a caller puts into an XASP request. A header value is
// one line of the request head: a CR or LF inside it would end the line and
// let the caller add header lines, or a head of its own, to the request. A
// file name names a file in one folder (the server's e-map or language-pack
// folder, or ours), so it must not be able to name one elsewhere.
#include <string_view>

// True when the text holds no CR and no LF.
bool IsXaspHeaderValue(std::string_view value);

// True for a non-empty name without "/", "\", "..", and control characters.
bool IsPlainFileName(std::string_view name);
