// The 2.x recording agent's bookmarks (reload, cache, add, modify, remove)
// and backup data size. Everything but the reload runs on its caller's
// thread, each call on a context of its own; the bookmark lock is held only
// for the cache update or copy.
#include <algorithm>
#include <map>
#include <vector>

#include <stdsoap2.h>

#include "agent/servers/RecordingServerAgentTwoX.h"
#include "agent/servers/RecordingServerAgentTwoXSoap.h"

namespace rs = XavoVorunRecordingService;

namespace {

// Keeps a per-device cache of the server's bookmarks and mirrors each bookmark change into it.
// FetchBookmarks reads the whole list and replaces the cache, keyed by device id. AddBookmark,
// ModifyBookmark and RemoveBookmark call the server first and change the cache only when the frame
// succeeded, while GetCachedBookmarks hands out a copy under the same lock. The helpers convert
// between SBookmarkItem and the wire tag, and entries are matched by their six identity fields.
// QueryBackupDataSize is a separate read that does not touch the cache.
SBookmarkItem FromWire(const rs::bookmarkTagItem& tag)
{
    const rs::bookmarkTagUniqueIdItem& id = tag.uniqueId;
    // The braces fill SBookmarkItem by position (id, server, device, profile, start, end, flag,
    // info), so reordering that struct's members would silently swap values here.
    return {id.Id, id.deviceId.server, id.deviceId.device, id.profileIndex, id.startTime, id.endTime, tag.protect,
            tag.info};
}

// Builds only the identity part of a tag: RemoveBookmark sends it alone, and ToWire wraps it with
// the flag and description.
rs::bookmarkTagUniqueIdItem WireIdentity(const SBookmarkItem& bookmark)
{
    rs::bookmarkTagUniqueIdItem id;
    id.Id = bookmark.bookmarkId;
    id.deviceId = xarec::MakeDeviceItem(bookmark.serverId, bookmark.deviceId);
    id.profileIndex = bookmark.profileIndex;
    id.startTime = bookmark.startTime;
    id.endTime = bookmark.endTime;
    return id;
}

rs::bookmarkTagItem ToWire(const SBookmarkItem& bookmark)
{
    rs::bookmarkTagItem tag;
    tag.uniqueId = WireIdentity(bookmark);
    tag.protect = bookmark.isProtected;
    tag.info = bookmark.description;
    return tag;
}

// The first six fields; the flag and the description do not count.
bool SameBookmark(const SBookmarkItem& a, const SBookmarkItem& b)
{
    // This is how ModifyBookmark finds the entry whose flag and description it is about to
    // overwrite.
    return a.bookmarkId == b.bookmarkId && a.serverId == b.serverId && a.deviceId == b.deviceId
           && a.profileIndex == b.profileIndex && a.startTime == b.startTime && a.endTime == b.endTime;
}

} // namespace

int CRecordingServerAgentTwoX::RequestBookmarks()
{
    // Only queues the reload and returns at once; the success says the request was queued, not
    // that a list arrived.
    PushRequest({kRequestBookmarks, QVariant(0), QVariant(0), nullptr});
    return kResultSuccess;
}

void CRecordingServerAgentTwoX::FetchBookmarks()
{
    CRecordingCallFrame frame = CallFrame();
    // With no context the reload stops before any call and, like a failed call, emits nothing.
    if (!frame.Context())
        return;
    rs::np__getBookmarkResponse reply;
    // A failed reload is silent: the missing GetBookmarkFinished tells it.
    if (rs::soap_call_np__getBookmark(frame.Context(), frame.Endpoint(), nullptr, frame.SessionId(),
                                      GetTargetServerId(), &reply)
        != SOAP_OK)
        return;
    // Each tag is filed under its device id in reply order; null entries are skipped, and a reply
    // with no list yields an empty cache.
    std::map<quint64, std::vector<SBookmarkItem>> cache;
    if (reply.bookmarkList) {
        for (const rs::bookmarkTagItem* tag : reply.bookmarkList->item) {
            if (tag)
                cache[tag->uniqueId.deviceId.device].push_back(FromWire(*tag));
        }
    }
    {
        const QMutexLocker lock(&m_bookmarkLock);
        // The whole cache is replaced, so a device absent from the new reply loses its entries.
        m_bookmarks = std::move(cache);
    }
    emit GetBookmarkFinished(kResultSuccess, GetOriginalServerId());
}

int CRecordingServerAgentTwoX::AddBookmark(const SBookmarkItem& bookmark, quint32& assignedId)
{
    CRecordingCallFrame frame = CallFrame();
    rs::bookmarkTagItem tag = ToWire(bookmark);
    rs::np__addBookmarkResponse reply;
    // reply lives outside the lambda because its assigned id is read after the call.
    const int code = frame.Call([&](soap* ctx, const char* endpoint) {
        return rs::soap_call_np__addBookmark(ctx, endpoint, nullptr, frame.SessionId(), GetOriginalServerId(), &tag,
                                             &reply);
    });
    // On failure neither assignedId nor the cache is touched.
    if (!frame.Succeeded())
        return code;
    const QMutexLocker lock(&m_bookmarkLock);
    // The caller's id is 32 bits wide; the cache keeps the server's whole id.
    assignedId = static_cast<quint32>(reply.assignedTagId);
    // A device with no cache entry yet gets none here, so GetCachedBookmarks shows this bookmark
    // for it only after a reload.
    const auto found = m_bookmarks.find(bookmark.deviceId);
    if (found != m_bookmarks.end()) {
        SBookmarkItem added = bookmark;
        // The cached copy keeps the full id: for 0x100000005 the cache holds that value while the
        // caller got 5.
        added.bookmarkId = reply.assignedTagId;
        found->second.push_back(std::move(added));
    }
    return code;
}

int CRecordingServerAgentTwoX::ModifyBookmark(const SBookmarkItem& bookmark)
{
    CRecordingCallFrame frame = CallFrame();
    rs::bookmarkTagItem tag = ToWire(bookmark);
    const int code = frame.Call([&](soap* ctx, const char* endpoint) {
        rs::np__modifyBookmarkResponse reply;
        return rs::soap_call_np__modifyBookmark(ctx, endpoint, nullptr, frame.SessionId(), GetOriginalServerId(),
                                                &tag, &reply);
    });
    if (!frame.Succeeded())
        return code;
    const QMutexLocker lock(&m_bookmarkLock);
    const auto found = m_bookmarks.find(bookmark.deviceId);
    // If the device or the entry is not cached, the server change still stands and the code is
    // still the call's.
    if (found == m_bookmarks.end())
        return code;
    auto& entries = found->second;
    const auto entry = std::find_if(entries.begin(), entries.end(),
                                    [&](const SBookmarkItem& cached) { return SameBookmark(cached, bookmark); });
    if (entry != entries.end()) {
        // Only the flag and description change; the identity fields that found the entry stay, and
        // so does its position.
        entry->isProtected = bookmark.isProtected;
        entry->description = bookmark.description;
    }
    return code;
}

int CRecordingServerAgentTwoX::RemoveBookmark(const SBookmarkItem& bookmark)
{
    CRecordingCallFrame frame = CallFrame();
    // Removal sends only the identity, so the flag and description play no part on the server
    // either.
    rs::bookmarkTagUniqueIdItem id = WireIdentity(bookmark);
    const int code = frame.Call([&](soap* ctx, const char* endpoint) {
        rs::np__removeBookmarkResponse reply;
        return rs::soap_call_np__removeBookmark(ctx, endpoint, nullptr, frame.SessionId(), GetOriginalServerId(),
                                                &id, &reply);
    });
    if (!frame.Succeeded())
        return code;
    const QMutexLocker lock(&m_bookmarkLock);
    const auto found = m_bookmarks.find(bookmark.deviceId);
    if (found == m_bookmarks.end())
        return code;
    // Only the first of equal entries goes; an emptied vector stays.
    auto& entries = found->second;
    const auto entry = std::find_if(entries.begin(), entries.end(),
                                    [&](const SBookmarkItem& cached) { return SameBookmark(cached, bookmark); });
    if (entry != entries.end())
        entries.erase(entry);
    return code;
}

std::vector<SBookmarkItem> CRecordingServerAgentTwoX::GetCachedBookmarks(quint64 deviceId)
{
    const QMutexLocker lock(&m_bookmarkLock);
    const auto found = m_bookmarks.find(deviceId);
    // A copy is returned so it can be read after the lock is released; an unknown device gives the
    // same empty vector as a device with no bookmarks.
    return found != m_bookmarks.end() ? found->second : std::vector<SBookmarkItem>{};
}

quint64 CRecordingServerAgentTwoX::QueryBackupDataSize(std::pair<quint64, quint64> camera, time64_t start,
                                                       time64_t end, int& resultCode)
{
    CRecordingCallFrame frame = CallFrame();
    rs::DeviceIDItem_NotAttribute cameraId;
    cameraId.server = AddressedServerId(camera.first);
    // The camera's server id goes through AddressedServerId, while the call itself names
    // RequestServerId.
    cameraId.device = camera.second;
    rs::np__queryBackupDataSizeResponse reply;
    resultCode = frame.Call([&](soap* ctx, const char* endpoint) {
        return rs::soap_call_np__queryBackupDataSize(ctx, endpoint, nullptr, frame.SessionId(), RequestServerId(),
                                                     cameraId, start, end, &reply);
    });
    // A failed call returns 0, which only resultCode tells apart from an empty range.
    return frame.Succeeded() ? reply.size : 0;
}
