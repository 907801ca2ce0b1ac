#pragma once
// A camera's recording schedule item. A plain record: copies share nothing
// mutable (Qt's lists detach on write), so a copy may be handed to another
// thread and deleted through IRecordingSchedule.
#include "agent/api/IRecordingSchedule.h"

class CRecordingSchedule : public IRecordingSchedule {
public:
    // Mode 1, default settings, no event pairs, a reserved list of one 0.
    CRecordingSchedule();
    // The given id and mode; the reserved list is empty.
    CRecordingSchedule(uint64_t id, int mode);
    CRecordingSchedule(const CRecordingSchedule&) = default;
    CRecordingSchedule& operator=(const CRecordingSchedule&) = default;

    uint64_t GetId() const override { return m_id; }
    bool SetMode(int mode) override;
    int GetMode() const override { return m_mode; }
    bool SetRecordSettings(bool boost, const SRecordSettings& settings) override;
    bool GetRecordSettings(bool boost, SRecordSettings* settings) const override;
    bool SetItems(const QList<SRecordEventPair>& items) override;
    bool GetItems(QList<SRecordEventPair>* items) const override;
    void SetReservedList(const QList<int32_t>& list) override;
    QList<int32_t> GetReservedList() const override { return m_reserved; }
    ~CRecordingSchedule() override = default;
    bool SetId(uint64_t id) override;

private:
    uint64_t m_id = 0;
    int32_t m_mode = ModeAlways;
    SRecordSettings m_general;
    SRecordSettings m_boost;
    QList<SRecordEventPair> m_items;
    QList<int32_t> m_reserved;
};
