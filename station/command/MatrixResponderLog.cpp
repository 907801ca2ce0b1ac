/*
 * Writes the command protocol's two files under platform::DataFolder() and one line on the matrix
 * server's logger. Each file writer opens its path through platform::OpenPrivateFile and returns
 * without writing when that open gives no stream. FileHandle closes the stream on every return.
 * Client-supplied text going into a file first passes through platform::EscapeControlBytes.
 */
#include "station/command/MatrixResponderLog.h"

#include <cstdio>
#include <filesystem>
#include <memory>

#include "common/FileDateTime.h"
#include "common/FormatStdString.h"
#include "platform/DataFolder.h"
#include "platform/LogText.h"
#include "platform/PrivateFile.h"
#include "station/command/MatrixRequest.h"
#include "station/command/MatrixServerLog.h"

namespace {

// Deleter for the unique_ptr below; unique_ptr calls it only for a non-null pointer, so fclose
// never receives null.
struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<FILE, FileCloser>;

std::string DataPath(const std::string& name)
{
    return (std::filesystem::path(platform::DataFolder()) / name).string();
}

} // namespace

std::string ProtocolErrorDumpPath()
{
    return DataPath(kProtocolErrorFile);
}

std::string SlowRequestLogPath()
{
    CFileDateTime today;
    today.SetToLocalNow();
    // The local date is read on every call, so requests logged after midnight go to a new file
    // named with that day's eight digits, year first.
    return DataPath("Log/MatrixResponder_" + today.Format("%Y%m%d") + ".log");
}

void WriteProtocolErrorDump(std::string_view head, const std::string& method, const std::string& protocol)
{
    // Mode "w" truncates, so the file only ever holds the latest bad request.
    FileHandle file(platform::OpenPrivateFile(ProtocolErrorDumpPath(), "w"));
    if (!file)
        return;
    // Masked before it is escaped: a secret's value ends where the station's
    // header readers end it, at the raw CR or LF.
    const std::string shown =
        platform::EscapeControlBytes(MaskSecretsInHead(head), platform::LogLineEnds::KeepCrLf);
    std::fprintf(file.get(), "\n========================================\n%s\n======\nMethod: %s\nProtocol: %s\n\n",
                 shown.c_str(), platform::EscapeControlBytes(method).c_str(),
                 platform::EscapeControlBytes(protocol).c_str());
}

void LogSlowRequest(uint32_t elapsedMs, const std::string& method, uint32_t thresholdMs)
{
    std::error_code ignored;
    // The Log subfolder is created before the append; an error here is ignored, and a failing open
    // below then returns without writing.
    std::filesystem::create_directories(std::filesystem::path(platform::DataFolder()) / "Log", ignored);
    FileHandle file(platform::OpenPrivateFile(SlowRequestLogPath(), "a"));
    if (!file)
        return;
    std::string message;
    FormatStdString(message, "Long response time = %u ms. (Method = %s, Threshold = %u ms)", elapsedMs,
                    platform::EscapeControlBytes(method).c_str(), thresholdMs);
    CFileDateTime now;
    now.SetToLocalNow();
    std::fprintf(file.get(), "[%s] %s\n", now.Format("%Y/%m/%d %H:%M:%S").c_str(), message.c_str());
}

void LogUnshowableCamera(std::string_view method, std::string_view pane, std::string_view identity)
{
    LogStream(MatrixServerLogger()) << method << " for " << pane << ": DeviceUniqueID \"" << identity
                                    << "\" is not valid (text;server;device;, e.g. Site0;0;1;): no pane can show "
                                       "this camera";
}
