/*
 * Collects every signal a stream client sends into one ordered event list, guarded by a mutex,
 * that tests read or wait on. RegisterOn hands the client the three slot signatures for frames,
 * audio and errors, and Watch connects the resolution and codec signals directly. Each slot builds
 * one StreamEvent and passes it to Add, which appends it under the lock and wakes all waiters.
 * Events and Frames return copies, and WaitFor re-checks its predicate on each append until it
 * holds or the timeout ends.
 */
#include "tests/agent/streams/StreamReceiver.h"

#include <chrono>

#include "agent/api/ILiveVideoStreamClient.h"

#include "tools/streampack/AccessUnitReader.h"

namespace xatest {

const char* const StreamReceiver::kFrameSlot =
    SLOT(OnVideoUpdated(time64_t, SysUtils::RefcntPointer, int, int, int, IPBPlayer::frameInfo, IStreamClient*));
const char* const StreamReceiver::kAudioSlot =
    SLOT(OnAudioUpdated(time64_t, char*, int, int, int, int, IStreamClient*));
const char* const StreamReceiver::kErrorSlot = SLOT(OnError(IStreamClient::ErrorType, IStreamClient*));

void StreamReceiver::RegisterOn(IStreamClient* client)
{
    // The client, not Qt's connect here, decides how these slots are called, so they may run on
    // the client's own threads; that is why every slot goes through the locked Add.
    client->RegisterReceiver(this, kFrameSlot, kAudioSlot, kErrorSlot);
}

void StreamReceiver::Watch(IStreamClient* client)
{
    // DirectConnection runs the slot on the emitting thread at once, so the event is logged before
    // the signal call returns, even without an event loop.
    connect(client, SIGNAL(FrameResolutionChanged(int, int, IStreamClient*)), this,
            SLOT(OnResolution(int, int, IStreamClient*)), Qt::DirectConnection);
    connect(client, SIGNAL(CodecChanged(QString, IStreamClient*)), this, SLOT(OnCodec(QString, IStreamClient*)),
            Qt::DirectConnection);
}

void StreamReceiver::Add(StreamEvent event)
{
    std::lock_guard lock(m_lock);
    m_events.push_back(std::move(event));
    // notify_all rather than notify_one, so every WaitFor caller re-checks its own predicate.
    m_changed.notify_all();
}

void StreamReceiver::OnVideoUpdated(time64_t time, SysUtils::RefcntPointer frame, int size, int width, int height,
                                    IPBPlayer::frameInfo info, IStreamClient* client)
{
    // A picture after the test set gone is still logged; late only counts how many came.
    if (gone.load())
        late.fetch_add(1);
    StreamEvent event;
    event.kind = StreamEvent::Frame;
    event.client = client;
    // With no data the md5 stays empty, so a test can tell a picture without bytes from any hashed
    // one.
    if (frame.Data() != nullptr)
        event.md5 = xastream::Md5Hex(static_cast<const uint8_t*>(frame.Data()), static_cast<size_t>(size));
    event.width = width;
    event.height = height;
    event.value = info.lensSetting;
    event.time = time;
    event.start = info.startFlag != 0;
    Add(std::move(event));
}

void StreamReceiver::OnAudioUpdated(time64_t, char*, int size, int, int, int, IStreamClient* client)
{
    StreamEvent event;
    event.kind = StreamEvent::Audio;
    event.client = client;
    event.value = size;
    Add(std::move(event));
}

void StreamReceiver::OnError(IStreamClient::ErrorType error, IStreamClient* client)
{
    StreamEvent event;
    event.kind = StreamEvent::Error;
    event.client = client;
    event.value = error;
    Add(std::move(event));
}

void StreamReceiver::OnResolution(int width, int height, IStreamClient* client)
{
    StreamEvent event;
    event.kind = StreamEvent::Resolution;
    event.client = client;
    event.width = width;
    event.height = height;
    // A station view asks for the last picture when the size changes.
    if (auto* video = dynamic_cast<ILiveVideoStreamClient*>(client)) {
        // The frame and sizes are thrown away; only whether GetLastFrame succeeded is kept, as 1
        // or 0, and clients that are not live video leave value at 0.
        SysUtils::RefcntPointer frame;
        int lastWidth = 0;
        int lastHeight = 0;
        event.value = video->GetLastFrame(frame, lastWidth, lastHeight) ? 1 : 0;
    }
    Add(std::move(event));
}

void StreamReceiver::OnCodec(QString codec, IStreamClient* client)
{
    StreamEvent event;
    event.kind = StreamEvent::Codec;
    event.client = client;
    event.codec = codec.toStdString();
    Add(std::move(event));
}

std::vector<StreamEvent> StreamReceiver::Events() const
{
    std::lock_guard lock(m_lock);
    // Returns a copy, so callers can iterate without holding the lock while slots keep appending.
    return m_events;
}

std::vector<StreamEvent> StreamReceiver::Frames(IStreamClient* client) const
{
    std::vector<StreamEvent> frames;
    // Filters a snapshot, so frames that arrive during the loop are not included.
    for (const auto& e : Events())
        if (e.kind == StreamEvent::Frame && (client == nullptr || e.client == client))
            frames.push_back(e);
    return frames;
}

bool StreamReceiver::WaitFor(const std::function<bool(const std::vector<StreamEvent>&)>& done, int timeoutMs) const
{
    std::unique_lock lock(m_lock);
    // The predicate runs with m_lock held, so `done` must not call Events or Frames; the
    // non-recursive mutex would deadlock. The return value is the predicate's result, false on
    // timeout.
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return done(m_events); });
}

bool StreamReceiver::WaitForFrames(size_t count, IStreamClient* client) const
{
    // Counts from the list passed in rather than calling Frames, which would lock m_lock a second
    // time; the 30000 ms default timeout applies.
    return WaitFor([&](const std::vector<StreamEvent>& events) {
        size_t frames = 0;
        for (const auto& e : events)
            if (e.kind == StreamEvent::Frame && (client == nullptr || e.client == client))
                ++frames;
        return frames >= count;
    });
}

} // namespace xatest
