#pragma once
// A text session's point-of-sale records, at most one per camera id, with the
// scrolling and time-out rules the screen window draws them by. The session
// thread stores and expires records, agent stream threads store records, the
// screen window reads them while painting: every access takes the list's own
// lock, and no other lock is taken while it is held.
#include <cstdint>
#include <vector>

#include "common/XaThread.h"
#include "station/bridge/LocalTimeSource.h"
#include "station/bridge/PosTransactionInfo.h"

struct PosRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

struct PosPoint {
    int x = 0;
    int y = 0;
};

class CPosTransactionList {
public:
    explicit CPosTransactionList(LocalTimeSource clock = SystemLocalTime()) : m_clock(std::move(clock)) {}

    // Replaces the record of the same camera id (every field, so a replaced
    // text scrolls from the top again) or appends it.
    void Store(const PosTransactionInfo& record);
    // Copy of the camera's record; false when there is none.
    bool Get(uint64_t cameraId, PosTransactionInfo& record);
    // Where and from which line the camera's text is drawn in the pane
    // `rect`. A record with its own rectangle (thousandths of the pane)
    // replaces rect and moves the text origin to its top left corner. A text
    // with more lines than fit scrolls up one step per `secondsPerScrollStep`
    // and wraps; it starts from the top at every full minute of scrolling.
    // False when the camera has no record or the line height is not positive.
    bool GetDisplayRect(uint64_t cameraId, int& firstLine, int& firstScrollingLine, PosRect& rect, PosPoint& origin,
                        int lineHeight);
    // Clears the text of completed records whose display time-out has passed.
    void Expire();
    // The local time (its ticks) at which Expire next clears a text that is
    // still shown; false when no shown text has a time-out. The session
    // thread sleeps until then.
    bool NextExpiry(int64_t& ticks);

    size_t Size();
    void SetClock(LocalTimeSource clock);

private:
    CFileDateTime Now();
    // The camera's record, or null; the caller holds the lock.
    PosTransactionInfo* FindLocked(uint64_t cameraId);

    CCriticalSectionObject m_lock;
    LocalTimeSource m_clock;
    std::vector<PosTransactionInfo> m_records;
};
