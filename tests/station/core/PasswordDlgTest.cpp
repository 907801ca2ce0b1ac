/*
 * Covers the station password prompt in three layers: CheckStationPassword comparing typed text
 * with a stored hash or plain text, CPasswordThrottle timing the wait after wrong entries from an
 * injected tick clock, and CPasswordDlg combining both with a CMatrixConfig whose password the
 * fixture sets to "Secret". The fixture's throttle reads m_now, so tests advance time by adding to
 * it instead of sleeping. One throttle outlives each dialog, so a wait started in one prompt
 * carries over to the next. Message boxes the dialog raises are collected for inspection.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <memory>

#include "station/core/MatrixConfig.h"
#include "station/core/PasswordThrottle.h"
#include "station/core/StoreSecrets.h"
#include "station/core/ui/IconStatic.h"
#include "station/core/ui/PasswordDlg.h"
#include "station/core/ui/StationBitmaps.h"
#include "tests/station/core/ConfigTestFiles.h"
#include "tests/station/core/DialogTestSupport.h"
#include "tests/station/core/QtTestApp.h"

namespace {

TEST(StationPassword, ComparesWholeTextsExactly)
{
    // The lowest hash cost keeps the test quick; the cases show a plain stored text is also
    // matched, and in both forms case, trailing spaces, prefixes and longer texts all fail.
    const std::string hash = HashStationPassword("Secret", PasswordHashCost::Minimum());
    struct Case {
        std::string stored;
        std::string typed;
        bool match;
    };
    const Case cases[] = {
        {hash, "Secret", true},        {hash, "secret", false},     {hash, "Secret ", false},
        {hash, "", false},             {"Secret", "Secret", true},  {"Secret", "SECRET", false},
        {"Secret", "Secre", false},    {"Secret", "Secrets", false}, {"", "", true},
        {"", "anything", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckStationPassword(c.stored, c.typed), c.match) << c.stored << " / " << c.typed;
}

TEST(PasswordThrottle, WaitGrowsWithEveryWrongEntryAndEndsWithARightOne)
{
    struct Case {
        int failures;
        uint32_t delay;
    };
    // The wait is 1000 ms doubled per further failure (1000, 2000, 4000, up to 16000 at five),
    // then held at 30000 from six failures on, where doubling would give 32000.
    for (const Case& c : {Case{0, 0}, Case{1, 1000}, Case{2, 2000}, Case{3, 4000}, Case{5, 16000}, Case{6, 30000},
                          Case{1000, 30000}})
        EXPECT_EQ(CPasswordThrottle::DelayAfter(c.failures), c.delay) << c.failures;

    uint32_t now = 0xFFFFFF00u;  // the wait holds across the tick counter's wrap
    CPasswordThrottle throttle([&] { return now; });
    EXPECT_EQ(throttle.RemainingMs(), 0u);
    throttle.RecordFailure();
    EXPECT_EQ(throttle.RemainingMs(), 1000u);
    // 0xFFFFFF00 + 999 wraps past zero, yet 1 ms of the 1000 still remains.
    now += 999;
    EXPECT_EQ(throttle.RemainingMs(), 1u);
    now += 1;
    EXPECT_EQ(throttle.RemainingMs(), 0u);
    // A failure after the first wait has ended waits 2000.
    throttle.RecordFailure();
    EXPECT_EQ(throttle.RemainingMs(), 2000u);
    // A success clears both the wait and the failure count.
    throttle.RecordSuccess();
    EXPECT_EQ(throttle.RemainingMs(), 0u);
    EXPECT_EQ(throttle.Failures(), 0);
}

class PasswordDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The application must exist before any widget is built.
        xatest::QtApp();
        m_config = std::make_unique<CMatrixConfig>(xatest::TestConfigOptions(m_dir));
        ASSERT_TRUE(m_config->SetPassword("Secret"));
    }

    std::unique_ptr<CPasswordDlg> Open()
    {
        // Every prompt shares the fixture's config and throttle, so failures from one prompt carry
        // over to the next.
        auto dialog = std::make_unique<CPasswordDlg>(nullptr, nullptr, *m_config, m_throttle);
        dialog->show();
        return dialog;
    }

    static void Enter(CPasswordDlg& dialog, const QString& text)
    {
        dialog.PasswordEdit()->setText(text);
        dialog.OkButton()->click();
    }

    xatest::TempDir m_dir;
    std::unique_ptr<CMatrixConfig> m_config;
    uint32_t m_now = 1000;
    // Time moves only when a test adds to m_now; the throttle reads no other clock.
    CPasswordThrottle m_throttle{[this] { return m_now; }};
    // Collects each message box the dialog raises, with its text, caption and icon.
    xatest::MessageBoxRecorder m_boxes;
};

TEST_F(PasswordDialog, TheRightPasswordClosesWithOk)
{
    auto dialog = Open();
    EXPECT_EQ(dialog->windowTitle(), "Password Confrim");
    Enter(*dialog, "Secret");
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

TEST_F(PasswordDialog, AWrongPasswordIsRefusedAndTheNextTryWaits)
{
    auto dialog = Open();
    // A wrong entry starts a one-second wait on the shared throttle while the typed text stays in
    // the edit.
    Enter(*dialog, "secret");
    EXPECT_NE(dialog->result(), QDialog::Accepted);
    EXPECT_TRUE(dialog->isVisible());
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_EQ(m_boxes.Boxes()[0].text, "Password incorrect. Please enter again.");
    EXPECT_EQ(m_boxes.Boxes()[0].caption, "Error");
    EXPECT_EQ(m_boxes.Boxes()[0].icon, MessageIcon::Stop);
    EXPECT_EQ(dialog->PasswordEdit()->text(), "secret");

    // During the wait not even the right password is taken.
    EXPECT_TRUE(dialog->IsWaiting());
    EXPECT_FALSE(dialog->OkButton()->isEnabled());
    dialog->PasswordEdit()->setText("Secret");
    // accept() is called directly because the disabled OK button cannot be clicked; the prompt
    // still refuses and raises no further box.
    dialog->accept();
    EXPECT_NE(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(m_boxes.Boxes().size(), 1u);

    // Moving the clock past the wait is enough; QTRY_VERIFY keeps processing events until the
    // dialog notices and enables OK.
    m_now += 1000;
    QTRY_VERIFY(dialog->OkButton()->isEnabled());
    Enter(*dialog, "wrong again");
    // The second failure doubles the wait to 2000.
    EXPECT_EQ(m_throttle.RemainingMs(), 2000u);
    EXPECT_EQ(m_boxes.Boxes().size(), 2u);

    // Closing and opening the prompt again does not end the wait.
    dialog->reject();
    // A new prompt on the same throttle opens with OK disabled for the rest of the wait.
    auto again = Open();
    EXPECT_FALSE(again->OkButton()->isEnabled());
    m_now += 2000;
    QTRY_VERIFY(again->OkButton()->isEnabled());
    Enter(*again, "Secret");
    EXPECT_EQ(again->result(), QDialog::Accepted);
    // The right password resets the failure count.
    EXPECT_EQ(m_throttle.Failures(), 0);
}

TEST_F(PasswordDialog, AnEmptyStoredPasswordMatchesOnlyAnEmptyEntry)
{
    // With an empty stored password "x" fails and starts a one-second wait, hence the clock moves
    // on before the empty entry.
    ASSERT_TRUE(m_config->SetPassword(""));
    auto refused = Open();
    Enter(*refused, "x");
    EXPECT_NE(refused->result(), QDialog::Accepted);
    m_now += 1000;
    auto accepted = Open();
    Enter(*accepted, "");
    EXPECT_EQ(accepted->result(), QDialog::Accepted);
}

TEST_F(PasswordDialog, ThePromptStandsInTheMiddleOfTheGivenWindow)
{
    QWidget screen;
    // The window's centre is 300 + 400, 200 + 300 = 700, 500; the prompt's centre must lie within
    // 8 pixels of it.
    screen.setGeometry(300, 200, 800, 600);
    screen.show();
    CPasswordDlg dialog(nullptr, &screen, *m_config, m_throttle);
    dialog.show();
    // Within what a window frame may shift it.
    const QPoint offset = dialog.geometry().center() - screen.geometry().center();
    EXPECT_LE(offset.manhattanLength(), 8);
}

TEST_F(PasswordDialog, ThePictureLetsTheBackgroundShowThroughItsGrey)
{
    auto dialog = Open();
    CIconStatic* picture = dialog->Picture();
    const QImage bitmap = StationBitmaps::KeysAndPadlock();
    // The bitmap's corner holds the padlock background colour, the grey the picture is expected to
    // make transparent.
    ASSERT_EQ(bitmap.pixelColor(0, 0), StationBitmaps::kPadlockBackground);
    const QImage shot = dialog->grab().toImage();
    EXPECT_TRUE(picture->IsPrepared());
    const QPoint corner = picture->mapTo(dialog.get(), QPoint(0, 0));
    // On screen the corner shows the dialog's window colour; in the prepared image that pixel has
    // alpha 0 while a padlock pixel at 10,30 keeps its colour.
    EXPECT_EQ(shot.pixelColor(corner), dialog->palette().color(QPalette::Window));
    EXPECT_EQ(picture->Prepared().pixelColor(10, 30), bitmap.pixelColor(10, 30));  // the padlock itself
    EXPECT_EQ(qAlpha(picture->Prepared().pixel(0, 0)), 0);
}

} // namespace
