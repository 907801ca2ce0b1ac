// xaagentctl backup --host H --port P --user U [--password PW] --server S
//   --device D --from ISO --to ISO --folder DIR
// The camera D of recording server S (at H:P: the recording service answers
// how much each range holds, the media come over XASP from the same port,
// both with U and the password) is backed up from --from to --to into
// "DIR/<host>.<port>/", with the camera's calibration in FishEye.dat beside
// the files. --out DIR is taken for --folder. Every file in the folder
// afterwards is printed as one JSON line, then every failed piece:
//   {"file":"127.0.0.1.8080/5_133485408000000000.avi","bytes":"123456"}
//   {"failed":1,"text":"unit_camera"}
#include "BackupCommand.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <chrono>
#include <iostream>
#include <map>
#include <memory>

#include "agent/devices/CameraAgent.h"
#include "agent/export/BackupController.h"
#include "agent/servers/ManagementServerAgentXaProtocol.h"
#include "agent/servers/RecordingServerAgentTwoX.h"
#include "CameraRangeCommand.h"
#include "ConsoleApplication.h"
#include "ExitCodes.h"

namespace {

const char* const kBackupUsage =
    "usage: xaagentctl backup --host H --port P --user U --server S --device D --from ISO --to ISO\n"
    "                         --folder DIR  (password from --password or XAAGENTCTL_PASSWORD)\n";
constexpr int kWaitSeconds = 600;

int Usage(const std::string& problem)
{
    std::cerr << "xaagentctl: " << problem << "\n" << kBackupUsage;
    return kExitUsage;
}

class FinishWaiter : public IBackupObserver {
public:
    bool finished = false;
    std::map<int, std::vector<std::string>> failures;

    void OnBackupProgress(int) override {}
    void OnBackupFinished(std::map<int, std::vector<std::string>>* reported) override
    {
        if (reported != nullptr)
            failures = *reported;
        finished = true;
    }
};

} // namespace

int RunBackup(const std::vector<std::string>& args)
{
    std::map<std::string, std::string> options;
    std::string problem;
    if (!ReadOptions(args,
                     {"--host", "--port", "--user", "--password", "--server", "--device", "--from", "--to", "--folder",
                      "--out"},
                     options, problem))
        return Usage(problem);
    if (options.count("--folder") == 0 && options.count("--out") != 0)
        options["--folder"] = options["--out"];
    SCameraRangeOptions range;
    if (!ReadCameraRange(options, range, problem))
        return Usage(problem);
    if (options.count("--folder") == 0)
        return Usage("missing --folder");
    const unsigned long long server = range.server;
    const unsigned long long device = range.device;
    if (!QDir().mkpath(QString::fromStdString(options["--folder"])))
        return Usage("cannot make --folder");
    // Absolute, so that the files found are named relative to it whatever
    // the working directory.
    const QString folder = QDir(QString::fromStdString(options["--folder"])).absolutePath();

    // The controller moves from piece to piece through queued calls.
    const std::unique_ptr<QCoreApplication> application = EnsureApplication();

    CRecordingServerAgentTwoX recording;
    recording.SetConnection(range.host, range.port, server, server);
    recording.SetCredentials(range.user, range.password);
    recording.SetDeviceId(server);
    recording.SetConnectStatus(IServerAgent::Connected);
    CCameraAgent camera(nullptr);
    camera.SetConnection(range.host, range.port, server, server);
    camera.SetCredentials(range.user, range.password);
    camera.SetDeviceId(device);
    CManagementServerAgentXaProtocol management(nullptr);
    CCameraRangeDevices devices;
    devices.serverId = server;
    devices.deviceId = device;
    devices.recording = &recording;
    devices.camera = &camera;
    devices.management = &management;

    FinishWaiter waiter;
    {
        // The console knows no failover periods: every piece comes from S.
        CBackupController controller(
            &devices, [](quint64, time64_t, time64_t) { return std::vector<SFailoverPeriod>{}; },
            SBackupEngineFunctions::FromEngineLibrary());
        controller.SetBackupFolder(folder.toStdString());
        controller.AddObserver(&waiter);
        SExportTask task;
        task.serverId = server;
        task.deviceId = device;
        task.start = range.from;
        task.end = range.to;
        const std::vector<SExportTask> tasks = {task};
        controller.StartBackup(&tasks);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kWaitSeconds);
        while (!waiter.finished && std::chrono::steady_clock::now() < deadline) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            if (!waiter.finished)
                QThread::msleep(5);
        }
        if (!waiter.finished) {
            controller.StopBackup();
            std::cerr << "xaagentctl: the backup did not end\n";
            return kExitNoAnswer;
        }
    }
    std::cout << "\n";
    int files = 0;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    QStringList found;
    while (it.hasNext())
        found << QDir(folder).relativeFilePath(it.next());
    found.sort();
    for (const QString& file : found) {
        QJsonObject line{{"file", file},
                         {"bytes", QString::number(QFileInfo(QDir(folder).filePath(file)).size())}};
        std::cout << QJsonDocument(line).toJson(QJsonDocument::Compact).toStdString() << "\n";
        ++files;
    }
    bool failed = false;
    for (const auto& [code, texts] : waiter.failures) {
        for (const std::string& text : texts) {
            QJsonObject line{{"failed", code}, {"text", QString::fromStdString(text)}};
            std::cout << QJsonDocument(line).toJson(QJsonDocument::Compact).toStdString() << "\n";
            failed = true;
        }
    }
    return !failed && files > 0 ? kExitOk : kExitFailed;
}
