// headerinfo: prints, unit by unit, what libXaHeaderParser finds in an Annex-B
// H.264 or H.265 stream file (frame type, SPS size and reference frames,
// parameter-set fields, slice types), and the picture size the station would
// measure from the file (also for MPEG-4 and JPEG files).
//
//   headerinfo [--codec h264|h265|mpeg4|mjpeg] FILE
#include "common/CodecType.h"
#include "decoder/PictureSize.h"
#include "headerparser/BitReader.h"
#include "headerparser/XaHeaderParser.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

int Usage()
{
    std::fprintf(stderr, "usage: headerinfo [--codec h264|h265|mpeg4|mjpeg] FILE\n");
    return 1;
}

std::string Extension(const std::string& path)
{
    const auto dot = path.find_last_of('.');
    return dot == std::string::npos ? std::string() : path.substr(dot + 1);
}

int CodecFromName(const std::string& name)
{
    if (name == "h264" || name == "264" || name == "avc")
        return kCodecH264;
    if (name == "h265" || name == "265" || name == "hevc")
        return kCodecH265;
    if (name == "mpeg4" || name == "m4v" || name == "cmp")
        return kCodecMpeg4;
    if (name == "mjpeg" || name == "mjpg" || name == "jpg" || name == "jpeg")
        return kCodecMjpeg;
    return kCodecUnknown;
}

struct Unit {
    size_t offset;
    const uint8_t* data;
    int length;
    int nalHeaderByte;
};

std::vector<Unit> SplitUnits(const std::vector<uint8_t>& stream)
{
    std::vector<Unit> units;
    const uint8_t* begin = stream.data();
    const uint8_t* end = begin + stream.size();
    const uint8_t* at = FindStartCode(begin, static_cast<int>(stream.size()), -1);
    while (at != nullptr) {
        const uint8_t* header = at + StartCodeLength(at);
        const uint8_t* next = FindStartCode(header, static_cast<int>(end - header), -1);
        const uint8_t* unitEnd = next != nullptr ? next : end;
        units.push_back({static_cast<size_t>(at - begin), at, static_cast<int>(unitEnd - at), *header});
        at = next;
    }
    return units;
}

template <typename Record>
void PrintDump(Record* record)
{
    std::string text(static_cast<size_t>(record->Dump(nullptr)), '\0');
    record->Dump(text.data());
    text.pop_back();
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        std::printf("  %s\n", text.substr(start, end - start).c_str());
        start = end == std::string::npos ? text.size() : end + 1;
    }
}

void PrintH264(const std::vector<Unit>& units)
{
    IH264Parser* parser = CreateH264Parser();
    if (parser == nullptr)
        return;
    for (size_t i = 0; i < units.size(); ++i) {
        const Unit& u = units[i];
        const int nal = u.nalHeaderByte & 0x1F;
        int type = -1;
        parser->GetFrameType(u.data, u.length, &type);
        std::printf("unit %zu offset %zu nal %d frame-type %d", i, u.offset, nal, type);
        if (nal == 1 || nal == 5) {
            int sliceType = -1;
            bool first = false;
            parser->GetSliceType(u.data, u.length, &sliceType, &first);
            std::printf(" slice-type %d first-slice %d", sliceType, first ? 1 : 0);
        }
        std::printf("\n");
        if (nal == 7) {
            int width = 0, height = 0, refs = 0;
            if (parser->GetResolution(u.data, u.length, &width, &height, &refs, true))
                std::printf("  size %dx%d max-ref-frames %d\n", width, height, refs);
            else
                std::printf("  size cannot be read\n");
        }
    }
    ReleaseH264Parser(&parser);
}

void PrintH265(const std::vector<Unit>& units)
{
    IH265Parser* parser = CreateH265Parser();
    if (parser == nullptr)
        return;
    for (size_t i = 0; i < units.size(); ++i) {
        const Unit& u = units[i];
        const int nal = (u.nalHeaderByte >> 1) & 0x3F;
        int type = -1;
        parser->GetFrameType(u.data, u.length, &type);
        std::printf("unit %zu offset %zu nal %d frame-type %d", i, u.offset, nal, type);
        if (nal < 32) {
            int sliceType = -1;
            bool first = false;
            if (parser->GetSliceType(u.data, u.length, &sliceType, &first))
                std::printf(" slice-type %d first-slice %d", sliceType, first ? 1 : 0);
            else
                std::printf(" slice-type unknown");
        }
        std::printf("\n");
        if (nal == 33) {
            const int complete = parser->ParseSPS(u.data, u.length);
            PrintDump(parser->GetSPS());
            int width = 0, height = 0;
            if (complete && parser->GetSPS()->GetResolution(&width, &height))
                std::printf("  size %dx%d\n", width, height);
            else
                std::printf("  size cannot be read\n");
        } else if (nal == 34) {
            if (parser->ParsePPS(u.data, u.length))
                PrintDump(parser->GetPPS());
            else
                std::printf("  PPS cannot be read\n");
        }
    }
    ReleaseH265Parser(&parser);
}

} // namespace

int main(int argc, char** argv)
{
    std::string path;
    int codec = kCodecUnknown;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--codec" && i + 1 < argc)
            codec = CodecFromName(argv[++i]);
        else if (!arg.empty() && arg[0] == '-')
            return Usage();
        else
            path = arg;
    }
    if (path.empty())
        return Usage();
    if (codec == kCodecUnknown)
        codec = CodecFromName(Extension(path));
    if (codec == kCodecUnknown) {
        std::fprintf(stderr, "headerinfo: cannot tell the codec of %s; give --codec\n", path.c_str());
        return 1;
    }

    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "headerinfo: cannot read %s\n", path.c_str());
        return 1;
    }
    const std::vector<uint8_t> stream((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::printf("file %s bytes %zu codec %s\n", path.c_str(), stream.size(), CodecTypeName(codec));

    if (codec == kCodecH264)
        PrintH264(SplitUnits(stream));
    else if (codec == kCodecH265)
        PrintH265(SplitUnits(stream));

    int width = 0, height = 0, hcrop = 0, vcrop = 0;
    if (GetPictureSizeFromHeader(codec, stream.data(), static_cast<int>(stream.size()), &width, &height, &hcrop,
                                 &vcrop))
        std::printf("station picture size %dx%d crop %dx%d\n", width, height, hcrop, vcrop);
    else
        std::printf("station picture size cannot be read\n");
    return 0;
}
