#pragma once
// Analytics configuration blocks as a server sends them, laid out by Python's
// struct module and encoded by its base64 module.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/Python.h"

namespace xatest {

// Arguments: zone count, counter count, class count, point count (written
// into every zone and counter), calibration status, length unit, speed unit,
// block size. Zone i has id 100+i, style 3, type 1 + i % 2, flags 8, colour
// 0x00112233 + i and points (i*10+k, 65535-k); counter i has id 200+i, name
// "cnt<i>" padded to the whole field when i is 1, flags i % 2, value -5-i and
// points (k, 1000+k); class i is named "class<i>".
inline constexpr const char* kBlockWriter = R"PY(
import base64, struct, sys
zones, counters, classes, points, status, length_unit, speed_unit, size = map(int, sys.argv[1:9])
block = bytearray(404576)
struct.pack_into('<I', block, 0, zones)
for i in range(40):
    base = 4 + i * 436
    struct.pack_into('<HHHHI', block, base, 100 + i, 3, 1 + i % 2, 0xEEEE, points)
    for k in range(40):
        struct.pack_into('<HH', block, base + 12 + 4 * k, i * 10 + k, 65535 - k)
    struct.pack_into('<II', block, base + 428, 8, 0x00112233 + i)
struct.pack_into('<I', block, 17444, 600)
block[17448:387048] = b'\xAB' * (387048 - 17448)
struct.pack_into('<I', block, 387048, counters)
for i in range(20):
    base = 387052 + i * 596
    struct.pack_into('<H', block, base, 200 + i)
    name = b'X' * 32 if i == 1 else b'cnt%d' % i
    block[base + 84:base + 84 + len(name)] = name
    struct.pack_into('<Ii', block, base + 340, i % 2, -5 - i)
    struct.pack_into('<I', block, base + 428, points)
    for k in range(40):
        struct.pack_into('<HH', block, base + 432 + 4 * k, k, 1000 + k)
    struct.pack_into('<I', block, base + 592, 0x00FF0000 + i)
struct.pack_into('<iiiiiII', block, 398972, 1, 2, 3, 4, status, length_unit, speed_unit)
struct.pack_into('<I', block, 399004, classes)
for i in range(20):
    name = b'class%d' % i
    base = 399008 + i * 272 + 10
    block[base:base + len(name)] = name
block = block[:size] if size <= len(block) else block + b'\x7F' * (size - len(block))
print(base64.b64encode(bytes(block)).decode())
)PY";

struct BlockArgs {
    int zones = 3;
    int counters = 2;
    int classes = 4;
    int points = 5;
    int status = 1;
    int lengthUnit = 1;
    int speedUnit = 1;
    int size = 404576; // the whole block
};

// The block's Base64 text.
inline std::string PythonConfigBlockText(const BlockArgs& a)
{
    std::string text;
    const std::vector<std::string> args = {std::to_string(a.zones),     std::to_string(a.counters),
                                           std::to_string(a.classes),   std::to_string(a.points),
                                           std::to_string(a.status),    std::to_string(a.lengthUnit),
                                           std::to_string(a.speedUnit), std::to_string(a.size)};
    EXPECT_EQ(RunPython(kBlockWriter, args, text), 0);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

} // namespace xatest
