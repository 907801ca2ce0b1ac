// The sound library as the preview uses it, with ALSA configured by the test:
// a "file" device whose written bytes are the oracle, or a device that cannot
// open (a machine without a sound card).
#include <gtest/gtest.h>

#include <vector>

#include "outside/Ampora/Ampora.h"
#include "tests/support/TempDir.h"

namespace {

// Takes the device from GetSoundDevice on construction and releases it on scope exit, skipping the
// release when no device came back.
struct DeviceHolder {
    IPlaySound* device = GetSoundDevice();
    ~DeviceHolder()
    {
        if (device)
            device->Release();
    }
};

TEST(Ampora, PlaysThroughAlsasDefaultDevice)
{
    xatest::TempDir dir;
    const std::string out = dir.File("played.raw");
    // The default PCM becomes a file plugin that writes the played bytes raw to out, with a null
    // sink behind it, so the file is the record of what Play received.
    xatest::WriteFile(dir.File("asound.conf"), "pcm.!default { type file slave.pcm \"sink\" file \"" + out +
                                                   "\" format \"raw\" }\npcm.sink { type null }\n");
    xatest::ScopedEnv config("ALSA_CONFIG_PATH", dir.File("asound.conf"));
    std::vector<uint8_t> samples(1600);
    // i * 7 wraps modulo 256 (i = 40 gives 24), so the bytes vary and a dropped or reordered byte
    // shows in the comparison.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<uint8_t>(i * 7);
    {
        // The device is closed and released inside this inner scope, before the file is read back.
        DeviceHolder holder;
        ASSERT_NE(holder.device, nullptr);
        ASSERT_EQ(holder.device->Open(), 0);
        EXPECT_FALSE(holder.device->IsNullDevice());
        // 1600 bytes of 16-bit mono are 800 samples, 0.1 s at 8000 Hz.
        EXPECT_EQ(holder.device->Play(samples.data(), samples.size(), 1, 16, 8000), 0);
        holder.device->Close();
    }
    const std::string played = xatest::ReadFile(out);
    EXPECT_EQ(played, std::string(samples.begin(), samples.end()));
}

TEST(Ampora, WithoutASoundCardTheDevicePlaysToNothing)
{
    xatest::TempDir dir;
    // The default PCM names a hardware card the machine does not have, so the device is expected
    // to open anyway and report itself as a null device.
    xatest::WriteFile(dir.File("asound.conf"), "pcm.!default { type hw card 42 }\n");
    xatest::ScopedEnv config("ALSA_CONFIG_PATH", dir.File("asound.conf"));
    DeviceHolder holder;
    ASSERT_NE(holder.device, nullptr);
    const uint8_t block[8] = {};
    EXPECT_EQ(holder.device->Play(block, 8, 1, 16, 8000), -1) << "not open yet";
    ASSERT_EQ(holder.device->Open(), 0);
    EXPECT_TRUE(holder.device->IsNullDevice());
    holder.device->Reset();
    EXPECT_EQ(holder.device->Play(block, 8, 1, 16, 8000), 0);
}

TEST(Ampora, BadBlocksAreRefused)
{
    // No ALSA configuration is set here, so the refusals are expected whatever the default device
    // is.
    DeviceHolder holder;
    ASSERT_EQ(holder.device->Open(), 0);
    const uint8_t block[8] = {};
    struct Case {
        const uint8_t* data;
        unsigned long length;
        int channels, bits, rate;
    } cases[] = {{nullptr, 8, 1, 16, 8000}, {block, 0, 1, 16, 8000}, {block, 8, 0, 16, 8000},
                 {block, 8, 9, 16, 8000},   {block, 8, 1, 12, 8000}, {block, 8, 1, 16, 0}};
    // Each case breaks one rule: null data, zero length, zero or nine channels, 12 bits, or a zero
    // rate.
    for (const Case& c : cases)
        EXPECT_EQ(holder.device->Play(c.data, c.length, c.channels, c.bits, c.rate), -1);
}

} // namespace
