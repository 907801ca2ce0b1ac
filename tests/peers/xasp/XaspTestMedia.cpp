/*
 * Builds test media for the fake XASP server: MakeXaspTestMedia has ffmpeg encode a test source
 * with the options from XaspEncoderOptions, then LoadXaspTestMedia reads the file back through a
 * libavformat demuxer, keeps the first access units from a key picture on for the snapshot, and
 * packs every unit into one segment of payloads with key marks. Two helpers map the short codec
 * names to demuxer and libavcodec names, and XaspCodecFourcc reuses XaspEncoderOptions as its list
 * of known names.
 */
#include "tests/peers/xasp/XaspTestMedia.h"

#include "tests/support/FfmpegOracle.h"
#include "tools/streampack/AccessUnitReader.h"
#include "tools/streampack/PayloadPacker.h"

namespace xatest {

bool LoadXaspTestMedia(const std::string& file, XaspTestMedia& media, std::string* error, bool withMd5s,
                       const std::string& demuxer)
{
    // Reset first so a failed load leaves no fields from an earlier one.
    media = XaspTestMedia{};
    xastream::StreamFile stream;
    if (!xastream::ReadStreamFile(file, stream, error, demuxer))
        return false;
    media.fourcc = xastream::FourccForCodec(stream.codecName);
    // A codec without a fourcc, or a file without units, fails.
    if (media.fourcc.empty() || stream.units.empty()) {
        if (error != nullptr)
            *error = file + ": no video stream the station decodes (" + stream.codecName + ")";
        return false;
    }
    media.width = stream.width;
    media.height = stream.height;
    media.codecName = stream.codecName;
    // Units before the first key picture are skipped; from it on up to kLeadingUnits (16) units
    // are kept, key or not.
    for (const xastream::AccessUnit& unit : stream.units) {
        if (media.leadingUnits.empty() && !unit.key)
            continue;
        media.leadingUnits.push_back(unit.bytes);
        if (media.leadingUnits.size() == XaspTestMedia::kLeadingUnits)
            break;
    }
    xastream::PackOptions options;
    // Motion JPEG payloads are all marked key, in the packing and in the frame flags below.
    options.allKeys = media.fourcc == "XAMJ";
    const auto payloads = xastream::PackVideoPayloads(stream.units, options);
    media.segment.formatRecord = xastream::MakeFormatRecord(media.fourcc, static_cast<uint16_t>(media.width),
                                                            static_cast<uint16_t>(media.height), false);
    // Each payload takes its key flag from the unit at the same index in stream.units.
    for (size_t i = 0; i < payloads.size(); ++i)
        media.segment.frames.push_back({payloads[i], stream.units[i].key || options.allKeys});
    if (withMd5s)
        media.md5s = FileFrameMd5s(file, "-pix_fmt yuv420p");
    return true;
}

std::string XaspEncoderOptions(const std::string& codec, int keyInterval)
{
    // keyInterval becomes the group length: 8 gives "-g 8", or keyint=8:min-keyint=8 for x265; the
    // Motion JPEG options ignore it.
    const std::string g = std::to_string(keyInterval);
    if (codec == "h264")
        return "-c:v libx264 -bf 0 -g " + g + " -pix_fmt yuv420p -f h264";
    if (codec == "h265")
        return "-c:v libx265 -x265-params bframes=0:keyint=" + g + ":min-keyint=" + g +
               ":repeat-headers=1:log-level=error -pix_fmt yuv420p -f hevc";
    if (codec == "mpeg4")
        return "-c:v mpeg4 -bf 0 -g " + g + " -f m4v";
    if (codec == "mjpeg")
        return "-c:v mjpeg -pix_fmt yuvj420p -f mjpeg";
    return {};
}

namespace {

// The elementary-stream format each encoder option above writes.
std::string DemuxerOf(const std::string& codec)
{
    if (codec == "h265")
        return "hevc";
    if (codec == "mpeg4")
        return "m4v";
    return codec;
}

// libavcodec's name of the codec each encoder option above writes.
std::string CodecNameOf(const std::string& codec)
{
    return codec == "h265" ? "hevc" : codec;
}

} // namespace

std::string XaspCodecFourcc(const std::string& codec)
{
    // The interval 1 only serves to test whether the name is known.
    return XaspEncoderOptions(codec, 1).empty() ? std::string() : xastream::FourccForCodec(CodecNameOf(codec));
}

bool MakeXaspTestMedia(const std::string& codec, const std::string& size, int frames, const std::string& file,
                       XaspTestMedia& media, std::string* error, int keyInterval)
{
    const std::string options = XaspEncoderOptions(codec, keyInterval);
    if (options.empty()) {
        if (error != nullptr)
            *error = "unknown codec " + codec;
        return false;
    }
    if (MakeTestVideo(size, frames, options, file) != 0) {
        if (error != nullptr)
            *error = "ffmpeg could not make " + file;
        return false;
    }
    // Made media always get their MD5s, and the demuxer is named so libavformat does not guess it.
    return LoadXaspTestMedia(file, media, error, true, DemuxerOf(codec));
}

} // namespace xatest
