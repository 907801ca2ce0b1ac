// The agent library's entry: GetXaAgentCore as its one export, the same
// object on every call, the factory slots (those whose classes the library
// does not hold answer false and null), release slots that ignore null, and
// one memory-usage logger however often the slots that start it are called.
#include <gtest/gtest.h>

#include <elf.h>
#include <dlfcn.h>

#include <QFile>

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "agent/api/IBackupController.h"
#include "agent/api/IEventDispatcher.h"
#include "agent/api/IMultisiteHelper.h"
#include "agent/api/ITaskManager.h"
#include "agent/api/IXaAgentCore.h"
#include "agent/core/XaAgentCore.h"
#include "tests/agent/support/AgentCtl.h"
#include "tests/agent/support/ProgressCapture.h"
#include "tests/peers/soapmgmt/ScriptedManagementServer.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h"

namespace {

// The names of the symbols a 64-bit ELF shared object defines in its
// dynamic symbol table (what dlsym can find).
std::set<std::string> DefinedDynamicSymbols(const char* path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray image = file.readAll();
    const char* base = image.constData();
    if (static_cast<size_t>(image.size()) < sizeof(Elf64_Ehdr))
        return {};
    Elf64_Ehdr header;
    std::memcpy(&header, base, sizeof header);
    std::set<std::string> names;
    for (int i = 0; i < header.e_shnum; ++i) {
        Elf64_Shdr section;
        std::memcpy(&section, base + header.e_shoff + i * header.e_shentsize, sizeof section);
        if (section.sh_type != SHT_DYNSYM)
            continue;
        Elf64_Shdr strings;
        std::memcpy(&strings, base + header.e_shoff + section.sh_link * header.e_shentsize, sizeof strings);
        for (size_t k = 1; k < section.sh_size / sizeof(Elf64_Sym); ++k) {
            Elf64_Sym symbol;
            std::memcpy(&symbol, base + section.sh_offset + k * sizeof(Elf64_Sym), sizeof symbol);
            const int binding = ELF64_ST_BIND(symbol.st_info);
            if (symbol.st_shndx == SHN_UNDEF || (binding != STB_GLOBAL && binding != STB_WEAK))
                continue;
            names.insert(base + strings.sh_offset + symbol.st_name);
        }
    }
    return names;
}

// The library exports its entry and nothing else: its SOAP runtime, namespace
// table and callbacks are its own and hidden, so a host with SOAP code of its
// own neither lends the library its callbacks nor takes the library's.
TEST(AgentEntry, GetXaAgentCoreIsTheOnlyEntry)
{
    EXPECT_EQ(DefinedDynamicSymbols(XA_AGENT_LIBRARY), std::set<std::string>{"GetXaAgentCore"});
}

// A host with its own namespace table (another "np" URI) and envelope
// callbacks over the shared gSOAP runtime loads the library and logs in: the
// library's probe of the server still goes out in the library's namespace,
// so the server reads it.
TEST(AgentEntry, AHostsOwnSoapCodeStaysOutOfTheLibrary)
{
    xatest::ScriptedManagementServer server({.bindAddress = "127.0.0.1", .user = "admin", .password = "pw"});
    ASSERT_TRUE(server.IsListening());
    const std::string endpoint = server.Endpoint();  // http://127.0.0.1:PORT/api/RPC
    const size_t colon = endpoint.rfind(':');
    const std::string port = endpoint.substr(colon + 1, endpoint.find('/', colon) - colon - 1);
    std::string output;
    EXPECT_EQ(xatest::RunCommand("timeout -k 5 60 " XA_FOREIGN_SOAP_HOST " " XA_AGENT_LIBRARY " 127.0.0.1 " + port
                                     + " 20 2>&1",
                                 &output),
              0)
        << output;
    const auto calls = server.Calls();
    const auto probe = std::find_if(calls.begin(), calls.end(), [](const auto& call) {
        return call.operation == "beginCommit";
    });
    ASSERT_NE(probe, calls.end()) << calls.size() << " calls";
    EXPECT_NE(probe->request.find(XA_SOAP_NAMESPACE), std::string::npos) << probe->request;
}

TEST(AgentEntry, TheLoadedLibraryHandsOutOneFactory)
{
    void* library = dlopen(XA_AGENT_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    const auto getCore = reinterpret_cast<GetXaAgentCoreFunction>(dlsym(library, "GetXaAgentCore"));
    ASSERT_NE(getCore, nullptr);
    IXaAgentCore* core = getCore();
    ASSERT_NE(core, nullptr);
    EXPECT_EQ(getCore(), core);
    EXPECT_EQ(dlsym(library, "_ZN11XaAgentCore10InitializeERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE"),
              nullptr);

    // The centre is made and released inside the library; so is the
    // multisite helper that works through it.
    IEventDispatcher* centre = nullptr;
    ASSERT_TRUE(core->CreateEventDispatcher(&centre));
    ASSERT_NE(centre, nullptr);
    EXPECT_EQ(centre->GetLogInState(), IEventDispatcher::kLoggedOut);
    IMultisiteHelper* multisite = nullptr;
    ASSERT_TRUE(core->CreateMultisiteHelper(centre, "/nonexistent-root", "sub", &multisite));
    ASSERT_NE(multisite, nullptr);
    EXPECT_TRUE(multisite->isRunning());
    EXPECT_EQ(multisite->GetServerIndex("127.0.0.1", 80), -1);
    EXPECT_FALSE(multisite->HasEnabledServer());
    EXPECT_FALSE(core->CreateMultisiteHelper(centre, "root", "sub", nullptr));
    core->ReleaseMultisiteHelper(multisite);
    core->ReleaseEventDispatcher(centre);

    // The task manager is made and released inside the library.
    ITaskManager* taskManager = nullptr;
    ASSERT_TRUE(core->CreateTaskManager(&taskManager));
    ASSERT_NE(taskManager, nullptr);
    EXPECT_NE(taskManager->CreateTask(kMotionSearchTaskType), nullptr);
    EXPECT_EQ(taskManager->GetTaskList().size(), 1);
    core->ReleaseTaskManager(&taskManager);

    // The backup controller is made with the newest centre and released
    // inside the library; its engine utilities are the stand-in's, which
    // answer command * 1000 + value + the text's length.
    IEventDispatcher* backupCentre = nullptr;
    ASSERT_TRUE(core->CreateEventDispatcher(&backupCentre));
    IBackupController* backup = nullptr;
    ASSERT_TRUE(core->CreateBackupController(0, &backup));
    ASSERT_NE(backup, nullptr);
    EXPECT_EQ(backup->CallEngineUtility(2, "ab", 5), 2007);
    EXPECT_FALSE(core->CreateBackupController(0, nullptr));
    core->ReleaseBackupController(backup);
    // An object of another class is not deleted.
    core->ReleaseBackupController(reinterpret_cast<IBackupController*>(backupCentre));
    core->ReleaseEventDispatcher(backupCentre);

    // Release slots accept null.
    core->ReleaseEventDispatcher(nullptr);
    core->ReleaseMultisiteHelper(nullptr);
    core->ReleaseBackupController(nullptr);
    core->ReleaseDataWrapperFactory(nullptr);
    core->ReleaseTaskManager(nullptr);
    ITaskManager* noManager = nullptr;
    core->ReleaseTaskManager(&noManager);
    dlclose(library);
}

// A memory figure that shows which logger wrote.
class FixedGetter : public CSysInfoGetter {
public:
    uint64_t GetPrivateUsage() override { return 1048575; }
};

size_t CountOf(const std::string& text, const std::string& piece)
{
    size_t count = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size()))
        ++count;
    return count;
}

TEST(AgentEntry, OneMemoryLoggerWhicheverSlotsStartIt)
{
    const std::string line = "Memory usage: 1023 KB (1048575 bytes).";
    CSysInfoLogger::Options options;
    options.makeGetter = [] { return std::make_unique<FixedGetter>(); };
    options.ticksPerLine = 1'000'000; // only the first line within the test
    struct Case {
        const char* name;
        bool initialize;
    };
    for (const Case c : {Case{"Initialize twice, then a centre", true}, Case{"a centre first", false}}) {
        const xatest::ProgressCapture capture;
        {
            XaAgentCore core(options);
            EXPECT_EQ(core.SysInfoLogger(), nullptr) << c.name;
            IEventDispatcher* centre = nullptr;
            if (c.initialize) {
                core.Initialize("/var/log/station");
                const CSysInfoLogger* logger = core.SysInfoLogger();
                ASSERT_NE(logger, nullptr);
                core.Initialize("/other");
                EXPECT_EQ(core.SysInfoLogger(), logger);
                EXPECT_EQ(core.LogFolder(), "/other");
                ASSERT_TRUE(core.CreateEventDispatcher(&centre));
                EXPECT_EQ(core.SysInfoLogger(), logger);
            } else {
                ASSERT_TRUE(core.CreateEventDispatcher(&centre));
                const CSysInfoLogger* logger = core.SysInfoLogger();
                ASSERT_NE(logger, nullptr);
                core.Initialize("/var/log/station");
                EXPECT_EQ(core.SysInfoLogger(), logger);
            }
            // The backup controller's slot does not start it; nor do the
            // others.
            IBackupController* backup = nullptr;
            core.CreateBackupController(0, &backup);
            core.ReleaseBackupController(backup);
            core.ReleaseEventDispatcher(centre);
            EXPECT_TRUE(xatest::WaitUntil([&] { return CountOf(capture.Text(), line) >= 1; })) << c.name;
        }
        // The logger stopped with the core; it wrote once.
        EXPECT_EQ(CountOf(capture.Text(), line), 1U) << c.name;
    }
}

TEST(AgentEntry, NoLoggerWithoutTheSlotsThatStartIt)
{
    XaAgentCore core;
    IDataWrapperFactory* factory = nullptr;
    ASSERT_TRUE(core.CreateDataWrapperFactory(&factory));
    core.ReleaseDataWrapperFactory(factory);
    ITaskManager* taskManager = nullptr;
    EXPECT_TRUE(core.CreateTaskManager(&taskManager));
    core.ReleaseTaskManager(&taskManager);
    EXPECT_EQ(core.SysInfoLogger(), nullptr);
}

// xaagentctl loads the library by path like the station and drives the
// centre it hands out.
TEST(AgentEntry, XaAgentCtlLoadsTheLibraryAndLogsInThroughIt)
{
    const xatest::CtlRun core = xatest::RunAgentCtl(XA_AGENTCTL, {"core", "--library", XA_AGENT_LIBRARY});
    ASSERT_EQ(core.status, 0);
    ASSERT_EQ(core.lines.size(), 1U);
    const QJsonObject answer = core.lines[0]["core"].toObject();
    EXPECT_TRUE(answer["same"].toBool());
    EXPECT_TRUE(answer["centre"].toBool());
    EXPECT_EQ(answer["logInState"].toInt(), 0);

    struct Case {
        std::vector<std::string> args;
        int status;
    };
    const Case cases[] = {
        {{"core", "--library", "/nonexistent/libXaAgent.so"}, 1},
        {{"core", "--what"}, 64},
        {{"login", "--server", "127.0.0.1:1", "--user", "admin"}, 64},
        {{"login", "--core", "--user", "admin"}, 64},
        {{"login", "--core", "--server", "127.0.0.1", "--user", "admin"}, 64},
        {{"login", "--core", "--server", "127.0.0.1:1"}, 64},
        {{"login", "--core", "--server", "127.0.0.1:1", "--user", "admin", "--logout", "127.0.0.1:1"}, 64},
        {{"login", "--core", "--server", "127.0.0.1:1", "--user", "admin", "--seconds", "0"}, 64},
    };
    for (const Case& c : cases)
        EXPECT_EQ(xatest::RunAgentCtl(XA_AGENTCTL, c.args).status, c.status) << c.args.back();

    // Two servers where nothing listens: each reports its failure, the
    // command ends with the centre's state and found no server.
    const xatest::CtlRun login = xatest::RunAgentCtl(
        XA_AGENTCTL, {"login", "--core", "--server", "127.0.0.1:1", "--server", "127.0.0.2:1", "--user", "admin",
                      "--password", "x", "--logout", "127.0.0.1:1@1", "--seconds", "2"});
    EXPECT_EQ(login.status, 2);
    std::set<std::string> failed;
    for (const QJsonObject& line : login.lines)
        if (line.contains("error"))
            failed.insert(line["error"].toObject()["address"].toString().toStdString());
    EXPECT_EQ(failed, (std::set<std::string>{"127.0.0.1", "127.0.0.2"}));
    ASSERT_FALSE(login.lines.empty());
    EXPECT_TRUE(login.lines.back().contains("state"));
}

} // namespace
