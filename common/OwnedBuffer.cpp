/*
 * Keeps received bytes as its own heap copy made by Assign, with a cursor and a remaining count
 * that each read checks before advancing through Consume. Moving hands over the copy and the
 * cursor and leaves the source empty.
 */
#include "common/OwnedBuffer.h"

#include <cstring>
#include <utility>

OwnedBuffer::OwnedBuffer(OwnedBuffer&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr))
    , m_length(std::exchange(other.m_length, 0))
    , m_cursor(std::exchange(other.m_cursor, nullptr))
    , m_remaining(std::exchange(other.m_remaining, 0))
{
}

OwnedBuffer& OwnedBuffer::operator=(OwnedBuffer&& other) noexcept
{
    // A self-move would otherwise free the very copy it is about to take.
    if (this != &other) {
        Free();
        m_data = std::exchange(other.m_data, nullptr);
        m_length = std::exchange(other.m_length, 0);
        m_cursor = std::exchange(other.m_cursor, nullptr);
        m_remaining = std::exchange(other.m_remaining, 0);
    }
    return *this;
}

void OwnedBuffer::Assign(const void* bytes, uint32_t count)
{
    Free();
    // With a count of 0 nothing is allocated: data and cursor stay null and every read fails.
    if (count > 0) {
        m_data = new uint8_t[count];
        std::memcpy(m_data, bytes, count);
    }
    m_length = count;
    m_cursor = m_data;
    m_remaining = count;
}

void OwnedBuffer::Free()
{
    delete[] m_data;
    // The cursor pointed into the copy: a read after Free must find nothing.
    m_data = nullptr;
    m_length = 0;
    m_cursor = nullptr;
    m_remaining = 0;
}

void OwnedBuffer::Consume(uint32_t count)
{
    // No check here; each caller has already made sure that remaining is at least count.
    m_cursor += count;
    m_remaining -= count;
}

template <typename T>
bool OwnedBuffer::ReadLittleEndian(T& value)
{
    if (m_remaining < sizeof(T))
        return false;
    T result = 0;
    // Builds the value from the last byte down: bytes 01 02 03 04 give 0x04030201 for a uint32_t.
    for (size_t i = sizeof(T); i-- > 0;)
        result = static_cast<T>((result << 8) | m_cursor[i]);
    value = result;
    Consume(sizeof(T));
    return true;
}

bool OwnedBuffer::ReadUInt8(uint8_t& value)
{
    return ReadLittleEndian(value);
}

bool OwnedBuffer::ReadUInt32(uint32_t& value)
{
    return ReadLittleEndian(value);
}

bool OwnedBuffer::ReadUInt64(uint64_t& value)
{
    return ReadLittleEndian(value);
}

bool OwnedBuffer::Skip(uint32_t count)
{
    if (m_remaining < count)
        return false;
    Consume(count);
    return true;
}

bool OwnedBuffer::ReadStdString(std::string& text)
{
    uint32_t length = 0;
    if (!ReadUInt32(length))
        return false;
    // The length is consumed by now, so a failed string read leaves the cursor just past it.
    if (m_remaining < length)
        return false;
    text.assign(reinterpret_cast<const char*>(m_cursor), length);
    Consume(length);
    return true;
}
