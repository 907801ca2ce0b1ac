// The three fisheye libraries as their callers see them: what each accepts
// and refuses, and that each renders through the engine.
#include "outside/IMV1/IMV1.h"
#include "outside/RuDodiVor/RuDodiVor.h"
#include "outside/fisheyesw/fisheyesw.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// At 64 by 48 pixels, kI420 is 64*48*3/2 = 4608 bytes: one luma byte per pixel plus two chroma
// planes of a quarter that size each.
constexpr int kW = 64, kH = 48;
constexpr size_t kI420 = kW * kH * 3 / 2;

// The buffer holds three bytes per pixel, 9216 in all, so it is large enough for RGB24 as well as
// I420. Every byte starts at 128, the neutral chroma value, and only the first kW*kH bytes, the
// luma plane, take the given value.
std::vector<uint8_t> Flat(uint8_t luma)
{
    std::vector<uint8_t> picture(kW * kH * 3, 128);
    std::fill(picture.begin(), picture.begin() + kW * kH, luma);
    return picture;
}

TEST(IMV1Library, AcceptsPicturesViewsAndPositionsWithinItsRules)
{
    std::vector<uint8_t> in = Flat(90), out(kW * kH * 3, 0);
    IMV_Buffer input{kW, kH, 0, 0, kW, kH, in.data()};
    IMV_Buffer output{kW, kH, 0, 0, kW, kH, out.data()};
    // Twice the width and sharing out's storage, this record is the output size that
    // SetVideoParams refuses; `empty` has the right size but null data.
    IMV_Buffer other{kW * 2, kH, 0, 0, kW * 2, kH, out.data()};
    IMV_Buffer empty{kW, kH, 0, 0, kW, kH, nullptr};
    struct Case {
        IMV_Buffer* input;
        IMV_Buffer* output;
        unsigned long format, view, position, answer;
    };
    // The first two rows are accepted: views 0 and 2 and positions 0 and 2. A wrongly sized
    // output, null data or a null input give IMV_ERROR_BUFFER, format 7 gives the format error,
    // and view 3 or position 3 give their own errors.
    const Case cases[] = {
        {&input, &output, IMV_FORMAT_I420, 0, 2, 0},
        {&input, &output, IMV_FORMAT_RGB24, 2, 0, 0},
        {&input, &other, IMV_FORMAT_I420, 0, 0, IMV_ERROR_BUFFER},
        {&input, &empty, IMV_FORMAT_I420, 0, 0, IMV_ERROR_BUFFER},
        {nullptr, &output, IMV_FORMAT_I420, 0, 0, IMV_ERROR_BUFFER},
        {&input, &output, 7, 0, 0, IMV_ERROR_FORMAT},
        {&input, &output, IMV_FORMAT_I420, 3, 0, IMV_ERROR_VIEW},
        {&input, &output, IMV_FORMAT_I420, 0, 3, IMV_ERROR_POSITION},
    };
    for (const Case& c : cases) {
        // A fresh camera for each row keeps a setting accepted in one row from carrying over into
        // the next.
        IMV_CameraInterface camera;
        EXPECT_EQ(camera.SetVideoParams(c.input, c.output, c.format, c.view, c.position), c.answer)
            << c.format << " " << c.view << " " << c.position;
    }

    IMV_CameraInterface camera;
    EXPECT_EQ(camera.Update(), IMV_ERROR_NOT_READY); // no pictures yet
    ASSERT_EQ(camera.SetVideoParams(&input, &output, IMV_FORMAT_I420, 0, 1), 0u);
    EXPECT_EQ(camera.SetLens("A0IFV"), 0u);
    EXPECT_EQ(camera.SetLens("B1XYZ"), IMV_ERROR_LENS);
    ASSERT_EQ(camera.GetLensDescriptionCount(), 1u);
    EXPECT_STREQ(camera.GetLensDescription()[0].name, "A0IFV");
    EXPECT_EQ(camera.SetZoomLimits(40.0f, 180.0f), 0u);
    EXPECT_NE(camera.SetZoomLimits(90.0f, 40.0f), 0u);

    // Absolute, then relative moves; the settled position comes back.
    float pan = 10, tilt = 30, zoom = 20;
    // Mode 0 is absolute and mode 1 relative. The absolute zoom of 20 settles at 40, the lower
    // limit set above. The relative move then gives pan 10+5 = 15, tilt 30+100 = 130 held to 90,
    // and zoom 40+10 = 50.
    ASSERT_EQ(camera.SetPosition(&pan, &tilt, &zoom, 0, 1), 0u);
    EXPECT_FLOAT_EQ(zoom, 40.0f);
    pan = 5, tilt = 100, zoom = 10;
    ASSERT_EQ(camera.SetPosition(&pan, &tilt, &zoom, 1, 1), 0u);
    float p = 0, t = 0, z = 0;
    ASSERT_EQ(camera.GetPosition(&p, &t, &z, 1), 0u);
    EXPECT_FLOAT_EQ(p, 15.0f);
    EXPECT_FLOAT_EQ(t, 90.0f);
    EXPECT_FLOAT_EQ(z, 50.0f);
    // View 5, mode 2 and, for GetPosition, view 0 are refused, while view 1 is accepted.
    EXPECT_NE(camera.SetPosition(&p, &t, &z, 0, 5), 0u);
    EXPECT_NE(camera.SetPosition(&p, &t, &z, 2, 1), 0u);
    EXPECT_NE(camera.GetPosition(&p, &t, &z, 0), 0u);
    EXPECT_NE(camera.SetViewType(3), 0u);
    EXPECT_NE(camera.SetCameraPosition(3), 0u);

    // Looking along the axis of a flat picture shows it flat.
    ASSERT_EQ(camera.SetCameraPosition(1), 0u);
    pan = 0, tilt = 90, zoom = 60;
    ASSERT_EQ(camera.SetPosition(&pan, &tilt, &zoom, 0, 1), 0u);
    ASSERT_EQ(camera.Update(), 0u);
    // The centre pixel is index (48/2)*64 + 64/2 = 1568 in the luma plane.
    EXPECT_EQ(out[(kH / 2) * kW + kW / 2], 90);
    // The input record may be pointed at another picture between updates.
    std::vector<uint8_t> next = Flat(60);
    // The second Update sees the new picture, so the camera reads through the `input` record and
    // does not copy it. The record must therefore stay alive while updates run.
    input.data = next.data();
    ASSERT_EQ(camera.Update(), 0u);
    EXPECT_EQ(out[(kH / 2) * kW + kW / 2], 60);
}

TEST(FisheyeswLibrary, ChecksVersionAndOptions)
{
    void* handle = nullptr;
    // When the version is refused, the handle stays null, so Fisheye_Release is not needed after
    // this failure.
    EXPECT_EQ(Fisheye_Initial(&handle, 0x30323130), kFisheyeErrorVersion);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(Fisheye_Initial(nullptr, kFisheyeVersion), kFisheyeErrorArgument);
    ASSERT_EQ(Fisheye_Initial(&handle, kFisheyeVersion), 0);
    ASSERT_NE(handle, nullptr);
    // Until an option has been taken, OneFrame refuses to run.
    EXPECT_EQ(Fisheye_OneFrame(handle), kFisheyeErrorNoOption);

    std::vector<uint8_t> in = Flat(77), out(kW * kH * 3, 0);
    // The good option covers the whole picture with one region. Its circle is centred with radius
    // 24, and the view is a ceiling mount looking straight along the axis, so the output's centre
    // should show the input's luma.
    FisheyeOption good{};
    good.changeMask = 0x3FFF;
    good.inputWidth = good.outputWidth = good.inputStride = good.outputStride = good.regionWidth = kW;
    good.inputHeight = good.outputHeight = good.regionHeight = kH;
    good.inputPicture = in.data();
    good.outputPicture = out.data();
    good.centreX = kW / 2;
    good.centreY = kH / 2;
    good.radius = kH / 2;
    good.mount = 1;
    good.tilt = 90;
    good.zoom = 100;
    struct Case {
        const char* what;
        void (*spoil)(FisheyeOption&);
    };
    const Case bad[] = {
        {"stride", [](FisheyeOption& o) { o.inputStride = kW + 4; }},
        {"output size", [](FisheyeOption& o) { o.outputWidth = kW / 2; }},
        {"formats", [](FisheyeOption& o) { o.outputFormat = 1; }},
        {"radius", [](FisheyeOption& o) { o.radius = 0; }},
        {"mount", [](FisheyeOption& o) { o.mount = 3; }},
        {"mode", [](FisheyeOption& o) { o.mode = 3; }},
        {"region", [](FisheyeOption& o) { o.regionLeft = 1; }},
        {"input", [](FisheyeOption& o) { o.inputPicture = nullptr; }},
        {"size", [](FisheyeOption& o) { o.inputWidth = o.outputWidth = o.inputStride = o.outputStride = 2; }},
    };
    // Each bad case spoils one field of a copy of the good option, and every one must be refused
    // with kFisheyeErrorOption.
    for (const Case& c : bad) {
        FisheyeOption option = good;
        c.spoil(option);
        EXPECT_EQ(Fisheye_SetOption(handle, &option), kFisheyeErrorOption) << c.what;
    }
    EXPECT_EQ(Fisheye_OneFrame(handle), kFisheyeErrorNoOption); // none was taken
    ASSERT_EQ(Fisheye_SetOption(handle, &good), 0);
    ASSERT_EQ(Fisheye_OneFrame(handle), 0);
    EXPECT_EQ(out[(kH / 2) * kW + kW / 2], 77);
    EXPECT_EQ(Fisheye_Release(&handle), 0);
    EXPECT_EQ(handle, nullptr);
}

TEST(RuDodiVorLibrary, ProcessesIntoAnotherPictureWithItsModes)
{
    // The core is released at the end by Uninit and then DeleteFishEyeCore, in that order.
    IRuDodiVorCore* core = GetRuDodiVorCore();
    ASSERT_NE(core, nullptr);
    std::vector<uint8_t> in = Flat(120), out(kI420, 0);
    const DewarpPicture input{kW, kH, 0, in.data(), 0};
    // Process fails before Init. After Init it still fails when it would write into the input's
    // own storage, or when the output's size or format differs from the input's.
    EXPECT_NE(core->Process(&input, {kW, kH, 0, out.data(), 0}), 0); // not initialised
    core->Init();
    EXPECT_NE(core->Process(&input, {kW, kH, 0, in.data(), 0}), 0);     // in place
    EXPECT_NE(core->Process(&input, {kW / 2, kH, 0, out.data(), 0}), 0); // other size
    EXPECT_NE(core->Process(&input, {kW, kH, 1, out.data(), 0}), 0);     // other format
    float x = 0, y = 0;
    // MapPoint fails until a Process call has succeeded.
    EXPECT_FALSE(core->MapPoint(1, 1, &x, &y, 1)); // no picture yet

    for (int mode : {0, 1, 2})
        EXPECT_TRUE(core->SetViewMode(mode));
    EXPECT_FALSE(core->SetViewMode(3));
    EXPECT_TRUE(core->SetViewMode(0));
    EXPECT_TRUE(core->SetCameraPosition(1));
    EXPECT_FALSE(core->SetCameraPosition(5));
    // A zoom below 1 selects the default view, which reads back as 90. MovePosition then adds to
    // it: pan 0+10 = 10, tilt 90-100 = -10 held to 0, and zoom 90+200 = 290 held to 170.
    ASSERT_TRUE(core->SetPosition(0, 90, 0.5f, 1));
    float pan, tilt, zoom;
    ASSERT_TRUE(core->GetPosition(&pan, &tilt, &zoom, 1));
    EXPECT_FLOAT_EQ(zoom, 90.0f); // below 1: the default view
    ASSERT_TRUE(core->MovePosition(10, -100, 200, 1));
    ASSERT_TRUE(core->GetPosition(&pan, &tilt, &zoom, 1));
    EXPECT_FLOAT_EQ(pan, 10.0f);
    EXPECT_FLOAT_EQ(tilt, 0.0f);
    EXPECT_FLOAT_EQ(zoom, 170.0f);
    EXPECT_FALSE(core->SetPosition(0, 0, 0, 5));

    ASSERT_TRUE(core->SetPosition(0, 90, 60, 1));
    // The output buffer is exactly kI420 bytes, one I420 frame.
    ASSERT_EQ(core->Process(&input, {kW, kH, 0, out.data(), 0}), 0);
    EXPECT_EQ(out[(kH / 2) * kW + kW / 2], 120);
    EXPECT_TRUE(core->MapPoint(kW / 2, kH / 2, &x, &y, 1));

    core->SetLensGeometry(0.4f, 0.5f, 0.3f, 0.4f, 1.0f);
    float values[5];
    ASSERT_TRUE(core->GetLensGeometry(values));
    EXPECT_FLOAT_EQ(values[0], 0.4f);
    EXPECT_FLOAT_EQ(values[4], 1.0f);
    core->Uninit();
    DeleteFishEyeCore(core);
}

} // namespace
