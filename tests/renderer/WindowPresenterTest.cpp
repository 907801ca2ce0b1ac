#include <gtest/gtest.h>

#include <QImage>

#include <string>

#include "renderer/WindowPresenter.h"
#include "tests/support/X11TestWindow.h"

namespace {

void Paint(QImage& image, int seed)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, 0xff000000u | uint32_t((x * 7 + seed) & 0xff) << 16 |
                                     uint32_t((y * 5 + seed) & 0xff) << 8 | uint32_t((x ^ y) & 0xff));
}

int Mismatches(const xatest::Grab& grab, const QImage& image)
{
    int wrong = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            wrong += grab.At(x, y) != (image.pixel(x, y) & 0xffffffu);
    return wrong;
}

// Xvfb resets itself when its last client goes, and refuses connections
// meanwhile: one connection is held over the suite's tests.
class WindowPresenter : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_keep = XOpenDisplay(nullptr); }
    static void TearDownTestSuite()
    {
        if (s_keep)
            XCloseDisplay(s_keep);
        s_keep = nullptr;
    }
    static Display* s_keep;
};
Display* WindowPresenter::s_keep = nullptr;

// Both ways into the window (memory shared with the X server, and the
// socket a remote display needs) show every pixel of the picture, frame after
// frame through the same buffer; a picture the presenter did not make goes
// through the socket either way.
TEST_F(WindowPresenter, SharedMemoryAndSocketShowTheSamePictures)
{
    const int w = 97, h = 61;
    for (bool shared : {true, false}) {
        SCOPED_TRACE(shared ? "shared memory" : "socket");
        xatest::X11TestWindow window;
        ASSERT_TRUE(window.Create(w, h));
        std::string error;
        auto presenter = xarender::CreateX11Presenter(window.Id(), &error, shared);
        ASSERT_TRUE(presenter) << error;
        QImage image = presenter->MakeImage(w, h);
        ASSERT_EQ(image.format(), QImage::Format_RGB32);
        EXPECT_EQ(presenter->UsesSharedMemory(), shared) << "the test display is local and offers MIT-SHM";
        for (int seed : {0, 90}) {
            Paint(image, seed);
            ASSERT_EQ(presenter->Present(image), xarender::kOk);
            EXPECT_EQ(Mismatches(window.Capture(), image), 0) << "seed " << seed;
        }
        QImage plain(w, h, QImage::Format_RGB32);
        Paint(plain, 33);
        ASSERT_EQ(presenter->Present(plain), xarender::kOk);
        EXPECT_EQ(Mismatches(window.Capture(), plain), 0);
    }
}

TEST_F(WindowPresenter, AVanishedWindowFailsThePresent)
{
    xatest::X11TestWindow window;
    ASSERT_TRUE(window.Create(40, 30));
    std::string error;
    auto presenter = xarender::CreateX11Presenter(window.Id(), &error);
    ASSERT_TRUE(presenter) << error;
    QImage image = presenter->MakeImage(40, 30);
    image.fill(Qt::white);
    ASSERT_EQ(presenter->Present(image), xarender::kOk);
    window.Destroy();
    EXPECT_EQ(presenter->Present(image), xarender::kErrDeviceLost);
}

} // namespace
