/*
 * Drives the instance chooser and the instance option dialog against a real configuration in a
 * temporary folder, using the two-screen layout in kMonitors. Each test starts from three stored
 * instances. The option dialog edits a working copy of that list through its name, port, monitor
 * and start-at-login fields and its buttons. Only accept() hands that copy to the configuration,
 * which then rewrites instance files and autostart entries. The chooser opens the option dialog
 * modally, so the test that uses it queues the dialog's steps with WhenModalOpens before clicking.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTreeWidget>
#include <filesystem>
#include <memory>

#include "common/ProductConfig.h"
#include "platform/AutostartEntry.h"
#include "station/core/MatrixConfig.h"
#include "station/core/ui/MatrixInstanceDlg.h"
#include "station/core/ui/MonitorDlg.h"
#include "tests/station/core/ConfigTestFiles.h"
#include "tests/station/core/DialogTestSupport.h"
#include "tests/station/core/QtTestApp.h"

// Found by argument lookup beside the record type.
static bool operator==(const MatrixInstanceInfo& a, const MatrixInstanceInfo& b)
{
    // Compares the four fields the dialogs edit, so EXPECT_EQ can check whole records and whole
    // lists of them.
    return a.name == b.name && a.port == b.port && a.monitor == b.monitor && a.autoStartup == b.autoStartup;
}

// Google Test calls PrintTo to show a record readably in a failure message.
static void PrintTo(const MatrixInstanceInfo& i, std::ostream* out)
{
    *out << "{" << i.name << ", " << i.port << ", " << i.monitor << ", " << i.autoStartup << "}";
}

namespace {

// These are the exact texts the dialog raises; the tests compare them with what m_boxes recorded.
constexpr const char* kInvalidName = "Invalid instance name. Please input again.";
constexpr const char* kDuplicated = "Duplicated instance setting. Please input again.";

// Only the sizes reach the monitor box. The second screen sits left of the first, at a negative x.
const std::vector<QRect> kMonitors = {QRect(0, 0, 1920, 1080), QRect(-1280, 0, 1280, 1024)};

class InstanceDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        xatest::QtApp();
        m_config = std::make_unique<CMatrixConfig>(xatest::TestConfigOptions(m_dir));
        // The fields are name, port, monitor index and start flag. The names differ in case and
        // are unsorted, so the chooser's order gets tested. Annex's monitor 4 lies past the two
        // screens in kMonitors.
        m_config->SetInstances({{"lobby", 5211, 0, 0}, {"Hall", 5212, 1, 1}, {"annex", 5213, 4, 0}});
    }

    std::unique_ptr<CMonitorDlg> OpenOptions()
    {
        // Shown without exec(), so the test can drive it directly without a modal loop.
        auto dialog = std::make_unique<CMonitorDlg>(nullptr, *m_config, kMonitors);
        dialog->show();
        return dialog;
    }

    // monitor is an index into the monitor box, not a one-based screen number.
    static void Fill(CMonitorDlg& dialog, const QString& name, const QString& port, int monitor, bool start)
    {
        dialog.NameEdit()->setText(name);
        dialog.PortEdit()->setText(port);
        dialog.MonitorBox()->setCurrentIndex(monitor);
        dialog.StartAtLoginBox()->setChecked(start);
    }

    static void SelectRow(CMonitorDlg& dialog, int row)
    {
        // Making a row current is what copies it into the edit fields, as the listing test checks.
        dialog.InstanceList()->setCurrentItem(dialog.InstanceList()->topLevelItem(row));
    }

    // Declaration order matters here. m_dir is built first and destroyed last, so the folder
    // outlives the environment override, the configuration and anything the configuration writes
    // when it is destroyed.
    xatest::TempDir m_dir;
    // Points XDG_CONFIG_HOME inside the temporary folder for the fixture's lifetime. This keeps
    // per-user files written under it out of the real home.
    xatest::ScopedEnv m_xdg{"XDG_CONFIG_HOME", m_dir.File("xdg")};
    std::unique_ptr<CMatrixConfig> m_config;
    // Collects the message boxes raised during a test. Calling Clear() between steps limits each
    // check to the boxes of one click.
    xatest::MessageBoxRecorder m_boxes;
};

TEST_F(InstanceDialogs, LookupsFindTheFirstRecordOfTheName)
{
    // Two records share the name "A" and one differs only in case. The lookups must return the
    // first "A" (port 6000) and treat "a" as a name of its own.
    m_config->SetInstances({{"A", 6000, 1, 1}, {"A", 7000, 2, 0}, {"a", 8000, 3, 0}});
    struct Case {
        std::string name;
        int port;
        int monitor;
        bool start;
    };
    // "B" is absent, so its case expects the fallbacks: port 5210, monitor 0 and no autostart.
    for (const Case& c : {Case{"A", 6000, 1, true}, Case{"a", 8000, 3, false}, Case{"B", 5210, 0, false}}) {
        EXPECT_EQ(LookupInstancePort(*m_config, c.name), c.port) << c.name;
        EXPECT_EQ(LookupInstanceMonitor(*m_config, c.name), c.monitor) << c.name;
        EXPECT_EQ(LookupInstanceAutoStart(*m_config, c.name), c.start) << c.name;
    }
}

TEST_F(InstanceDialogs, TheChooserOffersTheNamesInOrderAndStartsTheChosenOne)
{
    CMatrixInstanceDlg chooser(nullptr, *m_config, kMonitors);
    chooser.show();
    // The names come sorted without regard to case, "annex" < "Hall" < "lobby", although plain
    // byte order would put "Hall" first.
    ASSERT_EQ(chooser.InstanceBox()->count(), 3);
    EXPECT_EQ(chooser.InstanceBox()->itemText(0), "annex");
    EXPECT_EQ(chooser.InstanceBox()->itemText(1), "Hall");
    EXPECT_EQ(chooser.InstanceBox()->itemText(2), "lobby");
    EXPECT_EQ(chooser.InstanceBox()->currentIndex(), 0);
    chooser.InstanceBox()->setCurrentIndex(1);
    // accept() reads the chosen row, so Port, Monitor and StartWithWindows come from Hall's record
    // {5212, 1, 1}.
    chooser.accept();
    EXPECT_EQ(chooser.result(), QDialog::Accepted);
    EXPECT_EQ(chooser.InstanceName(), "Hall");
    EXPECT_EQ(chooser.Port(), 5212);
    EXPECT_EQ(chooser.Monitor(), 1);
    EXPECT_TRUE(chooser.StartWithWindows());
}

TEST_F(InstanceDialogs, TheOptionDialogListsInstancesAndMonitors)
{
    auto dialog = OpenOptions();
    ASSERT_EQ(dialog->MonitorBox()->count(), 2);
    // Screens are numbered from one, and only width and height are shown.
    EXPECT_EQ(dialog->MonitorBox()->itemText(0), "#1 (1920 x 1080)");
    EXPECT_EQ(dialog->MonitorBox()->itemText(1), "#2 (1280 x 1024)");
    QTreeWidget* list = dialog->InstanceList();
    EXPECT_EQ(list->headerItem()->text(0), "Name");
    EXPECT_EQ(list->headerItem()->text(2), "Monitor");
    ASSERT_EQ(list->topLevelItemCount(), 3);
    // A monitor no longer present keeps its number.
    EXPECT_EQ(list->topLevelItem(2)->text(0), "annex");
    EXPECT_EQ(list->topLevelItem(2)->text(1), "5213");
    // The column shows the stored index plus one, so annex's index 4 appears as "5" even with only
    // two screens.
    EXPECT_EQ(list->topLevelItem(2)->text(2), "5");
    // Nothing is selected yet, so there is no row to delete.
    EXPECT_FALSE(dialog->DeleteButton()->isEnabled());

    SelectRow(*dialog, 1);
    EXPECT_TRUE(dialog->UpdateButton()->isEnabled());
    EXPECT_EQ(dialog->NameEdit()->text(), "Hall");
    EXPECT_EQ(dialog->PortEdit()->text(), "5212");
    EXPECT_EQ(dialog->MonitorBox()->currentIndex(), 1);
    EXPECT_TRUE(dialog->StartAtLoginBox()->isChecked());
    // Dropping the selection resets the fields to a blank name and the default port 5210.
    list->clearSelection();
    EXPECT_EQ(dialog->NameEdit()->text(), "");
    EXPECT_EQ(dialog->PortEdit()->text(), "5210");
    EXPECT_FALSE(dialog->StartAtLoginBox()->isChecked());

    dialog->PortEdit()->setText("6000");
    dialog->NameEdit()->setText("typed");
    // Default restores the same blank state as dropping the selection, overwriting what was typed.
    dialog->DefaultButton()->click();
    EXPECT_EQ(dialog->PortEdit()->text(), "5210");
    EXPECT_EQ(dialog->NameEdit()->text(), "");
}

TEST_F(InstanceDialogs, AddRefusesBadNamesAndRepeatedSettings)
{
    auto dialog = OpenOptions();
    struct Case {
        QString name;
        QString port;
        int monitor;
        bool start;
        std::vector<std::string> messages;
    };
    // Each case lists the boxes one Add click must raise; an empty list means the row is added.
    // The cases run in order on one dialog, so "new2" collides with the "new" row added just
    // before it.
    const Case cases[] = {
        {"", "6000", 0, false, {kInvalidName}},
        {"lobby", "6000", 0, false, {kInvalidName}},
        {"../etc", "6000", 0, false, {kInvalidName}},
        {"a/b", "6000", 0, false, {kInvalidName}},
        {"new", "70000", 0, false, {"Please enter an integer between 1 and 65535."}},
        {"new", "5212", 1, true, {kDuplicated}},  // Hall's port, monitor and flag
        {"new", "5212", 1, false, {}},            // differs only in the flag
        {"new2", "5212", 1, false, {kDuplicated}},
    };
    size_t rows = 3;
    for (const Case& c : cases) {
        // Clearing first keeps each case to the boxes of its own click.
        m_boxes.Clear();
        Fill(*dialog, c.name, c.port, c.monitor, c.start);
        dialog->AddButton()->click();
        EXPECT_EQ(m_boxes.Texts(), c.messages) << c.name.toStdString();
        if (c.messages.empty())
            ++rows;
        // The working list and the tree grow together, and only for a case that raised no message.
        EXPECT_EQ(dialog->WorkingList().size(), rows) << c.name.toStdString();
        EXPECT_EQ(static_cast<size_t>(dialog->InstanceList()->topLevelItemCount()), rows);
    }
    // The accepted case's false start flag is stored as 0.
    EXPECT_EQ(dialog->WorkingList().back(), (MatrixInstanceInfo{"new", 5212, 1, 0}));
    // Nothing reaches the store before OK.
    EXPECT_EQ(m_config->GetInstances().size(), 3u);
}

TEST_F(InstanceDialogs, UpdateRenamesAndOkReplacesFilesAndEntries)
{
    // Writes Hall's instance file and an autostart entry for it before the dialog opens, so the
    // test can check that accept removes both after the rename.
    ASSERT_TRUE(m_config->SaveInstance("Hall", 1, 5212, 1));
    ASSERT_TRUE(platform::WriteAutostartEntry("QVT Zadaza - Hall", {"/bin/true"}));
    auto dialog = OpenOptions();
    // Row 1 is Hall, in SetUp's order rather than the chooser's sorted order.
    SelectRow(*dialog, 1);
    // Update takes another row's port and monitor without complaint, but not its name.
    Fill(*dialog, "lobby", "5211", 0, true);
    dialog->UpdateButton()->click();
    // "lobby" is another row's name, so Update refuses it with the same text Add uses.
    EXPECT_EQ(m_boxes.Texts(), std::vector<std::string>{kInvalidName});
    m_boxes.Clear();
    Fill(*dialog, "Gallery", "5211", 0, true);
    dialog->UpdateButton()->click();
    EXPECT_TRUE(m_boxes.Boxes().empty());
    EXPECT_EQ(dialog->InstanceList()->topLevelItem(1)->text(0), "Gallery");
    // Monitor index 0 shows as "1".
    EXPECT_EQ(dialog->InstanceList()->topLevelItem(1)->text(2), "1");
    dialog->accept();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);

    // The renamed record keeps its place in the list.
    EXPECT_EQ(m_config->GetInstances(),
              (std::vector<MatrixInstanceInfo>{{"lobby", 5211, 0, 0}, {"Gallery", 5211, 0, 1}, {"annex", 5213, 4, 0}}));
    // The old name's file and entry are gone. Gallery gets an entry because its flag is set, while
    // lobby, whose flag is 0, gets none.
    EXPECT_FALSE(std::filesystem::exists(m_config->InstanceFilePath("Hall")));
    EXPECT_FALSE(std::filesystem::exists(platform::AutostartEntryPath("QVT Zadaza - Hall")));
    EXPECT_TRUE(std::filesystem::exists(platform::AutostartEntryPath("QVT Zadaza - Gallery")));
    EXPECT_FALSE(std::filesystem::exists(platform::AutostartEntryPath("QVT Zadaza - lobby")));
}

TEST_F(InstanceDialogs, DeletingEveryInstanceLeavesTheDefault)
{
    auto dialog = OpenOptions();
    // Row 0 is selected each time because each delete shifts the remaining rows up.
    while (dialog->InstanceList()->topLevelItemCount() > 0) {
        SelectRow(*dialog, 0);
        dialog->DeleteButton()->click();
    }
    dialog->accept();
    // An empty list is not stored. The configuration falls back to one "Default" record on port
    // 5210, monitor 0, with no autostart.
    EXPECT_EQ(m_config->GetInstances(), (std::vector<MatrixInstanceInfo>{{"Default", 5210, 0, 0}}));
}

TEST_F(InstanceDialogs, TheChooserWritesTheInstanceFilesAfterTheOptionDialog)
{
    CMatrixInstanceDlg chooser(nullptr, *m_config, kMonitors);
    chooser.show();
    // The option dialog runs modally from the chooser, so its steps are queued here and run once
    // it opens. ASSERT_NE inside the lambda only leaves the lambda.
    xatest::WhenModalOpens([](QWidget* modal) {
        auto* options = qobject_cast<CMonitorDlg*>(modal);
        ASSERT_NE(options, nullptr);
        options->NameEdit()->setText("Atrium");
        options->PortEdit()->setText("5300");
        options->MonitorBox()->setCurrentIndex(1);
        options->AddButton()->click();
        options->accept();
    });
    chooser.OptionButton()->click();
    // The chooser refills its box after the dialog closes. "Atrium" sorts between "annex" and
    // "Hall" without regard to case.
    ASSERT_EQ(chooser.InstanceBox()->count(), 4);
    EXPECT_EQ(chooser.InstanceBox()->itemText(0), "annex");
    EXPECT_EQ(chooser.InstanceBox()->itemText(1), "Atrium");
    for (const char* name : {"lobby", "Hall", "annex", "Atrium"}) {
        // Each of the four instances has its own archive, and that archive's INI holds a Port line
        // matching the lookup, for example " Port=5300\r\n" for Atrium.
        const std::string ini =
            xatest::UnzipStoreIni(m_config->InstanceFilePath(name), ProductConfig::kDefaultArchivePassword);
        EXPECT_NE(ini.find(" Port=" + std::to_string(LookupInstancePort(*m_config, name)) + "\r\n"),
                  std::string::npos)
            << name << ": " << ini;
    }

    // Cancel in the option dialog changes nothing.
    xatest::WhenModalOpens([](QWidget* modal) { qobject_cast<CMonitorDlg*>(modal)->reject(); });
    chooser.OptionButton()->click();
    EXPECT_EQ(chooser.InstanceBox()->count(), 4);
}

} // namespace
