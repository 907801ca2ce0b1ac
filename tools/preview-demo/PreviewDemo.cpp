// Plays a video through the station's preview (frame store and 33 ms render
// thread) into a window, with the renderer library or with OpenGL. The input
// is raw I420 as ffmpeg writes it:
//
//   ffmpeg -v error -i clip.mp4 -f rawvideo -pix_fmt yuv420p - |
//     build/bin/preview_demo --size 1280x720 --fps 25 --grid 2 -
//
// --grid N shows the stream in N x N panes (each its own channel); --opengl
// draws with OpenGL; --frames K stops reading after K pictures; --screenshot
// FILE.ppm writes what the window shows once the last picture is drawn and
// then quits (for tests); without it the window stays until it is closed.
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "renderer/I420Layout.h"
#include "station/video/XaPreview.h"
#include "tools/support/GridView.h"

namespace {

struct Options {
    std::string input;
    int width = 0;
    int height = 0;
    int fps = 25;
    bool openGL = false;
    int grid = 1;
    long frames = 0; // 0: until the input ends
    std::string screenshot;
};

void Usage()
{
    std::fprintf(stderr,
                 "usage: preview_demo --size WxH [--fps N] [--grid N] [--opengl] [--frames K]\n"
                 "                    [--screenshot FILE.ppm] FILE|-\n"
                 "  FILE holds raw I420 pictures (ffmpeg -f rawvideo -pix_fmt yuv420p); - reads stdin\n");
}

bool ParseSize(const char* text, int* width, int* height)
{
    return std::sscanf(text, "%dx%d", width, height) == 2 && *width > 0 && *height > 0 && *width <= 8192 &&
           *height <= 8192;
}

bool ParseOptions(int argc, char** argv, Options* options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--size" && hasValue) {
            if (!ParseSize(argv[++i], &options->width, &options->height))
                return false;
        } else if (arg == "--fps" && hasValue) {
            options->fps = std::atoi(argv[++i]);
        } else if (arg == "--grid" && hasValue) {
            options->grid = std::atoi(argv[++i]);
        } else if (arg == "--frames" && hasValue) {
            options->frames = std::atol(argv[++i]);
        } else if (arg == "--screenshot" && hasValue) {
            options->screenshot = argv[++i];
        } else if (arg == "--opengl") {
            options->openGL = true;
        } else if (options->input.empty() && (arg == "-" || arg[0] != '-')) {
            options->input = arg;
        } else {
            return false;
        }
    }
    return !options->input.empty() && options->width > 0 && options->fps > 0 && options->fps <= 240 &&
           options->grid >= 1 && options->grid <= 16 && options->frames >= 0;
}

// Writes what the window shows as a binary PPM.
bool Screenshot(unsigned long window, const std::string& path)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, window, &attributes);
    XImage* image = XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    bool written = false;
    if (image) {
        std::ofstream out(path, std::ios::binary);
        out << "P6\n" << attributes.width << " " << attributes.height << "\n255\n";
        for (int y = 0; y < attributes.height; ++y)
            for (int x = 0; x < attributes.width; ++x) {
                const unsigned long pixel = XGetPixel(image, x, y);
                const char rgb[3] = {char((pixel >> 16) & 0xff), char((pixel >> 8) & 0xff), char(pixel & 0xff)};
                out.write(rgb, 3);
            }
        written = out.good();
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return written;
}

// The screen window: a native X11 window that Qt never paints into, so the
// preview's output owns every pixel.
class VideoWindow : public QWidget {
public:
    VideoWindow()
    {
        setAttribute(Qt::WA_NativeWindow);
        setAttribute(Qt::WA_PaintOnScreen);
        setAttribute(Qt::WA_NoSystemBackground);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    std::function<void()> onFirstExpose;

protected:
    QPaintEngine* paintEngine() const override { return nullptr; }
    void paintEvent(QPaintEvent*) override
    {
        if (onFirstExpose)
            std::exchange(onFirstExpose, nullptr)();
    }
};

// Reads pictures from the input and stores each into every pane's channel,
// paced at the frame rate, as the decoders would.
class Feeder {
public:
    Feeder(CXaPreview& preview, const Options& options, FILE* input)
        : m_preview(preview), m_options(options), m_input(input)
    {
    }
    ~Feeder()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    void Start(std::function<void(long)> done)
    {
        m_thread = std::thread([this, done] { done(Run()); });
    }

private:
    long Run()
    {
        const size_t size = xa::I420Layout(m_options.width, m_options.height).TotalSize();
        std::vector<uint8_t> picture(size);
        const auto period = std::chrono::microseconds(1000000 / m_options.fps);
        auto next = std::chrono::steady_clock::now();
        long count = 0;
        const int channels = m_options.grid * m_options.grid;
        while (!m_stop && (m_options.frames == 0 || count < m_options.frames)) {
            if (std::fread(picture.data(), 1, size, m_input) != size)
                break;
            for (int channel = 0; channel < channels; ++channel)
                m_preview.StorePicture(channel, picture.data(), m_options.width, m_options.height, 0);
            ++count;
            next += period;
            std::this_thread::sleep_until(next);
        }
        return count;
    }

    CXaPreview& m_preview;
    const Options& m_options;
    FILE* m_input;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!ParseOptions(argc, argv, &options)) {
        Usage();
        return 2;
    }
    // The outputs draw into X11 windows, whatever platform the caller's
    // environment asks Qt for.
    Display* probe = XOpenDisplay(nullptr);
    if (!probe) {
        const char* name = std::getenv("DISPLAY");
        std::fprintf(stderr, "preview_demo: cannot open X display %s\n", name && *name ? name : "(DISPLAY not set)");
        return 1;
    }
    XCloseDisplay(probe);
    FILE* input = options.input == "-" ? stdin : std::fopen(options.input.c_str(), "rb");
    if (!input) {
        std::fprintf(stderr, "preview_demo: cannot read %s: %s\n", options.input.c_str(), std::strerror(errno));
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);

    const int width = options.width * options.grid;
    const int height = options.height * options.grid;
    xatools::GridView view(width, height, options.grid, options.grid);
    auto preview = std::make_unique<CXaPreview>(1);
    preview->SetUseOpenGL(options.openGL);
    view.RegisterWith(*preview);

    VideoWindow window;
    window.setWindowTitle(QStringLiteral("preview_demo: %1").arg(options.openGL ? "OpenGL" : "XaRenderer"));
    window.setFixedSize(width, height);
    auto feeder = std::make_unique<Feeder>(*preview, options, input);
    int status = 0;
    window.onFirstExpose = [&] {
        preview->AttachScreenWindow(window.winId(), 0, true);
        feeder->Start([&](long frames) {
            QMetaObject::invokeMethod(&app, [&, frames] {
                std::fprintf(stderr, "preview_demo: %ld picture(s) played\n", frames);
                if (frames == 0)
                    status = 1;
                if (options.screenshot.empty())
                    return;
                // Two more ticks after the last picture: it is on the window.
                const uint64_t drawn = preview->DrawnTicks();
                auto* poll = new QTimer(&app);
                QObject::connect(poll, &QTimer::timeout, [&, drawn, poll] {
                    if (preview->DrawnTicks() < drawn + 2)
                        return;
                    poll->stop();
                    if (!Screenshot(window.winId(), options.screenshot)) {
                        std::fprintf(stderr, "preview_demo: cannot write %s\n", options.screenshot.c_str());
                        status = 1;
                    }
                    app.quit();
                });
                poll->start(10);
            });
        });
    };
    window.show();
    app.exec();
    feeder.reset(); // it stores into the preview
    preview.reset();
    if (input != stdin)
        std::fclose(input);
    return status;
}
