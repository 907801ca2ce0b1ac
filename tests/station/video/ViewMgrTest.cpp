// The view manager of a screen: which record each pane of each layout shows,
// its live channels, selection and navigation, the pane table the preview
// gets, auto-scan, digital zoom and the dewarp control over a dewarper.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "station/video/FishEyeProcess.h"
#include "tests/support/LensStateDewarper.h"
#include "station/video/ViewChannelFields.h"
#include "station/video/ViewMgr.h"

using namespace ViewChannelFields;

namespace {

DeviceUniqueId Camera(uint64_t device)
{
    // Every camera shares the same address and second value, so ids differ only by device, and
    // Camera(n).Equals(Camera(n)) holds.
    DeviceUniqueId id;
    id.Set("10.0.0.5:5150", 1, device);
    return id;
}

// Record of camera `device` with channel id 100 + device, channel number 0.
std::unique_ptr<ViewChannelInfo> Record(uint64_t device)
{
    auto record = std::make_unique<ViewChannelInfo>();
    record->deviceId = Camera(device);
    ChannelNumber(*record) = 0;
    // For example, camera 1 gets channel id 101, the post-process id the pane table test expects
    // for record 1.
    ChannelId(*record) = 100 + static_cast<int>(device);
    return record;
}

// A view manager at 1000 x 600 with `count` records (cameras 0 .. count-1).
std::unique_ptr<CViewMgr> Manager(int count)
{
    auto view = std::make_unique<CViewMgr>();
    // At 1000x600 the four panes of layout 1 form a 2x2 grid, with pane 3 starting at (500, 300).
    view->LayoutPanes(1000, 600);
    for (int i = 0; i < count; ++i)
        view->AddChannel(Record(static_cast<uint64_t>(i)));
    return view;
}

int PaneRecordIndex(CViewMgr& view, int layout, int pane)
{
    ViewChannelInfo record;
    // Returns -1 when the pane shows no record.
    return view.GetPaneRecord(layout, pane, record) ? RecordIndex(record) : -1;
}

int PaneCountOf(CViewMgr& view, int index)
{
    ViewChannelInfo record;
    EXPECT_TRUE(view.GetChannel(index, record));
    // PaneCount is the number of panes over all layouts that show the record. Assigning one record
    // in three layouts gives 3.
    return PaneCount(record);
}

std::vector<int> Panes(CViewMgr& view, int layout)
{
    std::vector<int> indexes;
    // Each entry is the record index shown by that pane, or -1 for an empty pane.
    view.GetPaneIndexes(layout, indexes);
    return indexes;
}

// ---- a dewarper that records what the view manager asks of it

struct DewarperLog {
    // calls keeps the order of requests. alive counts dewarpers still living, made counts every
    // one constructed, and the two flags make Open or UpdateView fail.
    std::vector<std::string> calls;
    int alive = 0;
    int made = 0;
    bool failOpen = false;
    bool failUpdate = false;
};

class FakeDewarper : public xatest::LensStateDewarper {
public:
    // The comma operator bumps both counters.
    explicit FakeDewarper(DewarperLog& log) : m_log(log) { ++m_log.alive, ++m_log.made; }
    ~FakeDewarper() override { --m_log.alive; }

    bool Open() override
    {
        m_log.calls.push_back("open");
        // With failOpen set, Open reports failure and the dewarper stays unopened.
        m_opened = !m_log.failOpen;
        return m_opened;
    }
    bool Close() override
    {
        m_log.calls.push_back("close");
        m_opened = false;
        return true;
    }
    bool SetVideoInfo(uint8_t*, int width, int height) override
    {
        m_width = width;
        m_height = height;
        return true;
    }
    bool UpdateView(uint8_t* destination, int) override
    {
        m_log.calls.push_back("update");
        // UpdateView marks the first byte 0xAB and ProcessFrame marks it 0xCD, so tests can tell
        // which path wrote the picture.
        destination[0] = 0xAB;
        return !m_log.failUpdate;
    }
    bool ProcessFrame(uint8_t*, int, int, uint8_t* destination) override
    {
        m_log.calls.push_back("process");
        destination[0] = 0xCD;
        return true;
    }
    int GetVideoWidth() override { return m_width; }
    int GetVideoHeight() override { return m_height; }
    std::string GetModeMenuText(int index) override { return index == 0 ? "Back to Video" : ""; }
    std::string GetOriginMenuText(int index) override { return index == 0 ? "Origin" : ""; }
    bool IsSizeChanged(int width, int height) override
    {
        // A size counts as changed only after one is known; a stored width or height of 0 never
        // differs.
        return (m_width != 0 && m_width != width) || (m_height != 0 && m_height != height);
    }
    std::string GetLensName(int) override { return "fake lens"; }
    int GetLensCount() override { return 1; }
    void SetRgbOutput() override { m_rgbOutput = true; }

private:
    DewarperLog& m_log;
    int m_width = 0;
    int m_height = 0;
};

// Installs a factory of fake dewarpers for the test's lifetime.
class FakeDewarpers {
public:
    FakeDewarpers()
    {
        // The previous factory is kept and restored by the destructor. Each dewarper made logs
        // into log, and each requested lens type is kept in order. The lambda captures this, so it
        // is valid only while this object lives.
        m_previous = SetFishEyeProcessFactory([this](int lensType) -> std::shared_ptr<FishEyeProcess> {
            m_lensTypes.push_back(lensType);
            return std::make_shared<FakeDewarper>(log);
        });
    }
    ~FakeDewarpers() { SetFishEyeProcessFactory(m_previous); }
    DewarperLog log;
    const std::vector<int>& LensTypes() const { return m_lensTypes; }

private:
    FishEyeProcessFactory m_previous;
    std::vector<int> m_lensTypes;
};

struct StatusLog {
    std::vector<int> statuses;
    // Record is static so it fits a plain function-pointer callback that receives the log as its
    // context.
    static void Record(int status, void* context) { static_cast<StatusLog*>(context)->statuses.push_back(status); }
};

} // namespace

// ---- panes and records

TEST(ViewMgr, FreePanesOfTheRingLayoutNeverIncludeTheCentre)
{
    // Ring layout 11 has small panes 0..11 and centre pane 12. Assigning with pane -1 takes the
    // first free small pane, so record r lands in pane r.
    auto view = Manager(14);
    for (int record = 0; record < 12; ++record) {
        EXPECT_EQ(view->AssignRecordToPane(11, record, -1), 1) << record;
        EXPECT_EQ(PaneRecordIndex(*view, 11, record), record);
    }
    EXPECT_EQ(view->AssignRecordToPane(11, 12, -1), 0) << "only the centre is left";
    // An explicit request for the centre is refused too, and neither refused record gains a pane
    // count.
    EXPECT_EQ(view->AssignRecordToPane(11, 13, 12), 0);
    EXPECT_EQ(PaneRecordIndex(*view, 11, 12), -1);
    EXPECT_EQ(PaneCountOf(*view, 12), 0);
    EXPECT_EQ(PaneCountOf(*view, 13), 0);
    EXPECT_EQ(view->AssignRecordToPane(11, -1, 3), 0);

    // An explicit pane is replaced; the record shown before keeps its count.
    EXPECT_EQ(view->AssignRecordToPane(11, 13, 3), 0);
    EXPECT_EQ(PaneRecordIndex(*view, 11, 3), 13);
    EXPECT_EQ(PaneCountOf(*view, 13), 1);
    EXPECT_EQ(PaneCountOf(*view, 3), 1);
}

TEST(ViewMgr, MovingARecordSwapsWithOrReplacesTheTarget)
{
    auto view = Manager(3);
    // Layout 1 has four panes. Record 0 goes to pane 0 and record 1 to pane 2.
    view->AssignRecordToPane(1, 0, 0);
    view->AssignRecordToPane(1, 1, 2);

    // Moving onto a pane that shows another record swaps the two.
    view->MoveChannel(1, 0, 2);
    EXPECT_EQ(Panes(*view, 1), (std::vector<int>{1, -1, 0, -1}));
    // Moving onto an empty pane just moves the record, and its count stays 1.
    view->MoveChannel(1, 0, 3);
    EXPECT_EQ(Panes(*view, 1), (std::vector<int>{1, -1, -1, 0}));
    EXPECT_EQ(PaneCountOf(*view, 0), 1);

    // A record no pane shows replaces the target's record.
    view->MoveChannel(1, 2, 0);
    EXPECT_EQ(Panes(*view, 1), (std::vector<int>{2, -1, -1, 0}));
    EXPECT_EQ(PaneCountOf(*view, 1), 0);
    EXPECT_EQ(PaneCountOf(*view, 2), 1);

    // Pane 4 lies outside the four-pane layout, so nothing changes.
    view->MoveChannel(1, 2, 4);
    EXPECT_EQ(Panes(*view, 1), (std::vector<int>{2, -1, -1, 0})) << "a target outside the layout";
    EXPECT_EQ(view->GetLayoutType(), 1);
}

TEST(ViewMgr, ClearingAPaneRemovesItsRecordFromEveryLayoutAndTheList)
{
    FakeDewarpers dewarpers;
    auto view = Manager(3);
    for (int layout : {0, 6, 13})
        view->AssignRecordToPane(layout, 1, -1);
    view->AssignRecordToPane(6, 2, -1);
    view->CreatePostProcess(1, kLensKorvel);
    ASSERT_EQ(dewarpers.log.alive, 1);
    EXPECT_EQ(PaneCountOf(*view, 1), 3);

    view->SetLayout(6);
    // Clearing pane 0 of the current layout 6 drops record 1 from every layout and from the list,
    // together with its dewarper. Later records shift down one index.
    view->ClearPane(0);
    for (int layout : {0, 6, 13})
        EXPECT_EQ(PaneRecordIndex(*view, layout, 0), -1) << layout;
    EXPECT_EQ(view->GetChannelCount(), 2);
    EXPECT_EQ(dewarpers.log.alive, 0) << "the record and its dewarper are gone";
    EXPECT_EQ(PaneRecordIndex(*view, 6, 1), 1) << "camera 2 moved up to index 1";
    ViewChannelInfo record;
    ASSERT_TRUE(view->GetChannel(1, record));
    EXPECT_TRUE(record.deviceId.Equals(Camera(2)));
}

TEST(ViewMgr, RemovingARecordEmptiesItsPanesAndRenumbers)
{
    auto view = Manager(3);
    view->AssignRecordToPane(1, 0, 0);
    view->AssignRecordToPane(1, 1, 1);
    view->AssignRecordToPane(1, 2, 2);
    // Removing record 1 empties pane 1 and renumbers record 2 to 1. Index 7 matches no record and
    // changes nothing.
    view->RemoveChannel(1);
    view->RemoveChannel(7);
    EXPECT_EQ(Panes(*view, 1), (std::vector<int>{0, -1, 1, -1}));
    EXPECT_EQ(view->GetChannelCount(), 2);
}

TEST(ViewMgr, ReplacedRecordsLeaveNoPaneBehindUntilRebuilt)
{
    auto view = Manager(2);
    // Layout 6 has 16 panes. Record 0 goes to pane 4 and record 1 to pane 7.
    view->AssignRecordToPane(6, 0, 4);
    view->AssignRecordToPane(6, 1, 7);
    const std::vector<int> saved = Panes(*view, 6);

    std::vector<std::unique_ptr<ViewChannelInfo>> fresh;
    fresh.push_back(Record(10));
    fresh.push_back(Record(11));
    // Replacing all records empties every pane of layout 6.
    view->SetChannels(std::move(fresh));
    EXPECT_EQ(Panes(*view, 6), std::vector<int>(16, -1));
    PreviewPaneTable table;
    // The emptied panes still count as a change for the pane table.
    EXPECT_NE(CViewMgr::FillPaneTable(&table, 0, view.get()), 0);

    view->SetPaneIndexes(saved, 6);
    // Restoring the saved indexes and rebuilding points panes 4 and 7 at the new records of those
    // indexes, so pane 7 now shows camera 11.
    view->RebuildPanes();
    EXPECT_EQ(Panes(*view, 6)[4], 0);
    EXPECT_EQ(Panes(*view, 6)[7], 1);
    ViewChannelInfo record;
    ASSERT_TRUE(view->GetPaneRecord(6, 7, record));
    EXPECT_TRUE(record.deviceId.Equals(Camera(11)));
}

TEST(ViewMgr, RecordLookupsByIdentityAndChannelNumber)
{
    auto view = Manager(2);
    auto again = Record(1);
    InstanceNumber(*again) = 4;
    view->AddChannel(std::move(again));
    // The next instance is one above the highest, 4, for channel number 0. Channel number 3 has no
    // records, so it gives 0.
    EXPECT_EQ(view->NextInstanceNumber(Camera(1), 0), 5);
    EXPECT_EQ(view->NextInstanceNumber(Camera(1), 3), 0);
    ViewChannelInfo found;
    // The lookup by camera and channel number finds the first matching record, index 1. Channel
    // number 2 has none.
    ASSERT_TRUE(view->FindRecord(found, Camera(1), 0));
    EXPECT_EQ(RecordIndex(found), 1);
    EXPECT_FALSE(view->FindRecord(found, Camera(1), 2));

    view->AssignRecordToPane(1, 1, 0);
    // Pane 0 of layout 1 shows record 1, so the lookup passes it by and returns the camera's next
    // record.
    ViewChannelInfo* unshown = view->FindChannelRecord(1, 0, Camera(1));
    ASSERT_NE(unshown, nullptr);
    EXPECT_EQ(RecordIndex(*unshown), 2) << "the first record of the camera no pane of the layout shows";
}

// ---- selection and navigation

TEST(ViewMgr, SelectingAChannelShowsItAloneAndGoesBack)
{
    auto view = Manager(4);
    view->SetLayout(6);
    view->AssignRecordToPane(6, 2, 9);
    // Selecting with true switches to single layout 0 with record 2 in pane 0, and 42 becomes the
    // selection.
    view->SelectChannel(42, true, -1, 2);
    EXPECT_EQ(view->GetLayoutType(), 0);
    EXPECT_EQ(view->GetScreenLayout(), 0);
    EXPECT_EQ(PaneRecordIndex(*view, 0, 0), 2);
    EXPECT_EQ(view->GetSelection(), 42);
    EXPECT_EQ(view->GetSelectedPane(), 0);

    // Selecting with false returns to layout 6 and selects the pane that shows the record, keeping
    // 42 as the previous selection.
    view->SelectChannel(43, false, -1, 2);
    EXPECT_EQ(view->GetLayoutType(), 6);
    EXPECT_EQ(view->GetSelectedPane(), 9) << "the pane that shows record 2";
    EXPECT_EQ(view->GetSelection(), 43);
    EXPECT_EQ(view->GetPreviousSelection(), 42);

    // Back to a layout where no pane shows the record: no selection.
    view->SelectChannel(44, true, -1, 3);
    // Record 3 is in no pane of layout 6, so both the selected pane and the selection become -1.
    view->SelectChannel(45, false, -1, 3);
    EXPECT_EQ(view->GetLayoutType(), 6);
    EXPECT_EQ(view->GetSelectedPane(), -1);
    EXPECT_EQ(view->GetSelection(), -1);
    EXPECT_EQ(view->GetPreviousSelection(), 44);
}

TEST(ViewMgr, NavigationSkipsEmptyPanesAndTheCentre)
{
    auto view = Manager(14);
    view->SetLayout(11);
    // Records 0, 3, 6 and 9 go into panes 0, 3, 6 and 9.
    for (int record = 0; record < 12; record += 3)
        view->AssignRecordToPane(11, record, record);
    view->AssignRecordToPane(11, 13, 11);
    // Only auto-scan fills the centre; navigation must still pass it by.
    view->SetViewMode(CViewMgr::kModeAutoScan);
    // One auto-scan step puts record 0 in centre pane 12.
    view->AutoScanStep();
    view->SetViewMode(CViewMgr::kModeNormal);
    ASSERT_EQ(PaneRecordIndex(*view, 11, 12), 0);
    PaneRect rect;
    // The pane under a rectangle's top-left corner gives that rectangle's index back.
    const auto paneOf = [&](const PaneRect& r) { return view->GetPaneAt(r.left, r.top); };

    ASSERT_TRUE(view->GetNextPaneRect(rect));
    EXPECT_EQ(paneOf(rect), 0) << "no selection: pane 0";
    view->SetSelectedPane(9);
    // From pane 9, the empty pane 10 is skipped and pane 11 is next.
    ASSERT_TRUE(view->GetNextPaneRect(rect));
    EXPECT_EQ(paneOf(rect), 11);
    view->SetSelectedPane(11);
    // From pane 11, the filled centre 12 is skipped and the search wraps to pane 0.
    ASSERT_TRUE(view->GetNextPaneRect(rect));
    EXPECT_EQ(paneOf(rect), 0) << "wraps past the centre";
    view->SetSelectedPane(0);
    ASSERT_TRUE(view->GetPreviousPaneRect(rect));
    EXPECT_EQ(paneOf(rect), 11);
}

TEST(ViewMgr, LiveChannelsOfPanesAreFoundByIdentityAndKey)
{
    auto view = Manager(2);
    view->SetLayout(1);
    view->AssignRecordToPane(1, 0, 0);
    view->AssignRecordToPane(1, 1, 3);
    // Camera 0 is bound to channel 17 under key 0, and camera 1 to channel 18 under key 5.
    view->BindLiveChannel(0, Camera(0), 17);
    view->BindLiveChannel(5, Camera(1), 18);

    EXPECT_EQ(view->GetChannelAt(10, 10), 17);
    EXPECT_EQ(view->GetChannelAt(900, 500), -1) << "camera 1 is bound under another key";
    EXPECT_EQ(view->GetChannelAt(900, 10), -1) << "an empty pane";
    PaneRect rect;
    // Pane 3 of the 2x2 grid is found at (500, 300).
    EXPECT_EQ(view->FindChannelPaneRect(18, rect), 1) << "any key";
    EXPECT_EQ(rect.left, 500);
    EXPECT_EQ(rect.top, 300);
    EXPECT_EQ(view->FindChannelPaneRect(19, rect), 0);

    ViewChannelInfo invalid;
    // A default record matches no live channel.
    EXPECT_EQ(view->FindLiveChannel(invalid, -1), -1);
}

// ---- the preview's pane table

TEST(ViewMgr, PaneTableCarriesChannelsOnlyWhenSomethingChanged)
{
    FakeDewarpers dewarpers;
    auto view = Manager(3);
    view->SetLayout(1);
    view->AssignRecordToPane(1, 0, 0);
    view->AssignRecordToPane(1, 1, 1);
    view->AssignRecordToPane(1, 2, 2);
    // Cameras 0 and 1 get channels 40 and 41, and record 1 gets an enabled generic dewarper.
    view->BindLiveChannel(0, Camera(0), 40);
    view->BindLiveChannel(0, Camera(1), 41);
    view->CreatePostProcess(1, kLensGeneric);
    view->SetDewarpViewType(1, 1);
    view->SetDewarpEnabled(1, 1);

    PreviewPaneTable table;
    ASSERT_EQ(CViewMgr::FillPaneTable(&table, 0, view.get()), 1);
    EXPECT_EQ(table.layoutIndex, 1);
    EXPECT_EQ(table.paneCount[17], 48);
    // Pane 3 of layout 1 starts at 500, half of the 1000-wide window.
    EXPECT_EQ(table.layoutRects[1][3].left, 500);
    EXPECT_EQ(table.paneChannel[0], 40);
    EXPECT_EQ(table.paneChannel[1], 41);
    EXPECT_EQ(table.paneChannel[2], -1) << "camera 2 has no live channel";
    EXPECT_EQ(table.postProcessId[0], -1);
    // Record 1's post-process id equals its channel id, 100 + 1.
    EXPECT_EQ(table.postProcessId[1], 101);

    // Without a change the fill returns 0, yet it still writes -1 into the pane channels.
    EXPECT_EQ(CViewMgr::FillPaneTable(&table, 0, view.get()), 0);
    EXPECT_EQ(table.paneChannel[0], -1) << "a tick without changes";

    view->SetSuspend(1);
    // While suspended, the change made by RefreshView is held back and the table is left
    // untouched. After resuming, the held change is delivered with a return of 1.
    view->RefreshView();
    table.paneChannel[0] = 77;
    EXPECT_EQ(CViewMgr::FillPaneTable(&table, 0, view.get()), 0);
    EXPECT_EQ(table.paneChannel[0], 77) << "a suspended screen leaves the table alone";
    view->SetSuspend(0);
    EXPECT_EQ(CViewMgr::FillPaneTable(&table, 0, view.get()), 1);
}

// ---- auto-scan

TEST(ViewMgr, AutoScanPagesTheRecordsThroughThePanes)
{
    auto view = Manager(6);
    view->SetLayout(1);
    // Six records are shown four at a time, with records 0..3 in panes 0..3.
    for (int record = 0; record < 4; ++record)
        view->AssignRecordToPane(1, record, record);
    // Outside auto-scan mode a step does nothing and returns 0.
    EXPECT_EQ(view->AutoScanStep(), 0) << "only in auto-scan mode";

    view->SetViewMode(CViewMgr::kModeAutoScan);
    // Each step shows the next page of four: records 4 and 5 with two empty panes, then a wrap
    // back to 0..3. The counts follow what is shown.
    const std::vector<std::vector<int>> pages = {{0, 1, 2, 3}, {4, 5, -1, -1}, {0, 1, 2, 3}};
    for (const auto& page : pages) {
        EXPECT_EQ(view->AutoScanStep(), 1);
        EXPECT_EQ(Panes(*view, 1), page);
    }
    EXPECT_EQ(PaneCountOf(*view, 4), 0);
    EXPECT_EQ(PaneCountOf(*view, 0), 1);
}

TEST(ViewMgr, RecordsWithoutAChannelIdAreScannedOneByOne)
{
    // The matrix server's records come without a channel id; each must get
    // its own, or every pane would show the first record.
    auto view = std::make_unique<CViewMgr>();
    view->LayoutPanes(1000, 600);
    for (uint64_t device = 0; device < 5; ++device) {
        auto record = Record(device);
        // Every record has channel id -1 except device 1, which has 7. Record 0 gets 0, and
        // records 2..4 get 8, 9 and 10, each one above the highest id so far.
        ChannelId(*record) = device == 1 ? 7 : -1;
        view->AddChannel(std::move(record));
    }
    std::vector<int> ids;
    for (int index = 0; index < 5; ++index) {
        ViewChannelInfo record;
        ASSERT_TRUE(view->GetChannel(index, record));
        ids.push_back(ChannelId(record));
    }
    EXPECT_EQ(ids, (std::vector<int>{0, 7, 8, 9, 10}));

    view->SetLayout(1);
    view->SetViewMode(CViewMgr::kModeAutoScan);
    // With five records, the second page holds only record 4.
    const std::vector<std::vector<int>> pages = {{0, 1, 2, 3}, {4, -1, -1, -1}, {0, 1, 2, 3}};
    for (const auto& page : pages) {
        EXPECT_EQ(view->AutoScanStep(), 1);
        EXPECT_EQ(Panes(*view, 1), page);
    }
}

TEST(ViewMgr, AutoScanOfARingLayoutCyclesTheCentre)
{
    auto view = Manager(13);
    view->SetLayout(11);
    // Records 0..2 take small panes 0..2.
    for (int record = 0; record < 3; ++record)
        view->AssignRecordToPane(11, record, -1);
    view->SetViewMode(CViewMgr::kModeAutoScan);
    // Each step puts the next small pane's record in the centre, 0, 1, 2 and back to 0, while the
    // small panes stay as they were.
    for (int expected : {0, 1, 2, 0}) {
        view->AutoScanStep();
        EXPECT_EQ(PaneRecordIndex(*view, 11, 12), expected);
    }
    EXPECT_EQ(Panes(*view, 11)[0], 0) << "the small panes stay";
}

// ---- digital zoom

class ViewMgrZoom : public ::testing::Test {
protected:
    void SetUp() override
    {
        view = Manager(1);
        view->AssignRecordToPane(0, 0, 0);
        // The single record, in pane 0 of layout 0, shows live channel 3.
        view->BindLiveChannel(0, Camera(0), 3);
        Picture(1920, 1080);
    }
    // The preview asks for the pane's zoom with the picture it draws.
    void Picture(unsigned width, unsigned height)
    {
        // The arguments are the screen, channel 3, the picture size, the outputs, layout 0, pane 0
        // and the manager as context.
        CViewMgr::GetPaneZoom(0, 3, width, height, offset, &factor, 0, 0, view.get());
    }
    std::unique_ptr<CViewMgr> view;
    int offset[2] = {};
    float factor = 0;
};

TEST_F(ViewMgrZoom, ZoomKeepsTheCentreAndItsLimits)
{
    // At 1.1 the visible width is 1920/1.1 ≈ 1745.5, so the centred offset is (1920 - 1745.5)/2 ≈
    // 87. Likewise (1080 - 981.8)/2 ≈ 49.
    view->ZoomIn(1.1f, 0);
    Picture(1920, 1080);
    EXPECT_FLOAT_EQ(factor, 1.1f);
    EXPECT_EQ(offset[0], 87);
    EXPECT_EQ(offset[1], 49);

    // Zoom is capped at 8. The visible width is then 1920/8 = 240, so the x offset is at most
    // 1680.
    view->ZoomIn(100.0f, 0);
    Picture(1920, 1080);
    EXPECT_FLOAT_EQ(factor, 8.0f);
    view->ZoomIn(1.1f, 0);
    Picture(1920, 1080);
    EXPECT_FLOAT_EQ(factor, 8.0f);
    EXPECT_LE(offset[0], 1920 - 240);

    view->ZoomOut(100.0f, 0);
    // Zooming out stops at 1, which puts the offset back to 0.
    view->ZoomOut(1.1f, 0);
    Picture(1920, 1080);
    EXPECT_FLOAT_EQ(factor, 1.0f);
    EXPECT_EQ(offset[0], 0);
    EXPECT_EQ(offset[1], 0);

    view->ZoomIn(1.0f, 0);
    Picture(1920, 1080);
    EXPECT_FLOAT_EQ(factor, 1.0f) << "a factor of 1 or less does nothing";
}

TEST_F(ViewMgrZoom, PanningMovesAtLeastOnePictureStepAndStaysInside)
{
    // At 8 the centred x offset is (1920 - 240)/2 = 840.
    view->ZoomIn(8.0f, 0);
    Picture(1920, 1080);
    const int x = offset[0];
    // One screen pixel moves the offset by at least one picture pixel, to 841.
    view->PanZoomed(0, 1, 0);
    Picture(1920, 1080);
    EXPECT_EQ(offset[0], x + 1) << "one screen pixel at zoom 8 is still one picture pixel";
    // Huge pans are clamped: x to 0, and y to 1080 - 1080/8 = 945.
    view->PanZoomed(0, -100000, 100000);
    Picture(1920, 1080);
    EXPECT_EQ(offset[0], 0);
    EXPECT_EQ(offset[1], 1080 - 135);

    float sx = 0, sy = 0, scale = 0;
    // The scale is 1/8, and sy is the y offset as a fraction of the picture height.
    view->GetZoomState(0, sx, sy, scale);
    EXPECT_FLOAT_EQ(scale, 0.125f);
    EXPECT_FLOAT_EQ(sy, 945.0f / 1080.0f);
}

TEST_F(ViewMgrZoom, APictureSizeChangeKeepsTheRelativePlace)
{
    // At 2 the visible part is 960x540, so the offset is (480, 270). Halving the picture halves it
    // to (240, 135).
    view->ZoomIn(2.0f, 0);
    Picture(1920, 1080);
    ASSERT_EQ(offset[0], 480);
    ASSERT_EQ(offset[1], 270);
    Picture(960, 540);
    EXPECT_EQ(offset[0], 240);
    EXPECT_EQ(offset[1], 135);
    EXPECT_FLOAT_EQ(factor, 2.0f);

    // Another channel's picture does not touch the pane.
    int other[2] = {-5, -5};
    float otherFactor = -1;
    // Channel 4 is not in pane 0, so the outputs keep their values.
    CViewMgr::GetPaneZoom(0, 4, 320, 240, other, &otherFactor, 0, 0, view.get());
    EXPECT_EQ(other[0], -5);
    EXPECT_FLOAT_EQ(otherFactor, -1);
}

// ---- dewarping

TEST(FishEyeProcess, SharedStateAnswersFromTheCurrentParameters)
{
    FishEyeParameter parameter;
    // Set fills all four pan, tilt and zoom entries with the same values.
    parameter.Set(2, 1, 3, 10, 20, 30);
    EXPECT_EQ(parameter.viewType, 2);
    EXPECT_EQ(parameter.cameraPosition, 1);
    EXPECT_EQ(parameter.view, 3);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(parameter.pan[i], 10);
        EXPECT_EQ(parameter.tilt[i], 20);
        EXPECT_EQ(parameter.zoom[i], 30);
    }

    DewarperLog log;
    FakeDewarper dewarper(log);
    dewarper.LoadParameter(parameter);
    EXPECT_EQ(dewarper.GetViewType(), 2);
    EXPECT_EQ(dewarper.GetMountPosition(), 1);
    EXPECT_EQ(dewarper.GetCurrentSubView(), 3);
    float pan = -1, tilt = -1, zoom = -1;
    // Views 0 and 5 leave the outputs as they were. View 4 is answered from the loaded parameters.
    for (int view : {0, 5}) {
        dewarper.GetSubViewPosition(pan, tilt, zoom, view);
        EXPECT_EQ(pan, -1) << view;
        EXPECT_EQ(tilt, -1);
        EXPECT_EQ(zoom, -1);
    }
    dewarper.GetSubViewPosition(pan, tilt, zoom, 4);
    EXPECT_EQ(zoom, 30);
    FishEyeParameter saved;
    dewarper.SaveParameter(saved);
    EXPECT_EQ(saved.view, 3);
    // The fake supplies no lens geometry or outline, so both calls fail.
    EXPECT_FALSE(dewarper.GetLensGeometry(nullptr));
    FishEyeOutline outline;
    int w = 0, h = 0;
    EXPECT_FALSE(dewarper.GetOutlinePoints(outline, w, h));
}

class ViewMgrDewarp : public ::testing::Test {
protected:
    void SetUp() override
    {
        view = Manager(1);
        view->SetDewarpStatusCallback(&StatusLog::Record, &status);
    }
    void Dewarp(int lensType, int viewType = 1)
    {
        ASSERT_TRUE(view->CreatePostProcess(0, lensType));
        view->SetDewarpViewType(0, viewType);
        view->SetDewarpEnabled(0, 1);
    }
    int Picture(unsigned width, unsigned height)
    {
        // The buffer is one byte larger than an I420 picture of the size. Id 100 is record 0's
        // channel id.
        picture.assign(width * height * 3 / 2 + 1, 0);
        return CViewMgr::DewarpPostProcess(100, picture.data(), width, height, view.get(),
                                           static_cast<int>(picture.size()));
    }
    FakeDewarpers dewarpers;
    std::unique_ptr<CViewMgr> view;
    StatusLog status;
    std::vector<uint8_t> picture;
};

TEST_F(ViewMgrDewarp, PicturesAreDewarpedInPlaceOnceOpened)
{
    Dewarp(kLensImmerVision);
    // The first picture opens the dewarper, and UpdateView writes the picture in place.
    EXPECT_EQ(Picture(1280, 960), 1);
    EXPECT_EQ(picture[0], 0xAB);
    EXPECT_TRUE(view->IsPostProcessOpened(0));
    EXPECT_EQ(dewarpers.log.calls, (std::vector<std::string>{"open", "update"}));

    // Dewarping again with another lens makes a new dewarper. The factory sees each lens type in
    // turn.
    Dewarp(kLensGeneric);
    EXPECT_EQ(Picture(1280, 960), 1);
    EXPECT_EQ(picture[0], 0xCD) << "the generic lens works on the picture itself";
    EXPECT_EQ(dewarpers.LensTypes(), (std::vector<int>{kLensImmerVision, kLensGeneric}));
    EXPECT_EQ(CViewMgr::DewarpPostProcess(555, picture.data(), 1280, 960, view.get(), 0), 0) << "unknown id";
}

TEST_F(ViewMgrDewarp, SmallPicturesSwitchTheImmerVisionLensOffAtTheThird)
{
    Dewarp(kLensImmerVision);
    ASSERT_EQ(Picture(1280, 960), 1);
    view->SetLayout(0);
    view->AssignRecordToPane(0, 0, 0);
    view->SetPaneFlagA(0, 1);
    // Turning on pane 0's flag A makes small pictures matter. The first two 320x240 pictures
    // quietly return 0.
    EXPECT_EQ(Picture(320, 240), 0);
    EXPECT_EQ(Picture(320, 240), 0);
    EXPECT_TRUE(status.statuses.empty());
    // The third small picture reports kDewarpNeedsLargerPicture, clears flag A and releases the
    // dewarper.
    EXPECT_EQ(Picture(320, 240), 0);
    EXPECT_EQ(status.statuses, std::vector<int>{CViewMgr::kDewarpNeedsLargerPicture});
    EXPECT_EQ(view->GetPaneFlagA(0), 0);
    int viewType = -1;
    EXPECT_FALSE(view->GetDewarpViewType(0, viewType)) << "the dewarper was released";
    EXPECT_EQ(dewarpers.log.alive, 0);
}

TEST_F(ViewMgrDewarp, AFailedOpenReleasesTheDewarperAndSaysWhy)
{
    dewarpers.log.failOpen = true;
    Dewarp(kLensImmerVision);
    // When Open fails, an ImmerVision lens reports kDewarpNeedsLargerPicture and a Korvel lens
    // reports kDewarpFailed. Either way the dewarper is released.
    EXPECT_EQ(Picture(320, 240), 0);
    EXPECT_EQ(status.statuses, std::vector<int>{CViewMgr::kDewarpNeedsLargerPicture});
    Dewarp(kLensKorvel);
    EXPECT_EQ(Picture(320, 240), 0);
    EXPECT_EQ(status.statuses.back(), CViewMgr::kDewarpFailed);
    EXPECT_EQ(dewarpers.log.alive, 0);
}

TEST_F(ViewMgrDewarp, ASizeChangeMakesTheDewarperAgainWithItsViews)
{
    Dewarp(kLensKorvel);
    ASSERT_EQ(Picture(1280, 960), 1);
    EXPECT_EQ(view->MoveDewarpView(0, 30, 40, 50, 2), 1);
    // The view moves to (30, 40, 50), and the zoom call adds 1 to each, giving 31, 41 and 51.
    view->ZoomDewarpView(0, 1, 1, 1, 2);
    // A new picture size makes a second dewarper that keeps the views.
    EXPECT_EQ(Picture(1920, 1080), 1);
    EXPECT_EQ(dewarpers.log.made, 2);
    EXPECT_TRUE(view->IsPostProcessOpened(0));
    float pan = 0, tilt = 0, zoom = 0;
    ASSERT_EQ(view->GetDewarpPosition(0, pan, tilt, zoom, 2), 1);
    EXPECT_FLOAT_EQ(pan, 31);
    EXPECT_FLOAT_EQ(zoom, 51);

    // Once released, no position can be read and the last call is close, but the view manager
    // keeps the views.
    view->ReleasePostProcess(0);
    EXPECT_EQ(view->GetDewarpPosition(0, pan, tilt, zoom, 2), 0);
    EXPECT_EQ(dewarpers.log.calls.back(), "close");
    // Made again, the dewarper starts from the kept views.
    view->CreatePostProcess(0, kLensKorvel);
    view->SetDewarpEnabled(0, 1);
    ASSERT_EQ(Picture(1920, 1080), 1);
    ASSERT_EQ(view->GetDewarpPosition(0, pan, tilt, zoom, 2), 1);
    EXPECT_FLOAT_EQ(tilt, 41);
}

TEST(ViewMgrDewarpWithoutLibraries, NoDewarperMeansNoDewarping)
{
    // Without a factory, creating a dewarper still succeeds but nothing opens and dewarping
    // returns 0. The previous factory is restored at the end.
    const FishEyeProcessFactory previous = SetFishEyeProcessFactory(nullptr);
    auto view = Manager(1);
    EXPECT_TRUE(view->CreatePostProcess(0, kLensImmerVision));
    EXPECT_FALSE(view->IsPostProcessOpened(0));
    EXPECT_FALSE(view->SetDewarpOption(0, 1));
    // An index outside the list returns true here.
    EXPECT_TRUE(view->SetDewarpOption(9, 1)) << "an index outside the list";
    uint8_t picture[16] = {};
    EXPECT_EQ(CViewMgr::DewarpPostProcess(100, picture, 4, 2, view.get(), 12), 0);
    SetFishEyeProcessFactory(previous);
}
