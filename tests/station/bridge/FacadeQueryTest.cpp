// The agent facade's tables (agent event codes, metadata source types) and
// its metadata query listener: records kept up to the limit, the overflow
// flag, nothing kept after the end, times shifted by the offset.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "agent/api/ClientEngine.h"
#include "station/bridge/MetadataQueryListener.h"
#include "station/bridge/XaAgentFacade.h"

namespace {

// A reference-counted text buffer handed to the listener as the frame payload; the count starts at
// 1 for the pointer that wraps it.
class TextObject : public SysUtils::IRefcntObject {
public:
    explicit TextObject(std::string text) : m_text(std::move(text)) {}
    void AddRef() override { ++m_count; }
    // The holder deletes the object when the count reaches 0.
    long Release() override { return --m_count; }
    // Only the pointer is exposed; the listener is given the byte count separately by Deliver.
    void* Data() override { return m_text.data(); }

private:
    std::atomic<long> m_count{1};
    std::string m_text;
};

// Builds a frame info whose second 64-bit word is the device and whose text is "frame <device>".
// For 0x100000005 the test below expects cameraId 5 while the text prints the full 4294967301.
void Deliver(CQueryMetadataListener& listener, time64_t time, const std::string& text, uint64_t device)
{
    IPBPlayer::frameInfo info;
    SetFrameInfoWord64(&info.engineValues[0], 7);
    SetFrameInfoWord64(&info.engineValues[2], device);
    std::snprintf(info.text, sizeof(info.text), "frame %llu", static_cast<unsigned long long>(device));
    SysUtils::RefcntPointer frame(nullptr, new TextObject(text));
    listener.OnMetadata(time, frame, static_cast<int>(text.size()), info, 7);
}

} // namespace

TEST(AgentEventCodes, MapAsTheTableSays)
{
    // Each row holds an event id, the kind passed to the mapper, whether it is reported, and the
    // expected code and on flag.
    struct Row {
        int id;
        int kind;
        bool reported;
        int code;
        bool on;
    };
    // The 3600 and 3601 rows map by kind: kind 10 gives 201, other kinds give 50. Rows 8021 and
    // 8099 map to id plus 2000, while 8011, 8100 and 3000 are not reported.
    const std::vector<Row> rows = {
        {3001, 0, true, 100, true},   {3002, 0, true, 104, true},   {3200, 0, true, 0, true},
        {3201, 0, true, 0, false},    {3400, 0, true, 200, true},   {3600, 10, true, 201, true},
        {3600, 8, true, 50, true},    {3601, 10, true, 201, false}, {3601, 0, true, 50, false},
        {3902, 0, true, 210, true},   {3903, 0, true, 211, false},  {8001, 0, true, 214, true},
        {8005, 0, true, 218, true},   {8010, 0, true, 223, true},   {8011, 0, false, 0, true},
        {8021, 0, true, 10021, true}, {8099, 0, true, 10099, true}, {8100, 0, false, 0, true},
        {3000, 0, false, 0, true},
    };
    for (const Row& row : rows) {
        SEventInfo event;
        event.eventId = row.id;
        const AgentEventCode mapped = MapAgentEventCode(event, row.kind);
        EXPECT_EQ(mapped.reported, row.reported) << row.id;
        // Code and flag of an unreported event are not compared.
        if (!row.reported)
            continue;
        EXPECT_EQ(mapped.code, row.code) << row.id;
        EXPECT_EQ(mapped.on, row.on) << row.id;
    }
}

TEST(MetadataSourceTypes, NamesGiveTheirCodes)
{
    // A bare "POS" or "LPRX" and the empty name fall back to 16, while longer names containing
    // "POS " or "LPR " map to 1 or 4.
    const std::vector<std::pair<std::string, int>> rows = {
        {"DARAR_EROZA", 2},   {"POS TCP Server", 1},  {"LPR VIT", 4},        {"TRQ-M48", 1},
        {"POS TCP Client", 1}, {"LPR NeuralLabs", 4}, {"LPR Hikvision", 4}, {"POS register 3", 1},
        {"my LPR camera", 4}, {"door AC unit", 2},    {"POS", 16},          {"LPRX", 16},
        {"", 16},
    };
    for (const auto& [name, code] : rows)
        EXPECT_EQ(CXaAgentFacde::MetadataSourceType(name), code) << name;
}

TEST(MetadataQueryListener, KeepsRecordsWithTheirTextAndShiftedTime)
{
    CQueryMetadataListener listener;
    std::vector<MetadataQueryRecord> records;
    // Times are in 100 ns ticks: 600000000 ticks is one minute, so 60 of them move the record one
    // hour back.
    const int64_t offset = -60LL * 600000000;  // one hour back
    listener.Reset(offset, &records);
    const time64_t time = 133485408000000000;
    Deliver(listener, time, "ITEM 1\r\nTOTAL 2", 0x100000005ULL);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].time.GetTicks(), time + offset);
    EXPECT_EQ(records[0].time.GetStatus(), DateTimeStatus::Valid);
    EXPECT_EQ(records[0].cameraId, 5);
    // 65001 is the Windows code page number for UTF-8.
    EXPECT_EQ(records[0].codePage, 65001);
    // The listener appends "\r\n" to non-empty text; the second test shows empty text stays empty.
    EXPECT_EQ(records[0].description, "ITEM 1\r\nTOTAL 2\r\n");
    EXPECT_EQ(records[0].text, "frame 4294967301");
    EXPECT_EQ(listener.ResultCode(), CQueryMetadataListener::kRunning);

    // A finished query with code 0 ends the wait, so WaitForEnd(0) returns true at once.
    listener.OnQueryFinished(0, 7);
    EXPECT_TRUE(listener.WaitForEnd(0));
    EXPECT_EQ(listener.ResultCode(), 0);
    // After the end a record is counted but not kept.
    Deliver(listener, time, "late", 5);
    EXPECT_EQ(records.size(), 1u);
    // The first late record leaves the flag clear and the second sets it, so the flag follows
    // delivered records, not only kept ones.
    EXPECT_FALSE(listener.Overflow());
    Deliver(listener, time, "later", 5);
    EXPECT_TRUE(listener.Overflow());
    EXPECT_EQ(records.size(), 1u);
}

TEST(MetadataQueryListener, Keeps1001Of1002RecordsAndSetsTheOverflowFlag)
{
    CQueryMetadataListener listener;
    std::vector<MetadataQueryRecord> records;
    listener.Reset(0, &records);
    // With i from 0, the 1001st delivery (device 1000) is the last kept, and the 1002nd is dropped
    // and raises Overflow.
    for (int i = 0; i < 1002; ++i)
        Deliver(listener, 133485408000000000 + i, "line", static_cast<uint64_t>(i));
    EXPECT_EQ(records.size(), 1001u);
    EXPECT_TRUE(listener.Overflow());
    EXPECT_EQ(records.back().cameraId, 1000);

    // No data: the end code 5; the next query starts afresh.
    listener.OnNoMetadata(7);
    EXPECT_EQ(listener.ResultCode(), CQueryMetadataListener::kNoData);
    records.clear();
    // Reset clears both the overflow flag and the end state, so WaitForEnd(0) no longer returns
    // true.
    listener.Reset(0, &records);
    EXPECT_FALSE(listener.Overflow());
    EXPECT_FALSE(listener.WaitForEnd(0));
    Deliver(listener, 133485408000000000, "", 3);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].description, "");
}
