#include "tests/support/FfmpegOracle.h"

#include <cstdio>
#include <sstream>

#include "tests/support/TempDir.h"

namespace xatest {

std::string ShellQuote(const std::string& text)
{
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

bool MakeTestVideo(const std::string& path, const std::string& size, int frames, const std::string& encoderArguments)
{
    // testsrc2 makes even sizes only; an odd size is scaled from the even
    // one below it.
    int width = 0, height = 0;
    if (std::sscanf(size.c_str(), "%dx%d", &width, &height) != 2 || width < 2 || height < 2)
        return false;
    const std::string source = "testsrc2=size=" + std::to_string(width & ~1) + "x" + std::to_string(height & ~1) +
                               ":rate=25,scale=" + std::to_string(width) + ":" + std::to_string(height);
    return RunFfmpeg("-f lavfi -i " + source + " -frames:v " + std::to_string(frames) + " " + encoderArguments + " " +
                     ShellQuote(path));
}

} // namespace xatest
