// ALSA playback behind IPlaySound.
#include <alsa/asoundlib.h>

#include <cstdarg>
#include <mutex>
#include <new>

#include "outside/Ampora/Ampora.h"
#include "platform/DebugOutput.h"

namespace {

// How much ALSA may buffer before Play starts dropping: enough to ride over
// a late decoder, short enough that speech stays in step with the picture.
constexpr unsigned kLatencyMicroseconds = 500000;

// ALSA prints its own diagnostics to stderr; the device reports one line of
// its own instead.
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

bool FormatOf(int bitsPerSample, snd_pcm_format_t* format)
{
    switch (bitsPerSample) {
    case 8: *format = SND_PCM_FORMAT_U8; return true;
    case 16: *format = SND_PCM_FORMAT_S16_LE; return true;
    case 24: *format = SND_PCM_FORMAT_S24_3LE; return true;
    case 32: *format = SND_PCM_FORMAT_S32_LE; return true;
    default: return false;
    }
}

// The object keeps one ALSA handle behind one mutex. Open sets up the handle, Play applies the
// stream format only when it changes and then writes, and Close undoes both. m_open true with a
// null m_pcm is the null device: Play takes the audio and discards it, and IsNullDevice reports
// it.
class CAlsaPlaySound final : public IPlaySound {
public:
    int Open() override
    {
        std::lock_guard lock(m_mutex);
        if (m_open)
            return 0;
        // Installed before snd_pcm_open, so a failing open also stays quiet and only the one line
        // below reports it.
        snd_lib_error_set_handler(&QuietAlsa);
        // Non-blocking, so snd_pcm_writei returns -EAGAIN instead of waiting when the buffer is
        // full; Write relies on that to drop audio rather than stall the caller.
        const int result = snd_pcm_open(&m_pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
        if (result < 0) {
            m_pcm = nullptr;
            platform::DebugOutputF("[Ampora] no sound device (%s); audio is discarded", snd_strerror(result));
        }
        // Set on both paths: a failed open still yields an open device, with no handle, and Open
        // answers 0.
        m_open = true;
        return 0;
    }

    void Close() override
    {
        std::lock_guard lock(m_mutex);
        CloseLocked();
    }

    void Reset() override
    {
        std::lock_guard lock(m_mutex);
        if (!m_pcm)
            return;
        // Drop discards the queued frames and stops the stream; prepare makes it ready again, so
        // the next Play writes without reapplying the format.
        snd_pcm_drop(m_pcm);
        snd_pcm_prepare(m_pcm);
    }

    int Play(const uint8_t* data, unsigned long length, int channels, int bitsPerSample, int sampleRate) override
    {
        snd_pcm_format_t format;
        // Arguments are checked before the lock is taken; a closed device then gives -1, while the
        // null device gives 0.
        if (!data || length == 0 || channels < 1 || channels > 8 || sampleRate < 1000 || sampleRate > 192000 ||
            !FormatOf(bitsPerSample, &format))
            return -1;
        std::lock_guard lock(m_mutex);
        if (!m_open)
            return -1;
        if (!m_pcm)
            return 0;
        if (!Configure(format, channels, sampleRate))
            return -1;
        // Example: 2 channels of 16-bit give 4-byte frames, so a length of 4410 writes 1102 frames
        // and the last 2 bytes are not played.
        const unsigned long frameBytes = static_cast<unsigned long>(channels) * (bitsPerSample / 8);
        Write(data, static_cast<snd_pcm_uframes_t>(length / frameBytes), frameBytes);
        return 0;
    }

    void Release() override
    {
        Close();
        // Close runs first, under the lock; delete this comes last. The destructor is private, so
        // Release is the only way to free the object.
        delete this;
    }

    bool IsNullDevice() override
    {
        std::lock_guard lock(m_mutex);
        return m_open && !m_pcm;
    }

private:
    ~CAlsaPlaySound() = default;

    // The caller holds m_mutex. Zeroing m_channels and m_rate makes the first Play after a reopen
    // apply the format again.
    void CloseLocked()
    {
        if (m_pcm)
            snd_pcm_close(m_pcm);
        m_pcm = nullptr;
        m_open = false;
        m_channels = m_rate = 0;
    }

    // A format equal to the last one applied costs nothing. A change discards queued audio and
    // calls snd_pcm_set_params, with resampling allowed (the 1) and kLatencyMicroseconds as
    // latency. After a failure the cached values are zeroed, so the next Play tries again.
    bool Configure(snd_pcm_format_t format, int channels, int sampleRate)
    {
        if (format == m_format && channels == m_channels && sampleRate == m_rate)
            return true;
        snd_pcm_drop(m_pcm);
        const int result = snd_pcm_set_params(m_pcm, format, SND_PCM_ACCESS_RW_INTERLEAVED, channels, sampleRate,
                                              1, kLatencyMicroseconds);
        if (result < 0) {
            platform::DebugOutputF("[Ampora] cannot play %d channel(s) at %d Hz: %s", channels, sampleRate,
                                   snd_strerror(result));
            m_channels = m_rate = 0;
            return false;
        }
        m_format = format;
        m_channels = channels;
        m_rate = sampleRate;
        return true;
    }

    // snd_pcm_writei may take fewer frames than asked, so the loop advances by what was written:
    // with 1000 frames of 4 bytes and 600 written, data moves 2400 bytes and 400 frames remain. An
    // error gets one snd_pcm_recover per call; a second error, or a failed recovery, drops the
    // rest.
    void Write(const uint8_t* data, snd_pcm_uframes_t frames, unsigned long frameBytes)
    {
        bool recovered = false;
        while (frames > 0) {
            const snd_pcm_sframes_t written = snd_pcm_writei(m_pcm, data, frames);
            if (written == -EAGAIN)
                return; // full: drop the rest rather than hold up the decoder
            if (written < 0) {
                if (recovered || snd_pcm_recover(m_pcm, static_cast<int>(written), 1) < 0)
                    return;
                recovered = true;
                continue;
            }
            data += static_cast<unsigned long>(written) * frameBytes;
            frames -= static_cast<snd_pcm_uframes_t>(written);
        }
    }

    std::mutex m_mutex;
    snd_pcm_t* m_pcm = nullptr;
    bool m_open = false;
    snd_pcm_format_t m_format = SND_PCM_FORMAT_UNKNOWN;
    int m_channels = 0;
    int m_rate = 0;
};

} // namespace

extern "C" AMPORA_EXPORT IPlaySound* GetSoundDevice()
{
    // nothrow: null when memory runs out. The caller opens the device before Play and frees it
    // only through Release.
    return new (std::nothrow) CAlsaPlaySound();
}
