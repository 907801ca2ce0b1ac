// What the servers send the matrix server for the cameras of their slots, and
// what the screen window and the main window ask of it per cell: privacy
// masks, analytics data for the analytics data manager, and the point-of-sale
// and shape overlays kept by the slot's text session.
//
// A slot's server data names its cameras by the slot's server key and port
// joined by ":" and the camera's numbers. The identity a management client
// sent for a cell's camera need not have that text, so a cell's data is
// looked up with the slot's text and the cell camera's numbers.
#include <cinttypes>
#include <cstdio>

#include "common/GridText.h"
#include "station/command/ISlotTextSession.h"
#include "station/command/MatrixServer.h"
#include "station/core/MatrixConfig.h"
#include "station/overlay/IMatrixIVSDataManager.h"
#include "xasp/PrivacyMask.h"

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
    MatrixServerSlot& to = m_slots[static_cast<size_t>(slot)];
    // A session's late message after its slot was cleared names nobody.
    if (to.loggedIn != 0)
        StoreSlotPrivacyMasks(to, masks);
}

void CMatrixServer::StoreSlotPrivacyMasks(MatrixServerSlot& slot, PrivacyMaskMap& masks)
{
    slot.privacyMasks.clear();
    for (auto& [deviceId, mask] : masks)
        slot.privacyMasks[SlotCameraId(slot, 0, deviceId)] = std::move(mask);
    if (!slot.privacyMasks.empty())
        m_anyPrivacyMask = true;
}

bool CMatrixServer::GetCellIdentity(int cell, DeviceUniqueId& camera, int& slot)
{
    if (!IsCell(cell))
        return false;
    {
        CScopedLock lock(m_cellLock);
        const MatrixCameraInfo& from = m_cells[static_cast<size_t>(cell)];
        if (from.cellIndex < 0)
            return false;
        camera = from.deviceId;
        slot = from.slotIndex;
    }
    return camera.IsValid() && IsSlot(slot);
}

bool CMatrixServer::GetCellMaskRegion(int cell, CPrivacyMask& mask)
{
    if (!m_anyPrivacyMask.load())
        return false;
    DeviceUniqueId camera;
    int slot = -1;
    if (!GetCellIdentity(cell, camera, slot))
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
    DeviceUniqueId camera;
    int slot = -1;
    // Without a lock while no analytics came at all: decoders ask at every
    // picture.
    if (m_ivsManager == nullptr || !m_ivsManager->HasData() || !GetCellIdentity(cell, camera, slot))
        return false;
    return m_ivsManager->GetIVSData(slot, IvsCameraKey(slot, camera), records);
}

DeviceUniqueId CMatrixServer::IvsCameraKey(int slot, const DeviceUniqueId& camera)
{
    if (!IsSlot(slot))
        return {};
    CScopedLock lock(m_slotLock);
    return SlotCameraId(m_slots[static_cast<size_t>(slot)], camera.serverNumber, camera.deviceNumber);
}

// --- text sessions ------------------------------------------------------------

void CMatrixServer::OnSessionPrivacyMask(const std::string& body, void* user)
{
    const auto* context = static_cast<const SessionContext*>(user);
    if (context != nullptr && context->server != nullptr)
        context->server->OnPrivacyMaskText(body, context->slot);
}

void CMatrixServer::OnSessionIvs(uint32_t cameraId, int reserved, const std::string* configText,
                                 const int* calibration, const uint32_t* functionsPrivilege,
                                 const std::string* resultText, const std::string* objectScrambleText, void* user)
{
    const auto* context = static_cast<const SessionContext*>(user);
    // An entry without a camera names nothing the wall shows.
    if (context == nullptr || context->server == nullptr || cameraId == 0xFFFFFFFFu)
        return;
    IVSUpdateValues values;
    if (configText != nullptr)
        values.configurationText = *configText;
    if (calibration != nullptr)
        values.calibration = *calibration;
    if (functionsPrivilege != nullptr)
        values.functionPrivilege = *functionsPrivilege;
    if (resultText != nullptr)
        values.metadataText = *resultText;
    if (objectScrambleText != nullptr)
        values.scrambleRecords = *objectScrambleText;
    context->server->OnIvsUpdate(static_cast<uint64_t>(static_cast<uint32_t>(reserved)), cameraId, values,
                                 context->slot);
}

std::shared_ptr<ISlotTextSession> CMatrixServer::LoggedInTextSession(int slot)
{
    if (!IsSlot(slot))
        return nullptr;
    CScopedLock lock(m_slotLock);
    const MatrixServerSlot& from = m_slots[static_cast<size_t>(slot)];
    return from.loggedIn != 0 ? from.textSession : nullptr;
}

// --- point of sale ------------------------------------------------------------

bool CMatrixServer::GetCellPosSetting(const MatrixCameraInfo& camera, PosTransactionInfo& setting)
{
    const std::shared_ptr<ISlotTextSession> session = LoggedInTextSession(FindServerSlot(camera));
    return session && session->GetPOSSetting(camera.deviceId.deviceNumber, setting);
}

bool CMatrixServer::GetCellPosDisplayRect(const MatrixCameraInfo& camera, int& firstLine, int& firstScrollingLine,
                                          PosRect& rect, PosPoint& origin, int lineHeight)
{
    const std::shared_ptr<ISlotTextSession> session = LoggedInTextSession(FindServerSlot(camera));
    return session
        && session->GetPOSDisplayRect(camera.deviceId.deviceNumber, firstLine, firstScrollingLine, rect, origin,
                                      lineHeight);
}

bool CMatrixServer::GetCellMdx(const MatrixCameraInfo& camera, CMdxRecord& record)
{
    const std::shared_ptr<ISlotTextSession> session = LoggedInTextSession(FindServerSlot(camera));
    return session && session->GetMdx(camera.deviceId.deviceNumber, record);
}

bool CMatrixServer::IsPosSourceListed(const MatrixCameraInfo& camera, uint64_t sourceNumber)
{
    static constexpr size_t kSchemeLength = 7;  // "xasp://"
    const int slot = FindServerSlot(camera);
    if (!IsSlot(slot) || m_config == nullptr)
        return false;
    std::string serverKey;
    {
        CScopedLock lock(m_slotLock);
        serverKey = m_slots[static_cast<size_t>(slot)].serverKey;
    }
    // A key too short to hold the scheme names no server.
    if (serverKey.size() < kSchemeLength)
        return false;
    char number[32];
    std::snprintf(number, sizeof(number), "_%" PRIu64, sourceNumber);
    return m_config->IsAllowedAddress(serverKey.substr(kSchemeLength) + number);
}
