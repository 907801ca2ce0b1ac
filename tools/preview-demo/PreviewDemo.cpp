// Plays a video through the station's decoders and preview (frame store and
// 33 ms render thread) into a window, with the renderer library or with
// OpenGL. The input is an encoded stream file (H.264/H.265 Annex B, MPEG-4
// part 2, Motion JPEG), packed into the station's media payloads and decoded
// by the decoder a live session would make for it:
//
//   ffmpeg -v error -f lavfi -i testsrc2=s=640x360:r=25 -t 20 -c:v libx264 clip.h264
//   build/bin/preview_demo --grid 2 clip.h264
//
// or, with --size, raw I420 as ffmpeg writes it (no decoder):
//
//   ffmpeg -v error -i clip.mp4 -f rawvideo -pix_fmt yuv420p - |
//     build/bin/preview_demo --size 1280x720 --fps 25 -
//
// --grid N shows the stream in N x N panes (each its own channel); --opengl
// draws with OpenGL; --frames K stops after K pictures; --screenshot FILE.ppm
// writes what the window shows once the last picture is drawn and then quits
// (for tests); without it the window stays until it is closed. --tvout TYPE
// WxH OUT.yuv registers a TV-out consumer on output 0 with record 0 of layout
// TYPE, WxH, showing the grid's channels pane by pane, and writes its latest
// composed I420 picture to OUT.yuv once the last picture is drawn; then it
// quits.
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/I420Picture.h"
#include "decoder/XaDecoder.h"
#include "decoder/XaMJPGDecoder.h"
#include "station/video/XaPreview.h"
#include "tools/streampack/AccessUnitReader.h"
#include "tools/streampack/PayloadPacker.h"
#include "tools/support/GridView.h"
#include "tools/support/OutputFile.h"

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
    int tvoutLayout = -1;
    int tvoutWidth = 0;
    int tvoutHeight = 0;
    std::string tvoutFile;
};

void Usage()
{
    std::fprintf(stderr,
                 "usage: preview_demo [--size WxH] [--fps N] [--grid N] [--opengl] [--frames K]\n"
                 "                    [--screenshot FILE.ppm] [--tvout TYPE WxH OUT.yuv] FILE|-\n"
                 "  FILE is an encoded stream (H.264, H.265, MPEG-4, Motion JPEG) decoded by the station;\n"
                 "  with --size it holds raw I420 pictures (ffmpeg -f rawvideo -pix_fmt yuv420p), - reads stdin\n");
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
        } else if (arg == "--tvout" && i + 3 < argc) {
            options->tvoutLayout = std::atoi(argv[++i]);
            if (!ParseSize(argv[++i], &options->tvoutWidth, &options->tvoutHeight))
                return false;
            options->tvoutFile = argv[++i];
            if (options->tvoutLayout < 0 || options->tvoutLayout >= kLayoutTypeCount)
                return false;
        } else if (arg == "--opengl") {
            options->openGL = true;
        } else if (options->input.empty() && (arg == "-" || arg[0] != '-')) {
            options->input = arg;
        } else {
            return false;
        }
    }
    const bool raw = options->width > 0;
    return !options->input.empty() && (raw || options->input != "-") && options->fps > 0 && options->fps <= 240 &&
           options->grid >= 1 && options->grid <= 16 && options->frames >= 0;
}

// The latest picture of TV-out output 0, record 0.
struct TVOutCapture {
    std::mutex mutex;
    std::vector<uint8_t> picture;

    static void Picture(int output, int record, uint8_t* picture, int length, int, int, void* context)
    {
        if (output != 0 || record != 0 || length <= 0)
            return;
        auto* capture = static_cast<TVOutCapture*>(context);
        std::lock_guard lock(capture->mutex);
        capture->picture.assign(picture, picture + length);
    }
    static void End(int, void*) {}

    bool Write(const std::string& path)
    {
        std::lock_guard lock(mutex);
        std::string reason;
        return !picture.empty()
            && xatools::WriteOutputFile(path, std::string(picture.begin(), picture.end()), reason);
    }
};

// Registers the capture on output 0 with record 0 showing the grid's
// channels.
void StartTVOut(CXaPreview& preview, const Options& options, TVOutCapture& capture)
{
    _TVOUT_PARAM param = DefaultTVOutParam();
    param.layoutType = options.tvoutLayout;
    param.width = options.tvoutWidth;
    param.height = options.tvoutHeight;
    param.enabled = 1;
    for (int pane = 0; pane < options.grid * options.grid; ++pane)
        param.paneChannel[pane] = pane;
    preview.SetTVOutParam(0, 0, &param);
    preview.RegisterTVOutMgrCallback(reinterpret_cast<void*>(&TVOutCapture::Picture), &capture, 0);
    preview.RegisterTVOutMgrCallbackEnd(reinterpret_cast<void*>(&TVOutCapture::End), &capture, 0);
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
        std::string ppm = "P6\n" + std::to_string(attributes.width) + " " + std::to_string(attributes.height)
            + "\n255\n";
        for (int y = 0; y < attributes.height; ++y)
            for (int x = 0; x < attributes.width; ++x) {
                const unsigned long pixel = XGetPixel(image, x, y);
                const char rgb[3] = {char((pixel >> 16) & 0xff), char((pixel >> 8) & 0xff), char(pixel & 0xff)};
                ppm.append(rgb, 3);
            }
        std::string reason;
        written = xatools::WriteOutputFile(path, ppm, reason);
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

// Hands pictures to the preview from a thread of its own, paced at the
// frame rate, as the decoders do; `done` gets the number of pictures.
class Feeder {
public:
    virtual ~Feeder()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    void Start(std::function<void(long)> done)
    {
        m_thread = std::thread([this, done] { done(Run()); });
    }

protected:
    Feeder(CXaPreview& preview, const Options& options) : m_preview(preview), m_options(options) {}
    virtual long Run() = 0;
    // Derived destructors call this before their members go.
    void Join()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    void StoreInEveryPane(const uint8_t* picture, int width, int height)
    {
        for (int channel = 0; channel < m_options.grid * m_options.grid; ++channel)
            m_preview.StorePicture(channel, picture, width, height, 0);
    }
    bool MorePictures(long count) const { return !m_stop && (m_options.frames == 0 || count < m_options.frames); }

    CXaPreview& m_preview;
    const Options& m_options;
    std::atomic<bool> m_stop{false};

private:
    std::thread m_thread;
};

// Raw I420 pictures read straight from the input.
class RawFeeder : public Feeder {
public:
    RawFeeder(CXaPreview& preview, const Options& options, FILE* input) : Feeder(preview, options), m_input(input) {}
    ~RawFeeder() override { Join(); }

private:
    long Run() override
    {
        const size_t size = GetI420BufferSize(m_options.width, m_options.height);
        std::vector<uint8_t> picture(size);
        const auto period = std::chrono::microseconds(1000000 / m_options.fps);
        auto next = std::chrono::steady_clock::now();
        long count = 0;
        while (MorePictures(count)) {
            if (std::fread(picture.data(), 1, size, m_input) != size)
                break;
            StoreInEveryPane(picture.data(), m_options.width, m_options.height);
            ++count;
            next += period;
            std::this_thread::sleep_until(next);
        }
        return count;
    }

    FILE* m_input;
};

// An encoded stream: its access units go, packed into the station's payloads,
// through the decoder a live session would make, whose callback stores each
// picture as the live view does.
class StreamFeeder : public Feeder {
public:
    StreamFeeder(CXaPreview& preview, const Options& options, xastream::StreamFile file, std::string fourcc)
        : Feeder(preview, options), m_file(std::move(file)), m_fourcc(std::move(fourcc))
    {
    }
    ~StreamFeeder() override { Join(); }

    // False with the reason printed when the station does not decode it.
    bool Open()
    {
        const std::string record =
            xastream::MakeFormatRecord(m_fourcc, static_cast<uint16_t>(m_file.width),
                                       static_cast<uint16_t>(m_file.height), false);
        if (m_fourcc == "XAMJ")
            m_decoder = std::make_unique<CXaMJPGDecoder>(0);
        else
            m_decoder = std::make_unique<CXaDecoder>(0);
        if (m_decoder->Open(reinterpret_cast<const uint8_t*>(record.data()), static_cast<int>(record.size())) != 1) {
            std::fprintf(stderr, "preview_demo: the station does not decode FOURCC %s\n", m_fourcc.c_str());
            return false;
        }
        m_decoder->SetCallback(&OnDecoded, this);
        // A file is not a live stream: with the clock held still no picture
        // counts as late, however slow the machine.
        m_decoder->SetTickSource([] { return 0u; });
        return true;
    }

private:
    static void OnDecoded(int, const uint8_t* data, int, const DecodedFrameInfo* info, int, int, void* context)
    {
        auto* self = static_cast<StreamFeeder*>(context);
        if (info->words[DecodedFrameInfo::kKind] != 1)
            return;
        self->StoreInEveryPane(data, static_cast<int>(info->words[DecodedFrameInfo::kWidth]),
                               static_cast<int>(info->words[DecodedFrameInfo::kHeight]));
        ++self->m_decoded;
    }

    long Run() override
    {
        m_decoder->Start();
        xastream::PackOptions pack;
        pack.frameTimeMs = static_cast<uint32_t>(1000 / m_options.fps);
        pack.allKeys = m_fourcc == "XAMJ";
        const auto period = std::chrono::microseconds(1000000 / m_options.fps);
        auto next = std::chrono::steady_clock::now();
        uint32_t stamp = 0;
        long pushed = 0;
        for (const std::string& payload : xastream::PackVideoPayloads(m_file.units, pack)) {
            if (!MorePictures(pushed))
                break;
            stamp += pack.frameTimeMs;
            m_decoder->PushData(reinterpret_cast<const uint8_t*>(payload.data()), static_cast<int>(payload.size()),
                                1, {stamp}, true);
            ++pushed;
            next += period;
            std::this_thread::sleep_until(next);
        }
        while (!m_stop && m_decoder->GetQueueCount() > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // The thread finishes the picture in hand before it stops.
        m_decoder->StopDecoding();
        m_decoder->Close();
        return m_decoded;
    }

    xastream::StreamFile m_file;
    std::string m_fourcc;
    std::unique_ptr<CAVDecoder> m_decoder;
    std::atomic<long> m_decoded{0};
};

// The feeder for the input named in the options; null (reason printed) when
// the input cannot be read. Sets the picture size of encoded streams.
std::unique_ptr<Feeder> MakeFeeder(CXaPreview& preview, Options& options, FILE** rawInput)
{
    if (options.width > 0) {
        *rawInput = options.input == "-" ? stdin : std::fopen(options.input.c_str(), "rb");
        if (!*rawInput) {
            std::fprintf(stderr, "preview_demo: cannot read %s: %s\n", options.input.c_str(), std::strerror(errno));
            return nullptr;
        }
        return std::make_unique<RawFeeder>(preview, options, *rawInput);
    }
    xastream::StreamFile file;
    std::string error;
    if (!xastream::ReadStreamFile(options.input, file, &error)) {
        std::fprintf(stderr, "preview_demo: cannot read %s: %s\n", options.input.c_str(), error.c_str());
        return nullptr;
    }
    const std::string fourcc = xastream::FourccForCodec(file.codecName);
    if (fourcc.empty() || file.width <= 0 || file.height <= 0) {
        std::fprintf(stderr, "preview_demo: %s is no video stream the station decodes (%s)\n",
                     options.input.c_str(), file.codecName.c_str());
        return nullptr;
    }
    options.width = file.width;
    options.height = file.height;
    auto feeder = std::make_unique<StreamFeeder>(preview, options, std::move(file), fourcc);
    return feeder->Open() ? std::move(feeder) : nullptr;
}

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
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);

    auto preview = std::make_unique<CXaPreview>(1);
    preview->SetUseOpenGL(options.openGL);
    FILE* input = nullptr;
    std::unique_ptr<Feeder> feeder = MakeFeeder(*preview, options, &input);
    if (!feeder)
        return 1;
    const int width = options.width * options.grid;
    const int height = options.height * options.grid;
    xatools::GridView view(width, height, options.grid, options.grid);
    view.RegisterWith(*preview);
    TVOutCapture tvout;
    if (!options.tvoutFile.empty())
        StartTVOut(*preview, options, tvout);
    const bool quitAfterLast = !options.screenshot.empty() || !options.tvoutFile.empty();

    VideoWindow window;
    window.setWindowTitle(QStringLiteral("preview_demo: %1").arg(options.openGL ? "OpenGL" : "XaRenderer"));
    window.setFixedSize(width, height);
    int status = 0;
    window.onFirstExpose = [&] {
        preview->AttachScreenWindow(window.winId(), 0, true);
        feeder->Start([&](long frames) {
            QMetaObject::invokeMethod(&app, [&, frames] {
                std::fprintf(stderr, "preview_demo: %ld picture(s) played\n", frames);
                if (frames == 0)
                    status = 1;
                if (!quitAfterLast)
                    return;
                // Two more ticks after the last picture: it is on the window.
                const uint64_t drawn = preview->DrawnTicks();
                auto* poll = new QTimer(&app);
                QObject::connect(poll, &QTimer::timeout, [&, drawn, poll] {
                    if (preview->DrawnTicks() < drawn + 2)
                        return;
                    poll->stop();
                    if (!options.screenshot.empty() && !Screenshot(window.winId(), options.screenshot)) {
                        std::fprintf(stderr, "preview_demo: cannot write %s\n", options.screenshot.c_str());
                        status = 1;
                    }
                    if (!options.tvoutFile.empty() && !tvout.Write(options.tvoutFile)) {
                        std::fprintf(stderr, "preview_demo: cannot write %s\n", options.tvoutFile.c_str());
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
    if (input && input != stdin)
        std::fclose(input);
    return status;
}
