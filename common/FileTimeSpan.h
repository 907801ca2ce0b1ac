#pragma once
// A signed length of time in 100-ns ticks, with the status codes of
// CFileDateTime.
#include <cstdint>

#include "platform/DateTimeFields.h"

class CFileTimeSpan {
public:
    // A valid span of whole minutes (zone biases are kept in minutes).
    explicit CFileTimeSpan(int32_t minutes = 0) : m_ticks(int64_t{minutes} * kTicksPerMinute) {}
    CFileTimeSpan(int64_t ticks, DateTimeStatus status) : m_status(status), m_ticks(ticks) {}

    DateTimeStatus GetStatus() const { return m_status; }
    int64_t GetTicks() const { return m_ticks; }

    // The seconds part of the span, -59..59: truncating division keeps the
    // sign of the span.
    int32_t GetSeconds() const { return static_cast<int32_t>(m_ticks / kTicksPerSecond % 60); }

private:
    DateTimeStatus m_status = DateTimeStatus::Valid;
    int64_t m_ticks = 0;
};
