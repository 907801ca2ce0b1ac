#pragma once
// The Windows names of primary-language and sublanguage ids that the language
// table file uses ("LANG_CHINESE", "SUBLANG_CHINESE_SIMPLIFIED"). A Windows
// language id is the sublanguage value shifted left by 10, OR the primary
// language value.
#include <cstddef>
#include <cstdint>
#include <string_view>

struct LangNameRow {
    const char* name;
    uint16_t value;
};

inline constexpr size_t kLangNameCount = 77;
inline constexpr size_t kSubLangNameCount = 93;

extern const LangNameRow LangNameTable[kLangNameCount];
extern const LangNameRow SubLangNameTable[kSubLangNameCount];

inline constexpr uint16_t kLangEnglish = 0x09;
inline constexpr uint16_t kSubLangNeutral = 0x00;

// The value of the first row whose name equals `name` byte for byte; an
// unknown primary name counts as LANG_ENGLISH, an unknown sublanguage name
// as SUBLANG_NEUTRAL.
uint16_t LookupLangName(std::string_view name);
uint16_t LookupSubLangName(std::string_view name);

inline constexpr uint16_t MakeLangId(uint16_t primary, uint16_t sub)
{
    return static_cast<uint16_t>((sub << 10) | primary);
}
