// The PTZ settings records: the binary preset body read against bodies that
// Python's struct writes (tests/station/bridge/ptz_preset_body.py), so the
// layout is checked by a writer of its own.
#include <gtest/gtest.h>

#include <string>

#include "common/OwnedBuffer.h"
#include "tests/station/bridge/PtzPresetBodies.h"
#include "xasp/PTZSettings.h"

namespace {

// Copies the test body into an OwnedBuffer and hands it to Parse; the size is narrowed to 32 bits.
void ParseBody(CPTZSettings& settings, const std::string& bytes)
{
    OwnedBuffer buffer;
    buffer.Assign(bytes.data(), static_cast<uint32_t>(bytes.size()));
    settings.Parse(buffer);
}

// These expectations are shared by the full body and the body cut short inside the user presets.
// Only the first 32 presets are filled, so entry 32 must keep its default. Patrol point p of group
// g must be g · 100 + p.
void ExpectFullPresetsAndPatrol(const CPTZSettings& s)
{
    EXPECT_EQ(s.MaxPresetNumber, 40);
    for (int i = 0; i < 32; ++i) {
        EXPECT_EQ(s.PresetSet[i], i % 2) << i;
        // Entry 3's name holds non-ASCII letters, so it is the entry on which the two text
        // encodings could differ.
        EXPECT_EQ(s.PresetName[i], i == 3 ? "Größe" : "Preset " + std::to_string(i)) << i;
        EXPECT_EQ(s.PresetDwells[i], i) << i;
        EXPECT_EQ(s.PresetSpeeds[i], 100 + i) << i;
    }
    EXPECT_EQ(s.PresetName[32], "");
    EXPECT_EQ(s.PresetSet[32], 0);
    EXPECT_EQ(s.SetPresetByIndex, 1);
    const XaspPatrolSetting& patrol = s.PatrolSetting;
    EXPECT_EQ(patrol.enable, 1);
    EXPECT_EQ(patrol.reserved, 7);
    EXPECT_EQ(patrol.activeGroupIndex, 2);
    EXPECT_EQ(patrol.eventTriggerGroupIndex, 3);
    for (int g = 0; g < 4; ++g) {
        const XaspPatrolGroup& group = patrol.groups[g];
        for (int p = 0; p < 64; ++p)
            EXPECT_EQ(group.points[p], g * 100 + p) << g << " " << p;
        EXPECT_EQ(group.pointCount, 10 + g);
        EXPECT_EQ(group.period, 20 + g);
        EXPECT_EQ(group.preTime, 30 + g);
        EXPECT_EQ(group.nextPoint, 40 + g);
        EXPECT_EQ(group.name, "Tour " + std::to_string(g));
    }
    EXPECT_EQ(s.CameraType, 5);
    EXPECT_EQ(s.IsLiLinPTZ, 1);
    EXPECT_EQ(s.LiLinGroups, 9);
    EXPECT_EQ(s.SupportHome, 1);
    EXPECT_EQ(s.SupportMouseMove, 1);
    EXPECT_EQ(s.PTZEnable, 1);
}

} // namespace

TEST(PTZSettings, AFullBodyFillsEveryFieldInBothTextEncodings)
{
    // The same body is parsed with TextEncoding 0 and with 1, and the same values are expected
    // both times.
    for (int encoding : {0, 1}) {
        CPTZSettings settings;
        settings.TextEncoding = encoding;
        ParseBody(settings, PythonPresetBody("full"));
        ExpectFullPresetsAndPatrol(settings);
        for (int k = 0; k < 9; ++k) {
            EXPECT_EQ(settings.UserPresets[k].name, "User " + std::to_string(k));
            EXPECT_EQ(settings.UserPresets[k].number, 500 + k);
            EXPECT_FALSE(settings.UserPresets[k].set);
        }
        // A name field without a zero byte gives all its 32 bytes.
        EXPECT_EQ(settings.UserPresets[9].name, std::string(32, 'U'));
        EXPECT_EQ(settings.UserPresets[9].number, 509);
    }
}

TEST(PTZSettings, AFourByteBodySetsOnlyThePresetCount)
{
    CPTZSettings settings;
    // After the preset count there is nothing, so every other field must equal a freshly built
    // object's; user presets keep number -1 and empty names.
    ParseBody(settings, PythonPresetBody("four"));
    CPTZSettings fresh;
    EXPECT_EQ(settings.MaxPresetNumber, 12);
    EXPECT_EQ(settings.PresetSet, fresh.PresetSet);
    EXPECT_EQ(settings.PresetName, fresh.PresetName);
    EXPECT_EQ(settings.PresetDwells, fresh.PresetDwells);
    EXPECT_EQ(settings.SetPresetByIndex, 0);
    EXPECT_EQ(settings.PatrolSetting.groups[3].name, "");
    EXPECT_EQ(settings.CameraType, 0);
    EXPECT_EQ(settings.PTZEnable, 0);
    for (const PTZUserPreset& preset : settings.UserPresets) {
        EXPECT_EQ(preset.name, "");
        EXPECT_EQ(preset.number, -1);
        EXPECT_FALSE(preset.set);
    }
}

TEST(PTZSettings, ABodyEndingInsideTheUserPresetsRepeatsTheLastCompleteOne)
{
    CPTZSettings settings;
    ParseBody(settings, PythonPresetBody("cut_in_user"));
    ExpectFullPresetsAndPatrol(settings);
    for (int k = 0; k < 10; ++k) {
        // The body ends inside user preset 7. Entries 7 to 9 then hold a copy of entry 6, the last
        // one read whole.
        const int from = k < 7 ? k : 6;
        EXPECT_EQ(settings.UserPresets[k].name, "User " + std::to_string(from)) << k;
        EXPECT_EQ(settings.UserPresets[k].number, 500 + from) << k;
    }
}

TEST(PTZSettings, BadNamesEndTheReadOrAreEmptied)
{
    // A name length past the body ends the read: nothing behind it is taken.
    CPTZSettings past;
    past.PresetName[0] = "kept";
    ParseBody(past, PythonPresetBody("name_past_end"));
    // The count and the first preset's flag were read before the bad name length; the name's old
    // value shows the read stopped there.
    EXPECT_EQ(past.MaxPresetNumber, 8);
    EXPECT_EQ(past.PresetSet[0], 1);
    EXPECT_EQ(past.PresetName[0], "kept");
    EXPECT_EQ(past.UserPresets[0].number, -1);

    // Not UTF-8 while the names are said to be: an empty name, the entry read on.
    CPTZSettings utf8;
    utf8.TextEncoding = 1;
    utf8.PresetName[0] = "old";
    ParseBody(utf8, PythonPresetBody("bad_utf8"));
    // Only the name is dropped; the entry's dwell and speed after it are still read.
    EXPECT_EQ(utf8.PresetName[0], "");
    EXPECT_EQ(utf8.PresetDwells[0], 4);
    EXPECT_EQ(utf8.PresetSpeeds[0], 6);

    // Without the flag the bytes are kept as they came.
    CPTZSettings raw;
    ParseBody(raw, PythonPresetBody("bad_utf8"));
    // With TextEncoding left at its default, the invalid bytes come through as they are.
    EXPECT_EQ(raw.PresetName[0], "\xff\xfe");
}

TEST(PTZSettings, ResetKeepsNamesAndUserPresets)
{
    CPTZSettings settings;
    ParseBody(settings, PythonPresetBody("full"));
    // Reset() clears counts, flags, dwells and the patrol, including the tour names, but leaves
    // preset names and user presets as parsed.
    settings.Reset();
    EXPECT_EQ(settings.MaxPresetNumber, 0);
    EXPECT_EQ(settings.PresetSet[1], 0);
    EXPECT_EQ(settings.PresetDwells[1], 0);
    EXPECT_EQ(settings.PatrolSetting.groups[0].points[5], 0);
    EXPECT_EQ(settings.PatrolSetting.groups[0].name, "");
    EXPECT_EQ(settings.PresetName[1], "Preset 1");
    EXPECT_EQ(settings.UserPresets[2].number, 502);
}

TEST(PTZSettings, CapabilityBitsOfferAutoPanAndTheSpeedDomeMenu)
{
    struct Case {
        int capability;
        bool autoPan;
        bool menu;
    };
    // The cases tie auto pan to bit 0x100 and the speed-dome menu to bit 0x400: -1 has every bit
    // set, and 0xFF has neither.
    for (const Case& c : {Case{-1, true, true}, Case{0x100, true, false}, Case{0x400, false, true},
                          Case{0x0FF, false, false}}) {
        CPTZSettingsExt ext;
        ext.PTZCapability = c.capability;
        EXPECT_EQ(ext.OffersAutoPan(), c.autoPan) << c.capability;
        EXPECT_EQ(ext.OffersSpeedDomeMenu(), c.menu) << c.capability;
    }
    const CPTZSettingsExt fresh;
    EXPECT_EQ(fresh.ContinuousPatrol, 1);
    EXPECT_EQ(fresh.ClearAllPresetsSupport, 1);
    // With -1 as its default capability, a fresh CPTZSettingsExt offers both auto pan and the
    // menu.
    EXPECT_EQ(fresh.PTZCapability, -1);
}

TEST(PTZSettings, PresetCountsAndShortNamesAreClamped)
{
    // Counts are clamped to 0..272. 0xFFFFFFFF passed as a 64-bit value is a large positive
    // number, not -1, so it clamps to 272.
    EXPECT_EQ(CPTZSettings::ClampPresetCount(300), 272);
    EXPECT_EQ(CPTZSettings::ClampPresetCount(-5), 0);
    EXPECT_EQ(CPTZSettings::ClampPresetCount(0xFFFFFFFFll), 272);
    // Names longer than 31 characters are cut to 31; shorter ones pass unchanged.
    EXPECT_EQ(ShortPTZName(std::string(40, 'n')), std::string(31, 'n'));
    EXPECT_EQ(ShortPTZName("Tour"), "Tour");
}
