/*
 * Reads a named section out of an ELF file and turns its text into a map from query to value.
 * ElfFile checks the magic, byte order and class, walks the section header table, and matches
 * names in the section-name string table; every read is checked against the file size. Any failed
 * field read clears m_ok, and callers test it after a group of reads. Parse splits the text into
 * "\query=value" lines. ReadFixedFileInfo builds a FixedFileInfo from the root "\" entry.
 */
#include "platform/VersionResource.h"

#include <elf.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string_view>

namespace platform {

namespace {

// A version text is a few hundred bytes; anything far larger is not ours.
constexpr uint64_t kMaxSectionSize = 64 * 1024;

// Only the three section header fields the lookup needs.
struct SectionHeader {
    uint32_t name = 0;
    uint64_t offset = 0;
    uint64_t size = 0;
};

class ElfFile {
public:
    // The size is measured once and every Read is checked against it. If the file cannot be opened
    // the size stays 0 and every Read fails.
    explicit ElfFile(const std::string& path) : m_in(path, std::ios::binary)
    {
        if (m_in) {
            m_in.seekg(0, std::ios::end);
            m_size = static_cast<uint64_t>(m_in.tellg());
        }
    }

    std::optional<std::string> Section(std::string_view wanted)
    {
        unsigned char ident[EI_NIDENT];
        // Only little-endian files are accepted, because Little decodes every field in that order.
        if (!Read(0, ident, sizeof ident) || std::memcmp(ident, ELFMAG, SELFMAG) != 0 ||
            ident[EI_DATA] != ELFDATA2LSB)
            return std::nullopt;
        // The class chooses the 32-bit or 64-bit field offsets used below and in Header.
        m_wide = ident[EI_CLASS] == ELFCLASS64;
        if (!m_wide && ident[EI_CLASS] != ELFCLASS32)
            return std::nullopt;

        // e_shoff, e_shentsize, e_shnum and e_shstrndx of Elf32_Ehdr/Elf64_Ehdr.
        const uint64_t tableOffset = m_wide ? U64(0x28) : U32(0x20);
        // A failed read here returns 0 and clears m_ok. The four reads are checked together just
        // below.
        const uint64_t entrySize = U16(m_wide ? 0x3A : 0x2E);
        const uint64_t count = U16(m_wide ? 0x3C : 0x30);
        const uint64_t namesIndex = U16(m_wide ? 0x3E : 0x32);
        // The entry size must be at least that of an Elf64_Shdr (0x40) or Elf32_Shdr (0x28), so
        // the fields Header reads lie inside each entry.
        if (!m_ok || tableOffset == 0 || entrySize < (m_wide ? 0x40u : 0x28u) || namesIndex >= count)
            return std::nullopt;

        // The string table's offset and size bound every name lookup in the loop.
        const SectionHeader names = Header(tableOffset + namesIndex * entrySize);
        // The loop stops at the first failed read.
        for (uint64_t i = 0; i < count && m_ok; ++i) {
            const SectionHeader section = Header(tableOffset + i * entrySize);
            // A name index past the end of the string table is skipped rather than read.
            if (!m_ok || section.name >= names.size)
                continue;
            // wanted.size() + 1 bytes are compared with the name plus its NUL, so a section named
            // "xa_version2" does not match. A failed read gives "", which never matches.
            if (Name(names.offset + section.name, wanted.size() + 1) != std::string(wanted) + '\0')
                continue;
            // A matching section that is too large ends the search with nothing; later sections of
            // the same name are not tried.
            if (section.size > kMaxSectionSize)
                return std::nullopt;
            std::string bytes(section.size, '\0');
            if (!Read(section.offset, bytes.data(), bytes.size()))
                return std::nullopt;
            return bytes;
        }
        return std::nullopt;
    }

private:
    bool Read(uint64_t offset, void* out, uint64_t length)
    {
        // length is compared with m_size - offset rather than offset + length, so huge values from
        // a damaged header cannot wrap around. An offset past the end is refused first.
        if (!m_in || offset > m_size || length > m_size - offset)
            return false;
        m_in.seekg(static_cast<std::streamoff>(offset));
        m_in.read(static_cast<char*>(out), static_cast<std::streamsize>(length));
        // A short read fails the stream. The fail state then stays set, so every later Read on
        // this object also answers false.
        return static_cast<bool>(m_in);
    }

    // Bytes are assembled from the last one down: 0x34, 0x12 gives 0x1234. `bytes` is at most 8.
    uint64_t Little(uint64_t offset, int bytes)
    {
        unsigned char raw[8] = {};
        if (!Read(offset, raw, static_cast<uint64_t>(bytes))) {
            m_ok = false;
            return 0;
        }
        uint64_t value = 0;
        for (int i = bytes - 1; i >= 0; --i)
            value = (value << 8) | raw[i];
        return value;
    }
    uint64_t U16(uint64_t offset) { return Little(offset, 2); }
    uint64_t U32(uint64_t offset) { return Little(offset, 4); }
    uint64_t U64(uint64_t offset) { return Little(offset, 8); }

    // sh_name, sh_offset and sh_size of Elf32_Shdr/Elf64_Shdr.
    SectionHeader Header(uint64_t at)
    {
        SectionHeader header;
        header.name = static_cast<uint32_t>(U32(at));
        header.offset = m_wide ? U64(at + 0x18) : U32(at + 0x10);
        header.size = m_wide ? U64(at + 0x20) : U32(at + 0x14);
        return header;
    }

    std::string Name(uint64_t offset, size_t length)
    {
        std::string name(length, '\0');
        if (!Read(offset, name.data(), name.size()))
            return {};
        return name;
    }

    std::ifstream m_in;
    uint64_t m_size = 0;
    // Set by Section from the file's class before any field is read.
    bool m_wide = true;
    // Once false it stays false for this object.
    bool m_ok = true;
};

constexpr uint32_t kFixedFileInfoSignature = 0xFEEF04BD;
constexpr uint32_t kFixedFileInfoVersion = 0x00010000;

// "a.b.c.d" as the two version words; every part must fit 16 bits.
bool ParseVersionWords(const std::string& text, uint32_t& high, uint32_t& low)
{
    unsigned parts[4] = {};
    char tail = 0;
    if (std::sscanf(text.c_str(), "%u.%u.%u.%u%c", &parts[0], &parts[1], &parts[2], &parts[3], &tail) != 4)
        return false;
    for (const unsigned part : parts) {
        if (part > 0xFFFF)
            return false;
    }
    high = parts[0] << 16 | parts[1];
    low = parts[2] << 16 | parts[3];
    return true;
}

} // namespace

bool VersionResource::Load(const std::string& path)
{
    // The map is cleared first, so a failed Load leaves the resource empty.
    m_values.clear();
    ElfFile file(path);
    const std::optional<std::string> text = file.Section(kVersionSectionName);
    // Parse clears the map again and answers false when it keeps no line.
    return text && Parse(*text);
}

bool VersionResource::Parse(const std::string& text)
{
    m_values.clear();
    size_t start = 0;
    while (start < text.size()) {
        // The last line counts even when it has no newline.
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string_view line(text.data() + start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // The section may be padded with zero bytes.
        const size_t zero = line.find('\0');
        // Everything from the first NUL on is dropped, so lines made only of padding become empty
        // and are skipped.
        line = line.substr(0, zero);
        const size_t equals = line.find('=');
        // Only lines that start with a backslash and have text before '=' are kept. The value may
        // be empty or hold further '=' signs.
        if (equals == std::string_view::npos || equals == 0 || line[0] != '\\')
            continue;
        // emplace keeps the first of several lines with the same query.
        m_values.emplace(std::string(line.substr(0, equals)), std::string(line.substr(equals + 1)));
    }
    return !m_values.empty();
}

bool VersionResource::Query(const std::string& query, std::string& value) const
{
    // Queries match exactly and with regard to case.
    const auto found = m_values.find(query);
    if (found == m_values.end())
        return false;
    value = found->second;
    return true;
}

bool ReadFixedFileInfo(const VersionResource& resource, FixedFileInfo& fixed)
{
    std::string value;
    if (!resource.Query("\\", value))
        return false;
    std::istringstream words(value);
    std::string fileVersion;
    std::string productVersion;
    words >> fileVersion >> productVersion;
    if (productVersion.empty())
        productVersion = fileVersion;
    // The result is built in a local, so `fixed` stays unchanged on failure. Fields that are not
    // set here stay 0.
    FixedFileInfo read;
    if (!ParseVersionWords(fileVersion, read.fileVersionMS, read.fileVersionLS) ||
        !ParseVersionWords(productVersion, read.productVersionMS, read.productVersionLS))
        return false;
    read.signature = kFixedFileInfoSignature;
    read.strucVersion = kFixedFileInfoVersion;
    fixed = read;
    return true;
}

} // namespace platform
