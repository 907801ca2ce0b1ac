#pragma once
// Copies into and out of fields that one mutex guards: the device agents'
// texts and tables are set by the device manager and read by the station and
// by stream clients on engine threads, always as whole copies.
#include <mutex>
#include <utility>

namespace xaagent {

template <typename T>
T CopyUnder(std::mutex& lock, const T& field)
{
    const std::lock_guard guard(lock);
    return field;
}

template <typename T, typename U>
void AssignUnder(std::mutex& lock, T& field, U&& value)
{
    const std::lock_guard guard(lock);
    field = std::forward<U>(value);
}

} // namespace xaagent
