/*
 * Checks the plain record types used by the station's command code: how a `DeviceUniqueId` parses,
 * prints, compares and sorts; the host-port and integer text helpers; and the defaults, reset and
 * copy behaviour of the camera, pane, view, channel, fisheye and login records. The last tests
 * cover `MatrixServerSlot`: its client holder deletes the client it holds when the slot ends,
 * unless the process-wide facade cache query says the cache owns that client. That query is global
 * state, so the test that installs it clears it again before the cache object it points at goes
 * out of scope.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "common/GridText.h"
#include "station/command/FacadeCacheQuery.h"
#include "station/command/MatrixCameraInfo.h"
#include "station/command/MatrixServerSlot.h"
#include "station/command/MatrixView.h"
#include "station/command/PaneCameraInfo.h"
#include "station/command/ViewChannelInfo.h"
#include "tests/support/TempDir.h"
#include "xasp/DeviceUniqueId.h"
#include "xasp/XASPClient.h"
#include "xasp/XaspLoginRequest.h"

namespace grid_records_test {
namespace {

// Every bit set, the largest `uint64_t`; the parse cases expect it as the device number when the
// device field is missing or empty, and as the result when a number overflows.
constexpr uint64_t kAllOnes = ~uint64_t{0};

TEST(DeviceUniqueId, ParsesTheTextForm)
{
    struct Case {
        const char* form;
        const char* text;
        uint64_t server;
        uint64_t device;
    };
    // Worked cases: in "srv;x9;42;" the server field starts with a non-digit and reads as 0. In
    // "srv; 12;  13;" leading spaces are skipped. In "srv;12abc;13z;" reading stops at the first
    // non-digit. Fields after the third are ignored. A number too large for 64 bits comes back as
    // `kAllOnes`.
    const Case cases[] = {
        {"10.0.0.1:5150;7;42;", "10.0.0.1:5150", 7, 42},
        {"10.0.0.1:5150;7;42", "10.0.0.1:5150", 7, 42},
        {"srv;7;42;trailing;junk", "srv", 7, 42},
        {"whole text", "whole text", 0, kAllOnes},
        {"srv;7", "srv", 7, kAllOnes},
        {"srv;7;", "srv", 7, kAllOnes},
        {"srv;x9;42;", "srv", 0, 42},
        {"srv; 12;  13;", "srv", 12, 13},
        {"srv;12abc;13z;", "srv", 12, 13},
        {"srv;;;", "srv", 0, kAllOnes},
        {"", "", 0, kAllOnes},
        {";5;6;", "", 5, 6},
        {"srv;18446744073709551615;18446744073709551614;", "srv", kAllOnes, kAllOnes - 1},
        {"srv;99999999999999999999999;1;", "srv", kAllOnes, 1},
    };
    for (const auto& c : cases) {
        const DeviceUniqueId id = DeviceUniqueId::Parse(c.form);
        EXPECT_EQ(id.text, c.text) << c.form;
        EXPECT_EQ(id.serverNumber, c.server) << c.form;
        EXPECT_EQ(id.deviceNumber, c.device) << c.form;
    }
}

// An id counts as valid only with non-empty text and a device number that was actually given;
// "host;1" fails because its device number stays `kAllOnes`.
TEST(DeviceUniqueId, TextFormRoundTripsAndValidityNeedsTextAndDevice)
{
    DeviceUniqueId id;
    id.Set("192.168.1.2:5150", 3, 99);
    EXPECT_EQ(id.ToString(), "192.168.1.2:5150;3;99;");
    EXPECT_TRUE(DeviceUniqueId::Parse(id.ToString()).Equals(id));
    EXPECT_TRUE(id.IsValid());

    EXPECT_FALSE(DeviceUniqueId().IsValid());
    // The empty string parses to empty text and `kAllOnes` as the device number, so it fails on
    // both counts.
    EXPECT_FALSE(DeviceUniqueId::Parse("").IsValid());
    EXPECT_FALSE(DeviceUniqueId::Parse("host;1").IsValid());
    DeviceUniqueId noText;
    noText.Set("", 1, 2);
    EXPECT_FALSE(noText.IsValid());
    // `DefaultDeviceUniqueId` equals a default-constructed id.
    EXPECT_TRUE(DefaultDeviceUniqueId.Equals(DeviceUniqueId()));
}

TEST(DeviceUniqueId, EqualityAndOrder)
{
    auto make = [](const char* text, uint64_t server, uint64_t device) {
        DeviceUniqueId id;
        id.Set(text, server, device);
        return id;
    };
    EXPECT_TRUE(make("a", 1, 2).Equals(make("a", 1, 2)));
    EXPECT_FALSE(make("a", 1, 2).Equals(make("a", 1, 3)));
    EXPECT_FALSE(make("a", 1, 2).Equals(make("a", 0, 2)));
    DeviceUniqueId embedded = make("a", 1, 2);
    // The appended NUL makes the text two bytes long, so equality must compare the whole length
    // and not stop at the first zero byte.
    embedded.text.push_back('\0');
    EXPECT_FALSE(embedded.Equals(make("a", 1, 2))) << "texts compare by length and bytes";

    // text first, then server number, then device number; bytes compare unsigned
    EXPECT_TRUE(make("a", 9, 9).Less(make("b", 0, 0)));
    EXPECT_TRUE(make("a", 1, 9).Less(make("a", 2, 0)));
    EXPECT_TRUE(make("a", 1, 1).Less(make("a", 1, 2)));
    EXPECT_FALSE(make("a", 1, 2).Less(make("a", 1, 2)));
    // The right-hand text's first byte has its high bit set. As a signed char it would be negative
    // and sort first, but as an unsigned byte it sorts after 'z'.
    EXPECT_TRUE(make("z", 0, 0).Less(make("\xC3\xA9", 0, 0)));
    // The map keys by text before numbers, so "a" with server 5 still comes first, ahead of "b"
    // with server 0.
    std::map<DeviceUniqueId, int> byId{{make("b", 0, 0), 2}, {make("a", 5, 0), 1}};
    EXPECT_EQ(byId.begin()->second, 1);
}

TEST(GridText, HostPortAndDecimal)
{
    EXPECT_EQ(FormatHostPort("cam.example", 5150), "cam.example:5150");
    // Empty host and port 0 still give the colon, so the format never collapses to an empty
    // string.
    EXPECT_EQ(FormatHostPort("", 0), ":0");
    EXPECT_EQ(IntToText(-42), "-42");
    EXPECT_EQ(IntToText(2147483647), "2147483647");
}

// `Reset` puts back the constructor defaults: -1 indexes, port 5150, protocol version 1.0 and the
// default id.
TEST(MatrixCameraInfo, ResetRestoresEveryDefaultAndKeepsTheKeyStorage)
{
    MatrixCameraInfo cell;
    cell.cellIndex = 5;
    cell.paneCount = 2;
    cell.slotIndex = 3;
    cell.serialNumber = 77;
    cell.port = 1;
    cell.url = "xasp://h/live";
    cell.serverName = "s";
    cell.cameraName = "c";
    cell.cameraType = "t";
    cell.deviceId.Set("h:1", 1, 2);
    cell.currentProfile = "Record1";
    cell.alarmFlag = 1;
    cell.alarmText = "a";
    cell.alarmPane = {3, 4};
    cell.reconnectFlag = 1;
    cell.modifyUrlFlag = 1;
    cell.forceReconnectFlag = 1;
    cell.timeZoneBias = -60;
    cell.streamProtocolVersion = 2.0f;
    cell.viewKeys = {100, 201, 302};
    const MatrixCameraInfo copy = cell;
    EXPECT_EQ(copy.viewKeys, cell.viewKeys);
    EXPECT_TRUE(copy.deviceId.Equals(cell.deviceId));
    EXPECT_EQ(copy.currentProfile, "Record1");

    // The capacity is recorded before the reset and checked after it: `Reset` must empty
    // `viewKeys` but keep its allocated storage for reuse.
    const size_t capacity = cell.viewKeys.capacity();
    cell.Reset();
    EXPECT_EQ(cell.cellIndex, -1);
    EXPECT_EQ(cell.paneCount, 0);
    EXPECT_EQ(cell.slotIndex, -1);
    EXPECT_EQ(cell.serialNumber, 0u);
    EXPECT_EQ(cell.port, 5150);
    EXPECT_TRUE(cell.url.empty() && cell.serverName.empty() && cell.cameraName.empty());
    EXPECT_TRUE(cell.cameraType.empty() && cell.currentProfile.empty() && cell.alarmText.empty());
    EXPECT_TRUE(cell.deviceId.Equals(DefaultDeviceUniqueId));
    EXPECT_EQ(cell.alarmFlag, 0);
    EXPECT_EQ(cell.alarmPane.gridType, -1);
    EXPECT_EQ(cell.alarmPane.gridIndex, -1);
    EXPECT_EQ(cell.reconnectFlag + cell.modifyUrlFlag + cell.forceReconnectFlag + cell.timeZoneBias, 0);
    EXPECT_FLOAT_EQ(cell.streamProtocolVersion, 1.0f);
    EXPECT_TRUE(cell.viewKeys.empty());
    EXPECT_EQ(cell.viewKeys.capacity(), capacity);
}

TEST(PaneCameraInfo, DefaultsAndCopy)
{
    PaneCameraInfo pane;
    EXPECT_FLOAT_EQ(pane.digitalPtzSpeed, 1.001f);
    // 1.001 is checked against 1.0 so that a default silently rounded to exactly one would fail.
    EXPECT_NE(pane.digitalPtzSpeed, 1.0f);
    EXPECT_FLOAT_EQ(pane.fisheye.speed, 1.0f);
    EXPECT_EQ(pane.fisheye.viewType, 1u);
    EXPECT_EQ(pane.gridType, -1);
    EXPECT_EQ(pane.gridIndex, -1);
    EXPECT_EQ(pane.secondGridIndex, -1);
    EXPECT_EQ(pane.camera.port, 5150);
    // All four sub-views of the fisheye start with zero pan, tilt and zoom, so their sum per index
    // is 0.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(pane.fisheye.pan[i] + pane.fisheye.tilt[i] + pane.fisheye.zoom[i], 0.0f);

    pane.fisheye.zoom[3] = 2.5f;
    pane.password = "secret";
    pane.camera.viewKeys = {1};
    // A copy keeps the array contents, the strings and the nested camera's vector.
    const PaneCameraInfo copy = pane;
    EXPECT_FLOAT_EQ(copy.fisheye.zoom[3], 2.5f);
    EXPECT_EQ(copy.password, "secret");
    EXPECT_EQ(copy.camera.viewKeys.size(), 1u);
}

TEST(MatrixView, StartsWithLayoutSixAndEmptyMaps)
{
    MatrixView view;
    EXPECT_EQ(view.layoutType, 6);
    EXPECT_TRUE(view.paneEntries.empty() && view.tourIndexes.empty() && view.alarmPlacements.empty());
    // `operator[]` on both maps creates the entries, and the copy must carry that nested map.
    view.alarmPlacements[3][2].camera.cameraName = "lobby";
    const MatrixView copy = view;
    EXPECT_EQ(copy.alarmPlacements.at(3).at(2).camera.cameraName, "lobby");
}

TEST(ViewChannelInfo, DefaultsAndDewarpReset)
{
    ViewChannelInfo channel;
    EXPECT_FLOAT_EQ(channel.zoomFactor, 1.0f);
    EXPECT_EQ(channel.paneFlagB, 1);
    EXPECT_EQ(channel.slotIndex, -1);
    EXPECT_EQ(channel.viewManagerWord, -1);
    EXPECT_EQ(channel.lensType, -1);
    EXPECT_EQ(channel.drawZone, 1);
    EXPECT_EQ(channel.drawLine, 1);
    EXPECT_EQ(channel.drawCounter, 1);
    EXPECT_EQ(channel.displayFlags, 2);
    EXPECT_EQ(channel.useCount, 0);
    EXPECT_EQ(channel.dewarp.viewManagerFlag, 1);
    EXPECT_EQ(channel.dewarp.parameter.view, 1);
    EXPECT_EQ(channel.dewarp.dewarper, nullptr);

    channel.dewarp.dewarpEnabled = 1;
    channel.dewarp.viewManagerFlag = 7;
    channel.dewarp.viewManagerCount = 3;
    channel.dewarp.viewManagerText = "x";
    channel.dewarp.lensTypeInUse = 2;
    channel.dewarp.parameter.Set(2, 1, 3, 10.0f, 20.0f, 30.0f);
    // `Reset` clears the dewarp state but puts `viewManagerFlag` and `parameter.view` back to 1,
    // not 0.
    channel.dewarp.Reset();
    EXPECT_EQ(channel.dewarp.dewarpEnabled, 0);
    EXPECT_EQ(channel.dewarp.viewManagerFlag, 1);
    EXPECT_EQ(channel.dewarp.viewManagerCount, 0);
    EXPECT_TRUE(channel.dewarp.viewManagerText.empty());
    EXPECT_EQ(channel.dewarp.lensTypeInUse, 0);
    EXPECT_EQ(channel.dewarp.parameter.viewType, 0);
    EXPECT_EQ(channel.dewarp.parameter.view, 1);
    EXPECT_EQ(channel.dewarp.parameter.pan[2], 0.0f);
}

TEST(FishEyeParameter, SetSpreadsOnePositionOverAllSubViews)
{
    FishEyeParameter parameter;
    // `Set` copies the single pan, tilt and zoom into all four sub-view slots, as the loop below
    // checks.
    parameter.Set(2, 1, 3, 10.0f, 20.0f, 30.0f);
    EXPECT_EQ(parameter.viewType, 2);
    EXPECT_EQ(parameter.cameraPosition, 1);
    EXPECT_EQ(parameter.view, 3);
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(parameter.pan[i], 10.0f);
        EXPECT_FLOAT_EQ(parameter.tilt[i], 20.0f);
        EXPECT_FLOAT_EQ(parameter.zoom[i], 30.0f);
    }
}

TEST(XaspLoginRequest, Defaults)
{
    // `ScopedEnv` fixes TZ for this scope only, so the computed bias does not depend on the
    // machine the test runs on.
    xatest::ScopedEnv zone("TZ", "Asia/Tokyo");
    XaspLoginRequest request;
    EXPECT_EQ(request.failoverLoginServerPort, 5220);
    EXPECT_EQ(request.handshakeKey, 0u);
    EXPECT_TRUE(request.failoverLoginServer.empty());
    // Bias of UTC+9 is -540 minutes, little-endian in the first four bytes.
    const int32_t bias = static_cast<int32_t>(request.timeZoneInformation[0] | request.timeZoneInformation[1] << 8 |
                                              request.timeZoneInformation[2] << 16 |
                                              request.timeZoneInformation[3] << 24);
    // UTC+9 is 540 minutes east, stored as -540. The four bytes are put back together low byte
    // first and read as a signed 32-bit value.
    EXPECT_EQ(bias, -540);
}

// A real client whose destruction the test counts.
class CountedClient : public CXASPClient {
public:
    // Holds a reference to the caller's counter, so that counter must outlive the client.
    explicit CountedClient(int& deleted) : m_deleted(deleted) {}
    ~CountedClient() override { ++m_deleted; }

private:
    int& m_deleted;
};

// `Contains` compares pointers only, so exactly one client counts as a cache facade.
class OneFacadeCache : public IFacadeCacheQuery {
public:
    explicit OneFacadeCache(const IXASPClient* facade) : m_facade(facade) {}
    bool Contains(const IXASPClient* client) const override { return client == m_facade; }

private:
    const IXASPClient* m_facade;
};

TEST(MatrixServerSlot, DeletesItsOwnClientButNeverAFacadeOfTheCache)
{
    int deleted = 0;
    {
        MatrixServerSlot slot;
        EXPECT_EQ(slot.index, -1);
        EXPECT_EQ(slot.port, 5150);
        EXPECT_FALSE(slot.client);
        EXPECT_EQ(slot.textSession, nullptr);
        // The slot takes ownership here; leaving the block destroys the slot, which deletes the
        // client and raises `deleted` to 1.
        slot.client.Reset(new CountedClient(deleted));
    }
    EXPECT_EQ(deleted, 1) << "a client still in its slot at the end is deleted";

    auto facade = std::make_unique<CountedClient>(deleted);
    const OneFacadeCache cache(facade.get());
    // Installs the cache globally; from here on, slot destruction asks it before deleting a
    // client.
    SetFacadeCacheQuery(&cache);
    {
        MatrixServerSlot slot;
        // The facade is still owned by the `unique_ptr`, so the slot must skip deleting it or it
        // would be freed twice.
        slot.client.Reset(facade.get());
    }
    EXPECT_EQ(deleted, 1) << "the cache owns its facades";

    MatrixServerSlot slot;
    slot.client.Reset(new CountedClient(deleted));
    // `Release` hands the pointer out and empties the holder, so the following `Reset()` has
    // nothing to delete.
    IXASPClient* retired = slot.client.Release();
    EXPECT_FALSE(slot.client);
    slot.client.Reset();
    EXPECT_EQ(deleted, 1) << "a released client is the caller's";
    delete retired;
    EXPECT_EQ(deleted, 2);
    // Cleared before `cache` leaves scope, so the global never points at a destroyed object. After
    // this the facade is no longer recognised as a cache client.
    SetFacadeCacheQuery(nullptr);
    EXPECT_FALSE(IsFacadeCacheClient(facade.get()));
}

TEST(MatrixServerSlot, KeepsMasksByCamera)
{
    MatrixServerSlot slot;
    DeviceUniqueId camera;
    camera.Set("10.0.0.1:5150", 0, 4);
    // A default `CPrivacyMask` carries a 400 by 300 reference size, which must survive storing and
    // copying.
    CPrivacyMask mask;
    mask.rects.push_back({1, 2, 3, 4});
    mask.rectCount = 1;
    slot.privacyMasks[camera] = mask;
    const CPrivacyMask copy = slot.privacyMasks.at(camera);
    EXPECT_EQ(copy.referenceWidth, 400);
    EXPECT_EQ(copy.referenceHeight, 300);
    ASSERT_EQ(copy.rects.size(), 1u);
    // The rect was built from {1, 2, 3, 4}, whose fourth value lands in `bottom`.
    EXPECT_EQ(copy.rects[0].bottom, 4);
}

} // namespace
}  // namespace grid_records_test
