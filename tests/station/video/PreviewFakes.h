#pragma once
// Stand-ins for the preview's neighbours: a view manager with a fixed grid,
// a sound device that records what it is asked, a scaler that records its
// calls, and an OpenGL output whose draws can be made to fail.
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "outside/Ampora/Ampora.h"
#include "station/video/GLSystem.h"
#include "station/video/PreviewScaler.h"
#include "station/video/PreviewTypes.h"

namespace xatest {

// One layout type (index 1) of columns x rows equal panes over the window.
class FakeViewMgr {
public:
    static constexpr int kLayout = 1;

    FakeViewMgr(int width, int height, int columns, int rows);

    void SetChannels(std::vector<int> channels);
    void SetZoom(int pane, float factor, int x, int y);
    void SetPostProcessId(int pane, int id);
    const PaneRect& Rect(int pane) const { return m_rects[pane]; }
    int Panes() const { return static_cast<int>(m_rects.size()); }

    static int LayoutProc(PreviewPaneTable* table, int screen, void* context);
    static void PaneProc(int screen, int channel, unsigned width, unsigned height, int* zoomOffset,
                         float* zoomFactor, int layoutIndex, int pane, void* context);

private:
    std::mutex m_mutex;
    std::vector<PaneRect> m_rects;
    std::vector<int> m_channels;
    std::vector<float> m_zoom;
    std::vector<std::pair<int, int>> m_offset;
    std::vector<int> m_postIds;
    bool m_changed = true;
};

class FakeSound : public IPlaySound {
public:
    int Open() override { return Record("open"), 0; }
    void Close() override { Record("close"); }
    void Reset() override { Record("reset"); }
    int Play(const uint8_t* data, unsigned long length, int channels, int bits, int rate) override
    {
        Record("play " + std::to_string(length) + " " + std::to_string(channels) + " " + std::to_string(bits) + " " +
               std::to_string(rate) + " " + std::to_string(data ? data[0] : -1));
        return 0;
    }
    void Release() override { Record("release"); }
    bool IsNullDevice() override { return true; }

    std::vector<std::string> Calls()
    {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }

private:
    void Record(std::string call)
    {
        std::lock_guard lock(m_mutex);
        m_calls.push_back(std::move(call));
    }
    std::mutex m_mutex;
    std::vector<std::string> m_calls;
};

// Records each Scale and writes a flat grey picture of the destination size.
struct ScalerLog {
    std::mutex mutex;
    std::vector<std::string> calls;
    int created = 0;
};

class RecordingScaler : public IPreviewScaler {
public:
    RecordingScaler(ScalerLog& log, bool swapChroma) : m_log(log), m_swap(swapChroma) {}
    int Scale(const uint8_t* source, int sourceWidth, int sourceHeight, uint8_t* destination, int destinationWidth,
              int destinationHeight) override;

private:
    ScalerLog& m_log;
    bool m_swap;
};

PreviewScalerFactory RecordingScalerFactory(ScalerLog& log);

// Fails the next `failures` draws, then draws as usual.
class FailingGLSystem : public CGLSystem {
public:
    FailingGLSystem() : CGLSystem(kPreviewChannelCount) {}
    std::atomic<int> failures{0};
    int DrawPanes(int count, const int32_t* paneChannels, const int32_t* vertices, const float* texCoords,
                  int swapInterval, bool mark, const int32_t* postProcessIds) override
    {
        const int drawn = CGLSystem::DrawPanes(count, paneChannels, vertices, texCoords, swapInterval, mark,
                                               postProcessIds);
        if (failures > 0) {
            --failures;
            return 0;
        }
        return drawn;
    }
};

} // namespace xatest
