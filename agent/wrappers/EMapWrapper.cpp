/*
 * Wraps one e-map record and edits its child indicators by position. Indicator kinds are integers:
 * 0 targets a server, 1 to 6 a device on a server, and 7 another map. The kind decides which
 * record fields a target pair (a, b) reads or writes. Indexed getters and setters return false for
 * an index outside the children, and structural edits find sub-map indicators by map id.
 */
#include "agent/wrappers/EMapWrapper.h"

#include <QDir>

#include <algorithm>
#include <cmath>

#include "agent/wrappers/OutParameter.h"
#include "agent/wrappers/XmlForm.h"

using namespace xawrappers;

namespace {

constexpr int kServerKind = 0;
constexpr int kMapKind = 7;

bool IsDeviceKind(int kind)
{
    // Kinds 1 through 6 all carry both a server id and a device id.
    return kind >= 1 && kind <= 6;
}

} // namespace

QDataStream& operator<<(QDataStream& stream, CEMapWrapper* const& wrapper)
{
    // Writes the pointer value widened to 64 bits. Reading it back gives a usable pointer only in
    // the same process, and only while that wrapper lives.
    return stream << static_cast<quint64>(reinterpret_cast<quintptr>(wrapper));
}

QDataStream& operator>>(QDataStream& stream, CEMapWrapper*& wrapper)
{
    quint64 address = 0;
    stream >> address;
    wrapper = reinterpret_cast<CEMapWrapper*>(static_cast<quintptr>(address));
    return stream;
}

CEMapWrapper::CEMapWrapper(const SEMapIndicatorItem& item)
    : m_item(item)
{
    // Runs on every construction; registering the same type name again is harmless in Qt.
    qRegisterMetaType<CEMapWrapper*>("CEMapWrapper*");
    // These keys are the only kinds AddIndicator accepts; the names themselves are not read in
    // this file.
    m_kinds.insert(7, QStringLiteral("EMapIndicator"));
    m_kinds.insert(0, QStringLiteral("ServerIndicator"));
    m_kinds.insert(2, QStringLiteral("CameraIndicator"));
    m_kinds.insert(3, QStringLiteral("IODeviceIndicator"));
    m_kinds.insert(4, QStringLiteral("IOIndicator"));
    m_kinds.insert(1, QStringLiteral("VideoDeviceIndicator"));
    m_kinds.insert(5, QStringLiteral("MetadataSourceIndicator"));
    m_kinds.insert(6, QStringLiteral("MetadataNodeIndicator"));
}

const SEMapIndicatorItem* CEMapWrapper::Indicator(int i) const
{
    if (i < 0 || i >= static_cast<int>(m_item.children.size()))
        return nullptr;
    return &m_item.children[static_cast<size_t>(i)];
}

SEMapIndicatorItem* CEMapWrapper::Indicator(int i)
{
    // The mutable overload reuses the const bounds check and casts the result back. The cast is
    // sound because this object is itself non-const here.
    return const_cast<SEMapIndicatorItem*>(std::as_const(*this).Indicator(i));
}

void CEMapWrapper::SetName(const QString& name)
{
    m_item.name = ToUtf8(name);
}

void CEMapWrapper::SetImagePath(const QString& path)
{
    // For example, "C:/maps/floor.png" becomes "C:\maps\floor.png" on Windows and stays unchanged
    // on other platforms.
    m_imagePath = QDir::toNativeSeparators(path);
}

void CEMapWrapper::SetDescription(const QString& description)
{
    m_item.info = ToUtf8(description);
}

bool CEMapWrapper::SetIndicatorIconImageId(int i, int id)
{
    SEMapIndicatorItem* indicator = Indicator(i);
    return indicator && Put(&indicator->iconImageId, id);
}

bool CEMapWrapper::SetIndicatorPosition(int i, int x, int y)
{
    SEMapIndicatorItem* indicator = Indicator(i);
    return indicator && Put(&indicator->relativePosX, x) && Put(&indicator->relativePosY, y);
}

bool CEMapWrapper::SetIndicatorScaledWidth(int i, int width)
{
    SEMapIndicatorItem* indicator = Indicator(i);
    return indicator && Put(&indicator->scaledWidth, width);
}

bool CEMapWrapper::SetIndicatorScaledHeight(int i, int height)
{
    SEMapIndicatorItem* indicator = Indicator(i);
    return indicator && Put(&indicator->scaledHeight, height);
}

bool CEMapWrapper::SetIndicatorRotateAngle(int i, double angle)
{
    SEMapIndicatorItem* indicator = Indicator(i);
    if (!indicator)
        return false;
    // Truncated toward zero; angles beyond the 32-bit range (and NaN) have no
    // meaning on a map and are clamped rather than converted out of range.
    const double truncated = std::isnan(angle) ? 0.0 : std::trunc(angle);
    // For example, 45.9 becomes 45, -3.7 becomes -3 and 1e12 becomes 2147483647.
    indicator->rotateAngle = static_cast<int32_t>(std::clamp(truncated, -2147483648.0, 2147483647.0));
    return true;
}

bool CEMapWrapper::SetIndicatorTarget(int i, uint64_t a, uint64_t b)
{
    SEMapIndicatorItem* indicator = Indicator(i);
    if (!indicator)
        return false;
    // For a server indicator b is ignored. For a map indicator a is ignored and b replaces the
    // indicator's own id, which is what names the sub-map.
    if (indicator->kind == kServerKind) {
        indicator->targetServerId = a;
        return true;
    }
    if (IsDeviceKind(indicator->kind)) {
        indicator->targetServerId = a;
        indicator->targetDeviceId = b;
        return true;
    }
    if (indicator->kind == kMapKind) {
        indicator->id = b;
        return true;
    }
    // Any other kind is left unchanged and reported as false.
    return false;
}

QString CEMapWrapper::GetName() const
{
    return FromUtf8(m_item.name);
}

QString CEMapWrapper::GetDescription() const
{
    return FromUtf8(m_item.info);
}

bool CEMapWrapper::GetIndicatorKind(int i, int* kind) const
{
    const SEMapIndicatorItem* indicator = Indicator(i);
    return indicator && Put(kind, indicator->kind);
}

// Matches against the pair GetIndicatorTarget reports, so a server indicator is found with
// (server, 0) and a map indicator with (0, mapId). Returns the first match, or -1 if there is
// none.
int CEMapWrapper::FindIndicator(uint64_t a, uint64_t b) const
{
    for (int i = 0; i < GetIndicatorCount(); ++i) {
        uint64_t targetA = 0;
        uint64_t targetB = 0;
        if (GetIndicatorTarget(i, &targetA, &targetB) && targetA == a && targetB == b)
            return i;
    }
    return -1;
}

bool CEMapWrapper::GetIndicatorIconImageId(int i, int* id) const
{
    const SEMapIndicatorItem* indicator = Indicator(i);
    return indicator && Put(id, indicator->iconImageId);
}

bool CEMapWrapper::GetIndicatorPosition(int i, int* x, int* y) const
{
    const SEMapIndicatorItem* indicator = Indicator(i);
    return indicator && Put(x, indicator->relativePosX) && Put(y, indicator->relativePosY);
}

bool CEMapWrapper::GetIndicatorScaledWidth(int i, int* width) const
{
    const SEMapIndicatorItem* indicator = Indicator(i);
    return indicator && Put(width, indicator->scaledWidth);
}

bool CEMapWrapper::GetIndicatorScaledHeight(int i, int* height) const
{
    const SEMapIndicatorItem* indicator = Indicator(i);
    return indicator && Put(height, indicator->scaledHeight);
}

bool CEMapWrapper::GetIndicatorRotateAngle(int i, double* angle) const
{
    const SEMapIndicatorItem* indicator = Indicator(i);
    return indicator && Put(angle, static_cast<double>(indicator->rotateAngle));
}

bool CEMapWrapper::GetIndicatorTarget(int i, uint64_t* a, uint64_t* b) const
{
    const SEMapIndicatorItem* indicator = Indicator(i);
    // Both outputs must be non-null; otherwise nothing is written and the result is false.
    if (!indicator || !a || !b)
        return false;
    if (indicator->kind == kServerKind) {
        *a = indicator->targetServerId;
        *b = 0;
        return true;
    }
    if (IsDeviceKind(indicator->kind)) {
        *a = indicator->targetServerId;
        *b = indicator->targetDeviceId;
        return true;
    }
    if (indicator->kind == kMapKind) {
        *a = 0;
        *b = indicator->id;
        return true;
    }
    return false;
}

SEMapIndicatorItem* CEMapWrapper::FindSubMapIndicator(uint64_t mapId)
{
    for (SEMapIndicatorItem& indicator : m_item.children) {
        if (indicator.kind == kMapKind && indicator.id == mapId)
            return &indicator;
    }
    return nullptr;
}

// Unknown kinds return -1 and add nothing. Otherwise the call returns the new indicator's index,
// which is always the last one. Map indicators get their defaults from SetMapDefaults before they
// are appended.
int CEMapWrapper::AddIndicator(int kind)
{
    if (!m_kinds.contains(kind))
        return -1;
    SEMapIndicatorItem indicator;
    indicator.kind = kind;
    if (kind == kMapKind)
        indicator.SetMapDefaults();
    m_item.children.push_back(std::move(indicator));
    return GetIndicatorCount() - 1;
}

int CEMapWrapper::InsertSubMapIndicator(IEMapDataWrapper* map, IEMapDataWrapper* after)
{
    // -1 stands for "before the first child", so a missing or unmatched after puts the copy at
    // index 0. For example, if after matches the map indicator at index 2, the copy goes in at 3
    // and 3 is returned.
    int position = -1;
    if (after) {
        const uint64_t afterId = after->GetItem()->id;
        for (int i = 0; i < GetIndicatorCount(); ++i) {
            const SEMapIndicatorItem& indicator = m_item.children[static_cast<size_t>(i)];
            if (indicator.kind == kMapKind && indicator.id == afterId) {
                position = i;
                break;
            }
        }
    }
    // With no map, nothing is inserted and the call only reports where after was found, or -1.
    if (!map)
        return position;
    // Copied first: `map` may be this very wrapper.
    const SEMapIndicatorItem copy = *map->GetItem();
    // The whole record is inserted, including the map's own children.
    m_item.children.insert(m_item.children.begin() + (position + 1), copy);
    return position + 1;
}

void CEMapWrapper::RemoveSubMapIndicatorsOf(IEMapDataWrapper* map)
{
    if (!map)
        return;
    const uint64_t mapId = map->GetId();
    // Removes every sub-map indicator with this id, whereas RemoveSubMapIndicator removes only the
    // first one.
    std::erase_if(m_item.children, [mapId](const SEMapIndicatorItem& indicator) {
        return indicator.kind == kMapKind && indicator.id == mapId;
    });
}

bool CEMapWrapper::RemoveSubMapIndicator(uint64_t mapId)
{
    // Id 0 is refused and reported as false.
    if (mapId == 0)
        return false;
    const auto found = std::find_if(m_item.children.begin(), m_item.children.end(),
                                    [mapId](const SEMapIndicatorItem& indicator) {
                                        return indicator.kind == kMapKind && indicator.id == mapId;
                                    });
    if (found == m_item.children.end())
        return false;
    m_item.children.erase(found);
    return true;
}

void CEMapWrapper::RemoveNonMapIndicators()
{
    // Leaves only the map indicators, in their existing order.
    std::erase_if(m_item.children, [](const SEMapIndicatorItem& indicator) { return indicator.kind != kMapKind; });
}
