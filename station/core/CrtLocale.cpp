/*
 * Sets every locale category from the environment, else "C.UTF-8", and returns the name in force.
 */
#include "station/core/CrtLocale.h"

#include <clocale>

std::string SelectCrtLocale()
{
    if (const char* name = std::setlocale(LC_ALL, ""))
        return name;
    const char* fallback = std::setlocale(LC_ALL, "C.UTF-8");
    return fallback != nullptr ? fallback : "";
}
