// Server and device list records: defaults, and copies of nested device trees
// that share nothing with their source.
#include "agent/servers/ServerListItem.h"

#include <gtest/gtest.h>

namespace {

// Builds a camera record whose channel number is its id modulo 16, so id 101 gives channel 5.
// Profile 0 gets codec H264 and every later profile H265, so the profile count alone makes two
// channels differ.
SDeviceListItem Channel(uint64_t id, int profiles)
{
    SDeviceListItem channel;
    channel.kind = kEntityCamera;
    channel.id = id;
    channel.name = "Kamera " + std::to_string(id);
    channel.channel = static_cast<int32_t>(id % 16);
    for (int p = 0; p < profiles; ++p) {
        SStreamProfile profile;
        profile.profileNumber = p;
        profile.codec = p == 0 ? "H264" : "H265";
        profile.resolution = "1920x1080";
        channel.streamProfiles.push_back(profile);
    }
    return channel;
}

// Builds a three-level tree: a video device with one interface, two camera channels with 2 and 3
// profiles, and a metadata-source child holding one more camera. The copy test needs that depth to
// reach a profile, a grandchild and an interface.
SDeviceListItem Unit()
{
    SDeviceListItem unit;
    unit.kind = kEntityVideoDevice;
    unit.id = 100;
    unit.enable = true;
    unit.interfaceList.push_back({"10.0.0.5", 80, "", 0, "10.0.0.6", 554, "00:1a:2b:3c:4d:5e"});
    unit.childList = {Channel(101, 2), Channel(102, 3)};
    SDeviceListItem metadataSource;
    metadataSource.kind = kEntityMetadataSourceDevice;
    metadataSource.id = 103;
    metadataSource.hasChildList = true;
    metadataSource.childList = {Channel(104, 1)};
    unit.childList.push_back(metadataSource);
    return unit;
}

// A default-built record has a zero kind, id and channel, false flags and empty lists and texts;
// default server, address and profile records are checked the same way.
TEST(ServerListItem, NewRecordsAreEmpty)
{
    const SDeviceListItem device;
    EXPECT_EQ(device.kind, kEntityUnknown);
    EXPECT_EQ(device.id, 0u);
    EXPECT_FALSE(device.enable);
    EXPECT_TRUE(device.childList.empty());
    EXPECT_FALSE(device.supportAutoFocus);
    EXPECT_EQ(device.channel, 0);
    const SServerListItem server;
    EXPECT_EQ(server.serveMode, 0);
    EXPECT_TRUE(server.interfaceList.empty());
    const SServerAddressItem address;
    // Comparing with an address built from seven empty or zero fields checks every field of the
    // default through the record's equality.
    EXPECT_EQ(address, (SServerAddressItem{"", 0, "", 0, "", 0, ""}));
    const SStreamProfile profile;
    EXPECT_EQ(profile.streamIndex, 0);
    EXPECT_TRUE(profile.profileName.empty());
}

TEST(ServerListItem, NestedDeviceTreesCopyDeeply)
{
    const SDeviceListItem source = Unit();
    SDeviceListItem copy = source;
    // The copy must equal the source first, so any later inequality comes from the change alone.
    ASSERT_EQ(copy, source);
    struct Change {
        const char* what;
        void (*apply)(SDeviceListItem&);
    };
    // Each change reaches a different depth: a profile inside a child, a name inside a grandchild,
    // an interface field, a shrunken child list and a grown profile list.
    const Change changes[] = {
        {"child profile", [](SDeviceListItem& d) { d.childList[1].streamProfiles[2].codec = "MJPEG"; }},
        {"grandchild", [](SDeviceListItem& d) { d.childList[2].childList[0].name = "renamed"; }},
        {"interface", [](SDeviceListItem& d) { d.interfaceList[0].ipTalk.clear(); }},
        {"child dropped", [](SDeviceListItem& d) { d.childList.pop_back(); }},
        {"profile added", [](SDeviceListItem& d) { d.childList[0].streamProfiles.emplace_back(); }},
    };
    for (const auto& change : changes) {
        // Each change gets a fresh copy, so no change can hide behind an earlier one.
        SDeviceListItem changed = source;
        change.apply(changed);
        EXPECT_NE(changed, source) << change.what;
        // Comparing the source with a newly built tree shows that changing the copy left every
        // nested vector of the source untouched.
        EXPECT_EQ(source, Unit()) << change.what;
    }
    // Assignment over a larger tree replaces it whole.
    SDeviceListItem target = Unit();
    // The target now holds a whole device tree as an extra child, so any part kept after the
    // assignment would make it differ from the plain channel.
    target.childList.push_back(Unit());
    target = Channel(7, 1);
    EXPECT_EQ(target, Channel(7, 1));
}

TEST(ServerListItem, ServerEntriesCopyTheirInterfaces)
{
    SServerListItem server;
    server.kind = kEntityRecordingServer;
    server.id = 900;
    server.serverVersion = "3.2.0.2";
    // A talk pair without a WAN pair stays in the talk fields.
    SServerAddressItem address;
    address.ipLan = "10.0.0.9";
    address.portLan = 5150;
    address.ipTalk = "10.0.0.10";
    address.portTalk = 5151;
    server.interfaceList.push_back(address);
    SServerListItem copy = server;
    // Only the copy gets a WAN address; the source must keep an empty WAN and its talk pair, which
    // shows the interface vector was copied and not shared.
    copy.interfaceList[0].ipWan = "203.0.113.1";
    EXPECT_TRUE(server.interfaceList[0].ipWan.empty());
    EXPECT_EQ(server.interfaceList[0].ipTalk, "10.0.0.10");
    EXPECT_EQ(server.interfaceList[0].portTalk, 5151u);
    EXPECT_NE(copy, server);
}

} // namespace
