#pragma once
// Where a group of the program's registry values is read from. The station's
// settings store installs one reader per group at start-up; readers run on
// whatever thread asks, so the slot hands out a copy under its lock.
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

// True with the value when `name` exists as a DWORD under the program's key.
using RegistryDwordReader = std::function<bool(const std::string& name, uint32_t& value)>;

class RegistryReaderSlot {
public:
    void Set(RegistryDwordReader reader)
    {
        std::lock_guard lock(m_lock);
        m_reader = std::move(reader);
    }
    // The installed reader; empty when none is.
    RegistryDwordReader Get() const
    {
        std::lock_guard lock(m_lock);
        return m_reader;
    }

private:
    mutable std::mutex m_lock;
    RegistryDwordReader m_reader;
};
