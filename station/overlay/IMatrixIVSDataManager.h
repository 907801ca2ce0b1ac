#pragma once
// What the matrix server asks of the analytics data manager: forget the
// analytics data of a server slot, queue an update that a server's text
// session sent for one of its cameras, and copy a camera's object scramble
// records (the areas the main window pixelates in the camera's pictures).
//
// Channels are the matrix server's server slot indexes 0..127; a camera is
// keyed by its identity (the server's address and port joined by ":", 0, the
// camera id). Every operation may be called from any thread.
#include <cstdint>
#include <string>
#include <vector>

#include "xasp/DeviceUniqueId.h"

// The analytics values of one text-session update of a camera; an empty text
// is a value the server did not send.
struct IVSUpdateValues {
    std::string configurationText;   // Base64 configuration block
    int calibration = 0;             // the camera supports calibration
    uint32_t functionPrivilege = 0;
    std::string metadataText;        // metadata XML document
    std::string scrambleRecords;     // 8-byte object scramble records
};

// One object scramble record: an area's centre and size, each packed as two
// 16-bit units of 0..0xFFFF in a 32-bit value, as the server sends them.
struct IVSScrambleRecord {
    uint32_t first = 0;
    uint32_t second = 0;
};

class IMatrixIVSDataManager {
public:
    // Queues a clear of the channel's analytics data (the matrix server
    // passes the server slot index).
    virtual void RequestClear(int channel) = 0;
    // Queues a load or update of the camera's analytics data; nothing for a
    // channel outside 0..127 or an identity that is not valid.
    virtual void RequestUpdate(int channel, const DeviceUniqueId& camera, const IVSUpdateValues& values) = 0;
    // Copies the camera's scramble records; false when the manager keeps no
    // data of the camera.
    virtual bool GetIVSData(int channel, const DeviceUniqueId& camera, std::vector<IVSScrambleRecord>& records) = 0;
    // False while the manager has kept no data of any camera yet: a caller
    // that asks for every picture may then skip its own lookups.
    virtual bool HasData() const { return true; }

protected:
    ~IMatrixIVSDataManager() = default;
};
