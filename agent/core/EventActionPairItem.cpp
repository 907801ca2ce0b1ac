/*
 * An event-to-action rule owns its optional parameter. The constructor adopts the pointer it is
 * given. Copying and assignment build their own parameter through CopyParameterOf, and the
 * destructor deletes whatever the item holds.
 */
#include "agent/core/EventActionPairItem.h"

CEventActionPairItem::CEventActionPairItem(uint64_t serverId, uint64_t sourceId, int eventKind, int actionType,
                                           CActionParameter* parameter, uint8_t stopMode, int duration)
    : m_serverId(serverId),
      m_sourceId(sourceId),
      m_eventKind(eventKind),
      m_actionType(actionType),
      m_parameter(parameter),
      m_stopMode(stopMode),
      m_duration(duration)
{
}

CEventActionPairItem::CEventActionPairItem(const CEventActionPairItem& other)
    : m_serverId(other.m_serverId),
      m_sourceId(other.m_sourceId),
      m_eventKind(other.m_eventKind),
      m_actionType(other.m_actionType),
      m_parameter(CopyParameterOf(other)),
      m_stopMode(other.m_stopMode),
      m_duration(other.m_duration)
{
}

CEventActionPairItem& CEventActionPairItem::operator=(const CEventActionPairItem& other)
{
    // Self-assignment returns at once; otherwise the parameter would be deleted before
    // CopyParameterOf reads from it.
    if (this == &other)
        return *this;
    m_serverId = other.m_serverId;
    m_sourceId = other.m_sourceId;
    m_eventKind = other.m_eventKind;
    m_actionType = other.m_actionType;
    m_stopMode = other.m_stopMode;
    m_duration = other.m_duration;
    delete m_parameter;
    // The pointer is cleared before the copy is made, so if the allocation throws, the destructor
    // does not delete the old parameter a second time.
    m_parameter = nullptr;
    m_parameter = CopyParameterOf(other);
    return *this;
}

CEventActionPairItem::~CEventActionPairItem()
{
    delete m_parameter;
}

CActionParameter* CEventActionPairItem::CopyParameterOf(const CEventActionPairItem& other)
{
    if (other.m_actionType != kActionVideoPopup)
        return nullptr;
    // A type-6 item whose parameter is null, or of another class, gives its copy no parameter.
    const auto* popup = dynamic_cast<const CVideoPopupActionParameter*>(other.m_parameter);
    return popup != nullptr ? new CVideoPopupActionParameter(*popup) : nullptr;
}
