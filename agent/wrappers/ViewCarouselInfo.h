#pragma once
// A view carousel: views shown in turn, each for the display duration.
#include <QString>
#include <QXmlStreamReader>

#include <string>
#include <vector>

#include "agent/api/IViewWrappers.h"

class CViewCarouselInfo : public IViewCarouselInfo {
public:
    // Duration 10 and the next local id.
    CViewCarouselInfo();
    CViewCarouselInfo(const CViewCarouselInfo&) = default;
    CViewCarouselInfo& operator=(const CViewCarouselInfo&) = default;

    void Assign(const IViewCarouselInfo* other) override;
    void SetIndex(int index) override { m_index = index; }
    void SetName(const QString& name) override { m_name = name; }
    void SetDuration(int duration) override { m_duration = duration; }
    void SetId(uint64_t id) override { m_id = id; }
    void SetViewIds(const std::vector<uint64_t>& ids) override { m_viewIds = ids; }
    int GetIndex() const override { return m_index; }
    QString GetName() const override { return m_name; }
    int GetDuration() const override { return m_duration; }
    uint64_t GetId() const override { return m_id; }
    void GetViewIds(std::vector<uint64_t>* ids) const override;
    void AddViewId(uint64_t id) override { m_viewIds.push_back(id); }

    void WriteXml(std::string& out) const;
    // Appends the view ids of the text; false when it is not well-formed or
    // exceeds the reader's limits.
    bool ReadXml(const std::string& text);
    // Until the end tag `endName` (the end of input when empty).
    void ReadCarouselElement(QXmlStreamReader& reader, QStringView endName);

private:
    int32_t m_index = 0;
    QString m_name;
    int32_t m_duration = 10;
    uint64_t m_id = 0;
    std::vector<uint64_t> m_viewIds;
};
