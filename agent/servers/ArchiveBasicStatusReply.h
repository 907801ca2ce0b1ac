#pragma once
// The server's basic status as the 2.x management and recording agents read
// it: the same reply members in both services' bindings.
#include "agent/api/ServerAgentTypes.h"

// Copies the members of an np:getPresentServerBasicStatus reply into the
// record (its identity fields are the agent's to fill); the reply's
// "storageModuleStatus" is not kept.
template <class Reply>
void FillArchiveBasicStatus(const Reply& reply, stArchiveBasicStatus& record)
{
    record.bitrateUnit = reply.bitrateUnit;
    record.validBitMask = reply.validBitMask;
    record.ulBitrate1 = reply.ulBitrate1;
    record.dlBitrate1 = reply.dlBitrate1;
    record.ulBitrate2 = reply.ulBitrate2;
    record.dlBitrate2 = reply.dlBitrate2;
    record.cpuTemperature = reply.cpuTemperature;
    record.systemTemperature = reply.systemTemperature;
    record.cpuFanSpeed = reply.cpuFanSpeed;
    record.systemFanSpeed = reply.systemFanSpeed;
    record.cpuLoading = static_cast<qint32>(reply.cpuLoading);
    for (const auto& volume : reply.volumeCapacityList.item)
        record.volumes.append(SVolumeCapacity{volume.index, volume.capacity});
}
