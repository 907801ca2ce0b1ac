// The three dewarpers' rules: ImmerVision view codes, its six tries and quad
// loading; Korvel's option words, clamps and shifts; the generic dewarper's
// calibration, work buffer, outline and library loading. The ImmerVision and
// Korvel libraries are the real ones (a recording camera or entry points
// where a count matters); the generic dewarper opens a recording engine
// library of the tests, the real one, or none.
#include "station/video/IMVPostProcess.h"
#include "station/video/KorvelProcess.h"
#include "station/video/LensDewarpers.h"
#include "station/video/XavoPostProcess.h"
#include "tests/station/video/fakes/RuDodiVorRecorder.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <vector>

#include "common/I420Picture.h"
#include "platform/DynamicLibrary.h"

namespace {

// Builds a flat I420 picture: every byte starts at 128, then the first width x height bytes (the
// luma plane) get luma. For 640 x 480 that is 307200 luma bytes, and the chroma bytes after them
// stay 128.
std::vector<uint8_t> Picture(int width, int height, uint8_t luma = 100)
{
    std::vector<uint8_t> picture(GetI420BufferSize(width, height), 128);
    // The product is taken in size_t before it is added to the iterator, so large sizes do not go
    // through int arithmetic.
    std::fill(picture.begin(), picture.begin() + static_cast<size_t>(width) * height, luma);
    return picture;
}

// The real camera interface, counting what the dewarper asks of it and
// refusing the first `refusals` SetVideoParams.
struct CameraLog {
    // Counts every SetVideoParams call, refused ones included, which is how the tests count Open's
    // tries.
    int videoParams = 0;
    // The first this many SetVideoParams calls answer IMV_ERROR_BUFFER; later calls reach the
    // library.
    int refusals = 0;
    // The view argument of each SetPosition call, in call order; the quad test compares it with
    // {1, 2, 3, 4}.
    std::vector<unsigned long> positionViews;
    std::vector<unsigned long> viewCodes;
};

// Each override writes to the shared log and then forwards to the real IMV_CameraInterface, so the
// library's answers are kept. The log is held by reference, so it must outlive the camera; the
// tests declare it before the dewarper.
class RecordingCamera : public IMV_CameraInterface {
public:
    explicit RecordingCamera(CameraLog& log) : m_log(log) {}
    unsigned long SetVideoParams(IMV_Buffer* in, IMV_Buffer* out, unsigned long format, unsigned long view,
                                 unsigned long position) override
    {
        // The count is raised first, so call n is refused while n <= refusals. With refusals 5,
        // calls 1 to 5 fail and call 6 reaches the library.
        if (++m_log.videoParams <= m_log.refusals)
            return IMV_ERROR_BUFFER;
        return IMV_CameraInterface::SetVideoParams(in, out, format, view, position);
    }
    unsigned long SetPosition(float* pan, float* tilt, float* zoom, unsigned long mode, unsigned long view) override
    {
        m_log.positionViews.push_back(view);
        return IMV_CameraInterface::SetPosition(pan, tilt, zoom, mode, view);
    }
    unsigned long SetViewType(unsigned long code) override
    {
        m_log.viewCodes.push_back(code);
        return IMV_CameraInterface::SetViewType(code);
    }

private:
    CameraLog& m_log;
};

// The maker captures the log by reference, so every camera the dewarper makes writes into the same
// log.
CIMVPostProcess::CameraMaker Recording(CameraLog& log)
{
    return [&log] { return std::make_unique<RecordingCamera>(log); };
}

TEST(IMVPostProcess, StartsAtTheLibrarysViewAndMapsViewTypes)
{
    CIMVPostProcess dewarper;
    FishEyeParameter p;
    dewarper.SaveParameter(p);
    EXPECT_EQ(p.viewType, 0);
    EXPECT_EQ(p.cameraPosition, 2);
    EXPECT_EQ(p.view, 1);
    for (int v = 0; v < 4; ++v) {
        // bit_cast compares the exact float bits, so any rounding change in the library's starting
        // tilt or zoom fails here, not just a large one.
        EXPECT_EQ(std::bit_cast<uint32_t>(p.tilt[v]), 0x4215E434u);
        EXPECT_EQ(std::bit_cast<uint32_t>(p.zoom[v]), 0x42B4001Bu);
        EXPECT_EQ(p.pan[v], 0.0f);
    }
    struct Case {
        int viewType, code;
        bool supported;
        const char* mode;
        const char* origin;
    };
    // View types 3 and 5 have code -1, are unsupported and have empty menu texts. Types 0 and 1
    // share code 0 but have different menu texts.
    const Case cases[] = {
        {0, 0, true, "Back to Video", "Origin"},
        {1, 0, true, "Immer Vision PTZ_PTZ mode", "PTZ mode"},
        {2, 1, true, "Immer Vision PTZ_Quad mode", "Quad mode"},
        {3, -1, false, "", ""},
        {4, 2, true, "Immer Vision PTZ_Perimeter mode", "Perimeter mode"},
        {5, -1, false, "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CIMVPostProcess::ViewTypeCode(c.viewType), c.code) << c.viewType;
        EXPECT_EQ(dewarper.IsViewTypeSupported(c.viewType, 0), c.supported) << c.viewType;
        EXPECT_EQ(dewarper.GetModeMenuText(c.viewType), c.mode);
        EXPECT_EQ(dewarper.GetOriginMenuText(c.viewType), c.origin);
    }
}

TEST(IMVPostProcess, OpensWithinSixTriesAndLoadsQuadViews)
{
    std::vector<uint8_t> picture = Picture(640, 480);
    struct Case {
        int refusals;
        bool opens;
        int tries;
    };
    // A refusal count of 5 opens on try 6. Counts of 6 and 9 both stop after six tries and fail,
    // so Open never tries more than six times.
    for (const Case c : {Case{0, true, 1}, Case{5, true, 6}, Case{6, false, 6}, Case{9, false, 6}}) {
        CameraLog log;
        log.refusals = c.refusals;
        CIMVPostProcess dewarper(Recording(log));
        dewarper.SetViewType(1);
        // The expected try counts include no call from this Open, so without a picture Open fails
        // before SetVideoParams is called.
        EXPECT_FALSE(dewarper.Open()) << "no picture yet";
        dewarper.SetVideoInfo(picture.data(), 640, 480);
        EXPECT_EQ(dewarper.Open(), c.opens) << c.refusals;
        EXPECT_EQ(log.videoParams, c.tries) << c.refusals;
    }

    CIMVPostProcess typeThree;
    FishEyeParameter three;
    three.Set(3, 1, 1, 0, 45, 90);
    // LoadParameter keeps type 3 in the stored record even though SetViewType rejects it, and Open
    // then fails on the missing code.
    typeThree.LoadParameter(three);
    typeThree.SetVideoInfo(picture.data(), 640, 480);
    // The record's copy holds type 3, which has no code.
    EXPECT_FALSE(typeThree.Open());
    CIMVPostProcess refused;
    refused.SetVideoInfo(picture.data(), 640, 480);
    ASSERT_TRUE(refused.Open());
    refused.Close();
    // SetViewType never stores type 3.
    EXPECT_FALSE(refused.SetViewType(3));
    EXPECT_EQ(refused.GetViewType(), 0);

    // A quad record loads all four sub-views, any other sub-view 1 only.
    for (int viewType : {1, 2, 4}) {
        CameraLog log;
        CIMVPostProcess dewarper(Recording(log));
        dewarper.SetVideoInfo(picture.data(), 640, 480);
        ASSERT_TRUE(dewarper.Open());
        // The log is cleared after Open so that only the SetPosition calls made by LoadParameter
        // are compared.
        log.positionViews.clear();
        FishEyeParameter p;
        p.Set(viewType, 1, 1, 10, 50, 60);
        dewarper.LoadParameter(p);
        const std::vector<unsigned long> expected =
            viewType == 2 ? std::vector<unsigned long>{1, 2, 3, 4} : std::vector<unsigned long>{1};
        EXPECT_EQ(log.positionViews, expected) << viewType;
        // Loading also sends the record's view type to the camera as its code.
        EXPECT_EQ(log.viewCodes.back(), static_cast<unsigned long>(CIMVPostProcess::ViewTypeCode(viewType)));
    }
}

TEST(IMVPostProcess, ViewChangesFollowTheLibrary)
{
    std::vector<uint8_t> picture = Picture(640, 480);
    CIMVPostProcess dewarper;
    // Without a camera interface moves and mounts are refused, types kept.
    EXPECT_FALSE(dewarper.SetSubViewPosition(1, 2, 3, 1));
    EXPECT_FALSE(dewarper.SetMountPosition(1));
    // The call answers false but the type is still stored, as the following GetViewType shows.
    EXPECT_FALSE(dewarper.SetViewType(1));
    EXPECT_EQ(dewarper.GetViewType(), 1);
    EXPECT_FALSE(dewarper.SetViewType(0));
    EXPECT_EQ(dewarper.GetViewType(), 0);

    dewarper.SetVideoInfo(picture.data(), 640, 480);
    ASSERT_TRUE(dewarper.Open());
    EXPECT_TRUE(dewarper.SetViewType(1));
    EXPECT_TRUE(dewarper.SetMountPosition(1));
    EXPECT_FALSE(dewarper.SetMountPosition(7));
    EXPECT_EQ(dewarper.GetMountPosition(), 1);
    // The settled position is read back: zoom within 40..170, tilt 0..90.
    EXPECT_TRUE(dewarper.SetSubViewPosition(370, 120, 200, 3));
    float pan = 0, tilt = 0, zoom = 0;
    dewarper.GetSubViewPosition(pan, tilt, zoom, 3);
    EXPECT_FLOAT_EQ(pan, 10.0f);
    EXPECT_FLOAT_EQ(tilt, 90.0f);
    EXPECT_FLOAT_EQ(zoom, 170.0f);
    EXPECT_EQ(dewarper.GetCurrentSubView(), 3);
    // The shift is added to the settled values: pan 10 + 5 = 15, tilt 90 - 30 = 60 and zoom 170 -
    // 100 = 70, all within range.
    EXPECT_TRUE(dewarper.ShiftSubView(5, -30, -100, 3));
    dewarper.GetSubViewPosition(pan, tilt, zoom, 3);
    EXPECT_FLOAT_EQ(pan, 15.0f);
    EXPECT_FLOAT_EQ(tilt, 60.0f);
    EXPECT_FLOAT_EQ(zoom, 70.0f);
    for (int view : {0, 5})
        EXPECT_FALSE(dewarper.SetSubViewPosition(0, 0, 90, view));

    // UpdateView: a short destination is refused and left as it was.
    const int length = static_cast<int>(GetI420BufferSize(640, 480));
    std::vector<uint8_t> destination(static_cast<size_t>(length), 7);
    // One byte less than a full 640 x 480 I420 picture is refused before anything is written, so
    // the first byte is still 7.
    EXPECT_FALSE(dewarper.UpdateView(destination.data(), length - 1));
    EXPECT_EQ(destination.front(), 7);
    EXPECT_TRUE(dewarper.UpdateView(destination.data(), length));
    // This index is the centre luma pixel. The flat picture of luma 100 stays 100 after dewarping.
    EXPECT_EQ(destination[240 * 640 + 320], 100);

    EXPECT_EQ(dewarper.GetLensCount(), 1);
    EXPECT_EQ(dewarper.GetLensName(0), "A0IFV");
    EXPECT_EQ(dewarper.GetLensName(1), "");
    EXPECT_TRUE(dewarper.IsSizeChanged(320, 240));
    EXPECT_FALSE(dewarper.IsSizeChanged(640, 480));
    EXPECT_TRUE(dewarper.Close());
    EXPECT_FALSE(dewarper.UpdateView(destination.data(), length)); // closed
}

TEST(IMVPostProcess, PerimeterNeedsACeilingOrGroundMount)
{
    struct Case {
        int viewType, mount;
        bool ready;
    };
    // Perimeter (type 4) is ready only with mount 1 or 2. PTZ and quad are ready with mount 0.
    for (const Case c : {Case{4, 0, false}, Case{4, 1, true}, Case{4, 2, true}, Case{1, 0, true}, Case{2, 0, true}}) {
        CIMVPostProcess dewarper;
        FishEyeParameter p;
        p.Set(c.viewType, c.mount, 1, 0, 45, 90);
        dewarper.LoadParameter(p);
        EXPECT_EQ(dewarper.IsReady(), c.ready) << c.viewType << " " << c.mount;
    }
}

// Entry points that count calls and can refuse frames.
struct KorvelLog {
    // Calls made to each entry point. When refuseOption is nonzero, setOption answers
    // kFisheyeErrorOption without reaching the library.
    int initial = 0, setOption = 0, oneFrame = 0, release = 0;
    int refuseOption = 0;
};
// The entry-point lambdas capture nothing, so their counters live in this global. The frame test
// resets it before use.
KorvelLog g_korvel;

FisheyeswEntryPoints RecordingEntryPoints()
{
    FisheyeswEntryPoints e;
    // The comma operator counts the call first and then returns the real library's result.
    e.initial = [](void** h, uint32_t v) { return ++g_korvel.initial, Fisheye_Initial(h, v); };
    e.setOption = [](void* h, const FisheyeOption* o) {
        ++g_korvel.setOption;
        // A refused call is still counted, so setOption shows tries, not successes.
        return g_korvel.refuseOption ? kFisheyeErrorOption : Fisheye_SetOption(h, o);
    };
    e.oneFrame = [](void* h) { return ++g_korvel.oneFrame, Fisheye_OneFrame(h); };
    e.release = [](void** h) { return ++g_korvel.release, Fisheye_Release(h); };
    return e;
}

TEST(KorvelProcess, WordsClampAndShiftByMountAndMode)
{
    struct Case {
        const char* what;
        int mount, viewType;
        bool shift;
        float pan, tilt, zoom;
        int startZoom;
        int panWord, tiltWord, rotationWord, zoomWord, panoramaWord;
    };
    // Worked rows: on a wall mount (0), pan is clamped to -36..36, tilt bottoms out at -43 and
    // zoom tops out at 1600. With mount 1 or 2 a rectilinear pan goes to the rotation word (-400
    // gives -40, a ground shift of 5 gives 50). Panoramas use only pan, as panoramaRotation (725
    // gives 5, a dual shift of -4 gives -40). A NaN zoom gives 100.
    const Case cases[] = {
        {"wall clamps pan", 0, 1, false, 50, 0, 200, 100, 36, 0, 0, 200, 0},
        {"ceiling turns", 1, 1, false, -400, 0, 0, 100, 0, 0, -40, 100, 0},
        {"tilt and zoom clamp", 0, 1, false, -50, -60, 5000, 100, -36, -43, 0, 1600, 0},
        {"zoom shift in is down", 0, 1, true, 0, 0, 200, 1000, 0, 0, 0, 100, 0},
        {"ground shift turns x10", 2, 1, true, 5, 3, -10, 100, 0, 3, 50, 200, 0},
        {"panorama takes pan only", 1, 3, false, 725, 20, 300, 100, 0, 0, 0, 100, 5},
        {"dual shift x10", 1, 4, true, -4, 20, 300, 100, 0, 0, 0, 100, -40},
        {"huge values saturate", 0, 1, false, 1e30f, -1e30f, NAN, 100, 36, -43, 0, 100, 0},
    };
    for (const Case& c : cases) {
        CKorvelProcess dewarper;
        dewarper.SetMountPosition(c.mount);
        dewarper.SetViewType(c.viewType);
        // 100 is the starting zoom, so only the other start values are set first, through sub-view
        // 1.
        if (c.startZoom != 100)
            dewarper.SetSubViewPosition(0, 0, static_cast<float>(c.startZoom), 1);
        const bool moved = c.shift ? dewarper.ShiftSubView(c.pan, c.tilt, c.zoom, 1)
                                   : dewarper.SetSubViewPosition(c.pan, c.tilt, c.zoom, 1);
        ASSERT_TRUE(moved) << c.what;
        const FisheyeOption o = dewarper.Option();
        EXPECT_EQ(o.pan, c.panWord) << c.what;
        EXPECT_EQ(o.tilt, c.tiltWord) << c.what;
        EXPECT_EQ(o.rotation, c.rotationWord) << c.what;
        EXPECT_EQ(o.zoom, static_cast<uint32_t>(c.zoomWord)) << c.what;
        EXPECT_EQ(o.panoramaRotation, c.panoramaWord) << c.what;
        // The pane's positions mirror the words.
        FishEyeParameter p;
        dewarper.SaveParameter(p);
        EXPECT_EQ(p.pan[0], static_cast<float>(c.panWord)) << c.what;
        EXPECT_EQ(p.zoom[0], static_cast<float>(c.zoomWord)) << c.what;
        // The rotation word is mirrored into pan[1] only for a turned rectilinear view, and the
        // panorama word into tilt[1] only for types 3 and above.
        if (c.viewType == 1 && c.mount != 0) {
            EXPECT_EQ(p.pan[1], static_cast<float>(c.rotationWord)) << c.what;
        }
        if (c.viewType >= 3) {
            EXPECT_EQ(p.tilt[1], static_cast<float>(c.panoramaWord)) << c.what;
        }
    }
    CKorvelProcess dewarper;
    // Only sub-view 1 exists: moves on 2 or 0 fail, and SetCurrentSubView(3) answers true but
    // leaves the current sub-view at 1.
    EXPECT_FALSE(dewarper.SetSubViewPosition(0, 0, 100, 2));
    EXPECT_FALSE(dewarper.ShiftSubView(0, 0, 100, 0));
    EXPECT_TRUE(dewarper.SetCurrentSubView(3));
    EXPECT_EQ(dewarper.GetCurrentSubView(), 1);
}

TEST(KorvelProcess, ViewTypesAndLoadingFollowTheModes)
{
    CKorvelProcess dewarper;
    EXPECT_TRUE(dewarper.SetViewType(3));
    EXPECT_EQ(dewarper.Option().mode, 1);
    // Type 2 is refused but still stored, and the library mode from type 3 stays 1.
    EXPECT_FALSE(dewarper.SetViewType(2));
    EXPECT_EQ(dewarper.GetViewType(), 2);
    EXPECT_EQ(dewarper.Option().mode, 1) << "the mode stays";
    EXPECT_TRUE(dewarper.SetViewType(0));
    EXPECT_EQ(dewarper.Option().mode, 1);

    struct Case {
        int viewType, mount;
        bool supported, ready;
    };
    // Type 3 is ready with mount 1 but not with mount 0. Type 4 is supported with mount 1 but not
    // with mount 0. Types 2 and 5 are never supported in these rows.
    const Case cases[] = {{0, 0, true, true}, {1, 0, true, true}, {2, 1, false, true}, {3, 0, true, false},
                          {3, 1, true, true}, {4, 0, false, true}, {4, 1, true, true}, {5, 2, false, true}};
    for (const Case& c : cases) {
        CKorvelProcess d;
        d.SetViewType(c.viewType);
        d.SetMountPosition(c.mount);
        EXPECT_EQ(d.IsViewTypeSupported(c.viewType, c.mount), c.supported) << c.viewType << " " << c.mount;
        EXPECT_EQ(d.IsReady(), c.ready) << c.viewType << " " << c.mount;
    }

    // Loading truncates without clamping; the rotation word only in a
    // turned rectilinear view, the panorama's only in a panorama.
    FishEyeParameter p;
    // Worked numbers: 99.7 gives 99, -50.2 gives -50 and 50.9 gives 50, so values are truncated
    // toward zero and not clamped. pan[1] 123.4 becomes rotation 123, and tilt[1] is ignored
    // because type 1 is not a panorama.
    p.Set(1, 1, 2, 0, 0, 0);
    p.pan[0] = 99.7f;
    p.tilt[0] = -50.2f;
    p.zoom[0] = 50.9f;
    p.pan[1] = 123.4f;
    p.tilt[1] = 77.0f;
    dewarper.LoadParameter(p);
    FisheyeOption o = dewarper.Option();
    EXPECT_EQ(o.pan, 99);
    EXPECT_EQ(o.tilt, -50);
    EXPECT_EQ(o.zoom, 50u);
    EXPECT_EQ(o.rotation, 123);
    EXPECT_EQ(o.panoramaRotation, 0);
    EXPECT_EQ(o.mount, 1);
    EXPECT_EQ(dewarper.GetCurrentSubView(), 1);
    // Index 5 still answers the library's name.
    EXPECT_EQ(dewarper.GetLensName(5), "fisheye_Korvel_fisheyesw_1");
    EXPECT_EQ(dewarper.GetModeMenuText(3), "Full-view panorama mode");
    EXPECT_EQ(dewarper.GetOriginMenuText(0), "Origin");
}

TEST(KorvelProcess, FramesGoThroughTheLibraryWithTheChangeMask)
{
    // The global counters carry over between tests, so they are zeroed before this test counts
    // calls.
    g_korvel = {};
    std::vector<uint8_t> picture = Picture(64, 48, 90);
    const int length = static_cast<int>(picture.size());
    {
        CKorvelProcess dewarper(RecordingEntryPoints());
        FishEyeParameter p;
        p.Set(1, 1, 1, 0, 43, 100);
        dewarper.LoadParameter(p);
        dewarper.SetVideoInfo(picture.data(), 64, 48);
        ASSERT_TRUE(dewarper.Open());
        FisheyeOption o = dewarper.Option();
        // The lens circle is centred on the picture (32, 24), and its radius 24 is half of the
        // 48-pixel height.
        EXPECT_EQ(o.centreX, 32);
        EXPECT_EQ(o.centreY, 24);
        EXPECT_EQ(o.radius, 24);
        EXPECT_EQ(o.regionWidth, 64);
        EXPECT_EQ(o.outputHeight, 48);

        // A length above w x h x 3 never reaches the library.
        std::vector<uint8_t> out(64 * 48 * 3 + 1);
        // An oversized length is refused before setOption, so the library is never asked.
        EXPECT_FALSE(dewarper.UpdateView(out.data(), 64 * 48 * 3 + 1));
        EXPECT_EQ(g_korvel.setOption, 0);

        g_korvel.refuseOption = 1;
        EXPECT_FALSE(dewarper.UpdateView(out.data(), length));
        // After a refused option the change mask stays kChangeAll, so the next frame sends every
        // option again.
        EXPECT_EQ(dewarper.Option().changeMask, CKorvelProcess::kChangeAll);
        g_korvel.refuseOption = 0;
        ASSERT_TRUE(dewarper.UpdateView(out.data(), length));
        // A successful frame clears the mask and the output pointer, so the following frame sends
        // only new changes.
        EXPECT_EQ(dewarper.Option().changeMask, 0u);
        EXPECT_EQ(dewarper.Option().outputPicture, nullptr);
        EXPECT_EQ(g_korvel.oneFrame, 1);
        // This is the centre luma byte of the output; a nonzero value shows the library wrote the
        // frame into out.
        EXPECT_NE(out[24 * 64 + 32], 0);

        // Close resets the pane's view and frees the handle.
        EXPECT_TRUE(dewarper.Close());
        EXPECT_EQ(g_korvel.release, 1);
        FishEyeParameter after;
        dewarper.SaveParameter(after);
        EXPECT_EQ(after.viewType, 0);
        EXPECT_EQ(dewarper.Option().zoom, 100u);
        EXPECT_EQ(dewarper.Option().inputWidth, 0);
    }
    // The destructor adds no second release after Close already freed the handle.
    EXPECT_EQ(g_korvel.release, 1);
}

// The recording engine library and its counters.
class GenericDewarper : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The library's counters are read through its exported RuDodiVorRecorderCalls and reset,
        // so each test sees only its own calls. m_calls points into the library and is valid only
        // while m_library stays loaded.
        ASSERT_TRUE(m_library.Load("RuDodiVorRecorder.dll"));
        auto calls = m_library.Entry<RuDodiVorRecorderCallsProc>("RuDodiVorRecorderCalls");
        ASSERT_NE(calls, nullptr);
        m_calls = calls();
        *m_calls = RecordedDewarpCalls{};
    }

    platform::DynamicLibrary m_library;
    RecordedDewarpCalls* m_calls = nullptr;
};

TEST_F(GenericDewarper, CalibrationReachesTheEngineOnceWithTheNextPicture)
{
    CXavoPostProcess dewarper("RuDodiVorRecorder.dll");
    dewarper.SetFieldOfView(180);
    dewarper.SetLensGeometry(0.5f, 0.5f, 0.5f, 0.5f, 0.0f);
    // The field of view and geometry set before Open never go through setFieldOfView or
    // setLensGeometry (both counts stay 0), while Open makes one engine and one setOption call.
    ASSERT_TRUE(dewarper.Open());
    EXPECT_EQ(m_calls->engines, 1);
    EXPECT_EQ(m_calls->setOption, 1);
    EXPECT_TRUE(m_calls->lastOption);
    std::vector<uint8_t> picture = Picture(64, 48);
    ASSERT_TRUE(dewarper.ProcessFrame(picture.data(), 64, 48, picture.data()));
    EXPECT_EQ(m_calls->setFieldOfView, 0);
    EXPECT_EQ(m_calls->setLensGeometry, 0);

    dewarper.SetFieldOfView(190);
    dewarper.SetLensGeometry(0.5f, 0.5f, 0.5f, 0.5f, 90.0f);
    EXPECT_EQ(m_calls->setFieldOfView, 0) << "only with the next picture";
    ASSERT_TRUE(dewarper.ProcessFrame(picture.data(), 64, 48, picture.data()));
    ASSERT_TRUE(dewarper.ProcessFrame(picture.data(), 64, 48, picture.data()));
    // Two frames after the change give one call each, so a change is sent once, with the first
    // picture after it.
    EXPECT_EQ(m_calls->setFieldOfView, 1);
    EXPECT_EQ(m_calls->lastFieldOfView, 190);
    EXPECT_EQ(m_calls->setLensGeometry, 1);
    // The engine receives the angle in radians (90 degrees gives pi / 2), while GetLensGeometry
    // answers in degrees.
    EXPECT_NEAR(m_calls->lastLens[4], 3.14159265f / 2, 1e-6);
    float geometry[5];
    ASSERT_TRUE(dewarper.GetLensGeometry(geometry));
    EXPECT_NEAR(geometry[4], 90.0f, 1e-4);

    dewarper.SetLensCalibration(200.0f, 0.4f, 0.5f, 0.3f, 0.4f, 0.0f);
    ASSERT_TRUE(dewarper.ProcessFrame(picture.data(), 64, 48, picture.data()));
    EXPECT_EQ(m_calls->lastFieldOfView, 200);
    EXPECT_FLOAT_EQ(m_calls->lastLens[0], 0.4f);

    dewarper.SetDewarpOption(0);
    // Unlike calibration, the dewarp option reaches the engine at once, without waiting for a
    // picture.
    EXPECT_FALSE(m_calls->lastOption);
    m_calls->processAnswer = -1;
    // A negative engine answer makes ProcessFrame fail.
    EXPECT_FALSE(dewarper.ProcessFrame(picture.data(), 64, 48, picture.data()));
    dewarper.Close();
    EXPECT_EQ(m_calls->engines, 0);
    EXPECT_FALSE(dewarper.GetLensGeometry(geometry));
    EXPECT_FALSE(dewarper.ProcessFrame(picture.data(), 64, 48, picture.data()));
}

TEST_F(GenericDewarper, WorksInPlaceThroughAWorkBufferAndKeepsTheOutline)
{
    CXavoPostProcess dewarper("RuDodiVorRecorder.dll");
    FishEyeParameter p;
    p.Set(4, 1, 1, 0, 0, 0);
    dewarper.LoadParameter(p);
    ASSERT_TRUE(dewarper.Open());
    std::vector<uint8_t> vga = Picture(640, 480), hd = Picture(1280, 720);
    ASSERT_TRUE(dewarper.ProcessFrame(vga.data(), 640, 480, vga.data()));
    // Processing in place copies through a work buffer the size of one I420 picture: 640 x 480 x 3
    // / 2 = 460800. The buffer takes the new size when a 1280 x 720 picture follows.
    EXPECT_EQ(dewarper.WorkBufferSize(), 460800u);
    FishEyeOutline outline;
    int w = 0, h = 0;
    EXPECT_FALSE(dewarper.GetOutlinePoints(outline, w, h)) << "not in view type 4";
    ASSERT_TRUE(dewarper.ProcessFrame(hd.data(), 1280, 720, hd.data()));
    EXPECT_EQ(dewarper.WorkBufferSize(), GetI420BufferSize(1280, 720));
    EXPECT_TRUE(dewarper.IsSizeChanged(640, 480));

    ASSERT_TRUE(dewarper.SetViewType(1));
    ASSERT_TRUE(dewarper.ProcessFrame(hd.data(), 1280, 720, hd.data()));
    ASSERT_TRUE(dewarper.GetOutlinePoints(outline, w, h));
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 720);
    // There are 40 points, ten per side.
    EXPECT_EQ(outline.count, 40);
    // Clockwise from the top-left corner, steps of (w - 1) / 10 and (h - 1) / 10.
    const int stepX = 1279 / 10, stepY = 719 / 10;
    struct Point {
        int index, x, y;
    };
    for (const Point pt : {Point{0, 0, 0}, Point{3, 3 * stepX, 0}, Point{10, 1279, 0}, Point{15, 1279, 5 * stepY},
                           Point{20, 9 * stepX, 719}, Point{29, 0, 719}, Point{30, 0, 9 * stepY},
                           Point{39, 0, 0}}) {
        // The expected points are the traced rectangle shifted by 1 in x and 2 in y. For example,
        // point 3 is x 3 x 127 + 1 = 382 and y 2, and point 20 is x 9 x 127 + 1 = 1144 and y 721.
        EXPECT_EQ(outline.points[pt.index][0], pt.x + 1) << pt.index;
        EXPECT_EQ(outline.points[pt.index][1], pt.y + 2) << pt.index;
    }
    // A picture processed into another buffer needs no work buffer copy.
    std::vector<uint8_t> other(hd.size());
    ASSERT_TRUE(dewarper.ProcessFrame(hd.data(), 1280, 720, other.data()));
    // With a separate output, the recording engine leaves a copy of the input in other.
    EXPECT_EQ(other, hd);
}

TEST_F(GenericDewarper, ViewsAndPositionsWithAndWithoutEngine)
{
    CXavoPostProcess dewarper("RuDodiVorRecorder.dll");
    struct Case {
        int viewType, mount;
        bool supported;
    };
    // Type 3 and mount 3 are refused. Types 2 and 4 with mount 0, and type 1 with mount 2, are
    // supported.
    for (const Case c : {Case{3, 0, false}, Case{1, 3, false}, Case{2, 0, true}, Case{4, 0, true}, Case{1, 2, true}})
        EXPECT_EQ(dewarper.IsViewTypeSupported(c.viewType, c.mount), c.supported) << c.viewType << " " << c.mount;
    // Without the engine the values are kept and answered true.
    EXPECT_TRUE(dewarper.SetViewType(3));
    EXPECT_TRUE(dewarper.SetMountPosition(1));
    EXPECT_TRUE(dewarper.SetSubViewPosition(30, 40, 50, 2));
    EXPECT_TRUE(dewarper.ShiftSubView(1, 1, 1, 2));
    EXPECT_FALSE(dewarper.SetSubViewPosition(30, 40, 50, 5));
    // Sub-view 5 is refused, but the earlier move made sub-view 2 current.
    EXPECT_EQ(dewarper.GetCurrentSubView(), 2);
    float geometry[5];
    EXPECT_FALSE(dewarper.GetLensGeometry(geometry));
    EXPECT_FALSE(dewarper.DetectLensGeometry(nullptr, 64, 48, geometry));

    dewarper.SetViewType(1);
    ASSERT_TRUE(dewarper.Open());
    // Open handed the stored positions to the engine; they come back saved.
    EXPECT_TRUE(dewarper.ShiftSubView(5, 5, 5, 2));
    FishEyeParameter saved;
    dewarper.SaveParameter(saved);
    EXPECT_FLOAT_EQ(saved.pan[1], 35.0f);
    EXPECT_FLOAT_EQ(saved.zoom[1], 55.0f);
    // With an engine, type 3 and mount 4 are refused.
    EXPECT_FALSE(dewarper.SetViewType(3));
    EXPECT_TRUE(dewarper.SetViewType(2));
    EXPECT_FALSE(dewarper.SetMountPosition(4));
    EXPECT_EQ(dewarper.GetModeMenuText(4), "Dual-view panorama mode");
    EXPECT_EQ(dewarper.GetOriginMenuText(0), "Origin");
    EXPECT_EQ(dewarper.GetLensName(3), "Generic Dewarp");
    EXPECT_FALSE(dewarper.SetVideoInfo(nullptr, 1, 1));
    EXPECT_FALSE(dewarper.UpdateView(nullptr, 1));
    // Close resets the pane's view.
    dewarper.Close();
    FishEyeParameter reset;
    dewarper.SaveParameter(reset);
    EXPECT_EQ(reset.viewType, 0);
    // Closing brings back view type 0 and sub-view 1.
    EXPECT_EQ(reset.view, 1);
}

TEST(XavoPostProcess, OpensOnlyWithItsLibrary)
{
    CXavoPostProcess missing("NoSuchDewarpLibrary.dll");
    // A library that cannot be loaded makes Open fail and leaves the dewarper closed, so frames
    // are refused.
    EXPECT_FALSE(missing.Open());
    EXPECT_FALSE(missing.IsOpened());
    std::vector<uint8_t> picture = Picture(64, 48);
    EXPECT_FALSE(missing.ProcessFrame(picture.data(), 64, 48, picture.data()));

    // The real library dewarps: along the axis of a flat picture, flat.
    CXavoPostProcess real;
    FishEyeParameter p;
    p.Set(1, 1, 1, 0, 90, 60);
    real.LoadParameter(p);
    ASSERT_TRUE(real.Open());
    std::vector<uint8_t> flat = Picture(64, 48, 150);
    ASSERT_TRUE(real.ProcessFrame(flat.data(), 64, 48, flat.data()));
    // With a flat picture of luma 150, the centre pixel stays 150 after real dewarping.
    EXPECT_EQ(flat[24 * 64 + 32], 150);
    float found[5];
    std::vector<uint8_t> black = Picture(64, 48, 16);
    // An all-black picture (luma 16) gives no lens geometry.
    EXPECT_FALSE(real.DetectLensGeometry(black.data(), 64, 48, found));
}

TEST(LensDewarpers, EachLensTypeGetsItsDewarper)
{
    // Lens types 0, 1 and 2 give the three dewarpers; 3 and -1 give none.
    EXPECT_NE(dynamic_cast<CIMVPostProcess*>(MakeLensDewarper(0).get()), nullptr);
    EXPECT_NE(dynamic_cast<CKorvelProcess*>(MakeLensDewarper(1).get()), nullptr);
    EXPECT_NE(dynamic_cast<CXavoPostProcess*>(MakeLensDewarper(2).get()), nullptr);
    EXPECT_EQ(MakeLensDewarper(3), nullptr);
    EXPECT_EQ(MakeLensDewarper(-1), nullptr);
    RegisterLensDewarpers();
    // RegisterLensDewarpers installs the factory that MakeFishEyeProcess uses, and the empty
    // factory afterwards removes it so later tests do not see it.
    EXPECT_NE(dynamic_cast<CKorvelProcess*>(MakeFishEyeProcess(1).get()), nullptr);
    SetFishEyeProcessFactory({});
}

} // namespace
