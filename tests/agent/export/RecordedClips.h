#pragma once
// Recordings for the export and backup tests through the engine stand-in:
// ffmpeg-made clips that the fake XASP server serves as recordings beginning
// at a given time, and ffmpeg's own pictures of a span of a clip (from the key
// picture at or before the span's first picture, as ffprobe flags the key
// pictures) as the oracle of what a fetch keeps.
#include <map>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/peers/xasp/XaspFakeServer.h"
#include "tests/peers/xasp/XaspTestMedia.h"
#include "tests/support/FfmpegOracle.h"
#include "tests/support/TempDir.h"

namespace xatest {

struct RecordedClip {
    XaspTestMedia media;
    std::string file;
    std::vector<bool> keys; // per picture, as ffprobe reads the file
};

inline constexpr int kRecordedClipPictures = 100;
inline constexpr int kRecordedClipFps = 25;
inline constexpr int kRecordedClipKeyInterval = 40;

// 100 pictures of 176x144 at 25 a second: "h264" with a key picture every 40
// (0, 40, 80), or "mjpeg" (every picture a key picture); made once per
// process.
inline const RecordedClip& SharedRecordedClip(const std::string& codec)
{
    static std::mutex lock;
    static TempDir folder;
    static std::map<std::string, RecordedClip> made;
    const std::lock_guard guard(lock);
    const auto found = made.find(codec);
    if (found != made.end())
        return found->second;
    RecordedClip clip;
    clip.file = folder.File("recorded." + codec);
    std::string error;
    if (!MakeXaspTestMedia(codec, "176x144", kRecordedClipPictures, clip.file, clip.media, &error,
                           kRecordedClipKeyInterval))
        throw std::runtime_error(error);
    std::string flags;
    if (RunCommand("ffprobe -v error -select_streams v:0 -show_entries frame=key_frame -of default=nw=1:nk=1 " +
                       ShellQuote(clip.file),
                   &flags) != 0)
        throw std::runtime_error("ffprobe could not read " + clip.file);
    std::istringstream lines(flags);
    for (std::string line; std::getline(lines, line);) {
        if (line == "0" || line == "1")
            clip.keys.push_back(line == "1");
    }
    if (clip.keys.size() != clip.media.md5s.size())
        throw std::runtime_error("ffprobe and ffmpeg count other pictures in " + clip.file);
    return made.emplace(codec, std::move(clip)).first->second;
}

// The clip as a recording that begins at `startUnix` (picture k at
// startUnix + k / 25 s), sent as fast as the session takes it.
inline XaspFakeStream RecordingOf(const RecordedClip& clip)
{
    XaspFakeStream stream;
    stream.segments.push_back(clip.media.segment);
    stream.fps = kRecordedClipFps;
    return stream;
}

inline XaspMediaOptions RecordingOptions(int64_t startUnix)
{
    XaspMediaOptions options;
    options.paceFps = -1;
    options.scramble = false;
    options.recordingStart = startUnix;
    return options;
}

// ffmpeg's pictures of the clip that a player shows from picture `first` to
// picture `last`: from the key picture at or before `first` on.
inline std::vector<std::string> SpanMd5s(const RecordedClip& clip, int first, int last)
{
    int begin = first;
    while (begin > 0 && !clip.keys[static_cast<size_t>(begin)])
        --begin;
    return std::vector<std::string>(clip.media.md5s.begin() + begin, clip.media.md5s.begin() + last + 1);
}

// A stored file that should hold the pictures `first` to `last` of a clip.
struct StoredSpan {
    std::string file;
    const RecordedClip& clip;
    std::string codec;
    int first;
    int last;
};

// Each file holds exactly its span's pictures as a player shows them: the
// codec and count ffprobe reads, and ffmpeg's framemd5 of every picture.
inline void ExpectFilesHoldTheirSpans(const std::vector<StoredSpan>& spans)
{
    for (const StoredSpan& span : spans) {
        SCOPED_TRACE(span.file);
        const std::vector<std::string> expected = SpanMd5s(span.clip, span.first, span.last);
        EXPECT_EQ(ProbeCodecAndFrames(span.file), span.codec + "," + std::to_string(expected.size()));
        EXPECT_EQ(FfmpegFrameMd5s("-i " + ShellQuote(span.file) + " -pix_fmt yuv420p"), expected);
    }
}

} // namespace xatest
