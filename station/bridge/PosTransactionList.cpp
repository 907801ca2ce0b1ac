/*
 * Keeps at most one point-of-sale display record per camera id, all under one lock. Store replaces
 * or adds records and Get copies one out. GetDisplayRect works out where a record's text sits in a
 * pane and which line scrolling has reached, starting the record's scroll clock on first need.
 * Expire clears texts whose display time-out has passed. NextExpiry gives the earliest such moment
 * still pending, for scheduling the next Expire. Every time comes from the settable clock.
 */
#include "station/bridge/PosTransactionList.h"

#include <algorithm>

namespace {

PosRect ScaleRect(const PosTransactionInfo& record, const PosRect& pane)
{
    // The pane is in pixels and the record's edges in thousandths of it. A pane 480 tall from top
    // 0 with record.top 500 gives 240.
    const int height = pane.bottom - pane.top;
    const int width = pane.right - pane.left;
    PosRect rect;
    rect.top = static_cast<int>(static_cast<int64_t>(record.top) * height / 1000 + pane.top);
    rect.bottom = static_cast<int>(static_cast<int64_t>(record.bottom) * height / 1000 + pane.top);
    rect.left = static_cast<int>(static_cast<int64_t>(record.left) * width / 1000 + pane.left);
    rect.right = static_cast<int>(static_cast<int64_t>(record.right) * width / 1000 + pane.left);
    return rect;
}

// The first local time (ticks) at which the record's text has been shown for
// more whole seconds than its display time-out after completion; false for a
// record whose text never expires.
bool ExpiryTicks(const PosTransactionInfo& record, int64_t& ticks)
{
    if (record.complete == 0 || record.displayTimeout <= 0
        || record.completionTime.GetStatus() != DateTimeStatus::Valid)
        return false;
    // The extra second means a time-out of 5 after completion at T clears the text at T+6 s, once
    // more than 5 whole seconds have passed.
    ticks = record.completionTime.GetTicks() + (static_cast<int64_t>(record.displayTimeout) + 1) * kTicksPerSecond;
    return true;
}

} // namespace

CFileDateTime CPosTransactionList::Now()
{
    // Takes no lock itself. Its callers hold m_lock, which also keeps SetClock from swapping the
    // clock during a call.
    return m_clock();
}

void CPosTransactionList::SetClock(LocalTimeSource clock)
{
    CScopedLock lock(m_lock);
    m_clock = std::move(clock);
}

size_t CPosTransactionList::Size()
{
    CScopedLock lock(m_lock);
    return m_records.size();
}

PosTransactionInfo* CPosTransactionList::FindLocked(uint64_t cameraId)
{
    const auto found = std::find_if(m_records.begin(), m_records.end(),
                                    [cameraId](const PosTransactionInfo& r) { return r.cameraId == cameraId; });
    // The pointer is valid only while the caller holds the lock.
    return found == m_records.end() ? nullptr : &*found;
}

void CPosTransactionList::Store(const PosTransactionInfo& record)
{
    CScopedLock lock(m_lock);
    // A record with a known camera id replaces the old one whole, including its scroll state.
    if (PosTransactionInfo* existing = FindLocked(record.cameraId))
        *existing = record;
    else
        m_records.push_back(record);
}

bool CPosTransactionList::Get(uint64_t cameraId, PosTransactionInfo& record)
{
    CScopedLock lock(m_lock);
    const PosTransactionInfo* existing = FindLocked(cameraId);
    if (existing == nullptr)
        return false;
    record = *existing;
    return true;
}

bool CPosTransactionList::GetDisplayRect(uint64_t cameraId, int& firstLine, int& firstScrollingLine, PosRect& rect,
                                         PosPoint& origin, int lineHeight)
{
    // A line height of zero or less would make the division below impossible.
    if (lineHeight <= 0)
        return false;
    CScopedLock lock(m_lock);
    PosTransactionInfo* found = FindLocked(cameraId);
    if (found == nullptr)
        return false;
    PosTransactionInfo& record = *found;
    // With the record's own rectangle, the caller's rect is taken as the pane and replaced by the
    // scaled one, with the origin at its top-left. Otherwise the caller's rect and origin are used
    // as passed.
    if (record.useDefaultRect == 0) {
        rect = ScaleRect(record, rect);
        origin = PosPoint{rect.left, rect.top};
    }
    // Example: bottom 480, origin y 240 and line height 20 give 12 visible lines.
    const int visibleLines = (rect.bottom - origin.y) / lineHeight;
    firstLine = 0;
    firstScrollingLine = record.firstScrollingLine;
    // Text that fits does not scroll, and its scroll clock is not started.
    if (record.lineCount <= visibleLines)
        return true;
    const CFileDateTime now = Now();
    // The first call that needs scrolling starts the clock on the stored record, since found
    // points into the list.
    if (record.scrollStarted == 0) {
        record.scrollStartTime = now;
        record.scrollStarted = 1;
    }
    // A clock that went back gives a negative span, which is treated as 0.
    const int64_t elapsed = std::max<int64_t>(0, WholeSecondsBetween(record.scrollStartTime, now));
    // Only the seconds within the current minute count, so the scroll position restarts every 60
    // seconds.
    const int64_t second = elapsed % 60;
    const int64_t step = record.secondsPerScrollStep > 0 ? record.secondsPerScrollStep : 1;
    const int64_t span = static_cast<int64_t>(record.lineCount) - record.firstScrollingLine + 1;
    firstLine = span > 0 ? static_cast<int>(record.firstScrollingLine + (second / step) % span)
                         : record.firstScrollingLine;
    return true;
}

void CPosTransactionList::Expire()
{
    CScopedLock lock(m_lock);
    const CFileDateTime now = Now();
    // With no valid local time nothing is cleared.
    if (now.GetStatus() != DateTimeStatus::Valid)
        return;
    for (PosTransactionInfo& record : m_records) {
        int64_t expiry = 0;
        // Only the text is cleared. The record and its line count stay, and NextExpiry skips it
        // from then on.
        if (ExpiryTicks(record, expiry) && now.GetTicks() >= expiry)
            record.text.clear();
    }
}

bool CPosTransactionList::NextExpiry(int64_t& ticks)
{
    CScopedLock lock(m_lock);
    bool found = false;
    for (const PosTransactionInfo& record : m_records) {
        int64_t expiry = 0;
        // Already cleared texts are skipped, so a record is never scheduled again after expiring.
        if (record.text.empty() || !ExpiryTicks(record, expiry))
            continue;
        // ticks is written only when a record qualifies. On a false result it keeps the caller's
        // value.
        if (!found || expiry < ticks)
            ticks = expiry;
        found = true;
    }
    return found;
}
