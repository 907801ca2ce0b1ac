/*
 * Writes the PTZ settings records as "Key: value" lines and reads the patrol part of such lines
 * back. Indexed keys are built by Key and PointKey: Key("PresetName", 2) gives "PresetName_2" and
 * PointKey(1, 3) gives "PatrolPresetPoint_1_3". ParsePatrolSettingText asks for the same patrol
 * keys that PrintPTZSettings writes, so printed patrol lines can be read back into a setting.
 */
#include "tools/xaspclient/PtzSettingsText.h"

#include <algorithm>

#include "xasp/PTZSettings.h"
#include "xasp/XaspReply.h"

namespace {

std::string Key(const std::string& name, int index)
{
    return name + "_" + std::to_string(index);
}

std::string PointKey(int group, int point)
{
    return "PatrolPresetPoint_" + std::to_string(group) + "_" + std::to_string(point);
}

const char* EnableWord(int flag)
{
    // Any nonzero flag counts as enabled, not only 1.
    return flag != 0 ? "enable" : "disable";
}

} // namespace

void PrintPTZCapabilities(std::ostream& out, const CPTZSettingsExt& capabilities)
{
    out << "Camera-ContinusPatrol: " << EnableWord(capabilities.ContinuousPatrol) << "\n"
        << "Preset-ClearAllSuooprt: " << EnableWord(capabilities.ClearAllPresetsSupport) << "\n"
        << "PTZCapability: " << capabilities.PTZCapability << "\n";
}

void PrintPTZSettings(std::ostream& out, const CPTZSettings& s)
{
    out << "MaxPresetNumber: " << s.MaxPresetNumber << "\n";
    // The record's own MaxPresetNumber bounds the preset lines; zero or a negative number prints
    // none of them.
    for (int i = 0; i < s.MaxPresetNumber; ++i) {
        const auto at = static_cast<size_t>(i);
        // Wrapping in int{} makes a char-typed field print as a number rather than as a character.
        out << Key("PresetSet", i) << ": " << (s.PresetSet[at] != 0 ? "true" : "false") << "\n"
            << Key("PresetName", i) << ": " << s.PresetName[at] << "\n"
            << Key("PresetDwells", i) << ": " << int{s.PresetDwells[at]} << "\n"
            << Key("PresetSpeeds", i) << ": " << int{s.PresetSpeeds[at]} << "\n";
    }
    const XaspPatrolSetting& patrol = s.PatrolSetting;
    out << "SetPresetByIndex: " << s.SetPresetByIndex << "\n"
        << "PatrolEnabled: " << patrol.enable << "\n"
        << "PatrolActiveGroupIndex: " << patrol.activeGroupIndex << "\n"
        << "PatrolEventTriggerGroupIndex: " << patrol.eventTriggerGroupIndex << "\n";
    for (int g = 0; g < CPTZSettings::kPatrolGroupCount; ++g) {
        const XaspPatrolGroup& group = patrol.groups[static_cast<size_t>(g)];
        // The clamp bounds only the point lines: a pointCount of -3 prints no point lines, yet
        // "PatrolPointCount_g: -3" still follows with the raw count.
        const int points = std::clamp(group.pointCount, 0, CPTZSettings::kPatrolPointCount);
        for (int p = 0; p < points; ++p)
            out << PointKey(g, p) << ": " << group.points[static_cast<size_t>(p)] << "\n";
        out << Key("PatrolPointCount", g) << ": " << group.pointCount << "\n"
            << Key("PatrolPeriod", g) << ": " << group.period << "\n"
            << Key("PatrolPreTime", g) << ": " << group.preTime << "\n"
            << Key("PatrolNextPoint", g) << ": " << group.nextPoint << "\n"
            << Key("PatrolName", g) << ": " << group.name << "\n";
    }
    out << "CameraType: " << s.CameraType << "\n"
        << "IsLiLinPTZ: " << s.IsLiLinPTZ << "\n"
        << "LiLinGroups: " << int{s.LiLinGroups} << "\n"
        << "SupportHome: " << s.SupportHome << "\n"
        << "SupportMouseMove: " << s.SupportMouseMove << "\n"
        << "PTZEnable: " << s.PTZEnable << "\n";
    // The lock lines appear only when the record carries lock information.
    if (s.HasLockInfo)
        out << "LockPTZ: " << s.LockPTZ << "\n"
            << "HasLockPTZPrivilege: " << s.HasLockPTZPrivilege << "\n";
    // The user preset lines follow the settings in the same stream.
    PrintPTZUserPresets(out, s);
}

void PrintPTZUserPresets(std::ostream& out, const CPTZSettings& s)
{
    // Every user preset slot is printed, set or not, unlike the presets above, which stop at
    // MaxPresetNumber.
    for (int i = 0; i < CPTZSettings::kUserPresetCount; ++i) {
        const PTZUserPreset& preset = s.UserPresets[static_cast<size_t>(i)];
        out << Key("UserPresetName", i) << ": " << preset.name << "\n"
            << Key("UserPresetNumber", i) << ": " << preset.number << "\n"
            << Key("UserPresetSet", i) << ": " << (preset.set ? "true" : "false") << "\n";
    }
}

XaspPatrolSetting ParsePatrolSettingText(const std::string& text)
{
    XaspPatrolSetting setting;
    GetXaspInt(text, "PatrolEnabled:", setting.enable);
    GetXaspInt(text, "PatrolActiveGroupIndex:", setting.activeGroupIndex);
    GetXaspInt(text, "PatrolEventTriggerGroupIndex:", setting.eventTriggerGroupIndex);
    for (int g = 0; g < CPTZSettings::kPatrolGroupCount; ++g) {
        XaspPatrolGroup& group = setting.groups[static_cast<size_t>(g)];
        // All kPatrolPointCount point keys are tried for each group, whatever PatrolPointCount
        // reads below.
        for (int p = 0; p < CPTZSettings::kPatrolPointCount; ++p)
            GetXaspInt(text, PointKey(g, p) + ":", group.points[static_cast<size_t>(p)]);
        GetXaspInt(text, Key("PatrolPointCount", g) + ":", group.pointCount);
        GetXaspInt(text, Key("PatrolPeriod", g) + ":", group.period);
        GetXaspInt(text, Key("PatrolPreTime", g) + ":", group.preTime);
        GetXaspInt(text, Key("PatrolNextPoint", g) + ":", group.nextPoint);
        std::string name;
        GetXaspLine(text, Key("PatrolName", g) + ":", name);
        // The name read from its line goes through ShortPTZName before it is stored in the group.
        group.name = ShortPTZName(std::move(name));
    }
    return setting;
}
