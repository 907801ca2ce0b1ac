#pragma once
// Streams for the fake XASP server: ffmpeg-made elementary streams, split into
// access units by libavformat, packed into the station's payload form (one
// picture per payload, key pictures typed 1), with ffmpeg's own per-picture
// MD5s as the oracle of what a decoder must deliver.
#include <string>
#include <vector>

#include "tests/peers/xasp/XaspFakeServer.h"

namespace xatest {

struct XaspTestMedia {
    XaspMediaSegment segment;
    std::string fourcc;
    int width = 0;
    int height = 0;
    // `ffmpeg -i <file> -pix_fmt yuv420p -f framemd5`, one per picture.
    std::vector<std::string> md5s;
    // libavcodec's name of the codec, and the stream's first access units
    // from its first key picture on (kLeadingUnits at most): enough for a
    // decoder to deliver the first picture, which the snapshot shows.
    std::string codecName;
    std::vector<std::string> leadingUnits;
    static constexpr size_t kLeadingUnits = 16;
};

// A stream file's pictures as one segment; false with a reason in `error`.
// Motion JPEG pictures are all key pictures. `demuxer` names libavformat's
// reader ("h264", "hevc", "mjpeg", "m4v"); empty lets it guess.
bool LoadXaspTestMedia(const std::string& file, XaspTestMedia& media, std::string* error, bool withMd5s = true,
                       const std::string& demuxer = {});

// Encoder options of ffmpeg for the codec names the server offers: "h264",
// "h265", "mjpeg", "mpeg4" (no B-frames, a key picture every `keyInterval`).
// Empty for an unknown name.
std::string XaspEncoderOptions(const std::string& codec, int keyInterval);

// The station's four-character code of a stream MakeXaspTestMedia makes
// with the codec ("h264" gives "H264"); empty for an unknown name.
std::string XaspCodecFourcc(const std::string& codec);

// Encodes `frames` pictures of ffmpeg's test source at `size` ("WxH") with the
// codec into `file` and loads them.
bool MakeXaspTestMedia(const std::string& codec, const std::string& size, int frames, const std::string& file,
                       XaspTestMedia& media, std::string* error, int keyInterval = 8);

} // namespace xatest
