#pragma once
// One e-map held for the device manager: the map's own record, whose
// children are the indicators on the map, and the local path of its picture.
// It has no XML form.
#include <QDataStream>
#include <QHash>
#include <QMetaType>
#include <QString>

#include "agent/api/IEMapDataWrapper.h"

class CEMapWrapper : public IEMapDataWrapper {
public:
    // Copies the record; registers the meta type "CEMapWrapper*" so that
    // wrapper lists travel in queued signals.
    explicit CEMapWrapper(const SEMapIndicatorItem& item);

    void SetName(const QString& name) override;
    void SetImageId(int id) override { m_item.imageId = id; }
    void SetImagePath(const QString& path) override;
    void SetDescription(const QString& description) override;
    bool SetIndicatorIconImageId(int i, int id) override;
    bool SetIndicatorPosition(int i, int x, int y) override;
    bool SetIndicatorScaledWidth(int i, int width) override;
    bool SetIndicatorScaledHeight(int i, int height) override;
    bool SetIndicatorRotateAngle(int i, double angle) override;
    bool SetIndicatorTarget(int i, uint64_t a, uint64_t b) override;
    QString GetName() const override;
    uint64_t GetId() const override { return m_item.id; }
    int GetImageId() const override { return m_item.imageId; }
    QString GetImagePath() const override { return m_imagePath; }
    QString GetDescription() const override;
    int GetIndicatorCount() const override { return static_cast<int>(m_item.children.size()); }
    bool GetIndicatorKind(int i, int* kind) const override;
    int FindIndicator(uint64_t a, uint64_t b) const override;
    bool GetIndicatorIconImageId(int i, int* id) const override;
    bool GetIndicatorPosition(int i, int* x, int* y) const override;
    bool GetIndicatorScaledWidth(int i, int* width) const override;
    bool GetIndicatorScaledHeight(int i, int* height) const override;
    bool GetIndicatorRotateAngle(int i, double* angle) const override;
    bool GetIndicatorTarget(int i, uint64_t* a, uint64_t* b) const override;
    SEMapIndicatorItem* GetItem() override { return &m_item; }
    SEMapIndicatorItem* FindSubMapIndicator(uint64_t mapId) override;
    int AddIndicator(int kind) override;
    int InsertSubMapIndicator(IEMapDataWrapper* map, IEMapDataWrapper* after) override;
    void RemoveSubMapIndicatorsOf(IEMapDataWrapper* map) override;
    bool RemoveSubMapIndicator(uint64_t mapId) override;
    void RemoveNonMapIndicators() override;

private:
    const SEMapIndicatorItem* Indicator(int i) const;
    SEMapIndicatorItem* Indicator(int i);

    SEMapIndicatorItem m_item;
    QString m_imagePath;
    // The indicator kinds the server knows, by their class names.
    QHash<int, QString> m_kinds;
};

Q_DECLARE_METATYPE(CEMapWrapper*)

// In-process only: a wrapper pointer travels as its address.
QDataStream& operator<<(QDataStream& stream, CEMapWrapper* const& wrapper);
QDataStream& operator>>(QDataStream& stream, CEMapWrapper*& wrapper);
