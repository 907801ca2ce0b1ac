/*
 * Value type behind IViewProfileWrapper, with plain setters and getters over an index, name, id
 * and item list. Copies made by the defaulted copy constructor (as CopyViewProfile makes) and by
 * Assign keep the source's id; only the default constructor draws a new one.
 */
#pragma once
// A view profile: which view goes on which monitor of which video wall.
#include <QString>

#include <vector>

#include "agent/api/IViewWrappers.h"

class CViewProfileWrapper : public IViewProfileWrapper {
public:
    // The next local id.
    CViewProfileWrapper();
    CViewProfileWrapper(const CViewProfileWrapper&) = default;
    CViewProfileWrapper& operator=(const CViewProfileWrapper&) = default;

    void Assign(const IViewProfileWrapper* other) override;
    void SetIndex(int index) override { m_index = index; }
    void SetName(const QString& name) override { m_name = name; }
    void SetId(uint64_t id) override { m_id = id; }
    void SetMatrixItems(const std::vector<SMatrixItem>& items) override { m_matrixItems = items; }
    int GetIndex() const override { return m_index; }
    QString GetName() const override { return m_name; }
    uint64_t GetId() const override { return m_id; }
    // Copies the list into *items; a null pointer is ignored.
    void GetMatrixItems(std::vector<SMatrixItem>* items) const override;

private:
    int32_t m_index = 0;
    QString m_name;
    uint64_t m_id = 0;
    std::vector<SMatrixItem> m_matrixItems;
};
