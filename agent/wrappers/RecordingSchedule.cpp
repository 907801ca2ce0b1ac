/*
 * Implements the recording schedule item's accessors. Setters store values as given and report
 * success, with two exceptions: record settings are refused while the mode is ModeDisabled, and
 * general settings stored under ModeAlways lose their pre- and post-record times.
 */
#include "agent/wrappers/RecordingSchedule.h"

CRecordingSchedule::CRecordingSchedule() : m_reserved{0} {}

CRecordingSchedule::CRecordingSchedule(uint64_t id, int mode) : m_id(id), m_mode(mode) {}

bool CRecordingSchedule::SetMode(int mode)
{
    m_mode = mode;
    return true;
}

bool CRecordingSchedule::SetRecordSettings(bool boost, const SRecordSettings& settings)
{
    // The mode is read when this is called, so SetMode must come first; a later mode change
    // neither clears nor restores settings stored earlier.
    if (m_mode == ModeDisabled)
        return false;
    if (boost) {
        m_boost = settings;
        return true;
    }
    m_general = settings;
    if (m_mode == ModeAlways) {
        // Continuous recording has nothing before or after an event.
        m_general.preRecordTime = 0;
        m_general.postRecordTime = 0;
    }
    return true;
}

bool CRecordingSchedule::GetRecordSettings(bool boost, SRecordSettings* settings) const
{
    // On a false result *settings is left as the caller had it.
    if (m_mode == ModeDisabled || !settings)
        return false;
    *settings = boost ? m_boost : m_general;
    return true;
}

bool CRecordingSchedule::SetItems(const QList<SRecordEventPair>& items)
{
    m_items = items;
    return true;
}

bool CRecordingSchedule::GetItems(QList<SRecordEventPair>* items) const
{
    if (!items)
        return false;
    *items = m_items;
    return true;
}

void CRecordingSchedule::SetReservedList(const QList<int32_t>&) {}

bool CRecordingSchedule::SetId(uint64_t id)
{
    m_id = id;
    return true;
}
