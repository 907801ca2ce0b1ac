/*
 * Makes I420 test pictures and ffmpeg's RGB rendering of them, for comparison with what the
 * outputs show. MakeSmoothI420 has ffmpeg's lavfi generator draw a single frame, while
 * MakeQuadrantsI420 fills the planes directly. The two RGB functions write the picture to a
 * temporary file and run ffmpeg on it. Each ffmpeg result is obtained through CachedBytes with a
 * key built from the command's describing text, and a maker lambda that works in its own TempDir
 * and returns false when ffmpeg exits nonzero.
 */
#include "tests/support/YuvOracle.h"

#include <string>

#include "tests/support/MediaCache.h"
#include "tests/support/TempDir.h"

namespace xatest {

namespace {

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

std::string Size(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

} // namespace

std::vector<uint8_t> MakeSmoothI420(int width, int height, int seed)
{
    const std::string s = std::to_string(seed);
    // The seed is added to the luma ramp and to the phase of both chroma waves, so each seed gives
    // a different picture and a different cache key.
    const std::string source = "nullsrc=s=" + Size(width, height) + ",format=yuv420p,geq=lum='20+" + s +
                               "+200*X/W*0.7+60*Y/H':cb='128+50*sin(Y/97+" + s + ")':cr='128+50*cos(X/111+" + s +
                               ")'";
    std::string picture;
    CachedBytes("smooth " + source, picture, [&](std::string& made) {
        TempDir dir;
        const std::string out = dir.File("picture.yuv");
        if (RunCommand("ffmpeg -v error -y -f lavfi -i \"" + source +
                       "\" -frames:v 1 -f rawvideo -pix_fmt yuv420p '" + out + "'") != 0)
            return false;
        made = ReadFile(out);
        return true;
    });
    return Bytes(picture);
}

std::vector<uint8_t> MakeQuadrantsI420(int width, int height, const Yuv colours[4])
{
    // Chroma planes round odd sizes up, so a width of 5 gives 3 chroma columns.
    const int chromaWidth = (width + 1) / 2;
    const int chromaHeight = (height + 1) / 2;
    std::vector<uint8_t> picture(size_t(width) * height + 2 * size_t(chromaWidth) * chromaHeight);
    // Quadrant index: 0 top left, 1 top right, 2 bottom left, 3 bottom right; with w = 5, w / 2 is
    // 2, so x = 2 already counts as right.
    auto quadrant = [&](int x, int y, int w, int h) { return (y >= h / 2 ? 2 : 0) + (x >= w / 2 ? 1 : 0); };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture[size_t(y) * width + x] = colours[quadrant(x, y, width, height)].y;
    uint8_t* u = picture.data() + size_t(width) * height;
    uint8_t* v = u + size_t(chromaWidth) * chromaHeight;
    for (int y = 0; y < chromaHeight; ++y)
        for (int x = 0; x < chromaWidth; ++x) {
            // Each chroma sample covers luma (2x, 2y) to (2x+1, 2y+1) and takes the quadrant of
            // its top-left luma pixel.
            const Yuv& c = colours[quadrant(2 * x, 2 * y, width, height)];
            u[size_t(y) * chromaWidth + x] = c.u;
            v[size_t(y) * chromaWidth + x] = c.v;
        }
    return picture;
}

std::vector<uint8_t> FfmpegRgb24(const std::vector<uint8_t>& i420, int width, int height)
{
    return FfmpegScaledRgb24(i420, width, height, width, height);
}

std::vector<uint8_t> FfmpegScaledRgb24(const std::vector<uint8_t>& i420, int width, int height, int toWidth,
                                       int toHeight)
{
    const std::string input(i420.begin(), i420.end());
    // Interpolated chroma, as the outputs' linear filtering does.
    std::string options = "-sws_flags bilinear+accurate_rnd+full_chroma_int -f rawvideo -pix_fmt rgb24";
    // The scale filter is only added when the size changes, so the plain conversion runs no scale
    // filter of its own.
    if (toWidth != width || toHeight != height)
        options = "-vf scale=" + std::to_string(toWidth) + ":" + std::to_string(toHeight) + " " + options;
    std::string rgb;
    // The key holds the input size, a key of the picture bytes and the options, so another picture
    // or target size gets another entry.
    CachedBytes("rgb24 " + Size(width, height) + " " + ContentKey(input) + " " + options, rgb, [&](std::string& made) {
        TempDir dir;
        const std::string in = dir.File("in.yuv");
        const std::string out = dir.File("out.rgb");
        WriteFile(in, input);
        if (RunCommand("ffmpeg -v error -y -f rawvideo -pix_fmt yuv420p -s " + Size(width, height) + " -i '" + in +
                       "' " + options + " '" + out + "'") != 0)
            return false;
        made = ReadFile(out);
        return true;
    });
    return Bytes(rgb);
}

} // namespace xatest
