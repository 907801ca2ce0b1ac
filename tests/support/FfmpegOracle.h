#pragma once
// ffmpeg as a test oracle and as the maker of test streams. Streams are made
// at test time into a temporary folder; nothing binary is committed.
#include <string>
#include <vector>

namespace xatest {

// Single-quoted for the shell.
std::string ShellQuote(const std::string& text);

// Runs `ffmpeg -hide_banner -nostdin -loglevel error -y <arguments>`; true on
// exit status 0. Standard output goes to `output` when given.
bool RunFfmpeg(const std::string& arguments, std::string* output = nullptr);

// The per-frame MD5 column of `ffmpeg <arguments> -f framemd5 -`, in frame
// order; empty when ffmpeg fails.
std::vector<std::string> FfmpegFrameMd5s(const std::string& arguments);

// Makes a short video file from ffmpeg's test pattern: `size` like "176x144",
// `frames` pictures at 25 per second, then the encoder arguments and the
// output format (for example "-c:v libx264 -bf 0 -f h264"). True on success.
bool MakeTestVideo(const std::string& path, const std::string& size, int frames, const std::string& encoderArguments);

} // namespace xatest
