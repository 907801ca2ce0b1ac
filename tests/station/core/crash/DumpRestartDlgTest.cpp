/*
 * Tests the crash-restart countdown dialog and the start-up recovery step that decides whether it
 * appears. The dialog is driven either by calling OnTimerTick by hand or, under exec, by its own
 * timer, and a queued button click ends it early. RunCrashRecoveryAtStart returns whether start-up
 * goes on, depending on the parsed switches. The message-box case swaps in a capturing handler
 * through SetMessageBoxHandler and puts the previous one back afterwards. Each test calls App
 * first so that a QApplication exists before any widget is built.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <vector>


#include "station/core/StationSwitches.h"
#include "station/core/ui/CrashRecovery.h"
#include "station/core/ui/DumpRestartDlg.h"
#include "station/core/ui/StationMessageBox.h"
#include "tests/station/core/QtTestApp.h"

namespace {

// Widgets need a QApplication, so this returns the shared test instance for each test to touch
// before it builds a dialog.
QApplication& App()
{
    return xatest::QtApp();
}

// Builds the full dialog text for a given number of seconds left; for example, Expected(29) is the
// text after the first tick.
QString Expected(int seconds)
{
    return QString("System encountered a problem.\nRecovery procedure has started.\nQVT Zadaza will restart in %1 "
                   "seconds.\nPress Skip to restart QVT Zadaza immediately or press Cancel to stop restart.")
        .arg(seconds);
}

TEST(DumpRestartDlg, CountsDownThirtySecondsAndEndsOnTheThirtyFirstTick)
{
    App();
    CDumpRestartDlg dialog;
    EXPECT_EQ(dialog.windowTitle(), "Restart QVT Zadaza");
    EXPECT_EQ(dialog.SkipButton()->text(), "Skip");
    EXPECT_EQ(dialog.CancelButton()->text(), "Cancel");
    dialog.show();
    EXPECT_TRUE(dialog.MessageText().isEmpty()) << "empty for the first second";
    // The first tick takes the count from 30 to 29. After 30 ticks the dialog shows 0, and the
    // 31st tick closes it with Accepted.
    dialog.OnTimerTick();
    EXPECT_EQ(dialog.MessageText(), Expected(29));
    for (int tick = 2; tick <= 30; ++tick)
        dialog.OnTimerTick();
    EXPECT_EQ(dialog.MessageText(), Expected(0));
    EXPECT_TRUE(dialog.isVisible());
    dialog.OnTimerTick();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST(DumpRestartDlg, SkipRestartsAtOnceAndCancelStops)
{
    App();
    struct Case {
        bool skip;
        int result;
    };
    for (const Case c : {Case{true, QDialog::Accepted}, Case{false, QDialog::Rejected}}) {
        CDumpRestartDlg dialog;  // the real one-second tick: only a click ends it in time
        // A zero-delay single shot runs only once exec has entered its modal loop, so the click
        // reaches a dialog that is already shown.
        QTimer::singleShot(0, &dialog, [&] { (c.skip ? dialog.SkipButton() : dialog.CancelButton())->click(); });
        EXPECT_EQ(dialog.exec(), c.result);
        // The click comes before any one-second tick, so the count has not moved from its start.
        EXPECT_EQ(dialog.Countdown(), CDumpRestartDlg::kCountdownStart);
    }
}

TEST(DumpRestartDlg, StartUpRunsTheCountdownOnlyAfterACrashRestart)
{
    App();
    StationSwitches switches;
    // Without any restart switches, start-up goes on and no dialog is shown.
    EXPECT_TRUE(RunCrashRecoveryAtStart(switches, 1));
    switches.restart = true;
    switches.restartAfterMemoryOverrun = true;
    EXPECT_TRUE(RunCrashRecoveryAtStart(switches, 1)) << "no countdown without --RsDump";
    switches.restartAfterDump = true;
    // The second argument is the tick interval in milliseconds, as the crash host passes it. With
    // 1 ms the thirty ticks run out almost at once, and start-up goes on.
    EXPECT_TRUE(RunCrashRecoveryAtStart(switches, 1)) << "the countdown runs out";
    // This is queued before the call so that it fires inside the dialog's modal loop. With 1000 ms
    // ticks, the Cancel click lands long before the countdown ends.
    QTimer::singleShot(0, [] {
        auto* dialog = dynamic_cast<CDumpRestartDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->CancelButton()->click();
    });
    EXPECT_FALSE(RunCrashRecoveryAtStart(switches, 1000)) << "Cancel ends the program";
}

TEST(DumpRestartDlg, CrashMessageIsAnErrorBoxWithoutOwner)
{
    App();
    StationSwitches switches;
    switches.crashMessage = true;
    switches.crashCaption = "Tilewall";
    switches.crashText = "System encountered a problem and needed to close.\n\nSaved dump file to '/d/x.dmp'";
    std::vector<MessageBoxRequest> shown;
    // Records each box request instead of showing it, and answers Ok. The previous handler is
    // restored after the call so that later tests get the usual boxes.
    const MessageBoxHandler previous = SetMessageBoxHandler([&](const MessageBoxRequest& request) {
        shown.push_back(request);
        return MessageAnswer::Ok;
    });
    EXPECT_FALSE(RunCrashRecoveryAtStart(switches, 1)) << "the message copy ends after its box";
    SetMessageBoxHandler(previous);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, "Tilewall");
    EXPECT_EQ(shown[0].text, switches.crashText);
    EXPECT_EQ(shown[0].icon, MessageIcon::Stop);
    EXPECT_EQ(shown[0].buttons, MessageButtons::Ok);
    EXPECT_EQ(shown[0].parent, nullptr);
}

} // namespace
