/*
 * Builds the remote controller either over the engine library loaded by name or over engine
 * functions handed in directly, and reports per-device bitrates gathered from its stream clients.
 */
#include "agent/playback/RemotePlaybackController.h"

#include "agent/api/IPlaybackStreamClient.h"
#include "agent/core/DynamicLibrary.h"

namespace {

std::unique_ptr<CDynamicLibrary> EngineLibrary()
{
    return std::make_unique<CDynamicLibrary>(kEngineLibraryName);
}

} // namespace

CRemotePlaybackController::CRemotePlaybackController() : CRemotePlaybackController(EngineLibrary()) {}

CRemotePlaybackController::CRemotePlaybackController(std::unique_ptr<CDynamicLibrary> library)
    : CPlaybackController(std::move(library), kCreatePlayBackPlayerExport)
{
}

CRemotePlaybackController::CRemotePlaybackController(SPlaybackEngineFunctions engine)
    : CPlaybackController(nullptr, std::move(engine))
{
}

bool CRemotePlaybackController::GetStreamBitrates(std::map<qulonglong, float>* out)
{
    if (out == nullptr)
        return false;
    out->clear();
    // The map is cleared first, so no clients give an empty map; two clients of one device leave
    // the value of the last one visited.
    ForEachClient([out](IPlaybackStreamClient* client) {
        (*out)[client->GetDeviceId()] = static_cast<float>(client->GetBitrate());
    });
    return true;
}
