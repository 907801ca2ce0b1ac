#pragma once
// One e-map: the map's own record and the indicators placed on it. Indicator
// operations take an index i and return false without change when i is not
// an indicator's index.
#include <QString>

#include <cstdint>

#include "agent/api/EMapIndicatorItem.h"

class IEMapDataWrapper {
public:
    virtual void SetName(const QString& name) = 0;
    virtual void SetImageId(int id) = 0;
    virtual void SetImagePath(const QString& path) = 0;
    virtual void SetDescription(const QString& description) = 0;
    virtual bool SetIndicatorIconImageId(int i, int id) = 0;
    virtual bool SetIndicatorPosition(int i, int x, int y) = 0;
    virtual bool SetIndicatorScaledWidth(int i, int width) = 0;
    virtual bool SetIndicatorScaledHeight(int i, int height) = 0;
    // Stored truncated toward zero.
    virtual bool SetIndicatorRotateAngle(int i, double angle) = 0;
    // Kind 0: server a; kinds 1-6: (a, b); kind 7: the map id b.
    virtual bool SetIndicatorTarget(int i, uint64_t a, uint64_t b) = 0;
    virtual QString GetName() const = 0;
    virtual uint64_t GetId() const = 0;
    virtual int GetImageId() const = 0;
    virtual QString GetImagePath() const = 0;
    virtual QString GetDescription() const = 0;
    virtual int GetIndicatorCount() const = 0;
    virtual bool GetIndicatorKind(int i, int* kind) const = 0;
    // Index of the first indicator whose target is (a, b), or -1.
    virtual int FindIndicator(uint64_t a, uint64_t b) const = 0;
    virtual bool GetIndicatorIconImageId(int i, int* id) const = 0;
    virtual bool GetIndicatorPosition(int i, int* x, int* y) const = 0;
    virtual bool GetIndicatorScaledWidth(int i, int* width) const = 0;
    virtual bool GetIndicatorScaledHeight(int i, int* height) const = 0;
    virtual bool GetIndicatorRotateAngle(int i, double* angle) const = 0;
    // Kind 0: (server, 0); kinds 1-6: (server, device); kind 7: (0, map id).
    virtual bool GetIndicatorTarget(int i, uint64_t* a, uint64_t* b) const = 0;
    virtual SEMapIndicatorItem* GetItem() = 0;
    virtual SEMapIndicatorItem* FindSubMapIndicator(uint64_t mapId) = 0;
    // Index of the new indicator, or -1 for an unknown kind.
    virtual int AddIndicator(int kind) = 0;
    // Inserts a copy of the map's record right after the sub-map indicator
    // of `after`, or first.
    virtual int InsertSubMapIndicator(IEMapDataWrapper* map, IEMapDataWrapper* after) = 0;
    virtual void RemoveSubMapIndicatorsOf(IEMapDataWrapper* map) = 0;
    // False for id 0 and when there is no such sub-map indicator.
    virtual bool RemoveSubMapIndicator(uint64_t mapId) = 0;
    virtual void RemoveNonMapIndicators() = 0;
    virtual ~IEMapDataWrapper() = default;
};
