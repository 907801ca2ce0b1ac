/*
 * Splits comma-separated skin INI values into fields and turns skin names into paths.
 * NextSkinField consumes a value from the front, and ParseSkinRect calls it four times, so callers
 * must read fields in their fixed order; SkinFilePath joins a name onto the folder that
 * SkinFolderOf returns.
 */
#include "station/core/ui/SkinFields.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "common/InitialFile.h"

namespace {

constexpr size_t kMaxFieldLength = 255;
constexpr const char* kWhiteSpace = " \t\r\n\v\f";
constexpr long kMinCoordinate = -32768;
constexpr long kMaxCoordinate = 32767;

int ParseSkinInt(const std::string& field)
{
    errno = 0;
    const long value = std::strtol(field.c_str(), nullptr, 10);
    // Numbers outside the 16-bit range are held to its ends: "40000" gives 32767 and "-50000"
    // gives -32768.
    return static_cast<int>(std::clamp(value, kMinCoordinate, kMaxCoordinate));
}

std::string WithSlashes(std::string path)
{
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

} // namespace

std::string NextSkinField(std::string& rest)
{
    const size_t comma = rest.find(',');
    if (comma == std::string::npos)
        return {};
    // The erase below reaches the comma whatever the 255-character cap kept, so overlong text is
    // dropped: "ab, cd," gives "ab" and leaves "cd,".
    std::string field = rest.substr(0, std::min(comma, kMaxFieldLength));
    rest.erase(0, comma + 1);
    TrimText(rest, kWhiteSpace);
    return field;
}

QRect ParseSkinRect(std::string& rest)
{
    const int x = ParseSkinInt(NextSkinField(rest));
    const int y = ParseSkinInt(NextSkinField(rest));
    const int width = std::max(0, ParseSkinInt(NextSkinField(rest)));
    const int height = std::max(0, ParseSkinInt(NextSkinField(rest)));
    return QRect(x, y, width, height);
}

std::string SkinFolderOf(const std::string& path)
{
    std::filesystem::path full = std::filesystem::absolute(WithSlashes(path)).lexically_normal();
    std::string folder = full.parent_path().string();
    // A file at the root has parent "/", which already ends in a slash, so none is added.
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

std::string GetFileExtension(const std::string& path)
{
    const size_t dot = path.rfind('.');
    return dot == std::string::npos ? std::string() : path.substr(dot);
}

std::string SkinBitmapName(const std::string& name)
{
    std::string result = name;
    // Matching is case-sensitive, so ".JPG" stays as it is.
    for (size_t at = result.find(".jpg"); at != std::string::npos; at = result.find(".jpg", at + 4))
        result.replace(at, 4, ".bmp");
    return result;
}

bool SkinFlag(const std::string& field, char flag)
{
    return !field.empty() && field.front() == flag;
}

std::string SkinFilePath(const std::string& folder, const std::string& name)
{
    return folder + WithSlashes(name);
}
