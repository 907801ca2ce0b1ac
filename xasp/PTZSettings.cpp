/*
 * Reads the binary PTZGETPRESET body into CPTZSettings in a fixed order: the preset count, 32
 * preset entries, the preset-by-index flag, the patrol block, the camera type and capability
 * words, then the user presets. OwnedBuffer's reads report whether enough bytes remained, so a
 * short body leaves the fields behind that point as they were.
 */
#include "xasp/PTZSettings.h"

#include <algorithm>

#include "common/CodePage.h"
#include "common/OwnedBuffer.h"

namespace {

constexpr uint32_t kNameFieldBytes = 32;
constexpr uint32_t kUserPresetBytes = kNameFieldBytes + 4;

// The bytes of a fixed name field up to its first zero byte.
std::string FieldName(const uint8_t* field, size_t width)
{
    // When the field holds no zero byte, all width bytes are taken.
    const auto* end = std::find(field, field + width, uint8_t{0});
    return std::string(reinterpret_cast<const char*>(field), static_cast<size_t>(end - field));
}

int32_t LE32At(const uint8_t* at)
{
    // The low byte comes first whatever the host order, so bytes 01 00 00 00 give 1.
    return static_cast<int32_t>(static_cast<uint32_t>(at[0]) | (static_cast<uint32_t>(at[1]) << 8)
                                | (static_cast<uint32_t>(at[2]) << 16) | (static_cast<uint32_t>(at[3]) << 24));
}

bool ReadInt(OwnedBuffer& body, int& value)
{
    uint32_t raw = 0;
    if (!body.ReadUInt32(raw))
        return false;
    // The unsigned word is reinterpreted as signed; value stays unchanged when fewer than four
    // bytes remain.
    value = static_cast<int>(raw);
    return true;
}

} // namespace

std::string ShortPTZName(std::string name)
{
    if (name.size() > CPTZSettings::kShortNameBytes)
        name.resize(CPTZSettings::kShortNameBytes);
    return name;
}

CPTZSettings::CPTZSettings()
{
    Reset();
}

void CPTZSettings::Reset()
{
    TextEncoding = 0;
    PTZEnable = 0;
    PresetSet.fill(0);
    PresetDwells.fill(0);
    PresetSpeeds.fill(0);
    MaxPresetNumber = 0;
    SetPresetByIndex = 0;
    LiLinGroups = 0;
    CameraType = 0;
    PatrolSetting = XaspPatrolSetting{};
    IsLiLinPTZ = 0;
    SupportHome = 0;
    SupportMouseMove = 0;
    HasLockInfo = false;
    LockPTZ = 0;
    HasLockPTZPrivilege = 0;
}

int CPTZSettings::ClampPresetCount(int64_t count)
{
    // For example, 300 gives 272 and -5 gives 0; the 64-bit parameter takes any uint32 count
    // without wrapping.
    return static_cast<int>(std::clamp<int64_t>(count, 0, kPresetCount));
}

void CPTZSettings::Parse(OwnedBuffer& body)
{
    uint32_t count = 0;
    if (body.ReadUInt32(count))
        MaxPresetNumber = ClampPresetCount(count);
    for (int i = 0; i < kBodyPresetCount; ++i)
        if (!ReadPresetEntry(body, i))
            return;
    ReadInt(body, SetPresetByIndex);
    ReadPatrolBlock(body);
    if (ReadInt(body, CameraType))
        ReadInt(body, IsLiLinPTZ);
    body.ReadUInt8(LiLinGroups);
    if (ReadInt(body, SupportHome) && ReadInt(body, SupportMouseMove))
        ReadInt(body, PTZEnable);
    ReadUserPresets(body);
}

bool CPTZSettings::ReadPresetEntry(OwnedBuffer& body, int index)
{
    body.ReadUInt8(PresetSet[index]);
    // Without room for a length word the stored name is kept, and the dwell and speed reads are
    // still tried.
    if (body.Remaining() >= 4) {
        std::string name;
        // A length beyond the body: nothing behind it can be trusted.
        if (!body.ReadStdString(name))
            return false;
        // A failed UTF-8 conversion, or a result above 128 bytes, stores an empty name.
        if (TextEncoding == 1 && (!Utf8ToAnsiInPlace(name) || name.size() > kMaxPresetNameBytes))
            name.clear();
        PresetName[index] = std::move(name);
    }
    if (body.ReadUInt8(PresetDwells[index]))
        body.ReadUInt8(PresetSpeeds[index]);
    return true;
}

void CPTZSettings::ReadPatrolBlock(OwnedBuffer& body)
{
    // The block is read all or nothing: 4 words, then for each group 64 points, 4 words and a
    // 32-byte name, giving 16 + 4 × 304 = 1232 bytes.
    if (body.Remaining() < kPatrolBlockBytes)
        return;
    const uint8_t* at = body.Cursor();
    auto next = [&at]() {
        const int value = LE32At(at);
        at += 4;
        return value;
    };
    XaspPatrolSetting& patrol = PatrolSetting;
    patrol.enable = next();
    patrol.reserved = next();
    patrol.activeGroupIndex = next();
    patrol.eventTriggerGroupIndex = next();
    for (XaspPatrolGroup& group : patrol.groups) {
        for (int& point : group.points)
            point = next();
        group.pointCount = next();
        group.period = next();
        group.preTime = next();
        group.nextPoint = next();
        group.name = ShortPTZName(FieldName(at, kNameFieldBytes));
        at += kNameFieldBytes;
    }
    body.Skip(kPatrolBlockBytes);
}

void CPTZSettings::ReadUserPresets(OwnedBuffer& body)
{
    // An entry the body no longer holds repeats the one before it.
    PTZUserPreset previous;
    // Before any full entry has been read, the repeated values are an empty name and -1; set is
    // cleared on all ten entries.
    for (PTZUserPreset& preset : UserPresets) {
        if (body.Remaining() >= kUserPresetBytes) {
            previous.name = FieldName(body.Cursor(), kNameFieldBytes);
            body.Skip(kNameFieldBytes);
            ReadInt(body, previous.number);
        }
        preset.name = previous.name;
        preset.number = previous.number;
        preset.set = false;
    }
}
