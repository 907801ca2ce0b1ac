#pragma once
// Linux form of GetUserDefaultLangID: the Windows language id of the user's
// message locale (LC_ALL, else LC_MESSAGES, else LANG), with the default
// sub-language of its primary language. A locale it does not know, "C" and
// "POSIX" give US English (0x0409).
#include <cstdint>
#include <string>

namespace platform {

uint16_t UserDefaultLangId();

// The same for a locale name such as "de_AT.UTF-8".
uint16_t LangIdOfLocale(const std::string& locale);

} // namespace platform
