#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QScreen>
#include <QTest>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "common/SysUtils.h"
#include "station/core/ui/SkinButton.h"
#include "station/core/ui/SkinDialog.h"

namespace {

// A QApplication on the X display, or none when the environment has no
// display (the test is then skipped).
QApplication* X11App()
{
    if (std::getenv("DISPLAY") == nullptr)
        return nullptr;
    static int argc = 1;
    static char name[] = "station_core_x11_tests";
    static char* argv[] = {name, nullptr};
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    static QApplication app(argc, argv);
    return &app;
}

QImage Screen(const QRect& area)
{
    return QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
}

// Grabs the area until `ready` holds for the picture (the X server draws
// asynchronously); the last grab either way. The test's windows go back on
// top, in the given order, before every grab, after `eachRound` (if any).
QImage GrabWhen(const QRect& area, const std::vector<QWidget*>& windows,
                const std::function<bool(const QImage&)>& ready, const std::function<void(int)>& eachRound = {})
{
    QElapsedTimer clock;
    clock.start();
    QImage shot;
    int round = 0;
    do {
        if (eachRound)
            eachRound(round++);
        for (QWidget* window : windows)
            window->raise();
        QTest::qWait(20);
        shot = Screen(area);
    } while (!ready(shot) && clock.elapsed() < 5000);
    return shot;
}

bool SameColour(QRgb a, QRgb b)
{
    return qAbs(qRed(a) - qRed(b)) <= 2 && qAbs(qGreen(a) - qGreen(b)) <= 2 && qAbs(qBlue(a) - qBlue(b)) <= 2;
}

class SkinOnScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (X11App() == nullptr)
            GTEST_SKIP() << "no X display";
    }

    // A magenta backdrop behind the strip's place shows through wherever
    // the skin's outline leaves the window out.
    void ShowBackdrop()
    {
        m_backdrop = std::make_unique<QWidget>();
        m_backdrop->setWindowFlags(Qt::FramelessWindowHint);
        m_backdrop->setStyleSheet("background: #ff00ff;");
        m_backdrop->setGeometry(QRect(kOrigin - QPoint(20, 20), QSize(320, 112)));
        m_backdrop->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_backdrop.get()));
    }

    static constexpr QPoint kOrigin{100, 100};
    std::unique_ptr<QWidget> m_backdrop;
};

TEST_F(SkinOnScreen, ControlStripShowsItsOutlineAndHoverLook)
{
    ShowBackdrop();
    CSkinDialog strip;
    strip.SetSkinFile(SysUtils::GetAppFilePath("skin\\Zadaza\\skin.ini"));
    ASSERT_TRUE(strip.LoadSkin());
    strip.move(kOrigin);
    strip.show();
    strip.raise();
    strip.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&strip));

    const QRect area(kOrigin, strip.size());
    const QRgb face = strip.MainImage().pixel(140, 36);
    const QImage normal = GrabWhen(area, {m_backdrop.get(), &strip},
                                   [&](const QImage& shot) { return SameColour(shot.pixel(140, 36), face); });
    normal.save("skin-strip-normal.png");
    EXPECT_TRUE(SameColour(normal.pixel(140, 36), face));
    // The rounded corners lie outside the window: the backdrop shows.
    EXPECT_TRUE(SameColour(normal.pixel(0, 0), qRgb(255, 0, 255)));
    EXPECT_TRUE(SameColour(normal.pixel(279, 71), qRgb(255, 0, 255)));
    EXPECT_FALSE(SameColour(normal.pixel(16, 36), qRgb(255, 0, 255)));

    // The pointer over the power button lights it up.
    CSkinButton* power = strip.FindButton("BUTTON_POWER");
    ASSERT_NE(power, nullptr);
    const QPoint rim = power->geometry().topLeft() + QPoint(23, 2);
    // The pointer moves by a pixel before every grab, so a move the window
    // has not taken yet is made again. Only the strip is raised: raising the
    // backdrop over it would take the pointer off the button for a moment,
    // and the button would forget its hover look.
    const QImage hover = GrabWhen(
        area, {&strip},
        [&](const QImage& shot) { return !SameColour(shot.pixel(rim.x(), rim.y()), normal.pixel(rim.x(), rim.y())); },
        [&](int round) { QCursor::setPos(strip.mapToGlobal(power->geometry().center() + QPoint(round % 2, 0))); });
    hover.save("skin-strip-hover.png");
    EXPECT_TRUE(power->IsHovered());
    EXPECT_FALSE(SameColour(hover.pixel(rim.x(), rim.y()), normal.pixel(rim.x(), rim.y())));
}

TEST_F(SkinOnScreen, AFailedSkinLeavesAPlainWindow)
{
    CSkinDialog plain;
    plain.SetSkinFile(SysUtils::GetAppFilePath("skin\\Missing\\skin.ini"));
    EXPECT_FALSE(plain.LoadSkin());
    const QPoint origin(100, 400);
    plain.move(origin);
    plain.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&plain));
    const QRgb window = plain.palette().color(QPalette::Window).rgb();
    const QImage shot = GrabWhen(QRect(origin, plain.size()), {&plain},
                                 [&](const QImage& s) { return SameColour(s.pixel(0, 0), window); });
    shot.save("skin-fallback.png");
    EXPECT_TRUE(SameColour(shot.pixel(0, 0), window));
}

} // namespace
