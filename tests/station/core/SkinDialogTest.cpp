/*
 * Tests that CSkinDialog builds a skinned window from a skin folder: its face image, its outline
 * from the mask, and its buttons, labels, slider, progress bar and static. Every test starts from
 * the fixture's standard folder, may overwrite one file, and then calls Load, which sets the ini
 * path and the archive password before LoadSkin. The standard state images give each pixel its own
 * x and y plus a tone per state, so one pixel read shows both which image was used and where it
 * was cut. Message boxes go to a handler that records their text and answers Ok, so a test can
 * check that none appeared.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <functional>
#include <string>

#include "station/core/ui/SkinButton.h"
#include "station/core/ui/SkinDialog.h"
#include "station/core/ui/SkinLabel.h"
#include "station/core/ui/SkinProgress.h"
#include "station/core/ui/SkinSlider.h"
#include "station/core/ui/SkinStatic.h"
#include "station/core/ui/StationMessageBox.h"
#include "tests/station/core/QtTestApp.h"
#include "tests/station/core/SkinTestFiles.h"
#include "tests/support/TempDir.h"

namespace {

using xatest::kDisabledTone;
using xatest::kDownTone;
using xatest::kMainTone;
using xatest::kOverTone;

// Size of every standard state image; the loaded dialog takes this size from the face.
const QSize kWindowSize(200, 100);

// Replaces only the first match; if from is absent the text comes back unchanged, so a mistyped
// pattern leaves the standard ini as it was.
std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// These tests run no event loop, so objects passed to deleteLater stay alive until this runs;
// QPointer checks and leak-free teardown depend on it.
void FlushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class SkinDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        xatest::QtApp();
        // The old handler is kept for TearDown; the lambda captures this, so it must be swapped
        // out before the fixture dies.
        m_previousHandler = SetMessageBoxHandler([this](const MessageBoxRequest& request) {
            m_messages.push_back(request.text);
            return MessageAnswer::Ok;
        });
        // The mask is black except a white 10x10 square at the top left, which is then outside the
        // window outline.
        m_folder.WriteStandardImages(kWindowSize, xatest::MaskPicture(kWindowSize, {QRect(0, 0, 10, 10)}));
        m_folder.WriteThumbs();
        m_folder.WriteIni(xatest::StandardSkinIni());
    }
    void TearDown() override
    {
        SetMessageBoxHandler(m_previousHandler);
        // One test switches the application to right-to-left; resetting it here keeps later tests
        // from being mirrored.
        QApplication::setLayoutDirection(Qt::LeftToRight);
        FlushDeletes();
    }

    // The default password is the one the archives were zipped with; any other makes reading the
    // archives fail.
    bool Load(CSkinDialog& dialog, const std::string& password = xatest::kSkinPassword)
    {
        dialog.SetSkinFile(m_folder.IniPath());
        dialog.SetArchivePassword(password);
        return dialog.LoadSkin();
    }

    // The state a failed load must leave: no controls of any kind, no face image and no window
    // mask.
    static void ExpectPlain(const CSkinDialog& dialog)
    {
        EXPECT_TRUE(dialog.Buttons().empty());
        EXPECT_TRUE(dialog.Sliders().empty());
        EXPECT_TRUE(dialog.Labels().empty());
        EXPECT_TRUE(dialog.ProgressBars().empty());
        EXPECT_TRUE(dialog.Statics().empty());
        EXPECT_TRUE(dialog.MainImage().isNull());
        EXPECT_TRUE(dialog.mask().isEmpty());
    }

    xatest::TempDir m_dir;
    // Members are built in declaration order, so m_dir exists before m_folder creates the skin
    // folder inside it.
    xatest::SkinFolder m_folder{m_dir.Path() / "skin" / "Zadaza"};
    std::vector<std::string> m_messages;
    MessageBoxHandler m_previousHandler;
};

TEST_F(SkinDialogTest, LoadsFaceOutlineAndEveryKindOfControl)
{
    CSkinDialog dialog;
    ASSERT_TRUE(Load(dialog));
    EXPECT_EQ(dialog.size(), kWindowSize);
    // Pixel (5,7) holding red 5, green 7 and the main tone shows the face is Main, uncut, with its
    // stored difference undone.
    EXPECT_EQ(dialog.MainImage().pixel(5, 7), qRgb(5, 7, kMainTone));
    // (9,9) is the last pixel of the white mask corner; (10,9) is the first pixel to its right.
    EXPECT_FALSE(dialog.WindowRegion().contains(QPoint(9, 9)));
    EXPECT_TRUE(dialog.WindowRegion().contains(QPoint(10, 9)));
    EXPECT_TRUE(dialog.WindowRegion().contains(QPoint(199, 99)));
    // When the outline is not empty, the widget mask is the outline itself.
    EXPECT_EQ(dialog.mask(), dialog.WindowRegion());
    EXPECT_TRUE(m_messages.empty());

    ASSERT_EQ(dialog.Buttons().size(), 6u);
    const char* buttonNames[] = {"BUTTON_PUSH", "BUTTON_TOGGLE", "RADIO_A", "RADIO_B", "RADIO_C", "RADIO_SOLO"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(dialog.Buttons()[static_cast<size_t>(i)]->Name(), buttonNames[i]);
        // Positions run on from the button section into the radio section: the push and toggle
        // buttons get 0 and 1, the four radios 2 to 5.
        EXPECT_EQ(dialog.Buttons()[static_cast<size_t>(i)]->Position(), i);
        EXPECT_EQ(dialog.ButtonName(i), buttonNames[i]);
    }
    // An index past the last button gives an empty name.
    EXPECT_EQ(dialog.ButtonName(6), "");

    // Every picture is cut from its state image at the button's rectangle;
    // Main, Over and Down had the Disabled bytes added back.
    const CSkinButton* push = dialog.FindButton("BUTTON_PUSH");
    ASSERT_NE(push, nullptr);
    // The ini rectangle is x, y, width, height; so hover pixel (29,19) is window pixel (10+29,
    // 10+19) = (39,29).
    EXPECT_EQ(push->geometry(), QRect(10, 10, 30, 20));
    EXPECT_EQ(push->NormalPicture().pixel(0, 0), qRgb(10, 10, kMainTone));
    EXPECT_EQ(push->HoverPicture().pixel(29, 19), qRgb(39, 29, kOverTone));
    EXPECT_EQ(push->DownPicture().pixel(1, 2), qRgb(11, 12, kDownTone));
    EXPECT_EQ(push->DisabledPicture().pixel(0, 0), qRgb(10, 10, kDisabledTone));
    EXPECT_EQ(push->toolTip(), "Push me");
    EXPECT_FALSE(push->IsToggle());
    // The empty shape field leaves the button without a shape.
    EXPECT_FALSE(push->HasShape());
    EXPECT_TRUE(dialog.FindButton("BUTTON_TOGGLE")->IsToggle());
    EXPECT_TRUE(dialog.FindButton("RADIO_A")->IsRadio());

    ASSERT_EQ(dialog.Labels().size(), 1u);
    const CSkinLabel* label = dialog.Labels()[0];
    EXPECT_EQ(label->Name(), "LABEL_TITLE");
    EXPECT_EQ(label->geometry(), QRect(120, 10, 70, 20));
    EXPECT_EQ(label->LabelText(), "Title");
    // The colour field 255 reads as pure red (255,0,0).
    EXPECT_EQ(label->TextColor(), QColor(255, 0, 0));
    EXPECT_EQ(label->TextAlignment(), CAnimatedLabel::kAlignCenter);
    EXPECT_EQ(label->LabelFont().family(), "DejaVu Sans");
    // The size field -12 gives a pixel size of 12; the T and F fields give bold on and italic off.
    EXPECT_EQ(label->LabelFont().pixelSize(), 12);
    EXPECT_TRUE(label->LabelFont().bold());
    EXPECT_FALSE(label->LabelFont().italic());
    // The label background is cut from Main at the label's rectangle.
    EXPECT_EQ(label->Background().pixel(0, 0), qRgb(120, 10, kMainTone));

    ASSERT_EQ(dialog.Sliders().size(), 1u);
    const CSkinSlider* slider = dialog.Sliders()[0];
    EXPECT_EQ(slider->Name(), "SLIDER_VOLUME");
    EXPECT_EQ(slider->geometry(), QRect(10, 70, 104, 10));
    // Start position 50 comes from the ini line, after the H field that makes the slider
    // horizontal.
    EXPECT_EQ(slider->Pos(), 50);
    EXPECT_FALSE(slider->IsVertical());
    // Equals the width of the 10x10 thumb pictures written by WriteThumbs.
    EXPECT_EQ(slider->ThumbWidth(), 10);

    ASSERT_EQ(dialog.ProgressBars().size(), 1u);
    const CSkinProgress* progress = dialog.ProgressBars()[0];
    EXPECT_EQ(progress->geometry(), QRect(120, 40, 40, 10));
    EXPECT_EQ(progress->toolTip(), "Level");
    EXPECT_FALSE(progress->IsVertical());
    // The fill picture is cut from Down, not Main.
    EXPECT_EQ(progress->FillPicture().pixel(0, 0), qRgb(120, 40, kDownTone));

    ASSERT_EQ(dialog.Statics().size(), 1u);
    EXPECT_EQ(dialog.Statics()[0]->geometry(), QRect(160, 60, 30, 30));
    EXPECT_EQ(dialog.Statics()[0]->DisabledPicture().pixel(0, 0), qRgb(160, 60, kDisabledTone));
}

TEST_F(SkinDialogTest, FacePaintsUnderTheControls)
{
    CSkinDialog dialog;
    ASSERT_TRUE(Load(dialog));
    // grab paints the dialog with all its child controls, so this is the image a user sees.
    const QImage shot = dialog.grab().toImage();
    EXPECT_EQ(shot.pixel(150, 30), qRgb(150, 30, kMainTone));  // bare face
    EXPECT_EQ(shot.pixel(15, 15), qRgb(15, 15, kMainTone));    // push button, normal
    EXPECT_EQ(shot.pixel(170, 70), qRgb(170, 70, kMainTone));  // static
    // Disabling switches both the static and the button to pictures cut from Disabled at the same
    // place.
    dialog.Statics()[0]->setEnabled(false);
    dialog.FindButton("BUTTON_PUSH")->setEnabled(false);
    const QImage disabled = dialog.grab().toImage();
    EXPECT_EQ(disabled.pixel(170, 70), qRgb(170, 70, kDisabledTone));
    EXPECT_EQ(disabled.pixel(15, 15), qRgb(15, 15, kDisabledTone));
}

TEST_F(SkinDialogTest, SectionsReadKeysOneToTheirCount)
{
    // Buttons "1" and "5": two keys, so "1" and "2" are read ("2" is
    // missing) and "5" never is. Radio keys "2" (empty), "1", "3", "4":
    // values 1, 3 and 4 are used, the empty one is skipped.
    m_folder.WriteIni(Replace(Replace(xatest::StandardSkinIni(), "2=BUTTON_TOGGLE", "5=BUTTON_FIVE"),
                              "[RADIOBTNINFO]\r\n", "[RADIOBTNINFO]\r\n2=\r\n"));
    CSkinDialog dialog;
    // The radio section now has two keys named 2, and the empty one comes first.
    ASSERT_TRUE(Load(dialog));
    EXPECT_EQ(dialog.FindButton("BUTTON_FIVE"), nullptr);
    EXPECT_NE(dialog.FindButton("BUTTON_PUSH"), nullptr);
    // BUTTON_PUSH plus RADIO_A, RADIO_C and RADIO_SOLO.
    EXPECT_EQ(dialog.Buttons().size(), 4u);
    // The first of two equal keys wins, so key 2 reads as the empty value and RADIO_B is never
    // made.
    EXPECT_EQ(dialog.FindButton("RADIO_B"), nullptr);
}

TEST_F(SkinDialogTest, FlagsCountOnlyWithAnUpperCaseFirstLetter)
{
    m_folder.WriteIni(Replace(xatest::StandardSkinIni(), "Toggle, T,", "Toggle, toggle,"));
    CSkinDialog dialog;
    ASSERT_TRUE(Load(dialog));
    // Only an upper-case T counts as the toggle flag.
    EXPECT_FALSE(dialog.FindButton("BUTTON_TOGGLE")->IsToggle());
}

TEST_F(SkinDialogTest, WithoutAMaskTheMainImageGivesTheOutline)
{
    // Main gets a white 10x5 block in its top right corner; with no mask the outline comes from
    // Main, so that block lies outside.
    QImage main = xatest::StatePicture(kWindowSize, kMainTone);
    for (int y = 0; y < 5; ++y)
        for (int x = 190; x < 200; ++x)
            main.setPixel(x, y, qRgb(255, 255, 255));
    const std::string disabled = xatest::BmpBytes(xatest::StatePicture(kWindowSize, kDisabledTone));
    // Main is stored as its byte difference from Disabled, as WriteStandardImages stores it, so
    // the loader restores the white block.
    m_folder.WriteArchive("main.jpg", "main.bmp", xatest::Minus(xatest::BmpBytes(main), disabled));
    m_folder.WriteIni(Replace(xatest::StandardSkinIni(), "Mask=mask.jpg\r\n", ""));
    CSkinDialog dialog;
    ASSERT_TRUE(Load(dialog));
    EXPECT_FALSE(dialog.WindowRegion().contains(QPoint(195, 2)));
    EXPECT_TRUE(dialog.WindowRegion().contains(QPoint(0, 0)));
    EXPECT_TRUE(dialog.WindowRegion().contains(QPoint(195, 5)));
}

TEST_F(SkinDialogTest, StartupBitmapAndTheDisabledArchiveAreStoredAsTheyAre)
{
    // startup.bmp is written plain, not as a difference from Disabled.
    m_folder.WriteArchive("startup.jpg", "startup.bmp", xatest::BmpBytes(xatest::StatePicture(kWindowSize, 33)));
    m_folder.WriteIni(Replace(xatest::StandardSkinIni(), "Main=main.jpg", "Main=startup.jpg"));
    CSkinDialog dialog;
    ASSERT_TRUE(Load(dialog));
    // Tone 33 comes through unchanged, so a Main named startup.jpg skips the add-back of Disabled.
    EXPECT_EQ(dialog.MainImage().pixel(3, 4), qRgb(3, 4, 33));

    // A skin of one plain image: every role falls back to Main, which is
    // then also the Disabled reference and is taken as it is.
    m_folder.WriteArchive("face.jpg", "face.bmp", xatest::BmpBytes(xatest::StatePicture(kWindowSize, 44)));
    m_folder.WriteIni("[Screen]\r\nMain=face.jpg\r\n[BUTTONINFO]\r\n1=B, 0, 0, 5, 5, tip, F, ,\r\n");
    CSkinDialog single;
    ASSERT_TRUE(Load(single));
    EXPECT_EQ(single.MainImage().pixel(3, 4), qRgb(3, 4, 44));
    // Down falls back to Main, so the down picture is cut from the same tone-44 image.
    EXPECT_EQ(single.Buttons()[0]->DownPicture().pixel(3, 4), qRgb(3, 4, 44));
}

TEST_F(SkinDialogTest, DamagedSkinsLeaveAPlainWindow)
{
    struct Case {
        const char* what;
        std::function<void(xatest::SkinFolder&)> damage;
        // Only the wrong-password case sets a password of its own.
        std::string password = xatest::kSkinPassword;
    };
    const std::string ini = xatest::StandardSkinIni();
    const Case cases[] = {
        {"no skin file", [](xatest::SkinFolder& f) { std::filesystem::remove(f.IniPath()); }},
        {"missing archive", [](xatest::SkinFolder& f) { std::filesystem::remove(f.File("over.jpg")); }},
        {"wrong password", [](xatest::SkinFolder&) {}, "not the password"},
        {"archive without the bitmap",
         [](xatest::SkinFolder& f) { f.WriteArchive("down.jpg", "other.bmp", std::string(100, 'x')); }},
        {"bitmap that does not decode",
         [](xatest::SkinFolder& f) { f.WriteArchive("mask.jpg", "mask.bmp", "BM" + std::string(40, '\x01')); }},
        {"disabled shorter than main",
         [](xatest::SkinFolder& f) {
             // 20x10 against a 200x100 Main, so Disabled has fewer bytes than Main.
             f.WriteArchive("disabled.jpg", "disabled.bmp",
                            xatest::BmpBytes(xatest::StatePicture(QSize(20, 10), kDisabledTone)));
         }},
        {"shape one pixel narrower",
         [ini](xatest::SkinFolder& f) {
             // 29 pixels wide against the 30-wide toggle button.
             QImage shape(29, 20, QImage::Format_RGB32);
             shape.fill(Qt::black);
             f.WriteFile("shape.bmp", xatest::BmpBytes(shape));
             f.WriteIni(Replace(ini, "Toggle, T, ,", "Toggle, T, shape.bmp,"));
         }},
        {"shape missing",
         [ini](xatest::SkinFolder& f) { f.WriteIni(Replace(ini, "Toggle, T, ,", "Toggle, T, none.bmp,")); }},
        {"thumb missing", [](xatest::SkinFolder& f) { std::filesystem::remove(f.File("thumb_disabled.png")); }},
        {"thumb not a picture file",
         [ini](xatest::SkinFolder& f) { f.WriteIni(Replace(ini, "thumb_drag.png", "thumb_drag.gif")); }},
    };
    for (const Case& c : cases) {
        // Rewrites the standard folder, undoing the previous case's damage before this case
        // applies its own.
        SetUp();
        c.damage(m_folder);
        CSkinDialog dialog;
        // c.what names the case that did not fail as expected.
        EXPECT_FALSE(Load(dialog, c.password)) << c.what;
        ExpectPlain(dialog);
        // Runs the deletions a failed load queued before the next case starts.
        FlushDeletes();
    }
}

TEST_F(SkinDialogTest, ShapedButtonsTakeTheOutlineOfTheirShape)
{
    // A 30x20 shape the size of the toggle button, white outside and black in a 10x10 square at
    // (10,5).
    QImage shape(30, 20, QImage::Format_RGB32);
    shape.fill(Qt::white);
    for (int y = 5; y < 15; ++y)
        for (int x = 10; x < 20; ++x)
            shape.setPixel(x, y, qRgb(0, 0, 0));
    m_folder.WriteFile("shape.bmp", xatest::BmpBytes(shape));
    m_folder.WriteIni(Replace(xatest::StandardSkinIni(), "Toggle, T, ,", "Toggle, T, shape.bmp,"));
    CSkinDialog dialog;
    ASSERT_TRUE(Load(dialog));
    const CSkinButton* toggle = dialog.FindButton("BUTTON_TOGGLE");
    EXPECT_TRUE(toggle->HasShape());
    // The xor is empty only when the button mask is exactly that square: black pixels are inside,
    // white ones outside.
    EXPECT_TRUE(toggle->mask().xored(QRegion(10, 5, 10, 10)).isEmpty());
}

TEST_F(SkinDialogTest, LoadingAgainReplacesTheControls)
{
    CSkinDialog dialog;
    ASSERT_TRUE(Load(dialog));
    // QPointer turns null once the control it watches is deleted.
    QPointer<CSkinButton> first = dialog.FindButton("BUTTON_PUSH");
    QPointer<CSkinSlider> slider = dialog.Sliders()[0];
    ASSERT_TRUE(Load(dialog));
    // The replaced controls are queued for deletion and only go now.
    FlushDeletes();
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(slider.isNull());
    EXPECT_EQ(dialog.Buttons().size(), 6u);
    EXPECT_NE(dialog.FindButton("BUTTON_PUSH"), nullptr);
}

TEST_F(SkinDialogTest, RightToLeftWindowsMirrorPlacesButNotPictures)
{
    const QSize wide(400, 100);
    m_folder.WriteStandardImages(wide, xatest::MaskPicture(wide, {QRect(0, 0, 10, 10)}));
    // Widens the push button to 50 so mirroring gives a different x than the unmirrored one.
    m_folder.WriteIni(Replace(xatest::StandardSkinIni(), "BUTTON_PUSH, 10, 10, 30, 20", "BUTTON_PUSH, 10, 10, 50, 20"));
    QApplication::setLayoutDirection(Qt::RightToLeft);
    CSkinDialog dialog;
    ASSERT_TRUE(Load(dialog));
    const CSkinButton* push = dialog.FindButton("BUTTON_PUSH");
    // Mirrored x is 400 - 10 - 50 = 340; y and size stay.
    EXPECT_EQ(push->geometry(), QRect(340, 10, 50, 20));
    // The picture is still cut at the unmirrored x of 10.
    EXPECT_EQ(push->NormalPicture().pixel(0, 0), qRgb(10, 10, kMainTone));
    // The slider still runs from left to right.
    EXPECT_EQ(dialog.Sliders()[0]->layoutDirection(), Qt::LeftToRight);
    // The outline is mirrored with the face.
    EXPECT_TRUE(dialog.WindowRegion().contains(QPoint(5, 5)));
    // The white mask corner moves to the top right: (5,5) is now inside and (395,5) outside.
    EXPECT_FALSE(dialog.WindowRegion().contains(QPoint(395, 5)));
    // Window column x shows face column 399 - x, so column 249 shows face column 150.
    EXPECT_EQ(dialog.grab().toImage().pixel(399 - 150, 50), qRgb(150, 50, kMainTone));
}

TEST_F(SkinDialogTest, AMaskWithoutWindowPixelsHidesTheWindow)
{
    // A mask with no black pixel gives no window pixels at all.
    QImage white(kWindowSize, QImage::Format_RGB32);
    white.fill(Qt::white);
    m_folder.WriteArchive("mask.jpg", "mask.bmp", xatest::BmpBytes(white));
    CSkinDialog dialog;
    ASSERT_TRUE(Load(dialog));
    EXPECT_TRUE(dialog.WindowRegion().isEmpty());
    EXPECT_FALSE(dialog.mask().isEmpty());
    // An empty mask would mean no masking and show the whole window, so the dialog sets a
    // non-empty mask lying wholly outside its rectangle.
    EXPECT_FALSE(dialog.mask().intersects(dialog.rect()));
}

} // namespace
