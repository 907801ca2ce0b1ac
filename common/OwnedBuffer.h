#pragma once
// A private copy of received bytes, read front to back. Integers on the wire
// are little-endian; a string is an unsigned 32-bit length followed by that
// many bytes, without terminator. Every read either takes all it needs or
// nothing; none throws.
#include <cstdint>
#include <string>

class OwnedBuffer {
public:
    OwnedBuffer() = default;
    ~OwnedBuffer() { Free(); }
    OwnedBuffer(const OwnedBuffer&) = delete;
    OwnedBuffer& operator=(const OwnedBuffer&) = delete;
    OwnedBuffer(OwnedBuffer&& other) noexcept;
    OwnedBuffer& operator=(OwnedBuffer&& other) noexcept;

    // Replaces any previous copy with a copy of `count` bytes and puts the
    // cursor at its start.
    void Assign(const void* bytes, uint32_t count);
    // Releases the copy; the buffer is empty afterwards (nothing left to read).
    void Free();

    const uint8_t* Data() const { return m_data; }
    uint32_t Length() const { return m_length; }
    const uint8_t* Cursor() const { return m_cursor; }
    uint32_t Remaining() const { return m_remaining; }

    // Fixed-width reads: false, consuming nothing, when fewer bytes remain
    // than the width.
    bool ReadUInt8(uint8_t& value);
    bool ReadUInt32(uint32_t& value);
    bool ReadUInt64(uint64_t& value);
    // Steps over `count` bytes; false, consuming nothing, when fewer remain.
    bool Skip(uint32_t count);

    // A length-prefixed string. Fewer than 4 bytes left: false, nothing
    // consumed. A length beyond what remains: false with the length consumed
    // (the cursor then stands at the string bytes). Otherwise the string gets
    // exactly that many bytes, zero bytes included.
    bool ReadStdString(std::string& text);
    // The same read under the name the UI-text callers use; the station's
    // texts are byte strings, so both give the same bytes.
    bool ReadCString(std::string& text) { return ReadStdString(text); }

private:
    template <typename T>
    bool ReadLittleEndian(T& value);
    void Consume(uint32_t count);

    uint8_t* m_data = nullptr;
    uint32_t m_length = 0;
    const uint8_t* m_cursor = nullptr;
    uint32_t m_remaining = 0;
};
