#pragma once
// Which stream profile of a camera a live stream URI asks for: the text after
// the URI's first "_" (the whole URI without one), with the station's profile
// words mapped to the agent's profile names. Comparisons are exact.
#include <string>
#include <vector>

#include "agent/api/StreamProfile.h"

// "Original"/"High" -> "Stream 1", "Normal"/"Low" -> "Stream 2", "Minimum" ->
// "Stream 3"; any other text stays.
std::string StreamNameForProfile(const std::string& name);
std::string ProfileNameFromUri(const std::string& uri);
// Position of the first profile of that name; 0 when none has it.
int ProfileNumberForUri(const std::vector<SStreamProfile>& profiles, const std::string& uri);
