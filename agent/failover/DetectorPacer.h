#pragma once
// The wait between two detection passes of a detector thread. The detectors
// take one at construction so that tests can step them pass by pass.
#include <atomic>
#include <chrono>

class IDetectorPacer {
public:
    virtual ~IDetectorPacer() = default;
    // Returns when the next pass is due or as soon as `stop` is set.
    virtual void WaitForNextPass(const std::atomic<bool>& stop) = 0;
};

// Sleeps the period (one second unless told otherwise) in short steps, so
// that a stopping detector is not held up for a whole period.
class CSleepPacer final : public IDetectorPacer {
public:
    static constexpr std::chrono::milliseconds kDefaultPeriod{1000};

    explicit CSleepPacer(std::chrono::milliseconds period = kDefaultPeriod) : m_period(period) {}
    void WaitForNextPass(const std::atomic<bool>& stop) override;

private:
    std::chrono::milliseconds m_period;
};
