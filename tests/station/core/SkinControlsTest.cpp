/*
 * Drives the skinned dialog and its controls with synthetic mouse and key events and checks both
 * what they draw and which notifications they send. RecordingDialog overrides the notification
 * hooks to log each as text in arrival order, so a test compares whole sequences. Before each test
 * the fixture writes a generated skin (pictures, thumbs and an INI) into a temporary folder and
 * loads it with the test archive password. Pixel checks then compare against the tones of the
 * generated pictures, kMainTone for the plain state and kDownTone for pressed, on or passed parts.
 * The last test loads the skin shipped beside the program instead.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <string>
#include <vector>

#include "common/SysUtils.h"
#include "station/core/ui/SkinButton.h"
#include "station/core/ui/SkinDialog.h"
#include "station/core/ui/SkinLabel.h"
#include "station/core/ui/SkinProgress.h"
#include "station/core/ui/SkinSlider.h"
#include "tests/station/core/QtTestApp.h"
#include "tests/station/core/SkinTestFiles.h"
#include "tests/support/TempDir.h"

namespace {

using xatest::kDownTone;
using xatest::kMainTone;

// Records every notification the controls send, in order.
class RecordingDialog : public CSkinDialog {
public:
    // Each entry is the event kind followed by the control's name and values.
    std::vector<std::string> calls;
    // The toggle state a button had when the dialog heard of its click.
    std::vector<bool> onAtClick;

    void OnSkinProgressClicked(const std::string& name) override { calls.push_back("progress " + name); }
    void OnSkinButtonDown(const std::string& name) override { calls.push_back("down " + name); }
    void OnSkinButtonUp(const std::string& name) override { calls.push_back("up " + name); }
    void OnSkinButtonClicked(const std::string& name) override { calls.push_back("clicked " + name); }
    // IsOn is read before the base handler runs, so onAtClick holds the button's state as the
    // dialog first hears of the click.
    void OnSkinButtonIndex(int index) override
    {
        calls.push_back("index " + std::to_string(index));
        onAtClick.push_back(Buttons()[static_cast<size_t>(index)]->IsOn());
        CSkinDialog::OnSkinButtonIndex(index);
    }
    void OnSkinSliderChanged(const std::string& name, int code, int position) override
    {
        calls.push_back("slider " + name + " " + std::to_string(code) + " " + std::to_string(position));
    }
    void OnSkinLabelClicked(const std::string& name) override { calls.push_back("label " + name); }
    // Off by default, since every pointer move over the face would otherwise fill the log.
    void OnSkinMouseMove(const std::string& name, int x, int y) override
    {
        if (recordMoves)
            calls.push_back("move " + name + " " + std::to_string(x) + "," + std::to_string(y));
    }

    bool recordMoves = false;
};

// Mouse input as the window system delivers it to a widget.
void Mouse(QWidget* widget, QEvent::Type type, QPoint point, Qt::MouseButton button, Qt::MouseButtons held)
{
    // Sent straight to the widget with no hit-testing, so events reach it even at points outside
    // it, as the release at -5,40 needs.
    QMouseEvent event(type, QPointF(point), widget->mapToGlobal(QPointF(point)), button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

void Press(QWidget* widget, QPoint point)
{
    Mouse(widget, QEvent::MouseButtonPress, point, Qt::LeftButton, Qt::LeftButton);
}

void Release(QWidget* widget, QPoint point)
{
    // No button is held any more once it is released.
    Mouse(widget, QEvent::MouseButtonRelease, point, Qt::LeftButton, Qt::NoButton);
}

void Move(QWidget* widget, QPoint point, Qt::MouseButtons held = Qt::NoButton)
{
    // A move carries no button of its own; held tells a drag from a plain move.
    Mouse(widget, QEvent::MouseMove, point, Qt::NoButton, held);
}

void Click(QWidget* widget, QPoint point = QPoint(2, 2))
{
    Press(widget, point);
    Release(widget, point);
}

class SkinControls : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QSize size(200, 100);
        m_folder.WriteStandardImages(size, xatest::MaskPicture(size, {}));
        m_folder.WriteThumbs();
        m_folder.WriteIni(xatest::StandardSkinIni());
        // The skin file and archive password are set before LoadSkin reads them.
        m_dialog.SetSkinFile(m_folder.IniPath());
        m_dialog.SetArchivePassword(xatest::kSkinPassword);
        ASSERT_TRUE(m_dialog.LoadSkin());
        m_dialog.show();
        // The dialog is made active because an inactive dialog shows no hover.
        QApplication::setActiveWindow(&m_dialog);
    }
    // Flushes deferred deletions now, since no event loop runs between tests to do it.
    void TearDown() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    CSkinButton* Button(const char* name) { return m_dialog.FindButton(name); }

    // The application exists before the dialog member is built.
    bool m_app = (xatest::QtApp(), true);
    xatest::TempDir m_dir;
    // Built after m_dir, whose path it takes; members are initialised in declaration order.
    xatest::SkinFolder m_folder{m_dir.Path()};
    RecordingDialog m_dialog;
};

TEST_F(SkinControls, AClickReportsPressReleaseAndClickByName)
{
    Click(Button("BUTTON_PUSH"));
    // A click reports down, up, the button's index (0 for the first button), then the named click.
    EXPECT_EQ(m_dialog.calls,
              (std::vector<std::string>{"down BUTTON_PUSH", "up BUTTON_PUSH", "index 0", "clicked BUTTON_PUSH"}));
}

TEST_F(SkinControls, AReleaseOutsideIsNoClick)
{
    CSkinButton* toggle = Button("BUTTON_TOGGLE");
    Press(toggle, QPoint(2, 2));
    // The release at -5,40 lies outside the button, so only down and up are reported and the
    // toggle stays off and unpressed.
    Release(toggle, QPoint(-5, 40));
    EXPECT_EQ(m_dialog.calls, (std::vector<std::string>{"down BUTTON_TOGGLE", "up BUTTON_TOGGLE"}));
    EXPECT_FALSE(toggle->IsOn());
    EXPECT_FALSE(toggle->IsPressed());
}

TEST_F(SkinControls, ToggleButtonsFlipAfterTheDialogHeardOfTheClick)
{
    CSkinButton* toggle = Button("BUTTON_TOGGLE");
    Click(toggle);
    EXPECT_TRUE(toggle->IsOn());
    // The on state draws the down tone; switching off returns to the main tone.
    EXPECT_EQ(toggle->CurrentPicture().pixel(0, 0), qRgb(50, 10, kDownTone));
    Click(toggle);
    EXPECT_FALSE(toggle->IsOn());
    // The dialog saw the toggle off at the first click and on at the second, so it flips only
    // after the notification.
    EXPECT_EQ(m_dialog.onAtClick, (std::vector<bool>{false, true}));
    EXPECT_EQ(toggle->CurrentPicture().pixel(0, 0), qRgb(50, 10, kMainTone));
}

TEST_F(SkinControls, OneRadioButtonOfAGroupIsOn)
{
    CSkinButton* a = Button("RADIO_A");
    CSkinButton* b = Button("RADIO_B");
    CSkinButton* c = Button("RADIO_C");
    CSkinButton* solo = Button("RADIO_SOLO");
    // The ring of the group A (starting it), B, C: C -> B -> A -> C.
    EXPECT_EQ(c->RadioLink(), b);
    EXPECT_EQ(b->RadioLink(), a);
    EXPECT_EQ(a->RadioLink(), c);
    EXPECT_EQ(solo->RadioLink(), solo);

    // Turning one button on turns the others of its ring off.
    Click(a);
    Click(b);
    EXPECT_FALSE(a->IsOn());
    EXPECT_TRUE(b->IsOn());
    Click(c);
    EXPECT_FALSE(a->IsOn());
    EXPECT_FALSE(b->IsOn());
    EXPECT_TRUE(c->IsOn());

    // A click on the button that is on is still reported and changes nothing.
    m_dialog.calls.clear();
    // The click is reported with index 4 even though nothing changes.
    Click(c);
    EXPECT_EQ(m_dialog.calls,
              (std::vector<std::string>{"down RADIO_C", "up RADIO_C", "index 4", "clicked RADIO_C"}));
    EXPECT_TRUE(c->IsOn());

    // A group of one switches on and leaves the other group alone.
    Click(solo);
    EXPECT_TRUE(solo->IsOn());
    EXPECT_TRUE(c->IsOn());
    // The solo button draws its on picture.
    EXPECT_EQ(solo->CurrentPicture().pixel(0, 0), qRgb(85, 40, kDownTone));
}

TEST_F(SkinControls, ButtonsShowHoverDownAndDisabledPictures)
{
    CSkinButton* push = Button("BUTTON_PUSH");
    // Plain, hover, down and disabled states each draw their own tone in the blue channel.
    EXPECT_EQ(push->CurrentPicture().pixel(0, 0), qRgb(10, 10, kMainTone));
    Move(push, QPoint(3, 3));
    EXPECT_TRUE(push->IsHovered());
    EXPECT_EQ(push->CurrentPicture().pixel(0, 0), qRgb(10, 10, xatest::kOverTone));
    Press(push, QPoint(3, 3));
    EXPECT_EQ(push->CurrentPicture().pixel(0, 0), qRgb(10, 10, kDownTone));
    Release(push, QPoint(3, 3));
    EXPECT_FALSE(push->IsHovered());  // a completed click drops the hover look

    Move(push, QPoint(3, 3));
    Move(push, QPoint(40, 3));  // off the button
    EXPECT_FALSE(push->IsHovered());

    // A drag that began elsewhere does not light the button up.
    Move(push, QPoint(3, 3), Qt::LeftButton);
    EXPECT_FALSE(push->IsHovered());

    // Disabling switches straight to the disabled picture.
    push->setEnabled(false);
    EXPECT_EQ(push->CurrentPicture().pixel(0, 0), qRgb(10, 10, xatest::kDisabledTone));
}

TEST_F(SkinControls, AnInactiveDialogShowsNoHover)
{
    CSkinButton* push = Button("BUTTON_PUSH");
    Move(push, QPoint(3, 3));
    ASSERT_TRUE(push->IsHovered());
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    EXPECT_FALSE(m_dialog.isActiveWindow());
    // Deactivating the dialog drops the hover state without any mouse event.
    EXPECT_FALSE(push->IsHovered());
}

TEST_F(SkinControls, ProgressBarsTakeTheirValueFromThePointer)
{
    CSkinProgress* bar = m_dialog.ProgressBars()[0];
    ASSERT_EQ(bar->width(), 40);
    Move(bar, QPoint(10, 5));
    Press(bar, QPoint(10, 5));
    // Over the 40-pixel bar, x 10 gives 25 and x 39 gives 97, matching x * 100 / 40 rounded down
    // (97.5 to 97).
    EXPECT_EQ(bar->Value(), 25);
    Move(bar, QPoint(39, 5), Qt::LeftButton);
    EXPECT_EQ(bar->Value(), 97);
    Move(bar, QPoint(45, 5), Qt::LeftButton);  // beyond the right edge
    EXPECT_EQ(bar->Value(), 97);
    Move(bar, QPoint(20, 5), Qt::LeftButton);  // back in, but the drag left the bar
    EXPECT_EQ(bar->Value(), 97);
    m_dialog.calls.clear();
    // Releasing ends the drag and reports one click for the bar.
    Release(bar, QPoint(20, 5));
    EXPECT_EQ(m_dialog.calls, (std::vector<std::string>{"progress PROGRESS_LEVEL"}));
    Press(bar, QPoint(10, 5));
    // A press followed by a release outside the bar reports nothing.
    Release(bar, QPoint(50, 5));
    EXPECT_EQ(m_dialog.calls.size(), 1u);

    // The fill covers the value's share of the bar from its start.
    const QImage shot = bar->grab().toImage();
    // The press at x 10 set 25, a quarter of the 40 pixels, so x 9 is the last filled pixel and x
    // 10 the first plain one.
    EXPECT_EQ(shot.pixel(9, 5), qRgb(129, 45, kDownTone));
    EXPECT_EQ(shot.pixel(10, 5), qRgb(130, 45, kMainTone));

    bar->SetVertical(true);
    Move(bar, QPoint(10, 5));
    Press(bar, QPoint(10, 5));
    // Vertically the value follows y: y 5 of a bar 10 high gives 50, and the fill covers rows 0 to
    // 4 from the top.
    EXPECT_EQ(bar->Value(), 50);
    const QImage vertical = bar->grab().toImage();
    EXPECT_EQ(vertical.pixel(30, 4), qRgb(150, 44, kDownTone));
    EXPECT_EQ(vertical.pixel(30, 5), qRgb(150, 45, kMainTone));
}

TEST_F(SkinControls, LabelsReportReleasesAndAnimateOnlyLongTexts)
{
    CSkinLabel* label = m_dialog.Labels()[0];
    EXPECT_FALSE(label->IsAnimating());
    // A release alone is enough to report a label click.
    Release(label, QPoint(3, 3));
    EXPECT_EQ(m_dialog.calls, (std::vector<std::string>{"label LABEL_TITLE"}));

    const int capacity = label->Capacity();
    ASSERT_GT(capacity, 0);
    // A text exactly as long as the capacity stays still; one character more starts the scroll, at
    // offset 0.
    label->SetLabelText(std::string(static_cast<size_t>(capacity), 'x'));
    label->RestartAnimation();
    EXPECT_FALSE(label->IsAnimating());
    label->SetLabelText(std::string(static_cast<size_t>(capacity) + 1, 'x'));
    label->RestartAnimation();
    EXPECT_TRUE(label->IsAnimating());
    EXPECT_EQ(label->Offset(), 0);
}

TEST_F(SkinControls, SliderGeometryAndPressBesideTheThumb)
{
    CSkinSlider* slider = m_dialog.Sliders()[0];
    ASSERT_EQ(slider->width(), 104);
    // All four values fit pixel = 7 + pos * 90 / 100 rounded down: 81 gives 79.9, so 79; a press
    // at 80 gives (80 - 7) * 100 / 90 = 81.1, so position 81.
    EXPECT_EQ(slider->PosToPixel(50), 52);
    EXPECT_EQ(slider->PosToPixel(0), 7);
    EXPECT_EQ(slider->PosToPixel(100), 97);
    Press(slider, QPoint(80, 5));
    EXPECT_EQ(slider->Pos(), 81);
    EXPECT_EQ(slider->PosToPixel(81), 79);
    // The press reports code 4 with the new position, and the release reports 4 again with the
    // same position.
    EXPECT_EQ(m_dialog.calls, (std::vector<std::string>{"slider SLIDER_VOLUME 4 81"}));
    EXPECT_TRUE(slider->IsDragging());
    // The thumb is drawn green while dragged and red when idle.
    EXPECT_EQ(slider->grab().toImage().pixel(79, 5), qRgb(0, 250, 0));  // the dragging thumb
    Release(slider, QPoint(80, 5));
    EXPECT_FALSE(slider->IsDragging());
    EXPECT_EQ(m_dialog.calls.back(), "slider SLIDER_VOLUME 4 81");
}

TEST_F(SkinControls, DraggingKeepsTheGripAndReportsEveryMove)
{
    CSkinSlider* slider = m_dialog.Sliders()[0];
    // Three pixels right of the thumb centre (52): the thumb stays three
    // pixels left of the pointer.
    Press(slider, QPoint(55, 5));
    // A press on the thumb itself keeps position 50 and begins a drag.
    EXPECT_EQ(slider->Pos(), 50);
    Move(slider, QPoint(55, 8), Qt::LeftButton);  // no move along the slider
    Move(slider, QPoint(75, 5), Qt::LeftButton);
    // Pointer 75 minus the 3-pixel grip puts the thumb centre at 72.
    EXPECT_EQ(slider->Pos(), slider->PixelToPos(72));
    Move(slider, QPoint(300, 5), Qt::LeftButton);
    // Moves past either end hold the position at 100 or 0.
    EXPECT_EQ(slider->Pos(), 100);
    Move(slider, QPoint(400, 5), Qt::LeftButton);
    Move(slider, QPoint(-300, 5), Qt::LeftButton);
    EXPECT_EQ(slider->Pos(), 0);
    Release(slider, QPoint(-300, 5));
    const std::string p = std::to_string(slider->PixelToPos(72));
    // Every event reports, even when the position did not change or is held at a limit: the move
    // along y only, the second move past the right end and the release each add an entry.
    EXPECT_EQ(m_dialog.calls,
              (std::vector<std::string>{"slider SLIDER_VOLUME 4 50", "slider SLIDER_VOLUME 4 50",
                                        "slider SLIDER_VOLUME 5 " + p, "slider SLIDER_VOLUME 5 100",
                                        "slider SLIDER_VOLUME 5 100", "slider SLIDER_VOLUME 5 0",
                                        "slider SLIDER_VOLUME 4 0"}));

    for (int key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down, Qt::Key_PageUp, Qt::Key_PageDown}) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(slider, &event);
    }
    EXPECT_EQ(slider->Pos(), 0);
}

TEST_F(SkinControls, SlidersDrawThePassedChannelBeforeTheThumb)
{
    CSkinSlider* slider = m_dialog.Sliders()[0];
    const QImage horizontal = slider->grab().toImage();
    // At position 50 the channel left of the thumb draws the passed picture and the right part the
    // plain one; the thumb covers its centre 52, and its corner pixel at 47,0 lets the channel
    // show through.
    EXPECT_EQ(horizontal.pixel(20, 5), qRgb(30, 75, kDownTone));  // passed, left of the thumb
    EXPECT_EQ(horizontal.pixel(90, 5), qRgb(100, 75, kMainTone));
    EXPECT_EQ(horizontal.pixel(52, 5), qRgb(250, 0, 0));          // the thumb
    EXPECT_EQ(horizontal.pixel(47, 0), qRgb(57, 70, kDownTone));   // its clear corner pixel

    slider->SetVertical(true);
    const QImage vertical = slider->grab().toImage();
    // Channel 10 high, thumb 10 high: the thumb centre sits at 5 whatever the position.
    EXPECT_EQ(vertical.pixel(3, 5), qRgb(250, 0, 0));
    EXPECT_EQ(vertical.pixel(50, 0), qRgb(60, 70, kDownTone));
    EXPECT_EQ(vertical.pixel(50, 9), qRgb(60, 79, kMainTone));
}

TEST_F(SkinControls, TheFaceReportsMovesAndMovesTheWindow)
{
    m_dialog.recordMoves = true;
    Move(&m_dialog, QPoint(150, 30));
    // The face reports with an empty name, hence the two spaces.
    EXPECT_EQ(m_dialog.calls, (std::vector<std::string>{"move  150,30"}));
    Move(Button("BUTTON_PUSH"), QPoint(4, 5));
    EXPECT_EQ(m_dialog.calls.back(), "move BUTTON_PUSH 4,5");

    const QPoint before = m_dialog.pos();
    Press(&m_dialog, QPoint(150, 30));
    Move(&m_dialog, QPoint(160, 50), Qt::LeftButton);
    Release(&m_dialog, QPoint(160, 50));
    // Dragging the face with the left button moves the window by the pointer's travel of 10,20.
    EXPECT_EQ(m_dialog.pos(), before + QPoint(10, 20));
}

TEST(ShippedSkin, ControlStripLoadsWithItsOutlineAndRoundButtons)
{
    // Reads the skin shipped beside the program rather than a generated one.
    xatest::QtApp();
    RecordingDialog dialog;
    dialog.SetSkinFile(SysUtils::GetAppFilePath("skin\\Zadaza\\skin.ini"));
    ASSERT_TRUE(dialog.LoadSkin());
    EXPECT_EQ(dialog.size(), QSize(280, 72));
    // The window region follows the skin's outline, so the top-left corner is left out.
    EXPECT_FALSE(dialog.WindowRegion().contains(QPoint(0, 0)));
    EXPECT_TRUE(dialog.WindowRegion().contains(QPoint(140, 36)));
    ASSERT_EQ(dialog.Buttons().size(), 2u);
    for (const char* name : {"BUTTON_CONFIG", "BUTTON_POWER"}) {
        CSkinButton* button = dialog.FindButton(name);
        ASSERT_NE(button, nullptr) << name;
        // Each round button has a shape mask: corner 0,0 lies outside it and 23,23 inside.
        EXPECT_TRUE(button->HasShape());
        EXPECT_FALSE(button->mask().contains(QPoint(0, 0)));
        EXPECT_TRUE(button->mask().contains(QPoint(23, 23)));
        Click(button, QPoint(23, 23));
    }
    EXPECT_EQ(dialog.calls, (std::vector<std::string>{"down BUTTON_CONFIG", "up BUTTON_CONFIG", "index 0",
                                                      "clicked BUTTON_CONFIG", "down BUTTON_POWER",
                                                      "up BUTTON_POWER", "index 1", "clicked BUTTON_POWER"}));
    // Flushes deferred deletions before the dialog goes out of scope, as the fixture's TearDown
    // does for the other tests.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
