#pragma once
// The station's one store of analytics data per grid channel. Text sessions
// announce a camera's configuration block and, many times a second, its
// metadata documents; the matrix server queues each as a request on the
// channel (the server slot), and the manager's worker thread applies them:
// per channel one entry per camera, holding the camera's configuration
// store, its metadata parser and the object scramble records of its last
// metadata. The screen window borrows an entry's store and parser while it
// paints the channel's overlay.
//
// Locks: per channel a queue lock (held only to push or pop one request) and
// a data lock (held while a request is applied, while records are copied and
// for the life of a paint lease). No two channels' locks are held together
// and the queue lock is never held while a data lock is taken.
#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "common/XaThread.h"
#include "platform/Ticks.h"
#include "station/overlay/IMatrixIVSDataManager.h"
#include "station/overlay/IVSConfigStore.h"
#include "station/overlay/VCAMetaParser.h"

class CMatrixIVSDataManager : public IMatrixIVSDataManager, private CXaThread {
public:
    static constexpr int kChannelCount = 128;
    // Requests one channel's queue holds; a full queue gives up its oldest
    // metadata update for the new request.
    static constexpr size_t kQueueLimit = 64;
    // Metadata older than this no longer paints.
    static constexpr uint32_t kMetadataLifeMs = 5000;

    // What the screen window paints a channel's overlay from. While a lease
    // is held the channel's data lock is held: the worker cannot change the
    // store or the metadata record underneath.
    class VCALease {
    public:
        VCALease() = default;
        VCALease(VCALease&&) noexcept = default;
        VCALease& operator=(VCALease&&) noexcept = default;
        explicit operator bool() const { return m_store != nullptr; }
        CIVSConfigStore* Store() const { return m_store; }
        CVCAMetaLib* Parser() const { return m_parser; }
        // Leaves the channel's data lock; the store and parser are gone.
        void ReleaseChannel();

    private:
        friend class CMatrixIVSDataManager;
        std::unique_lock<CCriticalSectionObject> m_lock;
        CIVSConfigStore* m_store = nullptr;
        CVCAMetaLib* m_parser = nullptr;
    };

    // `clock` stands for the multimedia clock (milliseconds).
    explicit CMatrixIVSDataManager(platform::TickSource clock = platform::SystemTicks());
    ~CMatrixIVSDataManager() override;

    void RequestClear(int channel) override;
    void RequestUpdate(int channel, const DeviceUniqueId& camera, const IVSUpdateValues& values) override;
    bool GetIVSData(int channel, const DeviceUniqueId& camera, std::vector<IVSScrambleRecord>& records) override;
    bool HasData() const override { return m_hasData.load(); }

    // The camera's store and parser for painting: empty when the channel is
    // outside 0..127, the camera has no configuration yet, or its metadata
    // is more than kMetadataLifeMs old (which also forgets its scramble
    // records).
    VCALease GetVCAParser(int channel, const DeviceUniqueId& camera);

private:
    struct IVSDataRequest {
        enum Kind { kClear = 0, kUpdate = 1 };
        int kind = kClear;
        int channel = -1;
        DeviceUniqueId key;
        IVSUpdateValues values;
    };

    struct IVSDataEntry {
        std::unique_ptr<CIVSConfigStore> store;
        std::unique_ptr<CVCAMetaParserMSXML> parser;
        uint32_t functionPrivilege = 0;
        bool calibration = false;
        uint32_t metadataTime = 0;
        std::vector<IVSScrambleRecord> scrambleRecords;
    };

    struct Channel {
        CCriticalSectionObject dataLock;
        std::map<DeviceUniqueId, IVSDataEntry> entries;
        CCriticalSectionObject queueLock;
        std::deque<IVSDataRequest> queue;
    };
    // Set at the first camera whose data is kept (HasData).
    std::atomic<bool> m_hasData{false};

    uint32_t Run() override;
    void Queue(IVSDataRequest request);
    // One request of every channel that has one; false when all were empty.
    bool HandleOnePass();
    void ClearChannel(int channel);
    void ApplyUpdate(const IVSDataRequest& request);

    platform::TickSource m_clock;
    std::unique_ptr<Channel[]> m_channels;
};
