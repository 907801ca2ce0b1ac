// dewarpfile: runs raw I420 pictures through a dewarper of the station in
// place, in the order the view manager drives it (parameters loaded, first
// picture given, opened, loaded again, views moved, then every picture
// dewarped over itself), and writes the dewarped pictures back to back.
//
//   dewarpfile --lens imv|korvel|generic --mount M --view-type T
//              [--view V --pan P --tilt T --zoom Z]...
//              [--lens-values a,b,c,d,rot --fov F] [--option 0|1]
//              --size WxH IN.yuv OUT.yuv [--v360]
//
// --view starts the positions of sub-view V (1 to 4; 1 when not given);
// --pan, --tilt and --zoom set the latest sub-view. --lens-values and --fov
// calibrate the generic lens (rotation in degrees); --option is its dewarp
// option (1 bilinear, the default; 0 nearest pixel). --v360 prints an ffmpeg
// filter chain that makes the same view from the same picture with v360,
// with the positions the dewarper settled on.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/I420Picture.h"
#include "outside/IMV1/ImvGeometry.h"
#include "outside/RuDodiVor/GenericGeometry.h"
#include "outside/dewarp/DewarpEngine.h"
#include "outside/fisheyesw/KorvelGeometry.h"
#include "station/video/IMVPostProcess.h"
#include "station/video/KorvelProcess.h"
#include "station/video/LensDewarpers.h"
#include "station/video/XavoPostProcess.h"
#include "tools/support/OutputFile.h"

namespace {

// One sub-view's positions from the command line. The three flags record which values were given,
// so ParameterOf overwrites only those and keeps what the dewarper reported for the rest.
struct Position {
    float pan = 0.0f;
    float tilt = 0.0f;
    float zoom = 0.0f;
    bool panSet = false, tiltSet = false, zoomSet = false;
};

// The parsed command line. A lens of -1 and a width of 0 mean --lens and --size were not given,
// and ParseOptions refuses both. Views are keyed by sub-view number 1 to 4. Calibrated turns true
// on --lens-values or --fov, and only then does main pass the calibration to the generic lens.
struct Options {
    int lens = -1;
    int mount = 0;
    int viewType = 1;
    std::map<int, Position> views;
    bool calibrated = false;
    // These defaults still reach generic::LensOf in EngineOf when no --lens-values is given.
    float lensValues[5] = {0.5f, 0.5f, 0.5f, 0.5f, 0.0f};
    float fov = 180.0f;
    int option = 1;
    int width = 0;
    int height = 0;
    std::string input;
    std::string output;
    bool v360 = false;
};

// Returns 64, which main passes on as the exit status for any argument problem.
int Usage(const char* problem)
{
    if (problem)
        std::fprintf(stderr, "dewarpfile: %s\n", problem);
    std::fprintf(stderr,
                 "usage: dewarpfile --lens imv|korvel|generic --mount M --view-type T\n"
                 "                  [--view V --pan P --tilt T --zoom Z]... [--lens-values a,b,c,d,rot --fov F]\n"
                 "                  [--option 0|1] --size WxH IN.yuv OUT.yuv [--v360]\n");
    return 64;
}

// True only when the whole text is a number: "1.5x" and "" fail. No range is checked.
bool ParseNumber(const char* text, double& value)
{
    char* end = nullptr;
    value = std::strtod(text, &end);
    return end != text && *end == '\0';
}

// The whole text must be a decimal within ±1000000, so the cast to int below cannot overflow. For
// example, "12a" fails the *end test and "2000000" fails the range.
bool ParseInt(const char* text, int& value)
{
    char* end = nullptr;
    const long parsed = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || parsed < -1000000 || parsed > 1000000)
        return false;
    value = static_cast<int>(parsed);
    return true;
}

// Reads the arguments in one pass, and value() consumes the next one. The local view holds the
// latest --view, so --pan, --tilt and --zoom given before any --view land on sub-view 1. Words not
// starting with "--" are files, and exactly two are needed.
bool ParseOptions(int argc, char** argv, Options& o, std::string& problem)
{
    int view = 1;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // When a value option is the last argument, it fails its branch here and falls through to
        // the "--" test, which reports it as an unknown option.
        const bool hasValue = i + 1 < argc;
        auto value = [&]() -> const char* { return argv[++i]; };
        double number = 0.0;
        if (arg == "--v360") {
            o.v360 = true;
        } else if (arg == "--lens" && hasValue) {
            const std::string name = value();
            o.lens = name == "imv" ? kLensImmerVision : name == "korvel" ? kLensKorvel : name == "generic" ? kLensGeneric : -1;
            if (o.lens < 0)
                return problem = "unknown lens " + name, false;
        } else if ((arg == "--mount" || arg == "--view-type" || arg == "--view" || arg == "--option") && hasValue) {
            int parsed = 0;
            if (!ParseInt(value(), parsed))
                return problem = "bad number after " + arg, false;
            // The lenses' own checks let some numbers no lens has through
            // (the generic lens refuses only 3), so the tool keeps to the
            // documented ones.
            if (arg == "--mount" && (parsed < 0 || parsed > 2))
                return problem = "--mount must be 0 (wall), 1 (ceiling) or 2 (ground)", false;
            if (arg == "--view-type" && (parsed < 1 || parsed > 4))
                return problem = "--view-type must be 1 to 4", false;
            if (arg == "--mount")
                o.mount = parsed;
            else if (arg == "--view-type")
                o.viewType = parsed;
            else if (arg == "--option")
                o.option = parsed;
            else if (parsed < 1 || parsed > 4)
                return problem = "--view must be 1 to 4", false;
            else
                view = parsed;
        } else if ((arg == "--pan" || arg == "--tilt" || arg == "--zoom" || arg == "--fov") && hasValue) {
            if (!ParseNumber(value(), number))
                return problem = "bad number after " + arg, false;
            // Creates the entry for the current sub-view on first use, for --fov as well, with no
            // flags set by it.
            Position& p = o.views[view];
            if (arg == "--pan")
                p.pan = static_cast<float>(number), p.panSet = true;
            else if (arg == "--tilt")
                p.tilt = static_cast<float>(number), p.tiltSet = true;
            else if (arg == "--zoom")
                p.zoom = static_cast<float>(number), p.zoomSet = true;
            else
                o.fov = static_cast<float>(number), o.calibrated = true;
        } else if (arg == "--lens-values" && hasValue) {
            // All five comma-separated values must parse. "1,2,3,4" scans only 4, so it is
            // refused.
            if (std::sscanf(value(), "%f,%f,%f,%f,%f", &o.lensValues[0], &o.lensValues[1], &o.lensValues[2],
                            &o.lensValues[3], &o.lensValues[4]) != 5)
                return problem = "--lens-values needs a,b,c,d,rot", false;
            o.calibrated = true;
        } else if (arg == "--size" && hasValue) {
            // Besides the WxH form, the size must pass IsPictureSizeAllowed. A width of 0 is left
            // as the "not given" mark tested below.
            if (std::sscanf(value(), "%dx%d", &o.width, &o.height) != 2 || !IsPictureSizeAllowed(o.width, o.height))
                return problem = "bad --size", false;
        } else if (arg.rfind("--", 0) == 0) {
            return problem = "unknown option " + arg, false;
        } else {
            files.push_back(arg);
        }
    }
    if (o.lens < 0 || o.width == 0 || files.size() != 2)
        return problem = "--lens, --size, IN and OUT are needed", false;
    o.input = files[0];
    o.output = files[1];
    return true;
}

// The parameter record a pane would hold: view type, mount, and every
// sub-view at the positions given (sub-view 1's for those not given).
FishEyeParameter ParameterOf(FishEyeProcess& dewarper, const Options& o)
{
    FishEyeParameter p;
    // Starting from the dewarper's own record keeps every field not set here as the dewarper has
    // it.
    dewarper.SaveParameter(p);
    p.viewType = o.viewType;
    p.cameraPosition = o.mount;
    p.view = 1;
    // Sub-view V is stored at index V-1. For example, --view 3 --pan 20 writes p.pan[2].
    // ParseOptions keeps V within 1 to 4.
    for (const auto& [view, position] : o.views) {
        if (position.panSet)
            p.pan[view - 1] = position.pan;
        if (position.tiltSet)
            p.tilt[view - 1] = position.tilt;
        if (position.zoomSet)
            p.zoom[view - 1] = position.zoom;
    }
    return p;
}

// The dewarp engine set up as the lens's library set itself up for this
// view, from the positions the dewarper settled on.
dewarp::Engine EngineOf(FishEyeProcess& dewarper, const Options& o)
{
    dewarp::Engine engine;
    FishEyeParameter settled;
    dewarper.SaveParameter(settled);
    // Gives all four sub-views the settled pan and tilt, and turns zoom into a field of view with
    // fovOf. The ImmerVision lens uses zoom as it is, and the generic lens uses
    // generic::FovOfZoom.
    auto positions = [&](double (*fovOf)(float)) {
        for (int v = 1; v <= 4; ++v)
            engine.SetPosition(v, {settled.pan[v - 1], settled.tilt[v - 1], fovOf(settled.zoom[v - 1])});
    };
    if (o.lens == kLensKorvel) {
        // The cast relies on the dewarper made for kLensKorvel being a CKorvelProcess. Its option
        // alone configures the engine, so mount and positions are not set here.
        FisheyeOption option = static_cast<CKorvelProcess&>(dewarper).Option();
        korvel::Configure(engine, option);
        return engine;
    }
    engine.SetMount(o.mount);
    if (o.lens == kLensImmerVision) {
        engine.SetLens(imv::LensOf(static_cast<uint32_t>(o.width), static_cast<uint32_t>(o.height)));
        engine.SetMode(imv::ModeOf(static_cast<unsigned long>(CIMVPostProcess::ViewTypeCode(o.viewType))));
        engine.SetFovLimits(CIMVPostProcess::kMinZoom, CIMVPostProcess::kMaxZoom);
        positions([](float zoom) { return static_cast<double>(zoom); });
        return engine;
    }
    dewarp::LensCircle lens;
    // The field of view is truncated to whole degrees, so 185.7 becomes 185.
    lens.fieldOfView = static_cast<int>(o.fov);
    engine.SetLens(generic::LensOf(lens, o.lensValues[0], o.lensValues[1], o.lensValues[2], o.lensValues[3],
                                   static_cast<float>(o.lensValues[4] * 3.14159265358979323846 / 180.0)));
    dewarp::ViewMode mode = dewarp::ViewMode::Ptz;
    // View type 2 maps to mode 1 and view type 4 to mode 2; view types 1 and 3 map to 0.
    generic::ModeOf(o.viewType == 2 ? 1 : o.viewType == 4 ? 2 : 0, mode);
    engine.SetMode(mode);
    engine.SetFovLimits(generic::kMinZoom, generic::kMaxZoom);
    // Only option 1 is bilinear. Every other number, not just 0, gives the nearest pixel.
    engine.SetBilinear(o.option == 1);
    positions(&generic::FovOfZoom);
    return engine;
}

} // namespace

int main(int argc, char** argv)
{
    Options o;
    std::string problem;
    if (!ParseOptions(argc, argv, o, problem))
        return Usage(problem.c_str());

    std::shared_ptr<FishEyeProcess> dewarper = MakeLensDewarper(o.lens);
    // The combination is checked before either file is opened, so a refused view type leaves no
    // output behind.
    if (!dewarper->IsViewTypeSupported(o.viewType, o.mount) || o.viewType == 0) {
        std::fprintf(stderr, "dewarpfile: view type %d is not offered on mount %d by this lens\n", o.viewType,
                     o.mount);
        return 1;
    }
    std::FILE* in = std::fopen(o.input.c_str(), "rb");
    if (!in) {
        std::fprintf(stderr, "dewarpfile: cannot read %s: %s\n", o.input.c_str(), std::strerror(errno));
        return 1;
    }
    // Pictures go to this stream, and Commit at the end makes the output final. Every failure
    // below skips Commit.
    xatools::OutputFile output(o.output);
    std::string reason;
    std::FILE* out = output.OpenStream(reason);
    if (!out) {
        std::fprintf(stderr, "dewarpfile: cannot write %s: %s\n", o.output.c_str(), reason.c_str());
        std::fclose(in);
        return 1;
    }

    // An I420 picture is a full-size luma plane plus two quarter-size chroma planes, so 1920x1080
    // takes 1920*1080*3/2 = 3110400 bytes. Reads and writes move exactly this many.
    const size_t length = GetI420BufferSize(o.width, o.height);
    std::vector<uint8_t> picture(length);
    FishEyeParameter parameter = ParameterOf(*dewarper, o);
    // This is the first of the two loads; the second comes after Open, on the first picture.
    dewarper->LoadParameter(parameter);
    if (o.lens == kLensGeneric) {
        // The cast relies on the generic lens's dewarper being a CXavoPostProcess. Calibration and
        // option are set before Open.
        auto& generic = static_cast<CXavoPostProcess&>(*dewarper);
        if (o.calibrated)
            generic.SetLensCalibration(o.fov, o.lensValues[0], o.lensValues[1], o.lensValues[2], o.lensValues[3],
                                       o.lensValues[4]);
        generic.SetDewarpOption(o.option);
    }
    int pictures = 0;
    int status = 0;
    // A short read ends the loop, so trailing bytes less than one picture are dropped. End of file
    // and read errors both stop here, and ferror below tells them apart.
    while (std::fread(picture.data(), 1, length, in) == length) {
        const int w = o.width, h = o.height;
        // Only the first picture opens the dewarper. The generic lens gets no SetVideoInfo before
        // Open.
        if (pictures == 0) {
            if (o.lens != kLensGeneric)
                dewarper->SetVideoInfo(picture.data(), w, h);
            if (!dewarper->Open()) {
                std::fprintf(stderr, "dewarpfile: the dewarper did not open\n");
                status = 1;
                break;
            }
            dewarper->LoadParameter(parameter);
            // Positions come from the parameter record, so values not given are the ones
            // SaveParameter reported.
            for (const auto& [view, position] : o.views)
                dewarper->SetSubViewPosition(parameter.pan[view - 1], parameter.tilt[view - 1],
                                             parameter.zoom[view - 1], view);
        }
        bool done;
        if (o.lens == kLensGeneric) {
            // The same buffer is source and destination, so the picture is dewarped over itself.
            done = dewarper->ProcessFrame(picture.data(), w, h, picture.data());
        } else {
            // Other lenses are handed each new picture before UpdateView rewrites it in place.
            dewarper->SetVideoInfo(picture.data(), w, h);
            done = dewarper->UpdateView(picture.data(), static_cast<int>(length));
        }
        if (!done) {
            std::fprintf(stderr, "dewarpfile: picture %d was not dewarped\n", pictures);
            status = 1;
            break;
        }
        // Writes the buffer as dewarping left it.
        if (std::fwrite(picture.data(), 1, length, out) != length) {
            std::perror(o.output.c_str());
            status = 1;
            break;
        }
        ++pictures;
    }
    // A folder opens like a file; its first read fails.
    if (status == 0 && std::ferror(in)) {
        std::fprintf(stderr, "dewarpfile: cannot read %s: %s\n", o.input.c_str(), std::strerror(errno));
        status = 1;
    }
    std::fclose(in);
    // Buffered write errors can first show at fclose. They are reported only when nothing failed
    // earlier.
    if (std::fclose(out) != 0 && status == 0) {
        std::fprintf(stderr, "dewarpfile: cannot write %s: %s\n", o.output.c_str(), std::strerror(errno));
        status = 1;
    }
    // An empty input, or one shorter than a picture, runs no loop pass and is refused here.
    if (status == 0 && pictures == 0) {
        std::fprintf(stderr, "dewarpfile: %s holds no whole %dx%d picture\n", o.input.c_str(), o.width, o.height);
        status = 1;
    }
    if (status == 0 && o.v360) {
        std::string why;
        // Built after processing, so the chain uses the positions the dewarper settled on while
        // dewarping.
        const std::string chain = EngineOf(*dewarper, o).V360Filter(o.width, o.height, &why);
        if (chain.empty()) {
            std::fprintf(stderr, "dewarpfile: no v360 chain: %s\n", why.c_str());
            status = 1;
        } else {
            std::printf("%s\n", chain.c_str());
        }
    }
    // Closed on every path that got past opening both files, and before Commit.
    dewarper->Close();
    if (status == 0 && !output.Commit(reason)) {
        std::fprintf(stderr, "dewarpfile: cannot write %s: %s\n", o.output.c_str(), reason.c_str());
        status = 1;
    }
    return status;
}
