/*
 * Drives the station's configuration dialog and its allow-list dialog through Qt as a user would,
 * against a CMatrixConfig kept in a temporary directory. The dialog's hooks are replaced by
 * recorders for command-service restarts and GPU dewarping. MessageBoxRecorder captures every
 * message box and supplies answers. Each test then checks what was asked, what was restarted, and
 * what reached the zipped store and the autostart entry. One test wires the restart hook to a real
 * CTCPService to show the service really moves to the new port.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <filesystem>
#include <memory>
#include <tuple>

#include "common/ProductConfig.h"
#include "common/SoftwareVersion.h"
#include "platform/AutostartEntry.h"
#include "station/command/TCPService.h"
#include "station/core/MatrixConfig.h"
#include "station/core/XaTrans.h"
#include "station/core/ui/AllowDlg.h"
#include "station/core/ui/ConfigDlg.h"
#include "station/core/ui/IPAddressEdit.h"
#include "tests/station/core/ConfigTestFiles.h"
#include "tests/station/core/DialogTestSupport.h"
#include "tests/station/core/QtTestApp.h"
#include "tests/support/LoopbackPeer.h"

namespace {

// Shown for any port that is not an integer from 1 to 65535, including an empty field and trailing
// letters.
constexpr const char* kPortMessage = "Please enter an integer between 1 and 65535.";
// Asked with Yes/No whenever the port or the allow list differs from the stored values; No keeps
// the dialog open and writes nothing.
constexpr const char* kResetQuestion =
    "Video matrix server will be reset, since the port or the allow list has been changed. Do you want to continue?";

// A command service that answers every request head with "OK".
class OkResponder : public CTCPResponder {
protected:
    // The request head is read before replying so the client's request is consumed; Ask then reads
    // until the connection closes.
    void Handle() override
    {
        std::string head;
        RecvHead(head);
        SendText("OK\r\n\r\n");
    }
};

class CommandService : public CTCPService {
public:
    ~CommandService() override { Stop(); }
    // Port 0 lets the system pick a free port, which BoundPort then reports; false when listening
    // fails, as on a port another service holds.
    bool StartOn(int port)
    {
        SetPort(port);
        return Listen() && StartAccepting();
    }

protected:
    std::unique_ptr<CTCPResponder> CreateResponder() override { return std::make_unique<OkResponder>(); }
};

// "refused" tells no listener apart from an empty reply.
std::string Ask(int port)
{
    xatest::LoopbackConnection client;
    if (!client.Connect(port, "127.0.0.1"))
        return "refused";
    client.Send("PING XAMX/1.0\r\n\r\n");
    return client.ReadUntilClose(10000).bytes;
}

void TypeAddress(CIPAddressEdit* address, int a, int b, int c, int d)
{
    address->SetField(0, a);
    address->SetField(1, b);
    address->SetField(2, c);
    address->SetField(3, d);
}

class ConfigDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        xatest::QtApp();
        // The options point into m_dir, so each test starts from defaults (port 5210) with no
        // store file.
        m_config = std::make_unique<CMatrixConfig>(xatest::TestConfigOptions(m_dir));
    }

    ConfigDlgHooks Hooks()
    {
        ConfigDlgHooks hooks;
        // Records its arguments and returns m_restartSucceeds, so a test can make the restart fail
        // without a real service.
        hooks.restartCommandService = [this](int port, bool allowAll, const std::vector<std::string>& list) {
            m_restarts.emplace_back(port, allowAll, list);
            return m_restartSucceeds;
        };
        hooks.applyGpuDewarp = [this](bool enabled) { m_dewarps.push_back(enabled); };
        return hooks;
    }

    std::unique_ptr<CConfigDlg> Open(ConfigDlgHooks hooks, bool dumpTest = false)
    {
        // As OpensWithTheStoredValues checks, dumpTest decides whether the dump button is shown.
        auto dialog = std::make_unique<CConfigDlg>(nullptr, *m_config, std::move(hooks), dumpTest);
        dialog->show();
        return dialog;
    }
    std::unique_ptr<CConfigDlg> Open() { return Open(Hooks()); }

    static void SetPasswords(CConfigDlg& dialog, const QString& password, const QString& confirm)
    {
        QTest::keyClicks(dialog.PasswordEdit(), password);
        QTest::keyClicks(dialog.ConfirmEdit(), confirm);
    }

    bool StoreWritten() const { return std::filesystem::exists(m_config->GetStorePath()); }
    std::string StoreIni() const
    {
        // The store is a zip holding an ini, opened with the default archive password; tests
        // search its text for " Key=value\r\n" lines.
        return xatest::UnzipStoreIni(m_config->GetStorePath(), ProductConfig::kDefaultArchivePassword);
    }
    std::string EntryPath(const std::string& valueName) const
    {
        return platform::AutostartEntryPath(valueName);
    }

    xatest::TempDir m_dir;
    // Declared after m_dir so the directory exists when the path is built; code following the XDG
    // convention then writes under the temporary directory.
    xatest::ScopedEnv m_xdg{"XDG_CONFIG_HOME", m_dir.File("xdg")};
    std::unique_ptr<CMatrixConfig> m_config;
    xatest::MessageBoxRecorder m_boxes;
    std::vector<std::tuple<int, bool, std::vector<std::string>>> m_restarts;
    std::vector<bool> m_dewarps;
    bool m_restartSucceeds = true;
};

TEST_F(ConfigDialog, OpensWithTheStoredValues)
{
    m_config->SetPort(6001);
    m_config->SetAutoStartup(1);
    m_config->SetGpuDewarp(false);
    auto dialog = Open();
    // The title carries the station software version.
    EXPECT_EQ(dialog->windowTitle().toStdString(), "Zadaza Configuration (Version " + GetStationSoftwareVersion() + ")");
    EXPECT_EQ(dialog->PortEdit()->text(), "6001");
    EXPECT_TRUE(dialog->PasswordEdit()->text().isEmpty());
    EXPECT_EQ(dialog->PasswordEdit()->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(dialog->StartAtLoginBox()->isChecked());
    EXPECT_TRUE(dialog->StartAtLoginBox()->isEnabled());
    EXPECT_FALSE(dialog->GpuDewarpBox()->isChecked());
    EXPECT_FALSE(dialog->DumpButton()->isVisible());

    m_config->SetMonitorSwitch(1);
    // Monitor switch 1 greys out Start at login, and dumpTest true shows the dump button.
    auto perMonitor = Open(Hooks(), true);
    EXPECT_FALSE(perMonitor->StartAtLoginBox()->isEnabled());
    EXPECT_TRUE(perMonitor->DumpButton()->isVisible());
}

TEST_F(ConfigDialog, BadInputSavesNothing)
{
    struct Case {
        QString port;
        QString password;
        QString confirm;
        std::string message;
    };
    // "Secret" against "secret" shows the password check is case sensitive; "a" against an empty
    // confirmation fails too.
    const Case cases[] = {
        {"0", "", "", kPortMessage},
        {"65536", "", "", kPortMessage},
        {"52x", "", "", kPortMessage},
        {"", "", "", kPortMessage},
        {"5210", "Secret", "secret", "Password is not consistent, please enter again."},
        {"6000", "a", "", "Password is not consistent, please enter again."},
    };
    for (const Case& c : cases) {
        auto dialog = Open();
        dialog->PortEdit()->setText(c.port);
        SetPasswords(*dialog, c.password, c.confirm);
        m_boxes.Clear();
        // Every bad case shows exactly one message and leaves the dialog open and not accepted.
        dialog->accept();
        EXPECT_EQ(m_boxes.Texts(), std::vector<std::string>{c.message}) << c.port.toStdString();
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_NE(dialog->result(), QDialog::Accepted);
    }
    EXPECT_FALSE(StoreWritten());
    EXPECT_TRUE(m_restarts.empty());
    // 5210 is the default port; none of the rejected ports reached the config.
    EXPECT_EQ(m_config->GetPort(), 5210);
}

TEST_F(ConfigDialog, ANewPasswordAloneRewritesTheStoreWithoutARestart)
{
    auto dialog = Open();
    SetPasswords(*dialog, "N3w pass", "N3w pass");
    dialog->accept();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    // Only the password changed, so there is no reset question and no restart, yet the store is
    // rewritten.
    EXPECT_TRUE(m_boxes.Boxes().empty());
    EXPECT_TRUE(m_restarts.empty());
    EXPECT_TRUE(m_config->CheckPassword("N3w pass"));
    const std::string ini = StoreIni();
    EXPECT_NE(ini.find(" Port=5210\r\n"), std::string::npos) << ini;
    // The password is stored as an argon2id hash, and its plain text must not appear.
    EXPECT_NE(ini.find(" Password=$argon2id$"), std::string::npos) << ini;
    EXPECT_EQ(ini.find("N3w pass"), std::string::npos);
    // No autostart entry exists until Start at login is ticked.
    EXPECT_FALSE(std::filesystem::exists(EntryPath("QVT Zadaza")));

    // Untouched password fields keep the stored password.
    auto again = Open();
    again->StartAtLoginBox()->setChecked(true);
    again->accept();
    EXPECT_EQ(again->result(), QDialog::Accepted);
    EXPECT_TRUE(m_config->CheckPassword("N3w pass"));
    EXPECT_NE(StoreIni().find(" AutoStartup=1\r\n"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(EntryPath("QVT Zadaza")));
}

TEST_F(ConfigDialog, ANewPortAsksBeforeTheServiceIsRestarted)
{
    auto dialog = Open();
    dialog->PortEdit()->setText("6000");
    // Answering No to the reset question stores nothing and keeps the dialog open.
    m_boxes.AnswerNext(MessageAnswer::No);
    dialog->accept();
    EXPECT_EQ(m_boxes.Texts(), std::vector<std::string>{kResetQuestion});
    EXPECT_EQ(m_boxes.Boxes()[0].buttons, MessageButtons::YesNo);
    EXPECT_EQ(m_boxes.Boxes()[0].caption, "QVT Zadaza");
    EXPECT_FALSE(StoreWritten());
    EXPECT_TRUE(dialog->isVisible());

    m_restartSucceeds = false;
    m_boxes.Clear();
    // The second OK asks again, and with no queued answer the restart goes ahead.
    dialog->accept();
    ASSERT_EQ(m_restarts.size(), 1u);
    EXPECT_EQ(std::get<0>(m_restarts[0]), 6000);
    // The default allow-all setting is passed through unchanged.
    EXPECT_TRUE(std::get<1>(m_restarts[0]));
    EXPECT_EQ(m_boxes.Texts(),
              (std::vector<std::string>{kResetQuestion, "Can't start video matrix server. Please check if other "
                                                        "application occupied port 6000."}));
    EXPECT_TRUE(dialog->isVisible());
    // The port is stored even though the restart failed, and the dialog stays open.
    EXPECT_NE(StoreIni().find(" Port=6000\r\n"), std::string::npos);

    // The store holds the new port now: OK again neither asks nor restarts.
    m_boxes.Clear();
    // The stored port is now 6000, so nothing differs: no question, no restart, and the dialog is
    // accepted.
    dialog->accept();
    EXPECT_TRUE(m_boxes.Boxes().empty());
    EXPECT_EQ(m_restarts.size(), 1u);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
}

TEST_F(ConfigDialog, AllowListChangesComeFromTheAllowListDialog)
{
    auto dialog = Open();
    xatest::WhenModalOpens([](QWidget* modal) {
        auto* allow = qobject_cast<CAllowDlg*>(modal);
        ASSERT_NE(allow, nullptr);
        EXPECT_EQ(allow->windowTitle(), "Allow Hosts List");
        EXPECT_TRUE(allow->AllowAllBox()->isChecked());
        allow->AllowAllBox()->click();
        TypeAddress(allow->AddressEdit(), 10, 0, 0, 1);
        allow->AddButton()->click();
        allow->accept();
    });
    dialog->AllowListButton()->click();
    EXPECT_TRUE(dialog->AllowListChanged());
    dialog->accept();
    EXPECT_EQ(m_boxes.Texts(), std::vector<std::string>{kResetQuestion});
    ASSERT_EQ(m_restarts.size(), 1u);
    // The restart receives the unchanged port 5210, allowAll false and the one host.
    EXPECT_EQ(m_restarts[0], std::make_tuple(5210, false, std::vector<std::string>{"10.0.0.1"}));
    const std::string ini = StoreIni();
    // The three keys must sit together in this order in the ini.
    EXPECT_NE(ini.find(" AllowAll=0\r\n AllowListCount=1\r\n AllowList0=10.0.0.1\r\n"), std::string::npos) << ini;
}

TEST_F(ConfigDialog, ChangingOnlyAllowAllAsksForTheRestartAndCancelKeepsAll)
{
    {
        auto dialog = Open();
        xatest::WhenModalOpens([](QWidget* modal) {
            auto* allow = qobject_cast<CAllowDlg*>(modal);
            allow->AllowAllBox()->click();
            allow->accept();  // an empty list: the question is answered Yes
        });
        dialog->AllowListButton()->click();
        // False because only the allow-all flag changed, not the hosts.
        EXPECT_FALSE(dialog->AllowListChanged());
        dialog->PortEdit()->setText("7000");
        SetPasswords(*dialog, "x", "x");
        dialog->GpuDewarpBox()->setChecked(false);
        // Reject discards the port, password, dewarp and allow-all changes; none of them is stored
        // or passed to a hook.
        dialog->reject();
    }
    EXPECT_FALSE(StoreWritten());
    EXPECT_TRUE(m_restarts.empty());
    EXPECT_TRUE(m_dewarps.empty());
    EXPECT_FALSE(m_config->HasPassword());
    EXPECT_TRUE(m_config->GetGpuDewarp());

    auto dialog = Open();
    xatest::WhenModalOpens([](QWidget* modal) {
        auto* allow = qobject_cast<CAllowDlg*>(modal);
        allow->AllowAllBox()->click();
        allow->accept();
    });
    dialog->AllowListButton()->click();
    m_boxes.Clear();
    dialog->accept();
    // Flipping allow-all alone still brings the reset question and a restart with allowAll false.
    EXPECT_EQ(m_boxes.Texts().back(), kResetQuestion);
    ASSERT_EQ(m_restarts.size(), 1u);
    EXPECT_FALSE(std::get<1>(m_restarts[0]));
    EXPECT_EQ(m_config->GetAllowAll(), 0);
}

TEST_F(ConfigDialog, GpuDewarpingGoesToTheLiveViewAndTheStore)
{
    auto dialog = Open();
    dialog->GpuDewarpBox()->setChecked(false);
    dialog->accept();
    // The dewarp hook gets the new value once, and a dewarp change alone causes no restart.
    EXPECT_EQ(m_dewarps, std::vector<bool>{false});
    EXPECT_TRUE(m_restarts.empty());
    EXPECT_NE(StoreIni().find(" EnableGPUDewarp=0\r\n"), std::string::npos);
}

TEST_F(ConfigDialog, TheCommandServiceAnswersOnTheNewPort)
{
    CommandService service;
    ASSERT_TRUE(service.StartOn(0));
    const int oldPort = service.BoundPort();
    // Holds a second system-chosen port, so the dialog can be pointed at a port already in use.
    CommandService squatter;  // another program on the port asked for first
    ASSERT_TRUE(squatter.StartOn(0));
    const int takenPort = squatter.BoundPort();
    int freePort = 0;
    {
        // The probe closes at the end of the block, leaving a port that was free moments ago.
        CommandService probe;
        ASSERT_TRUE(probe.StartOn(0));
        freePort = probe.BoundPort();
    }
    m_config->SetPort(oldPort);

    ConfigDlgHooks hooks;
    // The hook really stops and restarts the service, so a failure here is a real bind failure on
    // takenPort.
    hooks.restartCommandService = [&](int port, bool, const std::vector<std::string>&) {
        service.Stop();
        return service.StartOn(port);
    };
    auto dialog = Open(hooks);
    dialog->PortEdit()->setText(QString::number(takenPort));
    dialog->accept();
    // The restart on the taken port fails, the message names that port, and the dialog stays open.
    EXPECT_EQ(m_boxes.Texts().back(), "Can't start video matrix server. Please check if other application "
                                      "occupied port " + std::to_string(takenPort) + ".");
    EXPECT_TRUE(dialog->isVisible());

    dialog->PortEdit()->setText(QString::number(freePort));
    dialog->accept();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    // The service answers on the new port, and the old one refuses because the hook stopped it.
    EXPECT_EQ(Ask(freePort), "OK\r\n\r\n");
    EXPECT_EQ(Ask(oldPort), "refused");
    EXPECT_NE(StoreIni().find(" Port=" + std::to_string(freePort) + "\r\n"), std::string::npos);
}

class AllowDialog : public ::testing::Test {
protected:
    void SetUp() override { xatest::QtApp(); }
    // Restores left-to-right so one test's layout direction does not leak into later ones.
    void TearDown() override
    {
        CXaTrans::SetProcessLayoutRightToLeft(false);
        QApplication::setLayoutDirection(Qt::LeftToRight);
    }

    xatest::MessageBoxRecorder m_boxes;
};

TEST_F(AllowDialog, AddressesAreListedOnceAndAddedOnce)
{
    CAllowDlg dialog(nullptr, false, {"10.0.0.1", "10.0.0.2", "10.0.0.1"});
    dialog.show();
    ASSERT_EQ(dialog.HostList()->count(), 2);
    EXPECT_EQ(dialog.Hosts(), (std::vector<std::string>{"10.0.0.1", "10.0.0.2"}));
    // Add stays disabled until all four address fields hold a value.
    EXPECT_FALSE(dialog.AddButton()->isEnabled());
    TypeAddress(dialog.AddressEdit(), 10, 0, 0, 1);
    EXPECT_TRUE(dialog.AddButton()->isEnabled());
    dialog.AddButton()->click();
    // An address already listed brings a message and leaves both the list and Changed() as they
    // were.
    EXPECT_EQ(m_boxes.Texts(), std::vector<std::string>{"Duplicated address is not allowed. Please input again."});
    EXPECT_EQ(dialog.Hosts().size(), 2u);
    EXPECT_FALSE(dialog.Changed());

    TypeAddress(dialog.AddressEdit(), 192, 168, 1, 20);
    dialog.AddButton()->click();
    EXPECT_EQ(dialog.Hosts().back(), "192.168.1.20");
    // A successful add clears the address edit.
    EXPECT_FALSE(dialog.AddressEdit()->IsComplete());
    EXPECT_FALSE(dialog.DeleteButton()->isEnabled());
    dialog.HostList()->setCurrentRow(2);
    EXPECT_TRUE(dialog.DeleteButton()->isEnabled());
    dialog.DeleteButton()->click();
    EXPECT_EQ(dialog.Hosts(), (std::vector<std::string>{"10.0.0.1", "10.0.0.2"}));
    // Changed() stays true after an add and a delete, even though the hosts match the starting
    // list.
    EXPECT_TRUE(dialog.Changed());
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(AllowDialog, AnEmptyListWithoutAllowAllAsksFirst)
{
    const std::string question = "No Central Client could login this Zadaza, since no IP address is added into the "
                                 "allow list. Do you want to continue?";
    CAllowDlg dialog(nullptr, false, {});
    dialog.show();
    // No keeps the dialog open; the second accept, with no queued answer, is accepted.
    m_boxes.AnswerNext(MessageAnswer::No);
    dialog.accept();
    EXPECT_EQ(m_boxes.Texts(), std::vector<std::string>{question});
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    CAllowDlg all(nullptr, true, {});
    all.show();
    // With allow all ticked, the address edit and list are disabled, and an empty list brings no
    // question.
    EXPECT_FALSE(all.AddressEdit()->isEnabled());
    EXPECT_FALSE(all.HostList()->isEnabled());
    m_boxes.Clear();
    all.accept();
    EXPECT_TRUE(m_boxes.Boxes().empty());
    EXPECT_EQ(all.result(), QDialog::Accepted);
}

TEST_F(AllowDialog, AddressesReadLeftToRightInARightToLeftDialog)
{
    CXaTrans::SetProcessLayoutRightToLeft(true);
    CAllowDlg dialog(nullptr, false, {});
    dialog.show();
    EXPECT_EQ(dialog.layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(dialog.AddressEdit()->layoutDirection(), Qt::LeftToRight);
    TypeAddress(dialog.AddressEdit(), 1, 2, 3, 4);
    EXPECT_LT(dialog.AddressEdit()->Field(0)->x(), dialog.AddressEdit()->Field(3)->x());
    dialog.AddButton()->click();
    EXPECT_EQ(dialog.Hosts(), std::vector<std::string>{"1.2.3.4"});
}

} // namespace
