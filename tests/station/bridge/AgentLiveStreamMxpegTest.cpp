// An MxPEG camera on the agent library's own road: the fake XASP server
// serves JPEG pictures as an MxPEG stream (format MXPG, every picture a key
// picture, as the decoder tests make them), recorded from a fixed time. A
// camera agent set up as the device manager sets it up reaches it through the
// engine stand-in: the live adapter names the codec "MxPEG" and hands the
// pane every picture as ffmpeg decodes the JPEG file; the playback adapter's
// format record carries MXPG (not the H264 of an unknown name) and its
// packets carry the same pictures.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "agent/api/ILiveVideoStreamClient.h"
#include "agent/devices/CameraAgent.h"
#include "agent/playback/RemotePlaybackController.h"
#include "common/FileDateTime.h"
#include "platform/DateTimeFields.h"
#include "station/bridge/AgentLiveStreamAdapter.h"
#include "station/bridge/AgentPlaybackStreamAdapter.h"
#include "tests/agent/support/EngineMedia.h"
#include "tests/peers/xasp/XaspLoginService.h"
#include "tests/station/bridge/LiveAdapterProbe.h"
#include "tests/support/DebugCapture.h"
#include "tools/streampack/AccessUnitReader.h"
#include "tools/streampack/PayloadPacker.h"

namespace agent_live_stream_mxpeg_test {
using namespace xatest;

namespace {

constexpr quint64 kServer = 5;
constexpr quint64 kCamera = 1;
// 2023-11-14 22:13:20 UTC.
constexpr int64_t kRecordingStart = 1700000000;

// The Motion JPEG test pictures announced as MxPEG.
XaspTestMedia MxpegMedia()
{
    XaspTestMedia media = SharedTestMedia("mjpeg");
    media.fourcc = "MXPG";
    media.segment.formatRecord = xastream::MakeFormatRecord(media.fourcc, static_cast<uint16_t>(media.width),
                                                            static_cast<uint16_t>(media.height), false);
    return media;
}

// The picture sub-frame's bytes of one packet (no audio comes with MxPEG).
std::string PictureOf(const std::vector<uint8_t>& packet, const PlaybackPacketInfo& info)
{
    uint32_t length = 0;
    if (info.audioCount != 0 || info.totalLength < 12)
        return {};
    std::memcpy(&length, packet.data() + 8, 4);
    if (12 + static_cast<size_t>(length) > info.totalLength)
        return {};
    return std::string(reinterpret_cast<const char*>(packet.data()) + 12, length);
}

} // namespace

TEST(AgentMxpegCamera, PicturesReachThePaneAndPlaybackAsFfmpegDecodesThem)
{
    const XaspTestMedia media = MxpegMedia();
    XaspMediaOptions options;
    options.paceFps = -1;
    options.scramble = false;
    options.recordingStart = kRecordingStart;
    XaspFakeServer xasp(StreamOf(media), options);
    XaspLoginService logins(xasp, {});

    CCameraAgent camera(nullptr);
    camera.SetConnection("127.0.0.1", xasp.Port(), kServer, kServer);
    camera.SetDeviceId(kCamera);
    camera.SetConnectKind(CDeviceAgent::kConnectKind2x);
    camera.SetCredentials("admin", "admin");
    camera.SetDisplayName(std::string("Dock"));
    SStreamProfile profile;
    profile.profileName = "main";
    camera.AddStreamProfile(profile);

    // The pane: the live adapter over the camera's live client.
    {
        ILiveVideoStreamClient* client = camera.GetLiveVideoStreamClient(0);
        ASSERT_NE(client, nullptr);
        LiveAdapterProbe probe;
        DebugCapture capture;
        CLiveStreamClientAdapter adapter(client, &camera, nullptr, nullptr, nullptr);
        adapter.SetCallbacks(&LiveAdapterProbe::OnVideo, &LiveAdapterProbe::OnAudio, &probe);
        ASSERT_TRUE(adapter.Play());
        ASSERT_TRUE(probe.WaitForPictures(media.md5s.size()));
        EXPECT_EQ(probe.Md5s(), media.md5s);
        std::string codec;
        adapter.GetCodecName(codec);
        EXPECT_EQ(codec, "MxPEG");
        EXPECT_FALSE(capture.Contains("Unknown codec"));
        adapter.Stop();
    }

    // Playback: the recording from its first picture, through the
    // controller's engine player.
    CRemotePlaybackController controller;
    ASSERT_NE(controller.Player(), nullptr);
    int slot = -1;
    {
        CPlaybackStreamClientAdapter playback(0, &slot, &camera, kServer, 0);
        playback.SetController(&controller);
        const int64_t start = kUnixEpochTicks + kRecordingStart * kTicksPerSecond;
        std::vector<PlaybackClipEntry> clips;
        XaspStreamFormat format;
        DebugCapture capture;
        ASSERT_TRUE(playback.StartPlayback(CFileDateTime(start), CFileDateTime(start + 60 * kTicksPerSecond), clips,
                                           format));
        EXPECT_EQ(slot, 1);
        EXPECT_EQ(format.Fourcc(), "MXPG");
        std::vector<std::string> md5s;
        std::vector<uint8_t> buffer(1);
        std::vector<uint32_t> times;
        while (md5s.size() < media.md5s.size()) {
            PlaybackPacketInfo info;
            std::string name;
            uint32_t deviceId = 0;
            XaspStreamFormat packetFormat;
            if (playback.GetFrame(buffer, info, times, name, deviceId, packetFormat) != 0)
                break;
            EXPECT_EQ(packetFormat.Fourcc(), "MXPG");
            const std::string picture = PictureOf(buffer, info);
            md5s.push_back(xastream::Md5Hex(reinterpret_cast<const uint8_t*>(picture.data()), picture.size()));
        }
        EXPECT_EQ(md5s, media.md5s);
        EXPECT_FALSE(capture.Contains("Unknown codec"));
    }
    logins.Stop();
}
}  // namespace agent_live_stream_mxpeg_test
