#include "platform/ClockSet.h"

#include <map>
#include <mutex>

namespace platform {

namespace {

struct Watchers {
    std::mutex lock;
    uint64_t nextId = 1;
    std::map<uint64_t, std::function<void()>> wakes;
};

// Never destroyed: a watch may end after the statics of the program.
Watchers& TheWatchers()
{
    static Watchers* watchers = new Watchers;
    return *watchers;
}

} // namespace

ClockSetWatch::ClockSetWatch(std::function<void()> wake)
{
    Watchers& watchers = TheWatchers();
    std::lock_guard lock(watchers.lock);
    m_id = watchers.nextId++;
    watchers.wakes.emplace(m_id, std::move(wake));
}

ClockSetWatch::~ClockSetWatch()
{
    Watchers& watchers = TheWatchers();
    std::lock_guard lock(watchers.lock);
    watchers.wakes.erase(m_id);
}

void NotifyClockSet()
{
    Watchers& watchers = TheWatchers();
    // Held while the wake-ups run, so a watch that ends waits for its own.
    std::lock_guard lock(watchers.lock);
    for (const auto& [id, wake] : watchers.wakes)
        wake();
}

} // namespace platform
