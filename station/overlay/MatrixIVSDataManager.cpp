/*
 * Serialises analytics updates per server slot. Callers queue requests under the slot's queue lock
 * and wake the worker thread. On each pass, the worker takes one request from every slot and
 * applies it under that slot's data lock. Applying an update decodes a configuration into the
 * camera's store, feeds metadata to a parser made on first need, rebuilds the scramble records and
 * copies live counts into the counters. Readers either copy scramble records or get a VCALease,
 * which keeps the slot's data lock while the overlay draws.
 */
#include "station/overlay/MatrixIVSDataManager.h"

#include <algorithm>

#include "common/Logger.h"
#include "common/SubFrame.h" // ReadLe32
#include "station/core/Base64Decode.h"

namespace {

constexpr size_t kScrambleRecordSize = 8;

Logger* ManagerLogger()
{
    static Logger* logger = LoggerMgr::Instance().GetLogger("IVS_DATA_MANAGER");
    return logger;
}

bool IsChannel(int channel)
{
    return channel >= 0 && channel < CMatrixIVSDataManager::kChannelCount;
}

} // namespace

// After this the lease hands out nothing. The lock is let go only if it is still owned, so a
// second call unlocks nothing.
void CMatrixIVSDataManager::VCALease::ReleaseChannel()
{
    m_store = nullptr;
    m_parser = nullptr;
    if (m_lock.owns_lock())
        m_lock.unlock();
}

CMatrixIVSDataManager::CMatrixIVSDataManager(platform::TickSource clock)
    : m_clock(std::move(clock)), m_channels(std::make_unique<Channel[]>(kChannelCount))
{
    SetThreadName("IVSDataManager");
    Start();
}

// The worker is stopped first, so no request is applied while the entries are dropped. Requests
// still queued are never applied.
CMatrixIVSDataManager::~CMatrixIVSDataManager()
{
    Stop();
    for (int channel = 0; channel < kChannelCount; ++channel)
        ClearChannel(channel);
}

void CMatrixIVSDataManager::RequestClear(int channel)
{
    if (!IsChannel(channel))
        return;
    IVSDataRequest request;
    request.kind = IVSDataRequest::kClear;
    request.channel = channel;
    Queue(std::move(request));
}

void CMatrixIVSDataManager::RequestUpdate(int channel, const DeviceUniqueId& camera, const IVSUpdateValues& values)
{
    if (!IsChannel(channel) || !camera.IsValid())
        return;
    IVSDataRequest request;
    request.kind = IVSDataRequest::kUpdate;
    request.channel = channel;
    request.key = camera;
    request.values = values;
    Queue(std::move(request));
}

void CMatrixIVSDataManager::Queue(IVSDataRequest request)
{
    Channel& channel = m_channels[static_cast<size_t>(request.channel)];
    {
        CScopedLock lock(channel.queueLock);
        std::deque<IVSDataRequest>& queue = channel.queue;
        // On a full queue, the oldest metadata-only update is dropped. When there is none, the
        // oldest request of any kind goes, configurations and clears included.
        if (queue.size() >= kQueueLimit) {
            // Metadata goes stale within seconds and the next document
            // replaces it; configurations and clears are not repeated.
            auto dropped = std::find_if(queue.begin(), queue.end(), [](const IVSDataRequest& queued) {
                return queued.kind == IVSDataRequest::kUpdate && queued.values.configurationText.empty() &&
                       !queued.values.metadataText.empty();
            });
            if (dropped == queue.end())
                dropped = queue.begin();
            LogStream(ManagerLogger()) << "channel " << request.channel << " holds " << queue.size()
                                       << " requests: its oldest " << (dropped->kind == IVSDataRequest::kClear
                                                                           ? "clear"
                                                                           : "metadata update")
                                       << " is dropped";
            queue.erase(dropped);
        }
        queue.push_back(std::move(request));
    }
    // The worker is woken only after the queue lock is released.
    WakeBody();
}

bool CMatrixIVSDataManager::GetIVSData(int channel, const DeviceUniqueId& camera,
                                       std::vector<IVSScrambleRecord>& records)
{
    if (!IsChannel(channel))
        return false;
    Channel& data = m_channels[static_cast<size_t>(channel)];
    CScopedLock lock(data.dataLock);
    const auto found = data.entries.find(camera);
    if (found == data.entries.end())
        return false;
    // This can return true with an empty list when the camera's last metadata carried no records.
    records = found->second.scrambleRecords;
    return true;
}

// Returns an empty lease for a slot out of range, a camera without a configuration, a parser that
// cannot be made, or metadata older than kMetadataLifeMs. In the stale case the scramble records
// are also dropped, so GetIVSData then copies an empty list. Otherwise the data lock moves into
// the lease and stays held until ReleaseChannel, which blocks this slot's ApplyUpdate and
// ClearChannel meanwhile.
CMatrixIVSDataManager::VCALease CMatrixIVSDataManager::GetVCAParser(int channel, const DeviceUniqueId& camera)
{
    VCALease lease;
    if (!IsChannel(channel))
        return lease;
    Channel& data = m_channels[static_cast<size_t>(channel)];
    std::unique_lock lock(data.dataLock);
    const auto found = data.entries.find(camera);
    if (found == data.entries.end() || !found->second.store)
        return lease;
    IVSDataEntry& entry = found->second;
    if (!entry.parser)
        entry.parser = CreateVCAMetaParser();
    if (!entry.parser)
        return lease;
    if (platform::TicksSince(entry.metadataTime, m_clock()) > kMetadataLifeMs) {
        entry.scrambleRecords.clear();
        return lease;
    }
    lease.m_store = entry.store.get();
    lease.m_parser = entry.parser.get();
    lease.m_lock = std::move(lock);
    return lease;
}

uint32_t CMatrixIVSDataManager::Run()
{
    for (;;) {
        // One look at the command: a stop posted between two looks would
        // otherwise be acknowledged as some other command and lost.
        if (IsCommandPending(0)) {
            // Code 0 stops the loop; any other command is acknowledged and ignored.
            const bool stop = CommandCode() == 0;
            Acknowledge(0);
            if (stop)
                return 0;
            continue;
        }
        // Passes take one request per channel, so one busy camera does not
        // hold up the other channels.
        if (!HandleOnePass())
            WaitForWork();
    }
}

bool CMatrixIVSDataManager::HandleOnePass()
{
    bool handled = false;
    for (int index = 0; index < kChannelCount; ++index) {
        Channel& channel = m_channels[static_cast<size_t>(index)];
        IVSDataRequest request;
        {
            CScopedLock lock(channel.queueLock);
            if (channel.queue.empty())
                continue;
            // The request is moved out under the queue lock and handled after the lock is
            // released, so callers can keep queuing during a long decode. A request of an unknown
            // kind is dropped but still counts as work.
            request = std::move(channel.queue.front());
            channel.queue.pop_front();
        }
        handled = true;
        if (request.kind == IVSDataRequest::kClear)
            ClearChannel(request.channel);
        else if (request.kind == IVSDataRequest::kUpdate)
            ApplyUpdate(request);
    }
    return handled;
}

void CMatrixIVSDataManager::ClearChannel(int channel)
{
    Channel& data = m_channels[static_cast<size_t>(channel)];
    CScopedLock lock(data.dataLock);
    data.entries.clear();
}

void CMatrixIVSDataManager::ApplyUpdate(const IVSDataRequest& request)
{
    Channel& data = m_channels[static_cast<size_t>(request.channel)];
    CScopedLock lock(data.dataLock);
    const IVSUpdateValues& values = request.values;

    if (!values.configurationText.empty() || !values.metadataText.empty())
        m_hasData = true;
    if (!values.configurationText.empty()) {
        IVSDataEntry& entry = data.entries[request.key];
        if (!entry.store)
            entry.store = std::make_unique<CIVSConfigStore>();
        const std::string& text = values.configurationText;
        // Base64 gives three bytes per four characters, so twice the text length plus one leaves
        // room to spare. The size goes in as the room and comes back as the decoded length.
        std::vector<uint8_t> block(text.size() * 2 + 1);
        size_t size = block.size();
        // A failed decode or a short block leaves the store as it was. The calibration flag and
        // privilege below are still taken.
        if (DecodeBase64(text.data(), text.size(), block.data(), &size))
            entry.store->Load(block.data(), size);
        entry.calibration = values.calibration != 0;
        entry.functionPrivilege = values.functionPrivilege;
    }

    if (values.metadataText.empty())
        return;
    IVSDataEntry& entry = data.entries[request.key];
    entry.metadataTime = m_clock();
    if (!entry.parser)
        entry.parser = CreateVCAMetaParser();
    if (entry.parser)
        entry.parser->Parse(values.metadataText.data(), values.metadataText.size());

    entry.scrambleRecords.clear();
    const std::string& scramble = values.scrambleRecords;
    const auto* bytes = reinterpret_cast<const uint8_t*>(scramble.data());
    // Only whole 8-byte records are taken: 20 bytes give two records and the last 4 bytes are
    // ignored. The list is replaced only by updates that carry metadata.
    for (size_t at = 0; at + kScrambleRecordSize <= scramble.size(); at += kScrambleRecordSize)
        entry.scrambleRecords.push_back({ReadLe32(bytes + at), ReadLe32(bytes + at + 4)});

    if (!entry.store || !entry.parser)
        return;
    const VCAMetadataRecord& record = entry.parser->Record();
    CIVSConfigStore& store = *entry.store;
    for (uint32_t i = 0; i < store.CounterCount(); ++i) {
        VCACounter& counter = store.Counters()[i];
        if (counter.flags & VCACounter::kFlagKeepValue)
            continue;
        // Counts are matched by id. If several counts match a counter, the last one wins; a
        // counter with no match keeps its value.
        for (uint32_t k = 0; k < record.countCount; ++k) {
            if (record.counts[k].id == counter.id)
                counter.value = record.counts[k].value;
        }
    }
}
