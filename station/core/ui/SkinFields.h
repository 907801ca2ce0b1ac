#pragma once
// Reading the comma-separated fields of a skin INI value and the names and
// folders the skin refers to.
#include <QRect>
#include <string>

// Cuts the next field from `rest`: the text before the first comma (at most
// 255 characters); the comma goes and the rest is trimmed at both ends. With
// no comma left the field is empty and `rest` stays, so the last field of a
// line needs its comma too.
std::string NextSkinField(std::string& rest);

// Four fields x, y, width and height, each read as a decimal integer (leading
// blanks and a sign allowed; no digits give 0). Sizes below 0 count as 0 and
// every number is held to the 16-bit range of window coordinates.
QRect ParseSkinRect(std::string& rest);

// The absolute folder of `path`, with exactly one trailing "/"; the skin's
// Windows-style names ("skin\Zadaza\skin.ini") use "\" as separator.
std::string SkinFolderOf(const std::string& path);

// From the last "." to the end; empty when there is no ".".
std::string GetFileExtension(const std::string& path);

// `name` with every ".jpg" replaced by ".bmp".
std::string SkinBitmapName(const std::string& name);

// A flag field counts when its first character is `flag` (case-sensitive).
bool SkinFlag(const std::string& field, char flag);

// A skin name ("images\main.jpg") as a path below `folder` (from SkinFolderOf).
std::string SkinFilePath(const std::string& folder, const std::string& name);
