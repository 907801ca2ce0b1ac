/*
 * The three static callbacks reach the probe through their `void*` context argument, which must
 * point to a LiveAdapterProbe. The message sink reaches it through a lambda that captures `this`.
 * Every write and every read goes through the one mutex `m_lock`. Readers get copies of the
 * vectors, never references, so they can look at results while callbacks keep appending. Only
 * pictures and messages signal `m_changed`, so only those two can be waited for; audio and POS
 * records must be read after something else shows they have come.
 */
#pragma once
// What a live stream adapter hands to the live view, collected for tests:
// pictures (with the MD5 of their I420 bytes, as ffmpeg's framemd5 prints it),
// audio blocks, POS records and the window messages of the adapters' sink.
// The callbacks may come from any thread.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "common/I420Picture.h"
#include "station/bridge/AgentLiveStreamAdapter.h"
#include "station/bridge/PosTransactionInfo.h"
#include "tools/streampack/AccessUnitReader.h"

namespace xatest {

class LiveAdapterProbe {
public:
    // One delivered picture, kept by its size and MD5 rather than its bytes.
    struct Picture {
        int channel = 0;
        int width = 0;
        int height = 0;
        std::string md5;
    };
    // One audio block with its format; `bytes` is a copy of the delivered data, so the adapter may
    // reuse its buffer once the callback returns.
    struct Audio {
        int channel = 0;
        std::string bytes;
        int channels = 0;
        int bitsPerSample = 0;
        int sampleRate = 0;
    };
    // The four arguments the adapters' message sink was called with, stored as received.
    struct Message {
        platform::NativeWindow window = 0;
        uint32_t id = 0;
        uintptr_t wParam = 0;
        intptr_t lParam = 0;
    };

    // Reads GetI420BufferSize(width, height) bytes from `picture`. The hash is computed before the
    // lock is taken, so the lock is held only for the push and the notify.
    static void OnVideo(int channel, const uint8_t* picture, int width, int height, void* context)
    {
        auto* self = static_cast<LiveAdapterProbe*>(context);
        Picture seen{channel, width, height, xastream::Md5Hex(picture, GetI420BufferSize(width, height))};
        std::lock_guard guard(self->m_lock);
        self->m_pictures.push_back(seen);
        // Wakes WaitForPictures, whose predicate then counts again.
        self->m_changed.notify_all();
    }
    static void OnAudio(int channel, const uint8_t* data, int length, int channels, int bitsPerSample,
                        int sampleRate, void* context)
    {
        auto* self = static_cast<LiveAdapterProbe*>(context);
        // No notify here: audio does not wake WaitForPictures or WaitForMessages.
        std::lock_guard guard(self->m_lock);
        self->m_audio.push_back({channel, std::string(reinterpret_cast<const char*>(data), static_cast<size_t>(length)),
                                 channels, bitsPerSample, sampleRate});
    }
    static void OnPos(const PosTransactionInfo& record, void* user)
    {
        auto* self = static_cast<LiveAdapterProbe*>(user);
        std::lock_guard guard(self->m_lock);
        self->m_pos.push_back(record);
    }

    // Routes every adapter's messages here until another sink is installed.
    void InstallMessageSink()
    {
        // The lambda captures `this`, so the probe must stay alive as long as this sink is
        // installed.
        CLiveStreamClientAdapter::SetMessageSink(
            [this](platform::NativeWindow window, uint32_t id, uintptr_t wParam, intptr_t lParam) {
                std::lock_guard guard(m_lock);
                m_messages.push_back({window, id, wParam, lParam});
                m_changed.notify_all();
            });
    }

    // A snapshot taken under the lock; pictures that come later do not appear in it.
    std::vector<Picture> Pictures() const { return Copy(m_pictures); }
    // The hashes come in arrival order, taken from one snapshot.
    std::vector<std::string> Md5s() const
    {
        std::vector<std::string> md5s;
        for (const Picture& picture : Pictures())
            md5s.push_back(picture.md5);
        return md5s;
    }
    std::vector<Audio> AudioBlocks() const { return Copy(m_audio); }
    std::vector<PosTransactionInfo> PosRecords() const { return Copy(m_pos); }
    std::vector<Message> Messages() const { return Copy(m_messages); }
    void ClearPos()
    {
        std::lock_guard guard(m_lock);
        m_pos.clear();
    }

    // Waits (at most `timeoutMs`) until `count` pictures or `messages`
    // messages have come.
    bool WaitForPictures(size_t count, int timeoutMs = 30000)
    {
        // wait_for checks the predicate before it sleeps, so a count already reached (or a count
        // of 0) returns true at once. It returns false only if the timeout passes while the count
        // is still short.
        std::unique_lock guard(m_lock);
        return m_changed.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                                  [&] { return m_pictures.size() >= count; });
    }
    bool WaitForMessages(size_t count, int timeoutMs = 30000)
    {
        std::unique_lock guard(m_lock);
        return m_changed.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                                  [&] { return m_messages.size() >= count; });
    }

private:
    // Locks the mutex and returns the vector by value, so the copy is made while no callback can
    // append.
    template <typename T>
    std::vector<T> Copy(const std::vector<T>& items) const
    {
        std::lock_guard guard(m_lock);
        return items;
    }

    // Mutable so the const accessors can lock it.
    mutable std::mutex m_lock;
    // Notified only by OnVideo and the message sink.
    std::condition_variable m_changed;
    std::vector<Picture> m_pictures;
    std::vector<Audio> m_audio;
    std::vector<PosTransactionInfo> m_pos;
    std::vector<Message> m_messages;
};

} // namespace xatest
