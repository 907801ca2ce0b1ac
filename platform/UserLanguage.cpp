/*
 * Takes the user's message locale from the environment and looks up its language code in a fixed
 * table. It returns that table id combined with the default sub-language bits, or US English when
 * the code is not in the table.
 */
#include "platform/UserLanguage.h"

#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

constexpr uint16_t kEnglishUs = 0x0409;
constexpr uint16_t kDefaultSubLanguage = 0x0400;

struct PrimaryLanguage {
    const char* code;
    uint16_t id;
};

// Several codes may share one id: "nb" and "no" both give 0x14.
constexpr PrimaryLanguage kPrimaryLanguages[] = {
    {"ar", 0x01}, {"bg", 0x02}, {"ca", 0x03}, {"zh", 0x04}, {"cs", 0x05}, {"da", 0x06}, {"de", 0x07},
    {"el", 0x08}, {"en", 0x09}, {"es", 0x0A}, {"fi", 0x0B}, {"fr", 0x0C}, {"he", 0x0D}, {"hu", 0x0E},
    {"is", 0x0F}, {"it", 0x10}, {"ja", 0x11}, {"ko", 0x12}, {"nl", 0x13}, {"nb", 0x14}, {"no", 0x14},
    {"pl", 0x15}, {"pt", 0x16}, {"ro", 0x18}, {"ru", 0x19}, {"hr", 0x1A}, {"sk", 0x1B}, {"sq", 0x1C},
    {"sv", 0x1D}, {"th", 0x1E}, {"tr", 0x1F}, {"ur", 0x20}, {"id", 0x21}, {"uk", 0x22}, {"be", 0x23},
    {"sl", 0x24}, {"et", 0x25}, {"lv", 0x26}, {"lt", 0x27}, {"fa", 0x29}, {"vi", 0x2A},
};

const char* MessageLocale()
{
    // The first non-empty variable wins. When none is set the locale is "", which falls through to
    // US English.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0')
            return value;
    }
    return "";
}

} // namespace

uint16_t LangIdOfLocale(const std::string& locale)
{
    // The code is the text before the first '_', '.' or '@': "de_AT.UTF-8" gives "de". "C" and
    // "POSIX" stay whole and are not in the table.
    const std::string code = locale.substr(0, locale.find_first_of("_.@"));
    for (const PrimaryLanguage& language : kPrimaryLanguages) {
        // The comparison is case-sensitive, so "DE" does not match. For "de" the result is 0x0400
        // | 0x07 = 0x0407.
        if (code == language.code)
            return static_cast<uint16_t>(kDefaultSubLanguage | language.id);
    }
    // Unknown codes, "C", "POSIX" and the empty locale all end here.
    return kEnglishUs;
}

uint16_t UserDefaultLangId()
{
    return LangIdOfLocale(MessageLocale());
}

} // namespace platform
