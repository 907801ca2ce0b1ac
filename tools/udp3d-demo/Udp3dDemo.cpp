// udp3d_demo: shows what the renderer library's 3D calibration drawer draws:
// a grey camera picture, the ground grid and the person models, in a window
// of its own on the X display, and writes the window's picture as a PPM.
//
//   udp3d_demo --size WxH --distance D --tilt T --fov F
//              [--model X,Y,ANGLE[,h]]... [--frames N] --screenshot O.ppm
//
// Each --model adds a person standing at X, Y (metres), turned by ANGLE
// (radians), highlighted with ",h"; the drawer shows at most two. The scene
// is drawn N times (default 8; a highlighted model glows more with every
// frame up to the sixth). Exit status 0 when the screenshot was written,
// 2 for bad arguments, 1 when there is no display or nothing to grab.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "renderer/XaRenderer.h"
#include "tools/support/OutputFile.h"

namespace {

// Filled by ParseOptions: width and height are 16 to 4096, fov lies strictly between 0 and 180,
// frames is 1 to 1000, and models keeps the --model values in the order they were given.
struct Options {
    int width = 0;
    int height = 0;
    float distance = 0;
    float tilt = 0;
    float fov = 0;
    bool haveCamera = false;
    int frames = 8;
    std::vector<UDP3DModel> models;
    std::string screenshot;
};

int Usage(const char* problem)
{
    std::fprintf(stderr,
                 "udp3d_demo: %s\nusage: udp3d_demo --size WxH --distance D --tilt T --fov F "
                 "[--model X,Y,ANGLE[,h]]... [--frames N] --screenshot O.ppm\n",
                 problem);
    return 2;
}

// sscanf reads three floats and an optional flag of up to seven characters. "1,2,0.5" converts 3
// fields and is not highlighted, "1,2,0.5,h" converts 4 and is highlighted, "1,2,0.5,x" is
// refused, and fewer than three numbers are refused.
bool ParseModel(const char* text, UDP3DModel& model)
{
    char flag[8] = {};
    const int read = std::sscanf(text, "%f,%f,%f,%7s", &model.x, &model.y, &model.angle, flag);
    if (read < 3)
        return false;
    if (read == 4 && std::strcmp(flag, "h") != 0)
        return false;
    model.highlight = read == 4 ? 1 : 0;
    return true;
}

// Every option takes the next argument as its value, so an option at the end with no value fails.
// seen collects one bit per required option (size 1, distance 2, tilt 4, fov 8, screenshot 16),
// and all five make 31. A repeated option overwrites its earlier value, except --model, which adds
// another model. On failure, problem points at a fixed message for Usage.
bool ParseOptions(int argc, char** argv, Options& o, const char*& problem)
{
    int seen = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) {
            problem = "an option lacks its value";
            return false;
        }
        const char* value = argv[++i];
        char tail = 0;
        if (arg == "--size") {
            // The trailing %c catches leftover text: "640x480" converts 2 fields and passes, while
            // "640x480p" converts 3 and is refused.
            if (std::sscanf(value, "%dx%d%c", &o.width, &o.height, &tail) != 2 || o.width < 16 || o.height < 16 ||
                o.width > 4096 || o.height > 4096) {
                problem = "--size wants WxH, each 16..4096";
                return false;
            }
            seen |= 1;
        } else if (arg == "--distance" || arg == "--tilt" || arg == "--fov") {
            float& target = arg == "--distance" ? o.distance : arg == "--tilt" ? o.tilt : o.fov;
            if (std::sscanf(value, "%f%c", &target, &tail) != 1) {
                problem = "--distance, --tilt and --fov want numbers";
                return false;
            }
            seen |= arg == "--distance" ? 2 : arg == "--tilt" ? 4 : 8;
        } else if (arg == "--model") {
            UDP3DModel model;
            if (!ParseModel(value, model)) {
                problem = "--model wants X,Y,ANGLE or X,Y,ANGLE,h";
                return false;
            }
            o.models.push_back(model);
        } else if (arg == "--frames") {
            // atoi yields 0 for text that is not a number, and the range check then refuses it.
            o.frames = std::atoi(value);
            if (o.frames < 1 || o.frames > 1000) {
                problem = "--frames wants 1..1000";
                return false;
            }
        } else if (arg == "--screenshot") {
            o.screenshot = value;
            seen |= 16;
        } else {
            problem = "unknown option";
            return false;
        }
    }
    // The fov range is checked after the loop because the options can come in any order.
    if (seen != 31 || o.fov <= 0 || o.fov >= 180) {
        problem = "--size, --distance, --tilt, --fov (0..180) and --screenshot are needed";
        return false;
    }
    return true;
}

struct Scene {
    IUDP3DDrawHelper* drawer = nullptr;
    Options* options = nullptr;
};

// The drawer calls this with the Scene registered in main. It passes the camera values and all the
// models as one array.
void DrawScene(void* data)
{
    auto* scene = static_cast<Scene*>(data);
    Options& o = *scene->options;
    scene->drawer->Draw3DScene(o.distance, o.tilt, o.fov, 0, 0, static_cast<unsigned>(o.models.size()),
                               o.models.data());
}

bool WritePpm(Display* display, Window window, int width, int height, const std::string& path)
{
    // Reads the window's pixels and writes them as a binary PPM. A 640x480 window gives the header
    // "P6\n640 480\n255\n" followed by 921600 bytes. Red, green and blue are taken from bits 16, 8
    // and 0 of each pixel value.
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height),
                              AllPlanes, ZPixmap);
    if (image == nullptr)
        return false;
    std::string ppm = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            const char rgb[3] = {static_cast<char>(pixel >> 16), static_cast<char>(pixel >> 8),
                                 static_cast<char>(pixel)};
            ppm.append(rgb, 3);
        }
    std::string reason;
    const bool written = xatools::WriteOutputFile(path, ppm, reason);
    XDestroyImage(image);
    return written;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    const char* problem = nullptr;
    if (!ParseOptions(argc, argv, options, problem))
        return Usage(problem);
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "udp3d_demo: no X display\n");
        return 1;
    }
    const int screen = DefaultScreen(display);
    const Window window =
        XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, static_cast<unsigned>(options.width),
                            static_cast<unsigned>(options.height), 0, 0, BlackPixel(display, screen));
    XStoreName(display, window, "udp3d_demo");
    XSelectInput(display, window, StructureNotifyMask);
    XMapWindow(display, window);
    // Waits until the server reports the window as mapped, so the drawer is initialised on a
    // window that is already on screen.
    for (XEvent event;;) {
        XNextEvent(display, &event);
        if (event.type == MapNotify)
            break;
    }

    IUDP3DDrawHelper* drawer = CreateUDP3DDrawHelper();
    if (drawer == nullptr)
        return 1;
    drawer->Init(window);
    // The camera picture: mid grey.
    const int width = options.width & ~1;
    const int height = options.height & ~1;
    std::vector<uint8_t> grey(size_t(width) * height * 3 / 2, 128);
    drawer->UpdateFrame(width, height, IUDP3DDrawHelper::kFormatI420, 0, grey.data());
    // The callback gets scene's address, so scene must stay alive across the Render loop below.
    Scene scene{drawer, &options};
    drawer->SetDrawCallback(&DrawScene, &scene);
    for (int frame = 0; frame < options.frames; ++frame)
        drawer->Render();
    const bool written = WritePpm(display, window, options.width, options.height, options.screenshot);
    // The drawer is released before the window it was initialised on is destroyed.
    ReleaseUDP3DDrawHelper(&drawer);
    XDestroyWindow(display, window);
    XCloseDisplay(display);
    if (!written) {
        std::fprintf(stderr, "udp3d_demo: the screenshot cannot be taken or written\n");
        return 1;
    }
    // Prints elements 12 to 14 of each model's world array after rendering, with models numbered
    // from 0 in the order given.
    for (size_t i = 0; i < options.models.size(); ++i) {
        const float* m = options.models[i].world;
        std::printf("model %zu at %.3f %.3f %.3f\n", i, m[12], m[13], m[14]);
    }
    return 0;
}
