#include "station/command/MatrixSession.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdint>
#include <random>

namespace {

constexpr char kAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr unsigned kAlphabetSize = sizeof(kAlphabet) - 1;
constexpr size_t kSessionLength = 32;
// Bytes at or above this would favour the first letters of the alphabet.
constexpr unsigned kUnbiasedLimit = 256 - 256 % kAlphabetSize;

bool FillRandom(uint8_t* bytes, size_t count)
{
    size_t done = 0;
    while (done < count) {
        const ssize_t got = getrandom(bytes + done, count - done, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<size_t>(got);
    }
    return true;
}

// Only when the kernel's source fails, which it does not once the system
// has booted; std::random_device reads the same source by another road.
uint8_t FallbackByte()
{
    static std::random_device device;
    return static_cast<uint8_t>(device());
}

} // namespace

std::string MakeSessionNumber()
{
    std::string number;
    number.reserve(kSessionLength);
    uint8_t buffer[64];
    while (number.size() < kSessionLength) {
        if (!FillRandom(buffer, sizeof(buffer))) {
            for (uint8_t& byte : buffer)
                byte = FallbackByte();
        }
        for (uint8_t byte : buffer) {
            if (byte >= kUnbiasedLimit)
                continue;
            number.push_back(kAlphabet[byte % kAlphabetSize]);
            if (number.size() == kSessionLength)
                break;
        }
    }
    return number;
}
