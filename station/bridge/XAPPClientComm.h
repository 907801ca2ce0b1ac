#pragma once
// The client-communication interface of a server: a map of per-camera
// playback clients, and camera lists. XAPPClientComm keeps the map: one client
// per key, made on first request, with one level of save and restore. The
// agent facade derives from it and makes the clients.
//
// GetClient hands a client out as a lease that holds the map's recursive lock
// until it is released or destroyed, so a caller cannot forget to let the map
// go; the same thread may take further leases meanwhile.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "common/FileDateTime.h"
#include "xasp/XaspStreamFormat.h"

// Orders by kind, server id, device id, stream kind; the ids and the stream
// kind compare unsigned.
struct XAPPClientKey {
    int32_t kind = 0;
    uint64_t serverId = 0;
    uint64_t deviceId = 0;
    int32_t streamKind = 0;

    bool operator<(const XAPPClientKey& other) const
    {
        return std::make_tuple(kind, serverId, deviceId, static_cast<uint32_t>(streamKind)) <
               std::make_tuple(other.kind, other.serverId, other.deviceId, static_cast<uint32_t>(other.streamKind));
    }
};

// One recorded clip of a playback request.
struct PlaybackClipEntry {
    std::string serverType;
    CFileDateTime start{0};
    CFileDateTime end{0};
    int32_t values[4] = {};
    std::vector<uint32_t> firstList;
    std::vector<uint32_t> secondList;
    int32_t region[4] = {};
    std::string firstText;
    std::string secondText;
};

// What a playback packet holds: its byte count with the sub-frame headers,
// one picture, the audio sub-frames before it, and the picture's time in
// milliseconds after the start of the play range.
struct PlaybackPacketInfo {
    uint32_t totalLength = 0;
    uint8_t videoCount = 0;
    uint8_t audioCount = 0;
    uint16_t reserved = 0;
    uint32_t time = 0;
};

// A per-camera playback client: a pull source of recorded packets.
class IRPBClient {
public:
    virtual ~IRPBClient() = default;
    virtual void GetFrameSize(int& width, int& height) = 0;
    virtual void SetStreamValue(int value) = 0;
    // Starts playing [start, end); appends the request to `clips` and fills
    // `format` when pictures came.
    virtual bool StartPlayback(const CFileDateTime& start, const CFileDateTime& end,
                               std::vector<PlaybackClipEntry>& clips, XaspStreamFormat& format) = 0;
    // 0 when a packet was written to `buffer` (which grows by doubling when
    // the packet does not fit; a capacity of 0 counts as 1), 1 otherwise.
    virtual int GetFrame(std::vector<uint8_t>& buffer, PlaybackPacketInfo& info, std::vector<uint32_t>& times,
                         std::string& name, uint32_t& deviceId, XaspStreamFormat& format) = 0;
    // In and out: milliseconds after the start of the play range.
    virtual bool SeekToTime(int64_t& milliseconds) = 0;
    virtual void Play() = 0;
    virtual void Pause() = 0;
    virtual bool SetMute(int flag) = 0;
};

class XAPPClientComm;

// A client handed out by GetClient, with the map's lock held while the
// client is set.
class ClientLease {
public:
    ClientLease() = default;
    ClientLease(ClientLease&&) noexcept = default;
    ClientLease& operator=(ClientLease&&) noexcept = default;
    ~ClientLease() = default;

    IRPBClient* get() const { return m_client; }
    IRPBClient* operator->() const { return m_client; }
    explicit operator bool() const { return m_client != nullptr; }
    // Leaves the lock; the lease is empty afterwards.
    void Release()
    {
        m_client = nullptr;
        if (m_lock.owns_lock())
            m_lock.unlock();
    }

private:
    friend class XAPPClientComm;
    ClientLease(std::unique_lock<std::recursive_mutex> lock, IRPBClient* client)
        : m_lock(std::move(lock)), m_client(client)
    {
    }
    std::unique_lock<std::recursive_mutex> m_lock;
    IRPBClient* m_client = nullptr;
};

class IXAPPClient {
public:
    virtual ~IXAPPClient() = default;
    virtual void SetCommandPort(int port) = 0;
    virtual void SetConnectTimeout(int milliseconds) = 0;
    virtual void SetClientGUID(std::string guid) = 0;
    virtual ClientLease GetClient(const XAPPClientKey& key) = 0;
    virtual void ReleaseClient(ClientLease& lease) = 0;
    virtual void SaveClients() = 0;
    virtual void RestoreClients() = 0;
    virtual bool ListCameras(std::vector<std::string>& names, std::vector<uint32_t>& ids) = 0;
    // Starts the key's client on [start, end); 0 when there is no client.
    virtual int SendPlaybackCommand(const XAPPClientKey& key, const CFileDateTime& start, const CFileDateTime& end,
                                    std::vector<PlaybackClipEntry>& clips, XaspStreamFormat& format) = 0;
    virtual bool LogoutXAPP() = 0;
    virtual bool HasPlaybackSlot(int streamKind, int& hasSlot) = 0;
    virtual bool GetPlaybackCapability(int& capability) = 0;
};

class XAPPClientComm : public IXAPPClient {
public:
    XAPPClientComm() = default;
    // Frees the maps without deleting clients: the owner closes them first.
    ~XAPPClientComm() override = default;
    XAPPClientComm(const XAPPClientComm&) = delete;
    XAPPClientComm& operator=(const XAPPClientComm&) = delete;

    // The key's client, made when the key has none; an empty lease when none
    // could be made.
    ClientLease GetClient(const XAPPClientKey& key) override;
    void ReleaseClient(ClientLease& lease) override { lease.Release(); }
    // Moves the current clients aside (once; a second save keeps them where
    // they are).
    void SaveClients() override;
    // Deletes the current clients and brings the saved ones back.
    void RestoreClients() override;
    // Deletes every client; the keys stay, without clients.
    virtual void CloseClients();

    // Tests look at the map.
    size_t KeyCount();
    bool HasSavedClients();

protected:
    // Makes the key's client (null when none can be made); called with the
    // lock held.
    virtual IRPBClient* CreateClient(const XAPPClientKey& key) = 0;

    std::recursive_mutex m_clientsLock;
    std::map<XAPPClientKey, IRPBClient*> m_clients;
    std::vector<std::map<XAPPClientKey, IRPBClient*>> m_saved;
};
