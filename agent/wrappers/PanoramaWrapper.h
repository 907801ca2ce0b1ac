#pragma once
// A panorama and the XML form of a panorama list, the management agent's
// local form of the list.
#include <QList>
#include <QString>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "agent/api/IPanoramaWrapper.h"

class CPanoramaWrapper : public IPanoramaWrapper {
public:
    CPanoramaWrapper() = default;
    CPanoramaWrapper(const CPanoramaWrapper&) = default;
    CPanoramaWrapper& operator=(const CPanoramaWrapper&) = default;

    void SetId(uint64_t id) override { m_id = id; }
    void SetName(const QString& name) override;
    void SetDescription(const QString& description) override;
    void SetEnabled(bool enabled) override { m_enabled = enabled; }
    void SetUiOrder(int order) override { m_uiOrder = order; }
    void SetEyeRotateH(double value) override { m_eyeRotateH = value; }
    void SetEyeRotateV(double value) override { m_eyeRotateV = value; }
    int SetSources(const std::vector<SPanoramaSourceInfo>& sources) override;
    uint64_t GetId() const override { return m_id; }
    QString GetName() const override;
    QString GetDescription() const override;
    int GetUiOrder() const override { return m_uiOrder; }
    double GetEyeRotateH() const override { return m_eyeRotateH; }
    double GetEyeRotateV() const override { return m_eyeRotateV; }
    int GetSourceCount() const override { return static_cast<int>(m_sources.size()); }
    void GetSourceIds(int index, uint64_t* server, uint64_t* source) const override;
    void GetSourceTransMatrix(int index, float matrix[16]) const override;
    void GetSourceHomoMatrix(int index, float matrix[9]) const override;
    int GetSourceRotateX(int index) const override;
    int GetSourceRotateY(int index) const override;
    int GetSourceRotateZ(int index) const override;
    double GetSourceScale(int index) const override;
    double GetSourceTransX(int index) const override;
    double GetSourceTransY(int index) const override;
    double GetSourceTransZ(int index) const override;
    double GetSourceYDisplayRot(int index) const override;
    int GetSourceProfileId(int index) const override;
    int FindSource(uint64_t server, uint64_t source) const override;
    void ClearSources() override;
    bool IsEnabled() const override { return m_enabled; }
    bool GetSourceUseParameter(int index) const override;
    bool GetSourceAutoOutputProfile(int index) const override;

    const std::vector<SPanoramaSourceInfo>& Sources() const { return m_sources; }

private:
    const SPanoramaSourceInfo* Source(int index) const;
    // A field of the source, or `fallback` when there is no such source.
    template <class T>
    T FieldOr(int index, T SPanoramaSourceInfo::*field, T fallback) const
    {
        const SPanoramaSourceInfo* info = Source(index);
        return info ? info->*field : fallback;
    }

    uint64_t m_id = 0;
    std::string m_name; // UTF-8
    bool m_enabled = false;
    std::string m_description; // UTF-8
    int32_t m_uiOrder = 0;
    double m_eyeRotateH = 0.0;
    double m_eyeRotateV = 0.0;
    std::vector<SPanoramaSourceInfo> m_sources;
    std::map<std::pair<uint64_t, uint64_t>, int> m_lookup; // (server, source) -> position
};

// The caller owns the panoramas. The reader appends one new panorama per
// panorama the size element announces and fills them in order; `data`
// elements beyond those, and matrix entries outside the matrices, are passed
// over. The empty text is an empty list; false when the text is not
// well-formed XML or exceeds the reader's limits (what was read stays in the
// list).
void WritePanoramasXml(std::string& out, const QList<CPanoramaWrapper*>& panoramas);
bool ReadPanoramasXml(const std::string& text, QList<CPanoramaWrapper*>& panoramas);
