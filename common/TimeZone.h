#pragma once
// Time zones for the local/UTC conversions. A zone is known by one question,
// the offset from UTC in force at a moment; everything else (the bias figures
// of the two-candidate conversion, UTC to local, the plain local to UTC) is
// derived from it. The station converts with the process's zone, which comes
// from tzdata (TZ, else /etc/localtime); tests pick a named zone through TZ or
// hand in a zone of their own.
#include <cstdint>

#include "platform/DateTimeFields.h"

// Bias figures of a zone in minutes, in the sense UTC = local + bias: the
// standard time is local + Bias + StandardBias, the daylight-saving time
// local + Bias + DaylightBias.
struct TimeZoneInformation {
    int32_t Bias = 0;
    int32_t StandardBias = 0;
    int32_t DaylightBias = 0;
};

class TimeZone {
public:
    virtual ~TimeZone() = default;

    // Seconds east of UTC in force at `unixSeconds` (seconds since
    // 1970-01-01 UTC); false when the zone cannot tell.
    virtual bool OffsetAt(int64_t unixSeconds, int32_t& offsetSeconds) const = 0;

    // Bias figures for the given year: the standard offset is the smaller of
    // the offsets in force in mid-January and mid-July, the daylight offset
    // the larger (equal in a zone without daylight saving).
    TimeZoneInformation Information(int32_t year) const;

    // The local clock of a UTC clock; false for a clock that does not compose
    // or a moment the zone cannot tell.
    bool UtcToLocal(const SystemTime& utc, SystemTime& local) const;

    // The UTC clock of a local clock by the zone's own offsets (the offset in
    // force at the result); in a skipped hour the offset after the change.
    bool LocalToUtc(const SystemTime& local, SystemTime& utc) const;
};

// The process's zone as the C library sees it now. Every call re-reads TZ and
// /etc/localtime, so a change of the zone shows at the next conversion.
class LocalTimeZone final : public TimeZone {
public:
    bool OffsetAt(int64_t unixSeconds, int32_t& offsetSeconds) const override;
};

// Local clock to UTC in the given zone, settling the hour the daylight-saving
// change repeats (the daylight reading wins) or skips (the candidate whose
// local reading lies on the far side of the change). Falls back to the
// zone's own LocalToUtc when neither bias candidate explains the clock.
bool LocalToUtcWithTimeZone(const TimeZone& zone, const SystemTime& local, SystemTime& utc);
