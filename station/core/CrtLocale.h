#pragma once
// Sets every category of the C run-time locale to the system's locale (the
// environment's LC_ALL / LC_* / LANG, as Qt also does at start-up). When the
// C library refuses that locale it falls back to "C.UTF-8", the system code
// page with neutral formats. Returns the name now in force.
#include <string>

std::string SelectCrtLocale();
