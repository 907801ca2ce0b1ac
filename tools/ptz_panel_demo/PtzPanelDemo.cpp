// ptz_panel_demo: the PTZ control dialog for one camera, selected from the
// command line as the dialog selects the camera of a pane. Once the worker's
// login started the panel's session, the script's steps run one by one
// (press:ID, release:ID with the panel's control ids, preset:INDEX, patrol);
// with --screenshot the dialog is then saved as a PNG and the program ends.
// A server started together with the demo may not listen yet: the demo
// tries the login itself for a few seconds before it hands the camera to
// the dialog, whose worker tries once and tells nothing of a failure, and
// when it gives up it says why on standard error and in the dialog.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "station/bridge/ptz/PTZControlDlg.h"
#include "tools/support/XaspRequestExplain.h"
#include "xasp/XaspLoginReply.h"
#include "xasp/XaspLoginRequest.h"

namespace {

const char* kUsage =
    "usage: ptz_panel_demo --server HOST:PORT --user USER --password PASSWORD --url URL\n"
    "                      [--version 1|2] [--script STEPS] [--screenshot FILE]\n"
    "  --password -     reads the password from the first line of standard input\n"
    "  STEPS            comma-separated press:ID, release:ID, preset:INDEX and patrol\n"
    "  --screenshot     after the script, saves the dialog as a PNG and ends\n";

// Waits between two steps of a script, so a person sees each one.
constexpr int kStepPauseMs = 300;
// How long --screenshot waits for the dialog's session once the server took
// the demo's own login.
constexpr int kSessionWaitMs = 15000;
// How long the demo tries its login, and the pause between two tries.
constexpr int kLoginTryMs = 10000;
constexpr int kLoginPauseMs = 250;

struct Options {
    std::string server;
    std::string user;
    std::string password;
    bool hasPassword = false;
    std::string url;
    int version = 2;
    std::string script;
    std::string screenshot;
};

struct Step {
    std::string kind;
    int value = 0;
};

bool ParseNumber(const std::string& text, int& value)
{
    char* end = nullptr;
    const long number = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || number < 0 || number > 65535)
        return false;
    value = static_cast<int>(number);
    return true;
}

bool ParseSteps(const std::string& script, std::vector<Step>& steps)
{
    std::stringstream parts(script);
    std::string part;
    while (std::getline(parts, part, ',')) {
        Step step;
        const size_t colon = part.find(':');
        step.kind = part.substr(0, colon);
        if (step.kind == "patrol" && colon == std::string::npos) {
            steps.push_back(step);
            continue;
        }
        if ((step.kind != "press" && step.kind != "release" && step.kind != "preset") || colon == std::string::npos
            || !ParseNumber(part.substr(colon + 1), step.value))
            return false;
        steps.push_back(step);
    }
    return true;
}

bool Parse(int argc, char** argv, Options& options)
{
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const std::string value = argv[i + 1];
        if (name == "--server")
            options.server = value;
        else if (name == "--user")
            options.user = value;
        else if (name == "--password") {
            options.password = value;
            options.hasPassword = true;
        } else if (name == "--url")
            options.url = value;
        else if (name == "--version" && (value == "1" || value == "2"))
            options.version = value[0] - '0';
        else if (name == "--script")
            options.script = value;
        else if (name == "--screenshot")
            options.screenshot = value;
        else
            return false;
    }
    return argc % 2 == 1 && !options.server.empty() && !options.user.empty() && options.hasPassword
        && !options.url.empty();
}

// The record the dialog would make from a pane's cell.
bool MakeRecord(const Options& options, PTZCameraRecord& record)
{
    const size_t colon = options.server.rfind(':');
    if (colon == std::string::npos || !ParseNumber(options.server.substr(colon + 1), record.commandPort))
        return false;
    record.userName = options.user;
    record.password = options.password;
    record.serverUrl = options.url;
    record.cameraName = options.url;
    record.cameraLabel = options.server;
    record.protocolVersion = options.version;
    return true;
}

// Logs in and out as the dialog's worker will log in, until the server takes
// the login or kLoginTryMs have passed; a refused user is not tried again.
// Empty when the server took it, else why not.
std::string TryLogin(const PTZCameraRecord& record)
{
    CXASPClient client;
    client.SetCommandPort(record.commandPort);
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLoginTryMs);
    for (bool told = false;; told = true) {
        std::string dualPassword;
        XaspLoginRequest request;
        XaspLoginV1Lists v1Lists;
        XaspLoginReply reply;
        uint32_t sessionNo = 0;
        const int result = client.Login(record.serverUrl, record.userName, record.password, dualPassword, sessionNo,
                                        nullptr, request, v1Lists, reply, false);
        if (result == kXaspResultOk) {
            client.Logout(record.serverUrl, sessionNo, nullptr);
            return {};
        }
        // A connection that failed leaves no request behind.
        const bool unreached = result == kXaspNoConnection && client.LastRequest().method.empty();
        const std::string why = "login as " + record.userName + " failed (" + std::to_string(result) + "): "
                              + (result == kXaspUserNotValid ? "the server does not accept this user and password"
                                 : unreached             ? "no connection to " + record.cameraLabel
                                                         : xatools::ExplainXaspLastRequest(client));
        if (result == kXaspUserNotValid || std::chrono::steady_clock::now() >= giveUp)
            return told ? why + " (tried for " + std::to_string(kLoginTryMs / 1000) + " s)" : why;
        if (!told)
            std::cerr << "ptz_panel_demo: " << why << "; trying again for up to " << kLoginTryMs / 1000 << " s\n";
        std::this_thread::sleep_for(std::chrono::milliseconds(kLoginPauseMs));
    }
}

void RunStep(CPTZControlDlg& dialog, const Step& step)
{
    CPTZPanelDlg& panel = dialog.Panel();
    std::cout << "step " << step.kind << " " << step.value << std::endl;
    if (step.kind == "press") {
        panel.OnButtonDown(step.value);
    } else if (step.kind == "release") {
        panel.OnButtonUp(step.value);
    } else if (step.kind == "preset") {
        const int at = panel.PresetList()->findData(step.value);
        if (at < 0)
            std::cerr << "ptz_panel_demo: the camera offers no preset " << step.value << "\n";
        else
            panel.PresetList()->setCurrentIndex(at);
    } else if (step.kind == "patrol") {
        panel.PatrolButton()->click();
    }
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    std::vector<Step> steps;
    PTZCameraRecord record;
    const bool parsed = Parse(argc, argv, options);
    // "-" keeps the password out of the process list.
    if (parsed && options.password == "-")
        std::getline(std::cin, options.password);
    if (!parsed || !ParseSteps(options.script, steps) || !MakeRecord(options, record)) {
        std::cerr << kUsage;
        return 2;
    }
    QApplication app(argc, argv);
    CPTZControlDlg dialog;
    dialog.show();

    int exitStatus = 0;
    auto finish = [&] {
        if (options.screenshot.empty())
            return;
        if (!dialog.grab().save(QString::fromStdString(options.screenshot), "PNG")) {
            std::cerr << "ptz_panel_demo: cannot write " << options.screenshot << "\n";
            exitStatus = 1;
        }
        app.quit();
    };
    QObject::connect(&dialog, &CPTZControlDlg::SessionStarted, &dialog, [&] {
        std::cout << "session started" << std::endl;
        for (size_t i = 0; i < steps.size(); ++i)
            QTimer::singleShot(static_cast<int>(i + 1) * kStepPauseMs, &dialog,
                               [&dialog, step = steps[i]] { RunStep(dialog, step); });
        QTimer::singleShot(static_cast<int>(steps.size() + 1) * kStepPauseMs, &dialog, finish);
    });
    auto waitForSession = [&] {
        if (options.screenshot.empty())
            return;
        QTimer::singleShot(kSessionWaitMs, &dialog, [&] {
            if (dialog.Panel().IsConnected())
                return;
            std::cerr << "ptz_panel_demo: no session with " << options.server << "\n";
            exitStatus = 1;
            app.quit();
        });
    };
    auto gaveUp = [&](const std::string& why) {
        std::cerr << "ptz_panel_demo: no session with " << options.server << ": " << why << "\n";
        dialog.CaptionBar()->setText(QString::fromStdString("No session: " + why));
        if (options.screenshot.empty())
            return;
        exitStatus = 1;
        app.quit();
    };
    QObject::connect(&dialog, &QDialog::finished, &app, &QApplication::quit);
    std::thread login([&dialog, &record, &waitForSession, &gaveUp] {
        const std::string why = TryLogin(record);
        QMetaObject::invokeMethod(
            &dialog,
            [&dialog, &record, &waitForSession, &gaveUp, why] {
                if (!why.empty())
                    return gaveUp(why);
                waitForSession();
                dialog.SelectCamera(std::make_shared<PTZCameraRecord>(record));
            },
            Qt::QueuedConnection);
    });
    app.exec();
    login.join();
    return exitStatus;
}
