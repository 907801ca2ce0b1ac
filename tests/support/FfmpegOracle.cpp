/*
 * Runs ffmpeg and ffprobe as shell commands through RunCommand and parses their text output into
 * per-frame hashes, traced syntax elements, stream sizes and codec summaries. MakeTestVideo and
 * FileFrameMd5s go through CachedBytes with a key built from every input, so a repeated request
 * reuses stored bytes instead of running ffmpeg again. SplitAnnexB only scans bytes.
 */
#include "tests/support/FfmpegOracle.h"

#include "tests/support/MediaCache.h"
#include "tests/support/TempDir.h"

#include <filesystem>
#include <regex>
#include <sstream>

namespace xatest {

std::string ShellQuote(const std::string& text)
{
    // Each single quote becomes '\'' (close the quote, an escaped quote, reopen), so it's turns
    // into 'it'\''s' and the shell still sees one word.
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

bool RunFfmpeg(const std::string& arguments, std::string* output)
{
    return RunCommand("ffmpeg -hide_banner -nostdin -loglevel error -y " + arguments, output) == 0;
}

std::vector<std::string> FfmpegFrameMd5s(const std::string& arguments)
{
    std::string text;
    // The trailing "-" sends the framemd5 listing to standard output. Lines starting with # are
    // its header, and on every other line the hash is the last comma-separated column, with its
    // leading spaces removed.
    if (!RunFfmpeg(arguments + " -f framemd5 -", &text))
        return {};
    std::vector<std::string> md5s;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        const auto comma = line.find_last_of(',');
        if (comma == std::string::npos)
            continue;
        std::string hash = line.substr(comma + 1);
        hash.erase(0, hash.find_first_not_of(' '));
        md5s.push_back(hash);
    }
    return md5s;
}

bool TracedUnit::Has(const std::string& name) const
{
    for (const auto& f : fields)
        if (f.name == name)
            return true;
    return false;
}

int64_t TracedUnit::Get(const std::string& name, int64_t missing) const
{
    for (const auto& f : fields)
        if (f.name == name)
            return f.value;
    return missing;
}

std::vector<int64_t> TracedUnit::All(const std::string& prefix) const
{
    std::vector<int64_t> values;
    // rfind(..., 0) == 0 tests for a prefix, so for prefix ref both ref and ref[2] match while
    // refs does not.
    for (const auto& f : fields)
        if (f.name == prefix || f.name.rfind(prefix + "[", 0) == 0)
            values.push_back(f.value);
    return values;
}

std::vector<TracedUnit> TraceHeaders(const std::string& file)
{
    std::string output;
    const std::string command = "ffmpeg -hide_banner -nostdin -nostats -loglevel info -i '" + file +
                                "' -c copy -bsf:v trace_headers -f null - 2>&1";
    if (RunCommand(command, &output) != 0)
        return {};

    // line strips the "[trace_headers @ ...] " prefix; field takes a bit position, the element
    // name, an optional bit string and the signed value after "= ".
    static const std::regex line(R"(^\[trace_headers @ [^\]]+\] (.*)$)");
    static const std::regex field(R"(^\d+\s+(\S+)\s+\S*\s*= (-?\d+)$)");
    std::vector<TracedUnit> units;
    // Starting at -1 makes everything logged before the first Packet: line, the extradata, be
    // skipped below.
    int packet = -1;
    std::string title;
    std::istringstream in(output);
    std::string text;
    while (std::getline(in, text)) {
        std::smatch m;
        if (!std::regex_match(text, m, line))
            continue;
        const std::string content = m[1];
        if (content.rfind("Packet:", 0) == 0) {
            ++packet;
            continue;
        }
        if (packet < 0)
            continue;
        std::smatch f;
        if (!std::regex_match(content, f, field)) {
            title = content; // a unit's title, or of a structure inside it (an SEI message)
            continue;
        }
        // Every NAL unit starts with its header's forbidden_zero_bit.
        if (f[1] == "forbidden_zero_bit")
            units.push_back({packet, title, {}});
        // Fields seen before any forbidden_zero_bit have no unit to join and are dropped; each
        // unit takes the latest title line seen before it.
        if (!units.empty())
            units.back().fields.push_back({f[1], std::stoll(f[2])});
    }
    return units;
}

std::string ProbeCodecAndFrames(const std::string& file)
{
    std::string output;
    RunCommand("ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=codec_name,nb_read_frames "
               "-of csv=p=0 " +
                   ShellQuote(file),
               &output);
    // The exit status is not checked; only trailing line ends are trimmed, so a report such as
    // "h264,25\n" comes back as "h264,25".
    while (!output.empty() && (output.back() == '\n' || output.back() == '\r'))
        output.pop_back();
    return output;
}

ProbedVideo ProbeVideo(const std::string& file)
{
    std::string output;
    RunCommand("ffprobe -v error -select_streams v:0 -show_entries stream=width,height,coded_width,coded_height "
               "-of default=nw=1 '" + file + "'",
               &output);
    ProbedVideo video;
    std::istringstream in(output);
    std::string text;
    while (std::getline(in, text)) {
        const auto eq = text.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = text.substr(0, eq);
        // atoi gives 0 for text that is not a number, the same as the field's default; keys other
        // than these four are ignored.
        const int value = std::atoi(text.c_str() + eq + 1);
        if (key == "width")
            video.width = value;
        else if (key == "height")
            video.height = value;
        else if (key == "coded_width")
            video.codedWidth = value;
        else if (key == "coded_height")
            video.codedHeight = value;
    }
    return video;
}

std::string MakeTestJpeg(const std::string& size, const std::string& file)
{
    if (!RunFfmpeg("-f lavfi -i testsrc2=size=" + size + " -frames:v 1 " + ShellQuote(file)))
        return {};
    return ReadFile(file);
}

int MakeTestVideo(const std::string& size, int frames, const std::string& outputOptions, const std::string& file)
{
    // The file's extension chooses the container where the options do not.
    const std::string extension = std::filesystem::path(file).extension().string();
    // Every input goes into the key, the extension too because it picks the container, so an
    // identical request maps to the same stored bytes.
    const std::string key = "testsrc " + size + " " + std::to_string(frames) + " " + outputOptions + " " + extension;
    int status = 0;
    std::string bytes;
    const bool made = CachedBytes(key, bytes, [&](std::string& video) {
        TempDir folder;
        const std::string out = folder.File("video" + extension);
        // testsrc (not testsrc2) keeps odd sizes as asked.
        status = RunCommand("ffmpeg -hide_banner -nostdin -loglevel error -y -f lavfi -i testsrc=size=" + size +
                            ":rate=25 -frames:v " + std::to_string(frames) + " " + outputOptions + " " +
                            ShellQuote(out) + " 2>&1");
        video = ReadFile(out);
        return status == 0;
    });
    // status is set only when the producer runs and stays 0 on a cache hit; a failure that left it
    // at 0 still returns 1, so a failure never reads as 0.
    if (!made)
        return status != 0 ? status : 1;
    WriteFile(file, bytes);
    return 0;
}

std::vector<std::string> FileFrameMd5s(const std::string& file, const std::string& options)
{
    std::string text;
    // The key is built from the file's content by ContentKey, not from its path, so equal bytes
    // under different paths share one entry. The hashes are stored one per line and split back
    // below.
    const std::string key = "framemd5 " + ContentKey(ReadFile(file)) + " " + options;
    CachedBytes(key, text, [&](std::string& joined) {
        const auto md5s = FfmpegFrameMd5s("-i " + ShellQuote(file) + " " + options);
        for (const auto& md5 : md5s)
            joined += md5 + "\n";
        return !md5s.empty();
    });
    std::vector<std::string> md5s;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line))
        md5s.push_back(line);
    return md5s;
}

std::vector<AnnexBUnitBytes> SplitAnnexB(const std::string& stream)
{
    std::vector<AnnexBUnitBytes> units;
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(stream[i]); };
    // Worked case: for 00 00 00 01 67 AA 00 00 01 68 BB, a match at i=1 with a zero before it
    // starts a 4-byte unit at 0, and i jumps past the 01. The match at i=6 has AA before it, so a
    // 3-byte unit starts at 6, and the first unit becomes bytes 0..5.
    for (size_t i = 0; i + 3 <= stream.size(); ++i) {
        if (byte(i) != 0 || byte(i + 1) != 0 || byte(i + 2) != 1)
            continue;
        const bool longCode = i > 0 && byte(i - 1) == 0;
        const size_t start = longCode ? i - 1 : i;
        if (!units.empty())
            units.back().bytes = stream.substr(units.back().offset, start - units.back().offset);
        units.push_back({start, longCode ? 4 : 3, {}});
        i += 2;
    }
    // The last unit runs to the end of the stream. Bytes before the first start code belong to no
    // unit, and a stream without one gives an empty vector.
    if (!units.empty())
        units.back().bytes = stream.substr(units.back().offset);
    return units;
}

} // namespace xatest
