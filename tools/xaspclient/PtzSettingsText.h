#pragma once
// The PTZ records as xaspclient prints them, in the keys of the PTZGETPTZINFO
// reply, and a patrol setting read back from lines of those keys.
#include <ostream>
#include <string>

class CPTZSettings;
class CPTZSettingsExt;
struct XaspPatrolSetting;

void PrintPTZCapabilities(std::ostream& out, const CPTZSettingsExt& capabilities);
void PrintPTZSettings(std::ostream& out, const CPTZSettings& settings);
void PrintPTZUserPresets(std::ostream& out, const CPTZSettings& settings);
// "PatrolEnabled:", "PatrolActiveGroupIndex:", "PatrolEventTriggerGroupIndex:",
// "PatrolPresetPoint_%d_%d:", "PatrolPointCount_%d:", "PatrolPeriod_%d:",
// "PatrolPreTime_%d:", "PatrolNextPoint_%d:", "PatrolName_%d:"; missing keys
// give 0 and empty names.
XaspPatrolSetting ParsePatrolSettingText(const std::string& text);
