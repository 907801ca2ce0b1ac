/*
 * Reads 16-bit PCM from standard input in chunks, hands each even-length run of bytes to the
 * agent's audio encoder, and writes what it returns to standard output. An odd byte left at the
 * end of a chunk is moved to the front of the buffer and read before the next chunk. This way no
 * sample is split between Encode calls.
 */
#include "AudioEncodeCommand.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <vector>

#include "CommandOptions.h"
#include "ExitCodes.h"
#include "agent/core/AudioEncoder.h"

namespace {

// 200 ms of audio per Encode, as a talk session hands it over; an odd byte
// at a buffer's end is carried to the next one.
constexpr size_t kChunkBytes = 3200;

int AudioUsage(const std::string& problem)
{
    std::cerr << "xaagentctl: " << problem << "\n"
              << "usage: xaagentctl audio-encode --encoder N < PCM > ENCODED\n";
    return kExitUsage;
}

} // namespace

int RunAudioEncode(const std::vector<std::string>& args)
{
    std::map<std::string, std::string> options;
    std::string problem;
    if (!ReadOptions(args, {"--encoder"}, options, problem))
        return AudioUsage(problem);
    int encoder = 0;
    if (!options.count("--encoder") || !ReadNumber(options["--encoder"], INT_MIN, INT_MAX, encoder))
        return AudioUsage("audio-encode needs --encoder with a number");

    CAudioEncoder audio;
    // One byte more than a chunk, to make room for the byte carried over from the previous read.
    std::vector<unsigned char> input(kChunkBytes + 1);
    std::vector<unsigned char> output(kChunkBytes + 16);
    size_t held = 0;
    bool any = false;
    for (;;) {
        const size_t got = std::fread(input.data() + held, 1, kChunkBytes, stdin);
        const size_t total = held + got;
        // Only whole 16-bit samples go to Encode. With 1 byte held and 3200 read, total is 3201,
        // so 3200 bytes are encoded and 1 is carried.
        const size_t even = total / 2 * 2;
        // Empty input still gets one Encode call with zero bytes, so whatever the encoder returns
        // for no audio is written.
        if (even > 0 || (!any && got == 0)) {
            int outputBytes = static_cast<int>(output.size());
            if (!audio.Encode(input.data(), static_cast<int>(even), output.data(), &outputBytes, encoder)) {
                std::cerr << "xaagentctl: audio encoder " << encoder << " refused the audio\n";
                return kExitFailed;
            }
            std::fwrite(output.data(), 1, static_cast<size_t>(outputBytes), stdout);
            any = true;
        }
        held = total - even;
        if (held > 0)
            input[0] = input[even];
        // A read of zero bytes ends the loop; a byte still held at that point is never encoded.
        if (got == 0)
            break;
    }
    const int readError = std::ferror(stdin) ? errno : 0;
    if (readError != 0) {
        std::cerr << "xaagentctl: cannot read the audio from standard input: " << std::strerror(readError) << "\n";
        return kExitFailed;
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::cerr << "xaagentctl: cannot write the encoded audio to standard output: " << std::strerror(errno)
                  << "\n";
        return kExitFailed;
    }
    return kExitOk;
}
