// What the servers send the matrix server for the cameras of their slots, and
// what the screen window and the main window ask of it per cell: privacy
// masks, analytics data for the analytics data manager, and the point-of-sale
// and shape overlays kept by the slot's text session.
//
// A slot's server data names its cameras by the slot's server key and port
// joined by ":" and the camera's numbers. The identity a management client
// sent for a cell's camera need not have that text, so a cell's data is
// looked up with the slot's text and the cell camera's numbers.
#include "station/command/GridText.h"
#include "station/command/MatrixServer.h"
#include "station/overlay/IMatrixIVSDataManager.h"
#include "station/xasp/PrivacyMask.h"

namespace {

bool IsCell(int cell)
{
    return cell >= 0 && cell < CMatrixServer::kCellCount;
}

bool IsSlot(int slot)
{
    return slot >= 0 && slot < CMatrixServer::kSlotCount;
}

} // namespace

DeviceUniqueId CMatrixServer::SlotCameraId(const MatrixServerSlot& slot, uint64_t serverNumber,
                                           uint64_t deviceNumber)
{
    DeviceUniqueId id;
    id.Set(FormatHostPort(slot.serverKey, static_cast<unsigned>(slot.port)), serverNumber, deviceNumber);
    return id;
}

// --- privacy masks ------------------------------------------------------------

void CMatrixServer::SetSlotPrivacyMask(int slot, const std::string& text)
{
    if (!IsSlot(slot))
        return;
    PrivacyMaskMap masks;
    ParsePrivacyMaskReply(text, masks);
    CScopedLock lock(m_slotLock);
    StoreSlotPrivacyMasks(m_slots[static_cast<size_t>(slot)], masks);
}

void CMatrixServer::StoreSlotPrivacyMasks(MatrixServerSlot& slot, PrivacyMaskMap& masks)
{
    slot.privacyMasks.clear();
    for (auto& [deviceId, mask] : masks)
        slot.privacyMasks[SlotCameraId(slot, 0, deviceId)] = std::move(mask);
}

bool CMatrixServer::GetCellMaskRegion(int cell, CPrivacyMask& mask)
{
    if (!IsCell(cell))
        return false;
    DeviceUniqueId camera;
    int slot = -1;
    {
        CScopedLock lock(m_cellLock);
        const MatrixCameraInfo& from = m_cells[static_cast<size_t>(cell)];
        if (from.cellIndex < 0)
            return false;
        camera = from.deviceId;
        slot = from.slotIndex;
    }
    if (!camera.IsValid() || !IsSlot(slot))
        return false;
    CScopedLock lock(m_slotLock);
    const MatrixServerSlot& from = m_slots[static_cast<size_t>(slot)];
    // Servers give masks per camera id; the server number plays no part.
    const auto found = from.privacyMasks.find(SlotCameraId(from, 0, camera.deviceNumber));
    if (found == from.privacyMasks.end())
        return false;
    mask = found->second;
    return true;
}

// --- analytics ----------------------------------------------------------------

void CMatrixServer::OnIvsUpdate(uint64_t serverNumber, uint64_t deviceNumber, const IVSUpdateValues& values,
                                int slot)
{
    if (serverNumber == DeviceUniqueId::kNoDevice && deviceNumber == DeviceUniqueId::kNoDevice)
        return;
    if (!IsSlot(slot) || m_ivsManager == nullptr)
        return;
    DeviceUniqueId camera;
    {
        CScopedLock lock(m_slotLock);
        camera = SlotCameraId(m_slots[static_cast<size_t>(slot)], serverNumber, deviceNumber);
    }
    m_ivsManager->RequestUpdate(slot, camera, values);
}

bool CMatrixServer::GetCellIvsData(int cell, std::vector<IVSScrambleRecord>& records)
{
    if (!IsCell(cell) || m_ivsManager == nullptr)
        return false;
    DeviceUniqueId camera;
    int slot = -1;
    {
        CScopedLock lock(m_cellLock);
        const MatrixCameraInfo& from = m_cells[static_cast<size_t>(cell)];
        if (from.cellIndex < 0)
            return false;
        camera = from.deviceId;
        slot = from.slotIndex;
    }
    if (!camera.IsValid() || !IsSlot(slot))
        return false;
    {
        CScopedLock lock(m_slotLock);
        camera = SlotCameraId(m_slots[static_cast<size_t>(slot)], camera.serverNumber, camera.deviceNumber);
    }
    return m_ivsManager->GetIVSData(slot, camera, records);
}
