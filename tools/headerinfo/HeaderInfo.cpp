// headerinfo: prints, unit by unit, what libXaHeaderParser finds in an Annex-B
// H.264 or H.265 stream file (frame type, SPS size and reference frames,
// parameter-set fields, slice types), and the picture size the station would
// measure from the file (also for MPEG-4 and JPEG files).
//
//   headerinfo [--codec h264|h265|mpeg4|mjpeg] FILE
//
// Exit status 0 when the station's picture size was read from the file, 1 for
// anything else: a usage error, a file that cannot be read or is empty, or a
// file in which the size cannot be found (what was found is still printed).
#include "common/CodecType.h"
#include "decoder/PictureSize.h"
#include "headerparser/BitReader.h"
#include "headerparser/XaHeaderParser.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// Returns 1, the tool's exit status for every failure.
int Usage()
{
    std::fprintf(stderr, "usage: headerinfo [--codec h264|h265|mpeg4|mjpeg] FILE\n");
    return 1;
}

// The whole file; false, after saying why on standard error, when it is not
// a readable regular file. A folder opens like a file but fails every read.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes)
{
    // Checking with stat first refuses devices and folders before any read.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        std::fprintf(stderr, "headerinfo: cannot read %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        std::fprintf(stderr, "headerinfo: %s is not a regular file\n", path.c_str());
        return false;
    }
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (in == nullptr) {
        std::fprintf(stderr, "headerinfo: cannot read %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    // Reads in 64 KiB chunks until fread returns 0.
    uint8_t buffer[65536];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + got);
    const bool failed = std::ferror(in) != 0;
    // errno is kept before fclose, which may change it.
    const int error = errno;
    std::fclose(in);
    if (failed) {
        std::fprintf(stderr, "headerinfo: cannot read %s: %s\n", path.c_str(), std::strerror(error));
        return false;
    }
    return true;
}

// Returns the text after the last dot, or empty when there is none. "a/b.h265" gives "h265", but
// "dir.x/file" gives "x/file", which names no codec.
std::string Extension(const std::string& path)
{
    const auto dot = path.find_last_of('.');
    return dot == std::string::npos ? std::string() : path.substr(dot + 1);
}

// Serves both --codec and file extensions. For example, "cmp" and "m4v" both mean MPEG-4. The
// match is case-sensitive, so "H264" is unknown.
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

// Data points at the unit's start code, so length counts the start code too. Offset is that start
// code's place in the file. nalHeaderByte is the first byte after the start code.
struct Unit {
    size_t offset;
    const uint8_t* data;
    int length;
    int nalHeaderByte;
};

// Each unit runs from its start code up to the next one or the end of the stream. Bytes before the
// first start code belong to no unit.
std::vector<Unit> SplitUnits(const std::vector<uint8_t>& stream)
{
    std::vector<Unit> units;
    const uint8_t* begin = stream.data();
    const uint8_t* end = begin + stream.size();
    const uint8_t* at = FindStartCode(begin, static_cast<int>(stream.size()), -1);
    while (at != nullptr) {
        const uint8_t* header = at + StartCodeLength(at);
        // Searching from the header, not from at, keeps the current start code from being found
        // again.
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
    // The first call only sizes the text. The count is taken to include a closing null, which
    // pop_back removes.
    std::string text(static_cast<size_t>(record->Dump(nullptr)), '\0');
    record->Dump(text.data());
    text.pop_back();
    size_t start = 0;
    // Indents each dumped line by two spaces. A last line without a newline is still printed,
    // because npos makes substr run to the end.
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
        // The H.264 unit type is the low five bits: 1 and 5 are slices (5 is IDR), and 7 is the
        // sequence parameter set.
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
        // The H.265 unit type is bits 1 to 6. For example, 0x42 gives 33 (SPS), 0x44 gives 34
        // (PPS) and 0x26 gives 19. Types below 32 are slices.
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
            // The SPS fields are dumped even when parsing stops early, but a size is printed only
            // for a complete parse.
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

int Run(int argc, char** argv)
{
    std::string path;
    int codec = kCodecUnknown;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // A --codec with nothing after it fails this test and is reported as an unknown option
        // below.
        if (arg == "--codec" && i + 1 < argc) {
            const std::string name = argv[++i];
            codec = CodecFromName(name);
            if (codec == kCodecUnknown) {
                std::fprintf(stderr, "headerinfo: unknown codec %s\n", name.c_str());
                return Usage();
            }
        } else if (!arg.empty() && arg[0] == '-') {
            std::fprintf(stderr, "headerinfo: unknown option %s\n", arg.c_str());
            return Usage();
        } else if (!path.empty()) {
            std::fprintf(stderr, "headerinfo: one FILE only\n");
            return Usage();
        } else {
            path = arg;
        }
    }
    if (path.empty())
        return Usage();
    // --codec wins over the extension. Without it, "clip.h265" is read as H.265.
    if (codec == kCodecUnknown)
        codec = CodecFromName(Extension(path));
    if (codec == kCodecUnknown) {
        std::fprintf(stderr, "headerinfo: cannot tell the codec of %s; give --codec\n", path.c_str());
        return 1;
    }

    std::vector<uint8_t> stream;
    if (!ReadWholeFile(path, stream))
        return 1;
    if (stream.empty()) {
        std::fprintf(stderr, "headerinfo: %s is empty\n", path.c_str());
        return 1;
    }
    std::printf("file %s bytes %zu codec %s\n", path.c_str(), stream.size(), CodecTypeName(codec));

    // Only H.264 and H.265 are listed unit by unit. MPEG-4 and JPEG files get just the station
    // size below.
    if (codec == kCodecH264)
        PrintH264(SplitUnits(stream));
    else if (codec == kCodecH265)
        PrintH265(SplitUnits(stream));

    int width = 0, height = 0, hcrop = 0, vcrop = 0;
    const bool measured = GetPictureSizeFromHeader(codec, stream.data(), static_cast<int>(stream.size()), &width,
                                                   &height, &hcrop, &vcrop);
    if (measured)
        std::printf("station picture size %dx%d crop %dx%d\n", width, height, hcrop, vcrop);
    else
        std::printf("station picture size cannot be read\n");
    // A stream without a sequence header measures as 0x0: no size either.
    if (!measured || width <= 0 || height <= 0) {
        // Flushing first puts the printed lines ahead of the error when both streams go to one
        // terminal.
        std::fflush(stdout);
        std::fprintf(stderr, "headerinfo: the station finds no picture size in %s\n", path.c_str());
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Exceptions thrown while parsing or reading end with a message and exit status 1. Run's own
    // return values pass straight through.
    try {
        return Run(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "headerinfo: %s\n", error.what());
    } catch (...) {
        std::fprintf(stderr, "headerinfo: unexpected failure\n");
    }
    return 1;
}
