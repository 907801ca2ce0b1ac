// TV-out composition of the preview: every tick, each enabled record of a
// registered output becomes one I420 picture of a layout of stored channel
// pictures, handed to the output's picture callback, then the output's end
// callback runs.
#include <algorithm>
#include <cstring>

#include "common/I420Picture.h"
#include "station/video/PaneLayout.h"
#include "station/video/XaPreview.h"

namespace {

// Ticks of the TV-out pass: an empty record goes out once per cycle.
constexpr int kTVOutCycle = 30;
// Pictures of exactly this size are placeholders, never composed.
constexpr uint32_t kPlaceholderWidth = 4;
constexpr uint32_t kPlaceholderHeight = 3;

// Panes of the layouts a TV-out picture can show; -1 for the others.
int TVOutCellPanes(int layout)
{
    // Each layout's cell count goes with TVOutCell below. A record whose layout gets -1 here ends
    // the whole pass in RenderTVOut. Layout 15 counts 9 panes, but TVOutCell gives it only empty
    // cells, so its picture stays background.
    switch (layout) {
    case 0:
        return 1;
    case 1:
    case 13:
        return 4;
    case 3:
    case 15:
        return 9;
    case 6:
        return 16;
    case 14:
        return 6;
    case 16:
        return 12;
    default:
        return -1;
    }
}

// Cell of pane p in a W x H picture (unsigned integer divisions).
XaRect TVOutCell(int layout, int p, unsigned W, unsigned H)
{
    // Turns an origin and a size into the left, top, right, bottom rectangle that XaRect holds.
    auto cell = [](unsigned x, unsigned y, unsigned w, unsigned h) {
        return XaRect{static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(x + w),
                      static_cast<int32_t>(y + h)};
    };
    const unsigned u = static_cast<unsigned>(p);
    switch (layout) {
    case 0:
        return cell(0, 0, W, H);
    case 1:
        // A 2 x 2 grid. For example, with W=720 and H=480, pane 3 gives x=360, y=240 and a 360x240
        // cell. With W=721, the floored half leaves column 720 uncovered, in the background
        // colour.
        return cell((u % 2) * (W / 2), (u / 2) * (H / 2), W / 2, H / 2);
    case 3:
        return cell((u % 3) * (W / 3), (u / 3) * (H / 3), W / 3, H / 3);
    case 6:
        return cell((u % 4) * (W / 4), (u / 4) * (H / 4), W / 4, H / 4);
    case 13:
        // Pane 0 (and every fourth) is a large left cell, three quarters wide and full height.
        // Panes 1 to 3 stack in the right quarter. With W=800 and H=600, pane 2 lies at x=600,
        // y=200 and is 200x200.
        if (u % 4 == 0)
            return cell(0, 0, (3 * W) / 4, H);
        return cell((3 * W) / 4, (u % 4 - 1) * (H / 3), W / 4, H / 3);
    case 14:
        // Panes 0 and 1 share the top two thirds, each half the width. Panes 2 to 5 split the
        // bottom third into quarters.
        if (u % 6 < 2)
            return cell((u % 2) * (W / 2), 0, W / 2, (2 * H) / 3);
        return cell((u % 6 - 2) * (W / 4), (2 * H) / 3, W / 4, H / 3);
    case 16:
        // Four columns by three rows, matching the 12 panes counted above.
        return cell((u % 4) * (W / 4), (u / 4) * (H / 3), W / 4, H / 3);
    default: // 15: cells of no size, nothing is drawn
        return cell(0, 0, 0, 0);
    }
}

// Copies a plane of a cell into the picture's plane, clipped to it.
void PlaceRows(const uint8_t* from, size_t fromWidth, size_t fromHeight, uint8_t* to, size_t toWidth, size_t toHeight,
               size_t x, size_t y)
{
    // A cell whose origin lies outside the destination plane copies nothing. Otherwise the copy is
    // cut at the plane's right and bottom edges.
    if (x >= toWidth || y >= toHeight)
        return;
    const size_t width = std::min(fromWidth, toWidth - x);
    const size_t height = std::min(fromHeight, toHeight - y);
    for (size_t row = 0; row < height; ++row)
        std::memcpy(to + (y + row) * toWidth + x, from + row * fromWidth, width);
}

} // namespace

_TVOUT_PARAM DefaultTVOutParam()
{
    // Value-initialised, so the record starts disabled (enabled is 0) and no channel is blacked
    // out.
    _TVOUT_PARAM param{};
    std::fill(std::begin(param.paneChannel), std::end(param.paneChannel), -1);
    for (int layout = 0; layout < kLayoutTypeCount; ++layout)
        param.paneCount[layout] = LayoutPaneCount(layout);
    param.layoutType = kNoLayout;
    return param;
}

void CXaPreview::RegisterTVOutMgrCallback(void* pictureProc, void* context, int output)
{
    if (output < 0 || output >= kTVOutOutputs)
        return;
    // The render thread reads these fields under the same mutex once per tick.
    std::lock_guard lock(m_tvOutLock);
    m_tvOut[output].picture = reinterpret_cast<TVOutPictureProc>(pictureProc);
    m_tvOut[output].pictureContext = context;
}

void CXaPreview::RegisterTVOutMgrCallbackEnd(void* endProc, void* context, int output)
{
    if (output < 0 || output >= kTVOutOutputs)
        return;
    std::lock_guard lock(m_tvOutLock);
    m_tvOut[output].end = reinterpret_cast<TVOutEndProc>(endProc);
    m_tvOut[output].endContext = context;
}

void CXaPreview::SetTVOutParam(unsigned long output, unsigned long record, _TVOUT_PARAM* param)
{
    // The indices are unsigned, so a negative value passed in wraps to a large number and is
    // rejected here.
    if (param == nullptr || output >= kTVOutOutputs || record >= kTVOutRecords)
        return;
    std::lock_guard lock(m_tvOutLock);
    m_tvOut[output].records[record] = *param;
}

void CXaPreview::RenderTVOut()
{
    CScopedLock outputLock(m_outputLock);
    // Counts 0 to 29. Tick 0 is the only one on which records without channels are sent.
    m_tvOutTick = (m_tvOutTick + 1) % kTVOutCycle;
    for (int output = 0; output < kTVOutOutputs; ++output) {
        TVOutOutput& out = m_tvOut[output];
        TVOutPictureProc pictureProc;
        TVOutEndProc endProc;
        void* pictureContext;
        void* endContext;
        _TVOUT_PARAM records[kTVOutRecords];
        {
            // Callbacks and records are copied under the mutex, so the callbacks below run with it
            // released. A callback may then call SetTVOutParam or re-register without blocking on
            // this non-recursive mutex.
            std::lock_guard lock(m_tvOutLock);
            pictureProc = out.picture;
            endProc = out.end;
            pictureContext = out.pictureContext;
            endContext = out.endContext;
            std::copy(std::begin(out.records), std::end(out.records), records);
        }
        // An output is served only when both its picture and end callbacks are registered.
        if (pictureProc == nullptr || endProc == nullptr)
            continue;
        bool anyEnabled = false;
        for (int record = 0; record < kTVOutRecords; ++record) {
            const _TVOUT_PARAM& param = records[record];
            if (param.enabled == 0)
                continue;
            anyEnabled = true;
            // A record the manager filled wrongly is skipped rather than
            // indexed out of its tables or allocated without bound.
            if (param.layoutType < 0 || param.layoutType >= kLayoutTypeCount ||
                !IsPictureSizeAllowed(param.width, param.height))
                continue;
            const int cellPanes = TVOutCellPanes(param.layoutType);
            // A layout without cells ends the whole pass, as managers expect.
            if (cellPanes < 0)
                return;
            // Capped by the record's pane count, the layout's cells and kMaxPanes. A negative pane
            // count becomes 0, so no channel is tested.
            const int panes =
                std::max(0, std::min({param.paneCount[param.layoutType], cellPanes, static_cast<int>(kMaxPanes)}));
            const bool hasChannels =
                std::any_of(param.paneChannel, param.paneChannel + panes, [](int32_t c) { return c >= 0; });
            if (!hasChannels && m_tvOutTick != 0)
                continue;
            // While record 2 is enabled, every record goes out only on even ticks. Tick 0 is even,
            // so empty records still go out once per cycle.
            if (records[2].enabled != 0 && m_tvOutTick % 2 != 0)
                continue;
            ComposeTVOut(output, record, param, panes);
            std::vector<uint8_t>& picture = out.buffers[record];
            // The buffer was grown to at least this size by ComposeTVOut. It stays owned by the
            // preview and is rewritten on the next delivery.
            const size_t length = GetI420BufferSize(param.width, param.height);
            // Records 0 and 1 feed outputs that take 255 as a marker.
            if (record < 2 && hasChannels)
                std::replace(picture.begin(), picture.begin() + static_cast<std::ptrdiff_t>(length), uint8_t{255},
                             uint8_t{254});
            pictureProc(output, record, picture.data(), static_cast<int>(length), param.width, param.height,
                        pictureContext);
        }
        // Runs once per tick for an output with any enabled record, even when all of its records
        // were skipped above.
        if (anyEnabled)
            endProc(output, endContext);
    }
}

void CXaPreview::ComposeTVOut(int output, int record, const _TVOUT_PARAM& param, int panes)
{
    std::vector<uint8_t>& picture = m_tvOut[output].buffers[record];
    const I420Layout layout = I420LayoutOf(param.width, param.height);
    // The buffer only grows. A smaller record reuses the front of it.
    if (picture.size() < layout.total)
        picture.resize(layout.total);
    // Y at 16 and U, V at 128 give a black background, which uncovered and skipped cells keep.
    std::fill(picture.begin(), picture.begin() + static_cast<std::ptrdiff_t>(layout.total), uint8_t{128});
    std::fill(picture.begin(), picture.begin() + static_cast<std::ptrdiff_t>(layout.lumaSize), uint8_t{16});
    for (int pane = 0; pane < panes; ++pane) {
        const int channel = param.paneChannel[pane];
        // ValidChannel is 0 until the store is allocated at the first attach, so nothing is
        // composed before that.
        if (channel < 0 || channel >= kPreviewChannelCount || !ValidChannel(channel))
            continue;
        const XaRect cell = TVOutCell(param.layoutType, pane, static_cast<unsigned>(param.width),
                                      static_cast<unsigned>(param.height));
        if (cell.Width() <= 0 || cell.Height() <= 0)
            continue;
        ComposeTVOutCell(channel, param, cell, picture);
    }
}

void CXaPreview::ComposeTVOutCell(int channel, const _TVOUT_PARAM& param, const XaRect& cell,
                                  std::vector<uint8_t>& picture)
{
    ChannelStore& store = m_channels[channel];
    // Taken inside the output lock, as the lock order requires. It keeps a decoder from replacing
    // the picture while it is scaled.
    CScopedLock lock(store.lock);
    // A blacked-out channel or a placeholder picture leaves its cell in the background colour.
    if (!store.picture || param.blackOut[channel] != 0 ||
        (store.width == kPlaceholderWidth && store.height == kPlaceholderHeight))
        return;
    // Created on first use. If the factory yields none, the cell is left empty.
    if (!store.scaler)
        store.scaler = m_outputs.makeScaler(false);
    const I420Layout cellLayout = I420LayoutOf(cell.Width(), cell.Height());
    if (!store.scaler || cellLayout.total == 0)
        return;
    if (store.scaleBuffer.size() < cellLayout.total)
        store.scaleBuffer.resize(cellLayout.total);
    // A negative result leaves the cell in the background colour.
    if (store.scaler->Scale(store.picture->data(), static_cast<int>(store.width), static_cast<int>(store.height),
                            store.scaleBuffer.data(), cell.Width(), cell.Height()) < 0)
        return;
    const I420Layout to = I420LayoutOf(param.width, param.height);
    const uint8_t* from = store.scaleBuffer.data();
    const size_t x = static_cast<size_t>(cell.left), y = static_cast<size_t>(cell.top);
    PlaceRows(from, static_cast<size_t>(cell.Width()), static_cast<size_t>(cell.Height()), picture.data(),
              static_cast<size_t>(param.width), static_cast<size_t>(param.height), x, y);
    // The U plane and then the V plane, each placed at half the luma origin. For example, a cell
    // at x=360 lands at chroma column 180, and x=361 floors to 180 as well.
    for (int plane = 0; plane < 2; ++plane)
        PlaceRows(from + cellLayout.lumaSize + plane * cellLayout.chromaSize, cellLayout.chromaWidth,
                  cellLayout.chromaHeight, picture.data() + to.lumaSize + plane * to.chromaSize, to.chromaWidth,
                  to.chromaHeight, x / 2, y / 2);
}
