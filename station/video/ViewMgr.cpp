/*
 * Keeps, for one screen, the pane rectangles and shown records of all 18 layout types, the list of
 * channel records the panes point into, and which device each live preview channel shows.
 * Management requests change the layout and assign, move or clear records; each such change calls
 * MarkChanged and most reconfigure auto-scan. On the render thread the preview calls
 * FillPaneTable, which hands over the displayed layout's live channels only after a change, and it
 * calls GetPaneZoom for each pane's zoom. DewarpPostProcess dewarps delivered pictures by the
 * record's channel id. Methods that take both locks take m_paneLock before m_recordLock, and some
 * take a lock again while the same thread already holds it.
 */
#include "station/video/ViewMgr.h"

#include <algorithm>

#include "station/video/FishEyeProcess.h"
#include "station/video/ViewChannelFields.h"
#include "station/video/XaPreview.h"

using namespace ViewChannelFields;

namespace {

// Bounds of a record's zoomFactor: 1 shows the whole picture, 8 shows an eighth of each side.
constexpr float kMaxZoom = 8.0f;
constexpr float kMinZoom = 1.0f;
// Dewarping of the ImmerVision lens needs at least this picture size; two
// smaller pictures in a row are tolerated (a stream switching profiles).
constexpr unsigned kMinDewarpWidth = 640;
constexpr unsigned kMinDewarpHeight = 480;
// DewarpPicture skips the first two small pictures and releases the dewarper on the third.
constexpr int kSmallPicturesTolerated = 2;

// Half-open on the right and bottom: neighbouring panes share their edge, so a point on that edge
// belongs only to the next pane and GetPaneAt finds a single pane.
bool Contains(const PaneRect& r, int x, int y) { return r.left <= x && x < r.right && r.top <= y && y < r.bottom; }

// Offset change that keeps the zoomed area centred when the zoom goes from
// `oldZoom` to `newZoom` on a side of `side` picture pixels.
int CentredShift(unsigned side, float oldZoom, float newZoom)
{
    // The visible side shrinks from side/oldZoom to side/newZoom, and half the difference keeps
    // the middle in place. Example: side 1280, zoom 1 to 2 gives (1280 - 640) / 2 = 320. Zooming
    // out gives a negative shift, rounded by adding 0.5 and truncating.
    const float s = static_cast<float>(side);
    const float shift = (s / oldZoom - s / newZoom) * 0.5f;
    return static_cast<int>(static_cast<double>(shift) + 0.5);
}

} // namespace

// Every layout type gets arrays sized by LayoutPaneCount. All panes start empty, with no saved
// index, and LayoutPanes fills the rects once a client size is known.
CViewMgr::CViewMgr(int screen) : m_screen(screen)
{
    for (int type = 0; type < kLayoutTypeCount; ++type) {
        Layout& layout = m_layouts[static_cast<size_t>(type)];
        layout.paneCount = LayoutPaneCount(type);
        const auto count = static_cast<size_t>(layout.paneCount);
        layout.rects = std::make_unique<PaneRect[]>(count);
        layout.records = std::make_unique<ViewChannelInfo*[]>(count);
        layout.deviceIds = std::make_unique<DeviceUniqueId[]>(count);
        layout.savedIndexes = std::make_unique<int[]>(count);
        std::fill_n(layout.records.get(), count, nullptr);
        std::fill_n(layout.savedIndexes.get(), count, -1);
    }
}

// Drops this manager's ownership of each record; a record another owner still counts survives,
// because DropOwner deletes only at count 0.
CViewMgr::~CViewMgr()
{
    CScopedLock panes(m_paneLock);
    CScopedLock records(m_recordLock);
    for (ViewChannelInfo* record : m_records)
        DropOwner(record);
    m_records.clear();
}

// ---- small helpers

bool CViewMgr::ValidPane(int layoutType, int pane) const
{
    return ValidLayout(layoutType) && pane >= 0 && pane < m_layouts[static_cast<size_t>(layoutType)].paneCount;
}

// The displayed layout can differ from m_screenLayout: ShowLayoutFindDevice and MoveChannel change
// only the displayed one, while centre-pane, ring and large-layout checks go by m_screenLayout.
int CViewMgr::DisplayedLayout()
{
    CScopedLock lock(m_layoutLock);
    return m_displayedLayout;
}

void CViewMgr::SetDisplayedLayout(int layoutType)
{
    CScopedLock lock(m_layoutLock);
    m_displayedLayout = layoutType;
}

ViewChannelInfo* CViewMgr::PaneRecord(int layoutType, int pane)
{
    return ValidPane(layoutType, pane) ? m_layouts[static_cast<size_t>(layoutType)].records[pane] : nullptr;
}

ViewChannelInfo* CViewMgr::DisplayedPaneRecord(int pane)
{
    return PaneRecord(DisplayedLayout(), pane);
}

// Keeps the device id beside the pointer. PaneCount is left alone, and callers adjust it
// themselves.
void CViewMgr::ShowInPane(Layout& layout, int pane, ViewChannelInfo* record)
{
    layout.records[pane] = record;
    layout.deviceIds[pane] = record->deviceId;
}

void CViewMgr::EmptyPane(Layout& layout, int pane)
{
    layout.records[pane] = nullptr;
    layout.deviceIds[pane] = DeviceUniqueId{};
}

// Every caller holds m_recordLock. An index outside the list gives nullptr.
ViewChannelInfo* CViewMgr::RecordAt(int index)
{
    return index >= 0 && index < static_cast<int>(m_records.size()) ? m_records[static_cast<size_t>(index)]
                                                                      : nullptr;
}

// Only an opened dewarper is closed before it is destroyed; a record without one is left as it is.
void CViewMgr::CloseDewarper(ViewChannelInfo& record)
{
    auto& dewarper = record.dewarp.dewarper;
    if (!dewarper)
        return;
    if (dewarper->IsOpened())
        dewarper->Close();
    dewarper.reset();
}

// Each manager that lists a record holds one owner count, raised in AddChannel and SetChannels.
// The last owner to let go closes the dewarper and deletes the record, so callers must not touch
// the pointer afterwards.
void CViewMgr::DropOwner(ViewChannelInfo* record)
{
    if (--OwnerCount(*record) > 0)
        return;
    CloseDewarper(*record);
    delete record;
}

// ---- layouts and geometry

int CViewMgr::GetLayoutType()
{
    return DisplayedLayout();
}

void CViewMgr::SetLayout(int layoutType)
{
    // The type comes from a management client's request; an unknown one
    // would address pane arrays that do not exist.
    if (!ValidLayout(layoutType))
        return;
    // Remembered so that SelectChannel with show false can return here from the single-pane view.
    m_previousLayout = m_screenLayout.load();
    m_screenLayout = layoutType;
    SetDisplayedLayout(layoutType);
    MarkChanged();
    UpdateAutoScan();
}

int CViewMgr::IsLargeLayout()
{
    // Only types 7 to 10 and 17 qualify (25, 36, 49, 64 and 48 panes); kNoLayout has 0 panes and
    // gives 0.
    return LayoutPaneCount(m_screenLayout) >= 25 ? 1 : 0;
}

void CViewMgr::RefreshView()
{
    // Clears the selection and marks the table changed, so the preview takes the panes again on
    // its next tick.
    m_selection = -1;
    m_selectedPane = -1;
    MarkChanged();
    UpdateAutoScan();
}

int CViewMgr::LayoutPanes(int width, int height)
{
    // A size below 1 is refused with 0. The same size as before returns 1 without registering or
    // recomputing, so repeated resize notices cost nothing.
    if (width < 1 || height < 1)
        return 0;
    {
        CScopedLock lock(m_layoutLock);
        if (width == m_clientWidth && height == m_clientHeight)
            return 1;
    }
    // The preview gets both callbacks as untyped pointers, with this manager as their context, on
    // each size change.
    if (CXaPreview* preview = m_preview)
        preview->RegisterViewMgr(reinterpret_cast<void*>(&CViewMgr::FillPaneTable),
                                 reinterpret_cast<void*>(&CViewMgr::GetPaneZoom), this, m_screen);
    CScopedLock lock(m_layoutLock);
    m_clientWidth = width;
    m_clientHeight = height;
    // Rects of all 18 types are computed, not only the displayed one's, because FillPaneTableFor
    // hands the preview every layout's rect array and a layout switch finds its rects ready.
    for (int type = 0; type < kLayoutTypeCount; ++type)
        ComputeLayoutRects(type, width, height, m_layouts[static_cast<size_t>(type)].rects.get());
    // The preview places its panes again only on a changed table.
    MarkChanged();
    return 1;
}

// The rect stays empty unless the displayed pane shows a record. The geometry is copied under
// m_layoutLock, which is released before m_paneLock is taken, so this method never holds both.
void CViewMgr::GetPaneRect(int pane, PaneRect& rect)
{
    rect = {};
    int layout = 0;
    PaneRect found;
    {
        CScopedLock geometry(m_layoutLock);
        layout = m_displayedLayout;
        if (!ValidPane(layout, pane))
            return;
        found = m_layouts[static_cast<size_t>(layout)].rects[pane];
    }
    CScopedLock panes(m_paneLock);
    if (PaneRecord(layout, pane))
        rect = found;
}

void CViewMgr::GetPaneInnerRect(int pane, PaneRect& rect)
{
    PaneRect outer;
    GetPaneRect(pane, outer);
    // An empty pane gives an empty box. Example: a pane 200 wide and 100 high at the origin gives
    // the box 180..198 by 90..99.
    rect = outer.right > outer.left || outer.bottom > outer.top ? PaneCornerBox(outer) : PaneRect{};
}

int CViewMgr::GetPaneAt(int x, int y)
{
    CScopedLock lock(m_layoutLock);
    // Returns the first pane whose rect holds the point, whether it shows a record or not; -1
    // outside every pane.
    const Layout& layout = m_layouts[static_cast<size_t>(m_displayedLayout)];
    for (int pane = 0; pane < layout.paneCount; ++pane)
        if (Contains(layout.rects[pane], x, y))
            return pane;
    return -1;
}

// The first argument is not used. The pointer points into the layout's rect array, which
// LayoutPanes rewrites in place.
const PaneRect* CViewMgr::GetPaneRectPointer(int, int pane, const PaneRect** out)
{
    const int layout = DisplayedLayout();
    const PaneRect* rect = ValidPane(layout, pane) ? &m_layouts[static_cast<size_t>(layout)].rects[pane] : nullptr;
    if (out)
        *out = rect;
    return rect;
}

// Switches the displayed layout to the given type, then looks for the first pane that shows a
// record of the device. The second argument is not used.
const PaneRect* CViewMgr::ShowLayoutFindDevice(int layoutType, int, const DeviceUniqueId& deviceId,
                                               const PaneRect** out)
{
    const PaneRect* found = nullptr;
    if (ValidLayout(layoutType)) {
        SetDisplayedLayout(layoutType);
        CScopedLock panes(m_paneLock);
        Layout& layout = m_layouts[static_cast<size_t>(layoutType)];
        for (int pane = 0; pane < layout.paneCount && !found; ++pane)
            if (layout.records[pane] && layout.records[pane]->deviceId.Equals(deviceId))
                found = &layout.rects[pane];
    }
    if (out)
        *out = found;
    return found;
}

int CViewMgr::GetChannelAt(int x, int y)
{
    const int layoutType = DisplayedLayout();
    // The centre of a ring layout is skipped, because it shows a copy of one of the ring's records
    // put there by AutoScanStep.
    const int centre = LayoutCentrePane(m_screenLayout);
    CScopedLock panes(m_paneLock);
    Layout& layout = m_layouts[static_cast<size_t>(layoutType)];
    for (int pane = 0; pane < layout.paneCount; ++pane) {
        if (pane == centre || !Contains(layout.rects[pane], x, y))
            continue;
        ViewChannelInfo* record = layout.records[pane];
        // The first pane hit decides: its record's device bound under the record's channel number,
        // or -1 when the pane is empty or nothing is bound.
        return record ? FindLiveChannel(*record, ChannelNumber(*record)) : -1;
    }
    return -1;
}

int CViewMgr::FindFreePane()
{
    const int layoutType = DisplayedLayout();
    CScopedLock panes(m_paneLock);
    const Layout& layout = m_layouts[static_cast<size_t>(layoutType)];
    for (int pane = 0; pane < layout.paneCount; ++pane)
        if (!layout.records[pane])
            return pane;
    return -1;
}

// ---- records

int CViewMgr::GetChannelCount()
{
    CScopedLock lock(m_recordLock);
    return static_cast<int>(m_records.size());
}

bool CViewMgr::GetChannel(int index, ViewChannelInfo& record)
{
    // The zoom fields of a record change under the pane lock.
    CScopedLock panes(m_paneLock);
    CScopedLock lock(m_recordLock);
    const ViewChannelInfo* found = RecordAt(index);
    if (!found)
        return false;
    record = *found;
    return true;
}

bool CViewMgr::GetPaneRecord(int layoutType, int pane, ViewChannelInfo& record)
{
    CScopedLock panes(m_paneLock);
    const ViewChannelInfo* found = PaneRecord(layoutType, pane);
    if (!found)
        return false;
    CScopedLock records(m_recordLock);
    record = *found;
    return true;
}

// Instance numbers are not compared, so among several instances of the same device and channel the
// earliest in the list is copied.
bool CViewMgr::FindRecord(ViewChannelInfo& record, const DeviceUniqueId& deviceId, int channelNumber)
{
    CScopedLock panes(m_paneLock);
    CScopedLock lock(m_recordLock);
    for (const ViewChannelInfo* candidate : m_records) {
        if (candidate->deviceId.Equals(deviceId) && ChannelNumber(*candidate) == channelNumber) {
            record = *candidate;
            return true;
        }
    }
    return false;
}

// Takes ownership. It raises the owner count, gives an id when the record has a negative one, and
// appends the record with RecordIndex set to its position.
void CViewMgr::AddChannel(std::unique_ptr<ViewChannelInfo> record)
{
    if (!record)
        return;
    CScopedLock lock(m_recordLock);
    ++OwnerCount(*record);
    GiveChannelId(*record);
    RecordIndex(*record) = static_cast<int>(m_records.size());
    m_records.push_back(record.release());
}

// A record with an id of 0 or more keeps it. Otherwise m_nextChannelId is first raised past every
// listed id and then handed out. Example: with ids 0 and 3 listed and m_nextChannelId 2, the
// record gets 4 and the next one 5.
void CViewMgr::GiveChannelId(ViewChannelInfo& record)
{
    if (ChannelId(record) >= 0)
        return;
    for (const ViewChannelInfo* other : m_records)
        m_nextChannelId = std::max(m_nextChannelId, ChannelId(*other) + 1);
    ChannelId(record) = m_nextChannelId++;
}

bool CViewMgr::SetChannels(std::vector<std::unique_ptr<ViewChannelInfo>> records)
{
    CScopedLock panes(m_paneLock);
    CScopedLock lock(m_recordLock);
    // The render thread reads the panes' records on every tick; a pane must
    // not keep pointing at a record that goes here.
    for (Layout& layout : m_layouts)
        for (int pane = 0; pane < layout.paneCount; ++pane)
            layout.records[pane] = nullptr;
    for (ViewChannelInfo* record : m_records)
        DropOwner(record);
    m_records.clear();
    // Ids the new records bring are not handed out again.
    for (const auto& record : records)
        if (record)
            m_nextChannelId = std::max(m_nextChannelId, ChannelId(*record) + 1);
    // Owner counts are raised only for the new records; null entries are skipped.
    for (auto& record : records) {
        if (!record)
            continue;
        ++OwnerCount(*record);
        GiveChannelId(*record);
        m_records.push_back(record.release());
    }
    // Appending leaves RecordIndex as the records brought it; renumbering makes it each record's
    // new position. Panes stay empty until RebuildPanes places records by their saved indexes.
    RenumberChannels();
    return true;
}

// With pane -1 the record goes into the first empty pane other than a centre, returning 1, or 0
// when every pane is taken. With an explicit pane the record replaces what the pane showed and the
// result stays 0.
int CViewMgr::AssignRecordToPane(int layoutType, int recordIndex, int pane)
{
    if (recordIndex < 0 || !ValidLayout(layoutType))
        return 0;
    const int centre = LayoutCentrePane(layoutType);
    Layout& layout = m_layouts[static_cast<size_t>(layoutType)];
    int result = 0;
    {
        CScopedLock panes(m_paneLock);
        CScopedLock records(m_recordLock);
        ViewChannelInfo* record = RecordAt(recordIndex);
        if (!record)
            return 0;
        if (pane == -1) {
            for (int p = 0; p < layout.paneCount && result == 0; ++p) {
                if (p == centre || layout.records[p])
                    continue;
                ShowInPane(layout, p, record);
                ++PaneCount(*record);
                result = 1;
            }
        } else {
            if (pane == centre || !ValidPane(layoutType, pane))
                return 0;
            ShowInPane(layout, pane, record);
            ++PaneCount(*record);
        }
    }
    MarkChanged();
    UpdateAutoScan();
    return result;
}

void CViewMgr::MoveChannel(int layoutType, int recordIndex, int targetPane)
{
    if (!ValidLayout(layoutType))
        return;
    // The displayed layout changes before the target pane is checked, so a call with an invalid
    // pane still switches the view.
    SetDisplayedLayout(layoutType);
    if (!ValidPane(layoutType, targetPane))
        return;
    {
        CScopedLock panes(m_paneLock);
        CScopedLock records(m_recordLock);
        ViewChannelInfo* record = RecordAt(recordIndex);
        if (!record)
            return;
        Layout& layout = m_layouts[static_cast<size_t>(layoutType)];
        int source = -1;
        for (int p = 0; p < layout.paneCount && source < 0; ++p)
            if (layout.records[p] == record)
                source = p;
        ViewChannelInfo* shown = layout.records[targetPane];
        // A record already in the layout trades places with the target's occupant, so every
        // PaneCount stays the same. A record from outside replaces the occupant, whose count goes
        // down.
        if (source >= 0) {
            // Moves into an empty pane, or swaps with the record shown there.
            std::swap(layout.records[source], layout.records[targetPane]);
            std::swap(layout.deviceIds[source], layout.deviceIds[targetPane]);
            // After moving into an empty pane the source pane is empty, and its id is reset to
            // match.
            if (!shown)
                layout.deviceIds[source] = DeviceUniqueId{};
        } else {
            if (shown)
                --PaneCount(*shown);
            ShowInPane(layout, targetPane, record);
            ++PaneCount(*record);
        }
    }
    MarkChanged();
    UpdateAutoScan();
}

void CViewMgr::ClearPane(int pane)
{
    // From the displayed layout a clear removes the record from every layout and from the list.
    ClearPaneInLayout(DisplayedLayout(), pane, true);
}

void CViewMgr::ClearPaneInLayout(int layoutType, int pane, bool everywhere)
{
    {
        CScopedLock panes(m_paneLock);
        ViewChannelInfo* record = PaneRecord(layoutType, pane);
        if (!record)
            return;
        CScopedLock records(m_recordLock);
        // Only this pane is emptied and the record stays listed. The other branch empties every
        // pane of every layout that shows the record, removes it from the list, drops this
        // manager's ownership and renumbers the rest.
        if (!everywhere) {
            EmptyPane(m_layouts[static_cast<size_t>(layoutType)], pane);
            --PaneCount(*record);
        } else {
            for (Layout& layout : m_layouts) {
                for (int p = 0; p < layout.paneCount; ++p) {
                    if (layout.records[p] != record)
                        continue;
                    EmptyPane(layout, p);
                    --PaneCount(*record);
                }
            }
            m_records.erase(std::remove(m_records.begin(), m_records.end(), record), m_records.end());
            // The record may be deleted here, so nothing after this touches it.
            DropOwner(record);
            RenumberChannels();
        }
    }
    MarkChanged();
    UpdateAutoScan();
}

void CViewMgr::RemoveChannel(int index)
{
    CScopedLock panes(m_paneLock);
    CScopedLock records(m_recordLock);
    ViewChannelInfo* record = RecordAt(index);
    // The index must still match the record's own RecordIndex. After the erase the renumbering
    // moves every later record down by one.
    if (!record || RecordIndex(*record) != index)
        return;
    for (Layout& layout : m_layouts)
        for (int p = 0; p < layout.paneCount; ++p)
            if (layout.records[p] == record)
                layout.records[p] = nullptr;
    m_records.erase(m_records.begin() + index);
    DropOwner(record);
    RenumberChannels();
}

int CViewMgr::GetPaneChannel(int pane)
{
    CScopedLock panes(m_paneLock);
    const ViewChannelInfo* record = DisplayedPaneRecord(pane);
    return record ? RecordIndex(*record) : -1;
}

// Records that preview channel liveChannel shows the device's stream bound under key, a record's
// channel number. Binding a channel again overwrites it, and channels outside 0..255 are ignored.
void CViewMgr::BindLiveChannel(int key, const DeviceUniqueId& deviceId, int liveChannel)
{
    if (liveChannel < 0 || liveChannel >= kPreviewChannelCount)
        return;
    {
        CScopedLock panes(m_paneLock);
        LiveChannelEntry& entry = m_liveChannels[static_cast<size_t>(liveChannel)];
        entry.deviceId = deviceId;
        entry.key = key;
    }
    MarkChanged();
}

int CViewMgr::FindLiveChannel(const ViewChannelInfo& record, int key)
{
    // A record without a valid device id never matches. Key -1 matches any key, giving the lowest
    // channel that shows the device.
    if (!record.deviceId.IsValid())
        return -1;
    CScopedLock panes(m_paneLock);
    for (int channel = 0; channel < kPreviewChannelCount; ++channel) {
        const LiveChannelEntry& entry = m_liveChannels[static_cast<size_t>(channel)];
        if ((key == -1 || entry.key == key) && entry.deviceId.Equals(record.deviceId))
            return channel;
    }
    return -1;
}

// One more than the highest instance of this device and channel number; 0 when none is listed.
int CViewMgr::NextInstanceNumber(const DeviceUniqueId& deviceId, int channelNumber)
{
    CScopedLock lock(m_recordLock);
    int highest = -1;
    for (ViewChannelInfo* record : m_records)
        if (record->deviceId.Equals(deviceId) && ChannelNumber(*record) == channelNumber)
            highest = std::max(highest, InstanceNumber(*record));
    return highest + 1;
}

// Gives the first listed record of this device and channel number that no pane of the layout shows
// yet, or nullptr when all are shown. Example: with instance A shown and instance B not, B is
// returned.
ViewChannelInfo* CViewMgr::FindChannelRecord(int layoutType, int channelNumber, const DeviceUniqueId& deviceId)
{
    if (!ValidLayout(layoutType))
        return nullptr;
    CScopedLock panes(m_paneLock);
    CScopedLock records(m_recordLock);
    const Layout& layout = m_layouts[static_cast<size_t>(layoutType)];
    for (ViewChannelInfo* record : m_records) {
        if (ChannelNumber(*record) != channelNumber || !record->deviceId.Equals(deviceId))
            continue;
        const auto shownEnd = layout.records.get() + layout.paneCount;
        if (std::find(layout.records.get(), shownEnd, record) == shownEnd)
            return record;
    }
    return nullptr;
}

// After this each record's RecordIndex equals its list position. Every erase or replacement of
// list entries is followed by this call, because management requests address records by that
// index.
void CViewMgr::RenumberChannels()
{
    CScopedLock lock(m_recordLock);
    for (size_t i = 0; i < m_records.size(); ++i)
        RecordIndex(*m_records[i]) = static_cast<int>(i);
}

// Gives one entry per pane: the record's list index, or -1 when the pane is empty. SetPaneIndexes
// stores such a list for a layout, and RebuildPanes places records by it.
void CViewMgr::GetPaneIndexes(int layoutType, std::vector<int>& indexes)
{
    indexes.clear();
    if (!ValidLayout(layoutType))
        return;
    CScopedLock panes(m_paneLock);
    const Layout& layout = m_layouts[static_cast<size_t>(layoutType)];
    for (int pane = 0; pane < layout.paneCount; ++pane)
        indexes.push_back(layout.records[pane] ? RecordIndex(*layout.records[pane]) : -1);
}

void CViewMgr::SetPaneIndexes(const std::vector<int>& indexes, int layoutType)
{
    if (!ValidLayout(layoutType))
        return;
    CScopedLock panes(m_paneLock);
    Layout& layout = m_layouts[static_cast<size_t>(layoutType)];
    // Entries beyond the layout's pane count are ignored. Panes beyond a short list keep their
    // earlier saved index.
    const int count = std::min(layout.paneCount, static_cast<int>(indexes.size()));
    std::copy_n(indexes.begin(), count, layout.savedIndexes.get());
}

// Empties every pane, then shows each record, in each layout, in the first pane whose saved index
// equals the record's list index. Panes whose saved index matches no record stay empty. With an
// empty list it returns at once, leaving the panes untouched.
void CViewMgr::RebuildPanes()
{
    {
        CScopedLock panes(m_paneLock);
        CScopedLock records(m_recordLock);
        if (m_records.empty())
            return;
        for (Layout& layout : m_layouts)
            for (int pane = 0; pane < layout.paneCount; ++pane)
                EmptyPane(layout, pane);
        for (ViewChannelInfo* record : m_records) {
            for (Layout& layout : m_layouts) {
                for (int pane = 0; pane < layout.paneCount; ++pane) {
                    if (layout.savedIndexes[pane] == RecordIndex(*record)) {
                        ShowInPane(layout, pane, record);
                        break;
                    }
                }
            }
        }
    }
    MarkChanged();
    UpdateAutoScan();
}

int CViewMgr::SetPaneOverlayRect(int layoutType, int pane, int drawZone, int drawLine, int drawCounter,
                                 int displayFlags)
{
    CScopedLock panes(m_paneLock);
    ViewChannelInfo* record = PaneRecord(layoutType, pane);
    if (!record)
        return 0;
    // The overlay switches live on the record, so every pane that shows the same record shares
    // them. An empty pane gives 0.
    CScopedLock records(m_recordLock);
    record->drawZone = drawZone;
    record->drawLine = drawLine;
    record->drawCounter = drawCounter;
    record->displayFlags = displayFlags;
    return 1;
}

// ---- selection and navigation

void CViewMgr::SelectChannel(int value, bool show, int savedPane, int recordIndex)
{
    // With show true the record takes the single pane of layout 0, its count going up and the
    // previous occupant's down, and the screen switches to layout 0. With show false the screen
    // returns to the remembered layout, and the pane there that shows the same record becomes
    // selected.
    MarkChanged();
    const auto select = [this](int newValue) {
        if (newValue != m_selection)
            m_previousSelection = m_selection.load();
        m_selection = newValue;
    };
    if (show) {
        {
            CScopedLock panes(m_paneLock);
            CScopedLock records(m_recordLock);
            ViewChannelInfo* record = RecordAt(recordIndex);
            if (!record)
                return;
            Layout& single = m_layouts[0];
            if (single.records[0])
                --PaneCount(*single.records[0]);
            ShowInPane(single, 0, record);
            ++PaneCount(*record);
        }
        // When the screen is already on layout 0 this remembers 0, and a later call with show
        // false then changes nothing.
        m_previousLayout = m_screenLayout.load();
        m_screenLayout = 0;
        SetDisplayedLayout(0);
        select(value);
        m_selectedPane = 0;
        m_savedSelectedPane = savedPane;
    } else {
        const int previous = m_previousLayout;
        if (previous != 0 && ValidLayout(previous)) {
            m_screenLayout = previous;
            SetDisplayedLayout(previous);
            CScopedLock panes(m_paneLock);
            const ViewChannelInfo* single = m_layouts[0].records[0];
            const int shownIndex = single ? RecordIndex(*single) : -1;
            const Layout& layout = m_layouts[static_cast<size_t>(previous)];
            int found = -1;
            for (int pane = 0; pane < layout.paneCount && found < 0; ++pane)
                if (layout.records[pane] && RecordIndex(*layout.records[pane]) == shownIndex)
                    found = pane;
            if (found >= 0) {
                select(value);
                // A pane saved when the single view was shown wins over the pane found now.
                m_selectedPane = m_savedSelectedPane != -1 ? m_savedSelectedPane.load() : found;
            } else {
                // The single pane's record is not in the remembered layout, so the selection is
                // cleared and the old value is kept as the previous one.
                if (m_selection != -1)
                    m_previousSelection = m_selection.load();
                m_selection = -1;
                m_selectedPane = -1;
            }
        }
    }
    UpdateAutoScan();
}

bool CViewMgr::StepPane(int direction, PaneRect& rect)
{
    // Walks the displayed layout in a circle from the selected pane, skipping the centre and empty
    // panes, and gives the first match's rect; m_selectedPane itself does not move. Adding count
    // keeps the modulo from going negative: with 16 panes, selected 0 and direction -1, the walk
    // starts at 15. With no valid selection it gives pane 0; false when no other pane shows a
    // record.
    const int layoutType = DisplayedLayout();
    const int centre = LayoutCentrePane(m_screenLayout);
    CScopedLock panes(m_paneLock);
    const Layout& layout = m_layouts[static_cast<size_t>(layoutType)];
    const int count = layout.paneCount;
    const int selected = m_selectedPane;
    if (selected < 0 || selected >= count) {
        rect = layout.rects[0];
        return true;
    }
    for (int pane = (selected + direction + count) % count; pane != selected;
         pane = (pane + direction + count) % count) {
        if (pane != centre && layout.records[pane]) {
            rect = layout.rects[pane];
            return true;
        }
    }
    return false;
}

bool CViewMgr::GetNextPaneRect(PaneRect& rect)
{
    return StepPane(1, rect);
}

bool CViewMgr::GetPreviousPaneRect(PaneRect& rect)
{
    return StepPane(-1, rect);
}

int CViewMgr::FindChannelPaneRect(int liveChannel, PaneRect& rect)
{
    const int layoutType = DisplayedLayout();
    const int centre = LayoutCentrePane(m_screenLayout);
    CScopedLock panes(m_paneLock);
    const Layout& layout = m_layouts[static_cast<size_t>(layoutType)];
    for (int pane = 0; pane < layout.paneCount; ++pane) {
        const ViewChannelInfo* record = layout.records[pane];
        // Key -1 compares liveChannel with the lowest channel bound to the record's device,
        // whatever stream that channel carries.
        if (pane != centre && record && FindLiveChannel(*record, -1) == liveChannel) {
            rect = layout.rects[pane];
            return 1;
        }
    }
    return 0;
}

// ---- per-pane state

int CViewMgr::GetPaneFlagA(int pane)
{
    CScopedLock panes(m_paneLock);
    const ViewChannelInfo* record = DisplayedPaneRecord(pane);
    return record ? record->paneFlagA : 0;
}

void CViewMgr::SetPaneFlagA(int pane, int value)
{
    CScopedLock panes(m_paneLock);
    if (ViewChannelInfo* record = DisplayedPaneRecord(pane))
        record->paneFlagA = value;
}

int CViewMgr::GetPaneFlagB(int pane)
{
    CScopedLock panes(m_paneLock);
    // 1 whenever the displayed pane shows a record.
    return DisplayedPaneRecord(pane) ? 1 : 0;
}

int CViewMgr::IsDigitalZoomPane(int pane)
{
    CScopedLock panes(m_paneLock);
    const ViewChannelInfo* record = DisplayedPaneRecord(pane);
    return record ? record->digitalZoom : 0;
}

void CViewMgr::SetDigitalZoomPane(int pane, int value)
{
    CScopedLock panes(m_paneLock);
    if (ViewChannelInfo* record = DisplayedPaneRecord(pane))
        record->digitalZoom = value;
}

void CViewMgr::ZoomIn(float factor, int pane)
{
    ZoomBy(pane, factor, true);
}

void CViewMgr::ZoomOut(float factor, int pane)
{
    ZoomBy(pane, factor, false);
}

void CViewMgr::ZoomBy(int pane, float factor, bool in)
{
    {
        CScopedLock panes(m_paneLock);
        ViewChannelInfo* record = DisplayedPaneRecord(pane);
        // A factor of 1 or less, or NaN, is refused. Zooming in from 6 by 2 stops at 8. The
        // offsets then move by CentredShift so the middle stays: width 1280, zoom 1 to 2, offset 0
        // becomes 320.
        if (!record || !(factor > 1.0f))
            return;
        const float old = record->zoomFactor;
        if (in ? old >= kMaxZoom : old <= kMinZoom)
            return;
        record->zoomFactor = in ? std::min(old * factor, kMaxZoom) : std::max(old / factor, kMinZoom);
        record->zoomOffsetX += CentredShift(record->pictureWidth, old, record->zoomFactor);
        record->zoomOffsetY += CentredShift(record->pictureHeight, old, record->zoomFactor);
        MarkChanged();
    }
    // Runs after the lock is released and takes it again, looking the pane up afresh, so the
    // offsets stay inside the picture.
    ClampPaneZoom(pane);
}

void CViewMgr::PanZoomed(int pane, int dx, int dy)
{
    PaneRect rect;
    {
        CScopedLock geometry(m_layoutLock);
        if (!ValidPane(m_displayedLayout, pane))
            return;
        rect = m_layouts[static_cast<size_t>(m_displayedLayout)].rects[pane];
    }
    {
        CScopedLock panes(m_paneLock);
        ViewChannelInfo* record = DisplayedPaneRecord(pane);
        // Without a picture size (or a pane size) there is nothing to map
        // screen pixels onto.
        if (!record || record->pictureWidth == 0 || record->pictureHeight == 0 || rect.Width() <= 0 ||
            rect.Height() <= 0)
            return;
        // Turns screen pixels into picture pixels with scale = paneSide / pictureSide * zoom.
        // Example: a pane 640 wide, a picture 1280 wide and zoom 2 give scale 1, so a drag of 10
        // moves the offset 10; at zoom 1 the scale is 0.5 and 10 becomes 20.
        const auto pictureStep = [&](int delta, int paneSide, unsigned pictureSide) {
            const float scale = static_cast<float>(paneSide) / static_cast<float>(pictureSide) * record->zoomFactor;
            int step = static_cast<int>(static_cast<double>(static_cast<float>(delta) / scale) + 0.5);
            // A drag too small to round to a pixel still moves one pixel: a delta of 1 at scale 4
            // gives 0, which becomes 1.
            if (step == 0 && delta != 0)
                step = delta > 0 ? 1 : -1;
            return step;
        };
        record->zoomOffsetX += pictureStep(dx, rect.Width(), record->pictureWidth);
        record->zoomOffsetY += pictureStep(dy, rect.Height(), record->pictureHeight);
        MarkChanged();
    }
    ClampPaneZoom(pane);
}

// Keeps the visible part inside the picture, with offsets from 0 to the side minus the visible
// side. Example: width 1280 at zoom 2 shows 640, so zoomOffsetX lies in 0..640, and at zoom 1 it
// is forced to 0. While the picture size is 0 the offsets are left alone.
void CViewMgr::ClampZoom(ViewChannelInfo& record)
{
    if (record.pictureWidth == 0 || record.pictureHeight == 0)
        return;
    const auto clamp = [&](int& offset, unsigned side) {
        const float s = static_cast<float>(side);
        const int most = static_cast<int>(side) - static_cast<int>(s / record.zoomFactor);
        if (offset < 0)
            offset = 0;
        else if (offset > most)
            offset = most;
    };
    clamp(record.zoomOffsetX, record.pictureWidth);
    clamp(record.zoomOffsetY, record.pictureHeight);
}

void CViewMgr::ClampPaneZoom(int pane)
{
    CScopedLock panes(m_paneLock);
    if (ViewChannelInfo* record = DisplayedPaneRecord(pane))
        ClampZoom(*record);
}

void CViewMgr::GetZoomState(int pane, float& x, float& y, float& scale)
{
    CScopedLock panes(m_paneLock);
    const ViewChannelInfo* record = DisplayedPaneRecord(pane);
    // An empty pane leaves the outputs as they were. Otherwise they are fractions of the picture:
    // offset 320 of 1280 gives x 0.25, and zoom 2 gives scale 0.5.
    if (!record)
        return;
    if (record->pictureWidth == 0 || record->pictureHeight == 0) {
        x = 0.0f;
        y = 0.0f;
        scale = 1.0f;
        return;
    }
    x = static_cast<float>(record->zoomOffsetX) / static_cast<float>(record->pictureWidth);
    y = static_cast<float>(record->zoomOffsetY) / static_cast<float>(record->pictureHeight);
    scale = 1.0f / record->zoomFactor;
}

// ---- auto-scan

std::vector<int> CViewMgr::CollectScanChannels()
{
    std::vector<int> ids;
    const int screenLayout = m_screenLayout;
    // A ring screen scans the shown panes of the displayed layout without its last pane, which is
    // the centre (pane 12 of 13, pane 16 of 17). Other screens scan every listed record's id, in
    // list order.
    if (screenLayout == 11 || screenLayout == 12) {
        const int layoutType = DisplayedLayout();
        CScopedLock panes(m_paneLock);
        const Layout& layout = m_layouts[static_cast<size_t>(layoutType)];
        for (int pane = 0; pane + 1 < layout.paneCount; ++pane)
            if (layout.records[pane])
                ids.push_back(ChannelId(*layout.records[pane]));
        return ids;
    }
    CScopedLock records(m_recordLock);
    for (const ViewChannelInfo* record : m_records)
        ids.push_back(ChannelId(*record));
    return ids;
}

void CViewMgr::UpdateAutoScan()
{
    // The ids are collected first, each read under its own lock, and Configure then runs under
    // m_paneLock, the lock AutoScanStep holds while stepping.
    const std::vector<int> ids = CollectScanChannels();
    CScopedLock panes(m_paneLock);
    m_autoScan.Configure(static_cast<int>(ids.size()), m_screenLayout, ids.data());
}

int CViewMgr::AutoScanStep()
{
    // Works only in auto-scan mode. The displayed panes' ids, -1 for empty, go to the scan
    // manager, which rewrites the array with the next page, and the panes are then filled from
    // those ids.
    if (m_viewMode != kModeAutoScan)
        return 0;
    const int layoutType = DisplayedLayout();
    const int screenLayout = m_screenLayout;
    CScopedLock panes(m_paneLock);
    CScopedLock records(m_recordLock);
    Layout& layout = m_layouts[static_cast<size_t>(layoutType)];
    // The scan manager fills at most a whole layout of the largest kind.
    std::array<int, kMaxPanes> entries;
    entries.fill(-1);
    for (int pane = 0; pane < layout.paneCount; ++pane)
        entries[static_cast<size_t>(pane)] = layout.records[pane] ? ChannelId(*layout.records[pane]) : -1;
    MarkChanged();
    m_autoScan.Step(entries.data());

    const int centre = LayoutCentrePane(screenLayout);
    if (centre >= 0) {
        // The displayed layout can have fewer panes than the screen layout's centre index, and
        // then nothing is placed.
        if (centre >= layout.paneCount)
            return 1;
        ViewChannelInfo* next = nullptr;
        for (int pane = 0; pane < layout.paneCount && !next; ++pane)
            if (layout.records[pane] && ChannelId(*layout.records[pane]) == entries[static_cast<size_t>(centre)])
                next = layout.records[pane];
        // Only the centre changes in a ring layout: it gets the ring record whose id the scan put
        // in the centre's entry, or stays empty. Its PaneCount is not raised for this copy.
        layout.records[centre] = next;
        return 1;
    }
    for (int pane = 0; pane < layout.paneCount; ++pane) {
        const int wanted = entries[static_cast<size_t>(pane)];
        ViewChannelInfo* next = nullptr;
        // -1 pads the last page: that pane stays empty.
        if (wanted != -1)
            for (ViewChannelInfo* record : m_records)
                if (ChannelId(*record) == wanted) {
                    next = record;
                    break;
                }
        // The old record loses one count and the new one gains one, so a record that stays in its
        // pane keeps its count. An id that matches no listed record empties the pane.
        if (ViewChannelInfo* previous = layout.records[pane])
            --PaneCount(*previous);
        if (next) {
            ShowInPane(layout, pane, next);
            ++PaneCount(*next);
        } else {
            EmptyPane(layout, pane);
        }
    }
    return 1;
}

// ---- the preview's side

int CViewMgr::FillPaneTable(PreviewPaneTable* table, int, void* context)
{
    // Entry point handed to the preview. Without a table or a context it reports no change.
    return table && context ? static_cast<CViewMgr*>(context)->FillPaneTableFor(*table) : 0;
}

int CViewMgr::FillPaneTableFor(PreviewPaneTable& table)
{
    // While suspended it returns 0 and leaves m_changed set, so the change reaches a later call.
    // The exchange clears the flag: a MarkChanged that runs at the same time lands either in this
    // table or in the next one.
    if (m_suspend != 0)
        return 0;
    const int layoutType = DisplayedLayout();
    const int changed = m_changed.exchange(0);
    {
        CScopedLock panes(m_paneLock);
        CScopedLock records(m_recordLock);
        const Layout& layout = m_layouts[static_cast<size_t>(layoutType)];
        for (int pane = 0; pane < layout.paneCount; ++pane) {
            // Every pane's channel is reset to -1 on each call, but only a changed call fills it
            // with the live channel.
            table.paneChannel[pane] = -1;
            ViewChannelInfo* record = layout.records[pane];
            if (!record || !changed)
                continue;
            const int live = FindLiveChannel(*record, ChannelNumber(*record));
            if (live == -1)
                continue;
            table.paneChannel[pane] = live;
            if (pane < kPostProcessPanes) {
                const auto& dewarper = record->dewarp.dewarper;
                // A pane is marked while its dewarper is open or dewarping is switched on, so
                // DewarpPicture, which opens a switched-on dewarper, gets pictures before it is
                // open.
                const bool dewarped = dewarper && (dewarper->IsOpened() || DewarpOn(*record));
                table.postProcessId[pane] = dewarped ? ChannelId(*record) : -1;
            }
            // A hidden record keeps its postProcessId, but its pane shows nothing.
            if (Hidden(*record))
                table.paneChannel[pane] = -1;
        }
    }
    // Geometry is handed over only with a change. The preview gets pointers into this manager's
    // rect arrays, which stay allocated while the manager lives.
    if (changed) {
        table.layoutIndex = layoutType;
        for (int type = 0; type < kLayoutTypeCount; ++type) {
            table.paneCount[type] = m_layouts[static_cast<size_t>(type)].paneCount;
            table.layoutRects[type] = m_layouts[static_cast<size_t>(type)].rects.get();
        }
    }
    return changed;
}

void CViewMgr::GetPaneZoom(int, int channel, unsigned width, unsigned height, int* zoomOffset, float* zoomFactor,
                           int layoutIndex, int pane, void* context)
{
    if (context && zoomOffset && zoomFactor)
        static_cast<CViewMgr*>(context)->PaneZoomFor(channel, width, height, zoomOffset, zoomFactor, layoutIndex,
                                                     pane);
}

void CViewMgr::PaneZoomFor(int channel, unsigned width, unsigned height, int* zoomOffset, float* zoomFactor,
                           int layout, int pane)
{
    CScopedLock panes(m_paneLock);
    ViewChannelInfo* record = PaneRecord(layout, pane);
    // Answers only while the pane still shows a record bound to this live channel; otherwise the
    // preview's values stay as they are.
    if (!record || FindLiveChannel(*record, ChannelNumber(*record)) != channel)
        return;
    if (width != 0 && height != 0 && (width != record->pictureWidth || height != record->pictureHeight)) {
        // Keep the zoomed area at the same relative place in the new size.
        if (record->pictureWidth != 0 && record->pictureHeight != 0) {
            // A new size scales the offsets: 320 at width 1280 becomes 480 at 1920. Sizes of 0
            // keep the known size, and the 64-bit product keeps width times offset from
            // overflowing int.
            record->zoomOffsetX = static_cast<int>(int64_t{width} * record->zoomOffsetX / record->pictureWidth);
            record->zoomOffsetY = static_cast<int>(int64_t{record->zoomOffsetY} * height / record->pictureHeight);
        }
        record->pictureWidth = width;
        record->pictureHeight = height;
    }
    ClampZoom(*record);
    zoomOffset[0] = record->zoomOffsetX;
    zoomOffset[1] = record->zoomOffsetY;
    *zoomFactor = record->zoomFactor;
}

// ---- dewarping

void CViewMgr::SetDewarpStatusCallback(DewarpStatusProc proc, void* context)
{
    m_dewarpStatusContext = context;
    m_dewarpStatus = proc;
}

void CViewMgr::ReportDewarpStatus(int status)
{
    if (DewarpStatusProc proc = m_dewarpStatus)
        proc(status, m_dewarpStatusContext);
}

bool CViewMgr::CreatePostProcessLocked(ViewChannelInfo& record, int lensType)
{
    // Known lens types get a new dewarper and become LensType. An unknown type keeps the present
    // dewarper and closes it only when its LensType equals the given type. RecreateLensType
    // follows LensType so that a size change makes the same kind again, and the saved parameters
    // go into whatever dewarper remains. The result is always true.
    const bool known = lensType >= kLensImmerVision && lensType <= kLensGeneric;
    // A dewarper that is replaced is closed first, whatever its lens type.
    if (record.dewarp.dewarper && (known || LensType(record) == lensType))
        CloseDewarper(record);
    if (known) {
        record.dewarp.dewarper = MakeFishEyeProcess(lensType);
        LensType(record) = lensType;
    }
    RecreateLensType(record) = LensType(record);
    if (record.dewarp.dewarper)
        record.dewarp.dewarper->LoadParameter(record.dewarp.parameter);
    MarkChanged();
    return true;
}

bool CViewMgr::CreatePostProcess(int index, int lensType)
{
    CScopedLock lock(m_recordLock);
    ViewChannelInfo* record = RecordAt(index);
    return record && CreatePostProcessLocked(*record, lensType);
}

void CViewMgr::ReleasePostProcessLocked(ViewChannelInfo& record)
{
    // Switches dewarping off and saves the dewarper's parameters into the record before closing
    // it, so the next dewarper made for the record starts from the same view.
    DewarpOn(record) = 0;
    if (auto& dewarper = record.dewarp.dewarper) {
        dewarper->SaveParameter(record.dewarp.parameter);
        CloseDewarper(record);
    }
    MarkChanged();
}

void CViewMgr::ReleasePostProcess(int index)
{
    CScopedLock lock(m_recordLock);
    if (ViewChannelInfo* record = RecordAt(index))
        ReleasePostProcessLocked(*record);
}

bool CViewMgr::IsPostProcessOpened(int index)
{
    CScopedLock lock(m_recordLock);
    return OpenedDewarper(RecordAt(index)) != nullptr;
}

void CViewMgr::SetDewarpEnabledLocked(ViewChannelInfo& record, int on)
{
    // Dewarping can be switched on only with a view type other than 0; view type 0 forces DewarpOn
    // to 0.
    DewarpOn(record) = record.dewarp.parameter.viewType != 0 ? on : 0;
    MarkChanged();
}

void CViewMgr::SetDewarpEnabled(int index, int on)
{
    CScopedLock lock(m_recordLock);
    if (ViewChannelInfo* record = RecordAt(index))
        SetDewarpEnabledLocked(*record, on);
}

void CViewMgr::SetDewarpMount(int index, int cameraPosition)
{
    CScopedLock lock(m_recordLock);
    ViewChannelInfo* record = RecordAt(index);
    if (!record || !record->dewarp.dewarper)
        return;
    // Without a dewarper the mount position is not stored either.
    record->dewarp.parameter.cameraPosition = cameraPosition;
    record->dewarp.dewarper->SetMountPosition(cameraPosition);
}

void CViewMgr::SetDewarpViewTypeLocked(ViewChannelInfo& record, int viewType)
{
    // The parameter keeps the type even without a dewarper, and the next dewarper made loads it.
    record.dewarp.parameter.viewType = viewType;
    if (record.dewarp.dewarper)
        record.dewarp.dewarper->SetViewType(viewType);
}

void CViewMgr::SetDewarpViewType(int index, int viewType)
{
    CScopedLock lock(m_recordLock);
    if (ViewChannelInfo* record = RecordAt(index))
        SetDewarpViewTypeLocked(*record, viewType);
}

bool CViewMgr::GetDewarpViewType(int index, int& viewType)
{
    CScopedLock lock(m_recordLock);
    const ViewChannelInfo* record = RecordAt(index);
    if (!record || !record->dewarp.dewarper)
        return false;
    viewType = record->dewarp.dewarper->GetViewType();
    return true;
}

// Gives nullptr for a missing record, a missing dewarper or one that is not opened. The position
// calls act only on an opened dewarper.
FishEyeProcess* CViewMgr::OpenedDewarper(ViewChannelInfo* record)
{
    FishEyeProcess* dewarper = record ? record->dewarp.dewarper.get() : nullptr;
    return dewarper && dewarper->IsOpened() ? dewarper : nullptr;
}

int CViewMgr::MoveDewarpView(int index, float pan, float tilt, float zoom, int subView)
{
    CScopedLock lock(m_recordLock);
    ViewChannelInfo* record = RecordAt(index);
    FishEyeProcess* dewarper = OpenedDewarper(record);
    if (!dewarper)
        return 0;
    const bool moved = dewarper->SetSubViewPosition(pan, tilt, zoom, subView);
    // The parameters are saved after each move, so releasing and recreating the dewarper keeps the
    // position.
    dewarper->SaveParameter(record->dewarp.parameter);
    return moved ? 1 : 0;
}

int CViewMgr::GetDewarpPosition(int index, float& pan, float& tilt, float& zoom, int subView)
{
    CScopedLock lock(m_recordLock);
    FishEyeProcess* dewarper = OpenedDewarper(RecordAt(index));
    if (!dewarper)
        return 0;
    dewarper->GetSubViewPosition(pan, tilt, zoom, subView);
    return 1;
}

void CViewMgr::ZoomDewarpView(int index, float pan, float tilt, float zoom, int subView)
{
    CScopedLock lock(m_recordLock);
    ViewChannelInfo* record = RecordAt(index);
    if (FishEyeProcess* dewarper = OpenedDewarper(record)) {
        dewarper->ShiftSubView(pan, tilt, zoom, subView);
        dewarper->SaveParameter(record->dewarp.parameter);
    }
}

bool CViewMgr::SetDewarpOption(int index, int value)
{
    CScopedLock lock(m_recordLock);
    ViewChannelInfo* record = RecordAt(index);
    // The result is true for an unknown index, and false only when the record exists without a
    // dewarper.
    if (!record)
        return true;
    if (!record->dewarp.dewarper)
        return false;
    record->dewarp.dewarper->SetDewarpOption(value);
    return true;
}

void CViewMgr::SetDewarpOptionAll(int value)
{
    CScopedLock lock(m_recordLock);
    for (ViewChannelInfo* record : m_records)
        if (record->dewarp.dewarper)
            record->dewarp.dewarper->SetDewarpOption(value);
}

void CViewMgr::ClearChannelFlagA(int index)
{
    CScopedLock lock(m_recordLock);
    if (ViewChannelInfo* record = RecordAt(index))
        record->paneFlagA = 0;
}

int CViewMgr::DewarpPostProcess(int channelId, uint8_t* picture, unsigned width, unsigned height, void* context,
                                int length)
{
    return context ? static_cast<CViewMgr*>(context)->DewarpPicture(channelId, picture, width, height, length) : 0;
}

int CViewMgr::DewarpPicture(int channelId, uint8_t* picture, unsigned width, unsigned height, int length)
{
    // Runs on picture delivery for the record whose channel id the preview passed. It opens a
    // switched-on dewarper on the first picture, and gives up and reports on a failed open or on
    // the third small ImmerVision picture. It makes a new dewarper when the picture size changes
    // and then dewarps in place. The result is 1 when the picture was processed or had a zero
    // size, 0 otherwise.
    CScopedLock lock(m_recordLock);
    ViewChannelInfo* record = nullptr;
    for (ViewChannelInfo* candidate : m_records)
        if (ChannelId(*candidate) == channelId) {
            record = candidate;
            break;
        }
    if (!record || !record->dewarp.dewarper)
        return 0;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    const bool small = width < kMinDewarpWidth || height < kMinDewarpHeight;
    const bool immerVision = LensType(*record) == kLensImmerVision;

    if (DewarpOn(*record) && !record->dewarp.dewarper->IsOpened()) {
        DewarpFailures(*record) = 0;
        // The generic lens opens without picture information; the other lenses get the first
        // picture before Open.
        if (LensType(*record) != kLensGeneric)
            record->dewarp.dewarper->SetVideoInfo(picture, w, h);
        if (!record->dewarp.dewarper->Open()) {
            record->paneFlagA = 0;
            ReleasePostProcessLocked(*record);
            int status = kDewarpFailed;
            // For the ImmerVision lens with a picture under 640 x 480 the failure is reported as
            // needing a larger picture, and view type 0 keeps SetDewarpEnabledLocked from
            // switching dewarping on again.
            if (small && immerVision) {
                SetDewarpViewTypeLocked(*record, 0);
                status = kDewarpNeedsLargerPicture;
            }
            ReportDewarpStatus(status);
            MarkChanged();
            return 0;
        }
        record->dewarp.dewarper->LoadParameter(record->dewarp.parameter);
        MarkChanged();
    }
    if (width == 0 || height == 0) {
        DewarpFailures(*record) = 0;
        return 1;
    }
    if (small && immerVision) {
        // The first and second small pictures return 0 without dewarping, and the third releases
        // the dewarper. Each processed picture resets the count.
        if (++DewarpFailures(*record) <= kSmallPicturesTolerated)
            return 0;
        record->paneFlagA = 0;
        SetDewarpViewTypeLocked(*record, 0);
        ReleasePostProcessLocked(*record);
        ReportDewarpStatus(kDewarpNeedsLargerPicture);
        MarkChanged();
        return 0;
    }
    FishEyeProcess& dewarper = *record->dewarp.dewarper;
    if (dewarper.IsSizeChanged(w, h)) {
        // Release keeps the view's parameters and the new dewarper starts
        // from them.
        ReleasePostProcessLocked(*record);
        // Makes a new dewarper of the lens type kept in RecreateLensType, switches it on and hands
        // this same picture to the new dewarper.
        CreatePostProcessLocked(*record, RecreateLensType(*record));
        SetDewarpEnabledLocked(*record, 1);
        return DewarpPicture(channelId, picture, width, height, length);
    }
    // The generic lens writes its output over the input picture. The other lenses take the picture
    // through SetVideoInfo each time and render with UpdateView; a failed render releases the
    // dewarper and reports kDewarpFailed, while the call still returns 1.
    if (LensType(*record) == kLensGeneric) {
        dewarper.ProcessFrame(picture, w, h, picture);
    } else {
        dewarper.SetVideoInfo(picture, w, h);
        if (!dewarper.UpdateView(picture, length)) {
            ReleasePostProcessLocked(*record);
            ReportDewarpStatus(kDewarpFailed);
        }
    }
    DewarpFailures(*record) = 0;
    return 1;
}
