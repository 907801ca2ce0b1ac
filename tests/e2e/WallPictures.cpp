/*
 * Builds still-picture cameras and checks grabbed wall panes against them. MakeStillCamera writes
 * a smooth I420 picture, has ffmpeg encode it repeated into an H.264 file and decode it back, and
 * keeps ffmpeg's RGB of the last decoded picture as the reference. PaneDifference samples a pane
 * of a screen grab against that reference stretched over the pane, and PaneShowsCamera grabs the
 * screen and applies kStillPictureTolerance.
 */
#include "tests/e2e/WallPictures.h"

#include <algorithm>
#include <cstdlib>

#include "tests/support/TempDir.h"
#include "tests/support/YuvOracle.h"

namespace xatest {

StillCamera MakeStillCamera(const std::string& folder, int width, int height, int seed, int frames)
{
    StillCamera camera;
    // Clearing bit 0 rounds down to even, as yuv420p needs: a width of 641 becomes 640.
    camera.width = width & ~1;
    camera.height = height & ~1;
    camera.file = folder + "/camera" + std::to_string(seed) + ".h264";
    const std::vector<uint8_t> still = MakeSmoothI420(camera.width, camera.height, seed);
    const std::string raw = folder + "/still" + std::to_string(seed) + ".yuv";
    WriteFile(raw, std::string(still.begin(), still.end()));
    const std::string size = std::to_string(camera.width) + "x" + std::to_string(camera.height);
    const std::string decoded = folder + "/decoded" + std::to_string(seed) + ".yuv";
    // -stream_loop frames-1 repeats the one raw picture so the stream holds `frames` pictures; -qp
    // 4 keeps coding loss small and -bf 0 leaves out B-frames; if either ffmpeg run fails the
    // camera comes back empty, rgb included.
    if (RunCommand("ffmpeg -v error -y -f rawvideo -pix_fmt yuv420p -s " + size + " -r 25 -stream_loop " +
                   std::to_string(frames - 1) + " -i '" + raw +
                   "' -c:v libx264 -preset ultrafast -qp 4 -bf 0 -g 10 '" + camera.file +
                   "' && ffmpeg -v error -y -i '" + camera.file + "' -f rawvideo -pix_fmt yuv420p '" + decoded +
                   "'") != 0)
        return {};
    const std::string pictures = ReadFile(decoded);
    const size_t one = still.size();
    if (pictures.size() < one)
        return {};
    // The decoded file holds every picture back to back, so the last `one` bytes are the final
    // picture.
    const std::vector<uint8_t> last(pictures.end() - static_cast<std::ptrdiff_t>(one), pictures.end());
    camera.rgb = FfmpegRgb24(last, camera.width, camera.height);
    return camera;
}

int PaneDifference(const Grab& grab, const XaRect& pane, const StillCamera& camera)
{
    int worst = 0;
    const int width = pane.Width();
    const int height = pane.Height();
    // Sampling starts a quarter into the pane, stops 8 pixels short of its right and bottom edges
    // and steps by 3: a 480-high pane samples y from 120 up to 471.
    for (int y = height / 4; y < height - 8; y += 3) {
        for (int x = width / 4; x < width - 8; x += 3) {
            // Nearest-neighbour stretch: a 640-wide picture over a 960-wide pane reads source
            // column 200 for x = 300.
            const int sx = x * camera.width / width;
            const int sy = y * camera.height / height;
            const uint8_t* expected = &camera.rgb[(size_t(sy) * camera.width + sx) * 3];
            const uint32_t got = grab.At(pane.left + x, pane.top + y);
            // Grab pixels are split as 0xRRGGBB, so red sits in bits 16 to 23, matching rgb24's R,
            // G, B byte order.
            const int channels[3] = {int(got >> 16) & 0xff, int(got >> 8) & 0xff, int(got) & 0xff};
            for (int c = 0; c < 3; ++c)
                worst = std::max(worst, std::abs(channels[c] - expected[c]));
        }
    }
    return worst;
}

bool PaneShowsCamera(const XaRect& pane, const StillCamera& camera)
{
    // A failed grab (width 0) counts as not showing the camera.
    const Grab grab = GrabScreen();
    return grab.width > 0 && PaneDifference(grab, pane, camera) <= kStillPictureTolerance;
}

} // namespace xatest
