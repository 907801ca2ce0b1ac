#pragma once
// One panorama: camera sources stitched into one view. Source getters take a
// source index; out of range they answer the value named in their comment or
// leave their outputs untouched.
#include <QString>

#include <cstdint>
#include <vector>

#include "agent/api/PanoramaSourceInfo.h"

class IPanoramaWrapper {
public:
    virtual void SetId(uint64_t id) = 0;
    virtual void SetName(const QString& name) = 0;
    virtual void SetDescription(const QString& description) = 0;
    virtual void SetEnabled(bool enabled) = 0;
    virtual void SetUiOrder(int order) = 0;
    virtual void SetEyeRotateH(double value) = 0;
    virtual void SetEyeRotateV(double value) = 0;
    // Replaces the sources; returns their count.
    virtual int SetSources(const std::vector<SPanoramaSourceInfo>& sources) = 0;
    virtual uint64_t GetId() const = 0;
    virtual QString GetName() const = 0;
    virtual QString GetDescription() const = 0;
    virtual int GetUiOrder() const = 0;
    virtual double GetEyeRotateH() const = 0;
    virtual double GetEyeRotateV() const = 0;
    virtual int GetSourceCount() const = 0;
    virtual void GetSourceIds(int index, uint64_t* server, uint64_t* source) const = 0;
    virtual void GetSourceTransMatrix(int index, float matrix[16]) const = 0;
    virtual void GetSourceHomoMatrix(int index, float matrix[9]) const = 0;
    virtual int GetSourceRotateX(int index) const = 0; // 0 out of range
    virtual int GetSourceRotateY(int index) const = 0;
    virtual int GetSourceRotateZ(int index) const = 0;
    virtual double GetSourceScale(int index) const = 0; // 0.0 out of range
    virtual double GetSourceTransX(int index) const = 0;
    virtual double GetSourceTransY(int index) const = 0;
    virtual double GetSourceTransZ(int index) const = 0;
    virtual double GetSourceYDisplayRot(int index) const = 0;
    virtual int GetSourceProfileId(int index) const = 0;
    // Position of the source of that pair (the last one set), or -1.
    virtual int FindSource(uint64_t server, uint64_t source) const = 0;
    virtual void ClearSources() = 0;
    virtual bool IsEnabled() const = 0;
    virtual bool GetSourceUseParameter(int index) const = 0;     // false out of range
    virtual bool GetSourceAutoOutputProfile(int index) const = 0; // true out of range
    virtual ~IPanoramaWrapper() = default;
};
