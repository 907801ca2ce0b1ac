#pragma once
// OpenGL output of one screen: one GLX context on the screen window, three
// 8-bit luminance textures (Y, U, V) per channel, YUV to RGB on the graphics
// card with an ARB fragment program, every pane drawn as a textured quad.
//
// Every operation runs under the lock the owner supplies at CreateContext;
// that lock is shared by the outputs of all screens, so at most one thread at
// a time has any screen's context current. Each operation makes the context
// current on the calling thread and releases it before it returns, so no
// context stays current on a thread that does not own it.
// Lock order: the preview's output lock, a preview channel lock, this lock.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/XaThread.h"
#include "platform/NativeWindow.h"
#include "station/video/PreviewTypes.h"

class CGLSystem {
public:
    // The only picture format: planar I420.
    static constexpr uint32_t kPlanarI420 = 0xFFF0;
    // What the maximum texture size reads before a context exists.
    static constexpr int kDefaultMaxTextureSize = 2048;

    explicit CGLSystem(int channelCount);
    virtual ~CGLSystem();
    CGLSystem(const CGLSystem&) = delete;
    CGLSystem& operator=(const CGLSystem&) = delete;

    // Creates the context on `window` of $DISPLAY; 1 on success, 0 when there
    // is no lock, no window, no display or no usable GL (LastError says why).
    int CreateContext(CCriticalSectionObject* lock, platform::NativeWindow window, int monitor);
    void Shutdown();

    int RecreateChannelTextures(int channel, int width, int height);
    bool ReleaseChannelTextures(int channel);
    // Overwrites the channel's textures with black (Y 0, U and V 127).
    bool ClearChannelTextures(int channel);
    // Uploads a width x height I420 picture; nothing happens when `length`
    // bytes do not hold the whole picture.
    void UploadPicture(int channel, const uint8_t* data, size_t length, int width, int height);

    // Draws `count` panes and swaps. paneChannels holds kMaxPanes entries,
    // vertices 8 ints and texCoords 8 floats per pane (corners top-left,
    // top-right, bottom-right, bottom-left), postProcessIds kPostProcessPanes.
    // 1 = drawn (or nothing to do, or the context could not be made current),
    // 0 = a draw call failed and the output should be re-created.
    virtual int DrawPanes(int count, const int32_t* paneChannels, const int32_t* vertices, const float* texCoords,
                  int swapInterval, bool mark, const int32_t* postProcessIds);

    // Dewarping: the first installed hook stays; marks are never cleared.
    void InstallPostProcess(PicturePostProcessProc proc, void* context);
    void MarkPostProcess(int channel);

    bool IsReady() const;
    int MaxTextureSize() const;
    int Monitor() const;
    platform::NativeWindow Window() const;
    CCriticalSectionObject* Lock() const { return m_lock; }
    int ChannelCount() const { return m_channelCount; }
    // Size of the channel's picture textures (0 x 0 = none).
    bool GetChannelTextureSize(int channel, int* width, int* height) const;
    std::string LastError() const;

    // Lowers the texture limit the card reports, so that tests can reach the
    // store's scaling path on a software rasteriser with a huge limit.
    void LimitMaxTextureSize(int limit);

private:
    struct ChannelRecord {
        uint32_t format = kPlanarI420;
        uint32_t textures[3] = {};
        int width = 0;
        int height = 0;
        float texCoords[8] = {0, 0, 1, 0, 1, 1, 0, 1};
        int32_t vertices[8] = {};
    };
    struct ChannelState {
        std::vector<uint8_t> saved; // latest picture, kept for the post-process hook
        bool postProcess = false;
    };
    struct Gl;           // GLX objects and extension entry points
    class CurrentScope;  // makes the context current for one operation

    bool ValidChannel(int channel) const { return channel >= 0 && channel < m_channelCount; }
    // Under the lock, with a ready output, a valid channel and the context
    // current: work(); false when any of these is missing.
    template <typename Work>
    bool InChannelContext(int channel, Work&& work);
    bool MakeCurrent();
    void ReleaseCurrent();
    bool LoadFragmentProgram();
    bool CreateRecordTextures(ChannelRecord& record, int width, int height);
    void DeleteRecordTextures(ChannelRecord& record);
    bool FillRecordBlack(ChannelRecord& record);
    void UploadRecord(ChannelRecord& record, const uint8_t* data, int width, int height);
    int RecreateTexturesLocked(int channel, int width, int height);
    void SavePictureForPostProcess(int channel, const uint8_t* data, int width, int height);
    bool DrawPostProcessed(int channel, int postProcessId, const int32_t* vertices, const float* texCoords);
    bool DrawQuad(const ChannelRecord& record);
    void DrawMark();
    void SetError(std::string text);

    const int m_channelCount;
    std::unique_ptr<Gl> m_gl;
    std::vector<ChannelRecord> m_records[2]; // [0] pictures, [1] post-processed pictures
    std::vector<ChannelState> m_channels;

    CCriticalSectionObject* m_lock = nullptr;
    platform::NativeWindow m_window = 0;
    int m_monitor = 0;
    bool m_ready = false;
    int m_maxTextureSize = kDefaultMaxTextureSize;
    int m_textureSizeLimit = 0;
    int m_swapInterval = -1;
    int m_clientWidth = 0;
    int m_clientHeight = 0;
    int m_currentDepth = 0;
    PicturePostProcessProc m_postProcess = nullptr;
    void* m_postProcessContext = nullptr;
    std::string m_lastError;
};
