#pragma once
// The thread that has the live view turn every connected live client's byte
// count into a bit rate at a fixed interval (2000 ms). The main window's
// 1000 ms tick asks for the same update, so each rate covers the time since
// whichever caller ran last.
#include <cstdint>
#include <functional>

#include "common/XaThread.h"

class CLiveBitrateCalculator : public CXaThread {
public:
    static constexpr uint32_t kIntervalMs = 2000;

    // `update` is the live view's UpdateBitrates.
    explicit CLiveBitrateCalculator(std::function<void()> update, uint32_t intervalMs = kIntervalMs);
    ~CLiveBitrateCalculator() override;

protected:
    uint32_t Run() override;

private:
    std::function<void()> m_update;
    uint32_t m_intervalMs;
};
