/*
 * Implements the fake view manager. m_records is the ordered channel list, and each layout has a
 * fixed array of pane slots sharing the Record objects held in m_records, so an edit made through
 * a pane is also seen through GetChannel. Adding or removing a record renumbers every record's
 * channel to its position. Per-record dewarp state lives in m_dewarps keyed by the record's
 * address, so it follows a record across renumbering. Saved pane indexes are kept apart from the
 * live panes and only applied by RebuildPanes; methods touching state take the recursive mutex,
 * and several log a text line that Calls() returns.
 */
#include "tests/station/command/fakes/FakeViewMgr.h"

#include <algorithm>

namespace xatest {

using Lock = std::lock_guard<std::recursive_mutex>;

// Sizes each layout's pane array to LayoutPaneCount and starts every saved index at -1, which
// RebuildPanes turns into an empty pane.
FakeViewMgr::FakeViewMgr()
{
    for (int layout = 0; layout < kLayoutTypeCount; ++layout) {
        m_panes[static_cast<size_t>(layout)].resize(static_cast<size_t>(LayoutPaneCount(layout)));
        m_savedIndexes[static_cast<size_t>(layout)].assign(static_cast<size_t>(LayoutPaneCount(layout)), -1);
    }
}

// Both bounds are checked so callers can index m_panes directly afterwards; a layout outside 0 to
// kLayoutTypeCount-1 is never valid.
bool FakeViewMgr::ValidPane(int layoutType, int pane) const
{
    return layoutType >= 0 && layoutType < kLayoutTypeCount && pane >= 0 && pane < LayoutPaneCount(layoutType);
}

// Keeps channel equal to the record's position; removing index 1 of three records turns the last
// one's channel from 2 into 1.
void FakeViewMgr::Renumber()
{
    for (size_t i = 0; i < m_records.size(); ++i)
        m_records[i]->channel = static_cast<int>(i);
}

void FakeViewMgr::Log(const std::string& call)
{
    m_calls.push_back(call);
}

int FakeViewMgr::GetLayoutType()
{
    Lock lock(m_mutex);
    return m_layout;
}

void FakeViewMgr::SetLayout(int layoutType)
{
    Lock lock(m_mutex);
    m_layout = layoutType;
    Log("SetLayout " + std::to_string(layoutType));
}

int FakeViewMgr::GetViewMode()
{
    Lock lock(m_mutex);
    return m_viewMode;
}

void FakeViewMgr::SetViewMode(int mode)
{
    Lock lock(m_mutex);
    m_viewMode = mode;
}

int FakeViewMgr::GetChannelCount()
{
    Lock lock(m_mutex);
    return static_cast<int>(m_records.size());
}

// Copies the record out, so the caller cannot change the stored one.
bool FakeViewMgr::GetChannel(int index, ViewChannelInfo& record)
{
    Lock lock(m_mutex);
    if (index < 0 || index >= static_cast<int>(m_records.size()))
        return false;
    record = *m_records[static_cast<size_t>(index)];
    return true;
}

bool FakeViewMgr::GetPaneRecord(int layoutType, int pane, ViewChannelInfo& record)
{
    Lock lock(m_mutex);
    if (!ValidPane(layoutType, pane))
        return false;
    const Record& shown = m_panes[static_cast<size_t>(layoutType)][static_cast<size_t>(pane)];
    if (!shown)
        return false;
    record = *shown;
    return true;
}

// Matches on device and slotIndex together and copies out the first such record in list order.
bool FakeViewMgr::FindRecord(ViewChannelInfo& record, const DeviceUniqueId& deviceId, int channelNumber)
{
    Lock lock(m_mutex);
    for (const Record& candidate : m_records) {
        if (candidate->deviceId.Equals(deviceId) && candidate->slotIndex == channelNumber) {
            record = *candidate;
            return true;
        }
    }
    return false;
}

// A null pointer is ignored; otherwise the record's useCount is raised once, it takes the last
// position, and Renumber sets its channel.
void FakeViewMgr::AddChannel(std::unique_ptr<ViewChannelInfo> record)
{
    if (!record)
        return;
    Lock lock(m_mutex);
    ++record->useCount;
    m_records.push_back(Record(record.release()));
    Renumber();
    Log("AddChannel");
}

int FakeViewMgr::AssignRecordToPane(int layoutType, int recordIndex, int pane)
{
    Lock lock(m_mutex);
    if (recordIndex < 0 || recordIndex >= static_cast<int>(m_records.size()))
        return 0;
    if (layoutType < 0 || layoutType >= kLayoutTypeCount)
        return 0;
    auto& panes = m_panes[static_cast<size_t>(layoutType)];
    const Record& record = m_records[static_cast<size_t>(recordIndex)];
    // Pane -1 fills the first empty slot of that layout and answers 1, or answers 0 when every
    // slot is taken.
    if (pane == -1) {
        for (Record& slot : panes) {
            if (!slot) {
                slot = record;
                return 1;
            }
        }
        return 0;
    }
    if (!ValidPane(layoutType, pane))
        return 0;
    // An explicit pane overwrites whatever it showed; the replaced record stays in m_records.
    panes[static_cast<size_t>(pane)] = record;
    return 0;
}

// Uses the current layout and removes the record completely, not only from this pane.
void FakeViewMgr::ClearPane(int pane)
{
    ClearPaneInLayout(GetLayoutType(), pane, true);
}

void FakeViewMgr::ClearPaneInLayout(int layoutType, int pane, bool everywhere)
{
    Lock lock(m_mutex);
    if (!ValidPane(layoutType, pane))
        return;
    Record record = m_panes[static_cast<size_t>(layoutType)][static_cast<size_t>(pane)];
    if (!record)
        return;
    m_panes[static_cast<size_t>(layoutType)][static_cast<size_t>(pane)].reset();
    // Without everywhere only this slot is emptied, and the record stays in the list and in other
    // panes.
    if (!everywhere)
        return;
    // Empties every pane in every layout that shows this record before it leaves the list, so no
    // pane keeps a record GetChannel cannot reach; its dewarp state is dropped too, so a later
    // record at the same address starts fresh.
    for (auto& panes : m_panes) {
        for (Record& shown : panes) {
            if (shown == record)
                shown.reset();
        }
    }
    m_dewarps.erase(record.get());
    m_records.erase(std::remove(m_records.begin(), m_records.end(), record), m_records.end());
    Renumber();
}

// Same removal as ClearPaneInLayout with everywhere set, but the record is found by list position
// and the call is logged.
void FakeViewMgr::RemoveChannel(int index)
{
    Lock lock(m_mutex);
    if (index < 0 || index >= static_cast<int>(m_records.size()))
        return;
    const Record record = m_records[static_cast<size_t>(index)];
    for (auto& panes : m_panes) {
        for (Record& shown : panes) {
            if (shown == record)
                shown.reset();
        }
    }
    m_dewarps.erase(record.get());
    m_records.erase(m_records.begin() + index);
    Renumber();
    Log("RemoveChannel " + std::to_string(index));
}

int FakeViewMgr::GetPaneChannel(int pane)
{
    Lock lock(m_mutex);
    if (!ValidPane(m_layout, pane))
        return -1;
    const Record& shown = m_panes[static_cast<size_t>(m_layout)][static_cast<size_t>(pane)];
    // Answers the shown record's current channel, or -1 for an empty or invalid pane in the
    // current layout.
    return shown ? shown->channel : -1;
}

// Binding the same live channel again replaces its key and device.
void FakeViewMgr::BindLiveChannel(int key, const DeviceUniqueId& deviceId, int liveChannel)
{
    Lock lock(m_mutex);
    m_liveChannels[liveChannel] = {key, deviceId};
}

// Lists, for each pane of the layout, the channel of the record it shows or -1; an unknown layout
// leaves indexes empty.
void FakeViewMgr::GetPaneIndexes(int layoutType, std::vector<int>& indexes)
{
    Lock lock(m_mutex);
    indexes.clear();
    if (layoutType < 0 || layoutType >= kLayoutTypeCount)
        return;
    for (const Record& shown : m_panes[static_cast<size_t>(layoutType)])
        indexes.push_back(shown ? shown->channel : -1);
}

// Only stores indexes for RebuildPanes and leaves the live panes alone; entries past the layout's
// pane count are dropped, and slots without a new entry keep their earlier value.
void FakeViewMgr::SetPaneIndexes(const std::vector<int>& indexes, int layoutType)
{
    Lock lock(m_mutex);
    if (layoutType < 0 || layoutType >= kLayoutTypeCount)
        return;
    auto& saved = m_savedIndexes[static_cast<size_t>(layoutType)];
    for (size_t i = 0; i < saved.size() && i < indexes.size(); ++i)
        saved[i] = indexes[i];
}

void FakeViewMgr::RebuildPanes()
{
    Lock lock(m_mutex);
    // Does nothing while the list is empty, so saved indexes cannot empty the panes then.
    if (m_records.empty())
        return;
    for (int layout = 0; layout < kLayoutTypeCount; ++layout) {
        auto& panes = m_panes[static_cast<size_t>(layout)];
        const auto& saved = m_savedIndexes[static_cast<size_t>(layout)];
        for (size_t pane = 0; pane < panes.size(); ++pane) {
            // An index outside the current list empties the pane; with two records and saved {1,
            // -1, 2}, pane 0 shows record 1 and panes 1 and 2 are empty.
            const int index = saved[pane];
            panes[pane] = index >= 0 && index < static_cast<int>(m_records.size())
                ? m_records[static_cast<size_t>(index)]
                : Record();
        }
    }
}

// Writes the overlay values into the shown record itself, so they also appear through GetChannel;
// 0 means an invalid or empty pane.
int FakeViewMgr::SetPaneOverlayRect(int layoutType, int pane, int drawZone, int drawLine, int drawCounter,
                                    int displayFlags)
{
    Lock lock(m_mutex);
    if (!ValidPane(layoutType, pane))
        return 0;
    Record& shown = m_panes[static_cast<size_t>(layoutType)][static_cast<size_t>(pane)];
    if (!shown)
        return 0;
    shown->drawZone = drawZone;
    shown->drawLine = drawLine;
    shown->drawCounter = drawCounter;
    shown->displayFlags = displayFlags;
    return 1;
}

int FakeViewMgr::GetSelectedPane()
{
    Lock lock(m_mutex);
    return m_selectedPane;
}

void FakeViewMgr::SetSelectedPane(int pane)
{
    Lock lock(m_mutex);
    m_selectedPane = pane;
}

void FakeViewMgr::SelectChannel(int value, bool show, int savedPane, int recordIndex)
{
    Lock lock(m_mutex);
    Log("SelectChannel " + std::to_string(value) + " " + std::to_string(show ? 1 : 0) + " "
        + std::to_string(savedPane) + " " + std::to_string(recordIndex));
}

// Pane flags and digital zoom are stored on the record shown in the current layout; an empty pane
// reads 0 and ignores writes.
int FakeViewMgr::GetPaneFlagA(int pane)
{
    Lock lock(m_mutex);
    if (!ValidPane(m_layout, pane))
        return 0;
    const Record& shown = m_panes[static_cast<size_t>(m_layout)][static_cast<size_t>(pane)];
    return shown ? shown->paneFlagA : 0;
}

void FakeViewMgr::SetPaneFlagA(int pane, int value)
{
    Lock lock(m_mutex);
    if (!ValidPane(m_layout, pane))
        return;
    if (Record& shown = m_panes[static_cast<size_t>(m_layout)][static_cast<size_t>(pane)])
        shown->paneFlagA = value;
}

int FakeViewMgr::GetPaneFlagB(int pane)
{
    Lock lock(m_mutex);
    // 1 exactly when the current layout's pane shows a record.
    return ValidPane(m_layout, pane) && m_panes[static_cast<size_t>(m_layout)][static_cast<size_t>(pane)] ? 1 : 0;
}

int FakeViewMgr::IsDigitalZoomPane(int pane)
{
    Lock lock(m_mutex);
    if (!ValidPane(m_layout, pane))
        return 0;
    const Record& shown = m_panes[static_cast<size_t>(m_layout)][static_cast<size_t>(pane)];
    return shown ? shown->digitalZoom : 0;
}

void FakeViewMgr::SetDigitalZoomPane(int pane, int value)
{
    Lock lock(m_mutex);
    if (!ValidPane(m_layout, pane))
        return;
    if (Record& shown = m_panes[static_cast<size_t>(m_layout)][static_cast<size_t>(pane)])
        shown->digitalZoom = value;
}

void FakeViewMgr::ZoomIn(float factor, int pane)
{
    Lock lock(m_mutex);
    Log("ZoomIn " + std::to_string(factor) + " " + std::to_string(pane));
}

void FakeViewMgr::ZoomOut(float factor, int pane)
{
    Lock lock(m_mutex);
    Log("ZoomOut " + std::to_string(factor) + " " + std::to_string(pane));
}

void FakeViewMgr::PanZoomed(int pane, int dx, int dy)
{
    Lock lock(m_mutex);
    Log("PanZoomed " + std::to_string(pane) + " " + std::to_string(dx) + " " + std::to_string(dy));
}

// Reports an unzoomed view at the origin for any pane.
void FakeViewMgr::GetZoomState(int, float& x, float& y, float& scale)
{
    x = 0;
    y = 0;
    scale = 1;
}

void FakeViewMgr::GetPaneInnerRect(int, PaneRect& rect)
{
    rect = PaneRect{};
}

void FakeViewMgr::UpdateAutoScan()
{
}

int FakeViewMgr::AutoScanStep()
{
    return 0;
}

// Takes no lock itself; its callers in this file hold m_mutex. operator[] creates default dewarp
// state the first time a record is touched, and an index outside the list gives nullptr.
FakeViewMgr::Dewarp* FakeViewMgr::DewarpOf(int index)
{
    if (index < 0 || index >= static_cast<int>(m_records.size()))
        return nullptr;
    return &m_dewarps[m_records[static_cast<size_t>(index)].get()];
}

bool FakeViewMgr::CreatePostProcess(int index, int lensType)
{
    Lock lock(m_mutex);
    // Logged even when it fails, which happens for an unknown index or after
    // SetCreatePostProcessResult(false); success marks the state opened with the lens type.
    Log("CreatePostProcess " + std::to_string(index) + " " + std::to_string(lensType));
    Dewarp* dewarp = DewarpOf(index);
    if (dewarp == nullptr || !m_createPostProcess)
        return false;
    dewarp->opened = true;
    dewarp->lensType = lensType;
    return true;
}

// Closing keeps the stored mount, view type and positions, so a later reopen sees them again.
void FakeViewMgr::ReleasePostProcess(int index)
{
    Lock lock(m_mutex);
    Log("ReleasePostProcess " + std::to_string(index));
    if (Dewarp* dewarp = DewarpOf(index))
        dewarp->opened = false;
}

bool FakeViewMgr::IsPostProcessOpened(int index)
{
    Lock lock(m_mutex);
    Dewarp* dewarp = DewarpOf(index);
    return dewarp != nullptr && dewarp->opened;
}

void FakeViewMgr::SetDewarpEnabled(int index, int on)
{
    Lock lock(m_mutex);
    if (Dewarp* dewarp = DewarpOf(index))
        dewarp->enabled = on;
}

void FakeViewMgr::SetDewarpMount(int index, int cameraPosition)
{
    Lock lock(m_mutex);
    Log("SetDewarpMount " + std::to_string(index) + " " + std::to_string(cameraPosition));
    if (Dewarp* dewarp = DewarpOf(index))
        dewarp->mount = cameraPosition;
}

void FakeViewMgr::SetDewarpViewType(int index, int viewType)
{
    Lock lock(m_mutex);
    if (Dewarp* dewarp = DewarpOf(index))
        dewarp->viewType = viewType;
}

// Reads fail while the post process is not opened, even though SetDewarpViewType stores the value
// either way.
bool FakeViewMgr::GetDewarpViewType(int index, int& viewType)
{
    Lock lock(m_mutex);
    Dewarp* dewarp = DewarpOf(index);
    if (dewarp == nullptr || !dewarp->opened)
        return false;
    viewType = dewarp->viewType;
    return true;
}

// subView 1 to 4 selects entries 0 to 3; any other value, or a closed post process, answers 0 and
// changes nothing.
int FakeViewMgr::MoveDewarpView(int index, float pan, float tilt, float zoom, int subView)
{
    Lock lock(m_mutex);
    Dewarp* dewarp = DewarpOf(index);
    if (dewarp == nullptr || !dewarp->opened || subView < 1 || subView > 4)
        return 0;
    dewarp->pan[subView - 1] = pan;
    dewarp->tilt[subView - 1] = tilt;
    dewarp->zoom[subView - 1] = zoom;
    return 1;
}

int FakeViewMgr::GetDewarpPosition(int index, float& pan, float& tilt, float& zoom, int subView)
{
    Lock lock(m_mutex);
    Dewarp* dewarp = DewarpOf(index);
    if (dewarp == nullptr || !dewarp->opened || subView < 1 || subView > 4)
        return 0;
    pan = dewarp->pan[subView - 1];
    tilt = dewarp->tilt[subView - 1];
    zoom = dewarp->zoom[subView - 1];
    return 1;
}

// Unlike MoveDewarpView this adds the values: pan 10 followed by ZoomDewarpView with pan 5 leaves
// pan 15. The call is logged even when it is ignored.
void FakeViewMgr::ZoomDewarpView(int index, float pan, float tilt, float zoom, int subView)
{
    Lock lock(m_mutex);
    Log("ZoomDewarpView " + std::to_string(index) + " " + std::to_string(pan) + " " + std::to_string(tilt) + " "
        + std::to_string(zoom) + " " + std::to_string(subView));
    Dewarp* dewarp = DewarpOf(index);
    if (dewarp == nullptr || !dewarp->opened || subView < 1 || subView > 4)
        return;
    dewarp->pan[subView - 1] += pan;
    dewarp->tilt[subView - 1] += tilt;
    dewarp->zoom[subView - 1] += zoom;
}

bool FakeViewMgr::SetDewarpOption(int index, int value)
{
    Lock lock(m_mutex);
    Dewarp* dewarp = DewarpOf(index);
    if (dewarp == nullptr || !dewarp->opened)
        return false;
    dewarp->gpuOption = value;
    return true;
}

void FakeViewMgr::SetDewarpOptionAll(int)
{
}

// Returns a copy of the state of the record shown in that pane, or default state for an invalid or
// empty pane; a shown record without state gets a default entry created.
FakeViewMgr::Dewarp FakeViewMgr::PaneDewarp(int layoutType, int pane)
{
    Lock lock(m_mutex);
    if (!ValidPane(layoutType, pane))
        return Dewarp{};
    const Record& shown = m_panes[static_cast<size_t>(layoutType)][static_cast<size_t>(pane)];
    if (!shown)
        return Dewarp{};
    return m_dewarps[shown.get()];
}

void FakeViewMgr::SetCreatePostProcessResult(bool result)
{
    Lock lock(m_mutex);
    m_createPostProcess = result;
}

// A failed lookup returns a default-constructed record.
ViewChannelInfo FakeViewMgr::PaneRecord(int layoutType, int pane)
{
    ViewChannelInfo record;
    GetPaneRecord(layoutType, pane, record);
    return record;
}

bool FakeViewMgr::PaneDevice(int layoutType, int pane, DeviceUniqueId& deviceId)
{
    ViewChannelInfo record;
    if (!GetPaneRecord(layoutType, pane, record))
        return false;
    deviceId = record.deviceId;
    return true;
}

// Reverse of BindLiveChannel: scans in ascending live-channel order and returns the first match,
// or -1 when none matches.
int FakeViewMgr::BoundChannel(int key, const DeviceUniqueId& deviceId)
{
    Lock lock(m_mutex);
    for (const auto& [channel, binding] : m_liveChannels) {
        if (binding.first == key && binding.second.Equals(deviceId))
            return channel;
    }
    return -1;
}

// Counts the filled slots of the given layout.
int FakeViewMgr::UsedPanes(int layoutType)
{
    Lock lock(m_mutex);
    int used = 0;
    for (const Record& shown : m_panes[static_cast<size_t>(layoutType)])
        used += shown ? 1 : 0;
    return used;
}

// Swaps the two slots in the current layout, so moving onto an empty pane leaves the source empty;
// equal or invalid panes change nothing.
void FakeViewMgr::MovePane(int sourcePane, int targetPane)
{
    Lock lock(m_mutex);
    auto& panes = m_panes[static_cast<size_t>(m_layout)];
    if (!ValidPane(m_layout, sourcePane) || !ValidPane(m_layout, targetPane) || sourcePane == targetPane)
        return;
    std::swap(panes[static_cast<size_t>(sourcePane)], panes[static_cast<size_t>(targetPane)]);
}

// Returns a copy of the call log so the test can read it while other threads keep calling.
std::vector<std::string> FakeViewMgr::Calls()
{
    Lock lock(m_mutex);
    return m_calls;
}

} // namespace xatest
