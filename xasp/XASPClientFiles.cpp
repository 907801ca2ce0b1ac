// The e-map and language-pack requests of CXASPClient: EMAPGETVERSION,
// EMAPGETFILE, EMAPSETFILE, LANGPACKGETVERSION and LANGPACKGETFILE.
//
// File names come from callers and name one file in one folder: ours for a
// download, the server's for an upload or a delete. Anything but a plain name
// is refused before a byte is sent or written. A download is written to a
// temporary file that is renamed at the end, so a failed write leaves no
// half file where the e-map viewer would pick it up.
#include <fstream>
#include <iterator>
#include <string>

#include "common/SoftwareVersion.h"
#include "platform/UserFolders.h"
#include "xasp/XASPClient.h"
#include "xasp/XaspLog.h"
#include "xasp/XaspRequestText.h"

namespace {

// The language-pack folder is used up to this many characters.
constexpr size_t kMaxLangPackFolder = 259;

std::string SessionText(uint32_t sessionNo)
{
    return std::to_string(sessionNo);
}

bool CheckFileName(const char* method, const std::string& name)
{
    if (IsPlainFileName(name))
        return true;
    LogStream(XaspLogger()) << method << " not sent: \"" << name << "\" is not a plain file name";
    return false;
}

std::string LastPathComponent(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The whole file; false when it cannot be read or is larger than a request
// body may be.
bool ReadLocalFile(const std::string& path, std::string& bytes)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return false;
    const std::streamoff size = in.tellg();
    if (size < 0 || size > kXaspMaxReplyBodyBytes)
        return false;
    in.seekg(0);
    bytes.assign(static_cast<size_t>(size), '\0');
    return static_cast<bool>(in.read(bytes.data(), size));
}

// EMAPGETVERSION and LANGPACKGETVERSION: the version comes in the head.
XaspCommand VersionQuery(const char* method, std::string url, uint32_t sessionNo)
{
    XaspCommand command;
    command.method = method;
    command.url = std::move(url);
    command.readBody = false;
    command.headers = {{"User-Session-No", SessionText(sessionNo)}};
    return command;
}

} // namespace

bool CXASPClient::GetEMapVersion(std::string url, uint32_t sessionNo, int& version)
{
    XaspReply reply;
    const XaspTransport transport = Execute(VersionQuery("EMAPGETVERSION", std::move(url), sessionNo), reply);
    if (transport != XaspTransport::Replied || !reply.IsOk())
        return false;
    GetXaspInt(reply.head, "EMap-Version:", version);
    return true;
}

bool CXASPClient::GetLangPackVersion(std::string url, uint32_t sessionNo, std::string& version)
{
    XaspReply reply;
    const XaspTransport transport = Execute(VersionQuery("LANGPACKGETVERSION", std::move(url), sessionNo), reply);
    if (transport != XaspTransport::Replied || !reply.IsOk())
        return false;
    GetXaspWord(reply.head, "LangPack-Version:", version);
    return true;
}

bool CXASPClient::GetEMapFile(std::string url, uint32_t sessionNo, std::string localPathPrefix, std::string fileName)
{
    // The prefix is the caller's folder with its separator, or a name
    // prefix: nothing is put between.
    return DownloadFile("EMAPGETFILE", std::move(url), sessionNo, "EMap-FileName", fileName,
                        localPathPrefix + fileName);
}

bool CXASPClient::GetLangPackFile(std::string url, uint32_t sessionNo, std::string localFolder, std::string fileName)
{
    std::string path = localFolder.substr(0, kMaxLangPackFolder);
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += fileName;
    return DownloadFile("LANGPACKGETFILE", std::move(url), sessionNo, "LangPack-FileName", fileName, path);
}

bool CXASPClient::DownloadFile(const std::string& method, std::string url, uint32_t sessionNo, const char* nameKey,
                               const std::string& fileName, const std::string& localPath)
{
    if (!CheckFileName(method.c_str(), fileName))
        return false;
    XaspCommand command;
    command.method = method;
    command.url = std::move(url);
    command.headers = {{"User-Session-No", SessionText(sessionNo)},
                       {"Client-Version", GetConsoleSoftwareVersion()},
                       {nameKey, fileName}};
    XaspReply reply;
    if (!ExecuteOk(command, reply))
        return false;
    if (reply.body.empty()) {
        LogStream(XaspLogger()) << method << " of \"" << fileName << "\": the server sent no file";
        return false;
    }
    if (!platform::WriteFileReplacing(localPath, reply.body)) {
        LogStream(XaspLogger()) << method << " of \"" << fileName << "\": cannot write " << localPath;
        return false;
    }
    return true;
}

bool CXASPClient::SetEMapFile(std::string url, uint32_t sessionNo, std::string file, int mode)
{
    XaspCommand command;
    command.method = "EMAPSETFILE";
    command.url = std::move(url);
    command.readBody = false;
    if (mode == 1) {
        // The server keeps e-maps by name: only the last path component
        // travels.
        const std::string name = LastPathComponent(file);
        if (!CheckFileName("EMAPSETFILE", name))
            return false;
        if (!ReadLocalFile(file, command.body)) {
            LogStream(XaspLogger()) << "EMAPSETFILE not sent: cannot read " << file << " (or it is larger than "
                                    << kXaspMaxReplyBodyBytes << " bytes)";
            return false;
        }
        command.headers = {{"User-Session-No", SessionText(sessionNo)},
                           {"DeleteFile", "0"},
                           {"File-Name", name},
                           {"Content-Length", std::to_string(command.body.size())}};
    } else {
        if (!CheckFileName("EMAPSETFILE", file))
            return false;
        command.headers = {{"User-Session-No", SessionText(sessionNo)},
                           {"DeleteFile", "1"},
                           {"File-Name", file},
                           {"Content-Length", "0"}};
    }
    XaspReply reply;
    return ExecuteOk(command, reply);
}
