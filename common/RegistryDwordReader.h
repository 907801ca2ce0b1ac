#pragma once
// How station code reads the program's registry values: the Linux station
// keeps them in its settings store, which hands a reader of this shape to
// whoever needs a value.
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

// True with the value when `name` exists as a DWORD under the program's key.
using RegistryDwordReader = std::function<bool(const std::string& name, uint32_t& value)>;

// Where a component keeps the reader start-up gave it: set once, read from
// any thread. Without a reader every value counts as missing.
class RegistryReaderSlot {
public:
    void Set(RegistryDwordReader reader)
    {
        std::lock_guard lock(m_lock);
        m_reader = std::move(reader);
    }

    bool Read(const std::string& name, uint32_t& value) const
    {
        std::lock_guard lock(m_lock);
        return m_reader && m_reader(name, value);
    }

private:
    mutable std::mutex m_lock;
    RegistryDwordReader m_reader;
};
