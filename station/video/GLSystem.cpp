/*
 * Draws each channel's I420 pictures onto one X window through a GLX context. UploadPicture copies
 * the three planes into per-channel luminance textures, and DrawPanes draws every pane as a quad
 * whose fragment program turns Y, U and V into RGB. CreateContext must succeed first: it picks a
 * framebuffer config that matches the window's visual, loads the program and sets a pixel
 * projection, and Shutdown undoes all of this. Each public operation takes the owner's lock and
 * keeps the context current only for its own duration, through CurrentScope. Channels marked for
 * post-processing keep a copy of their latest picture, which the installed hook rewrites at draw
 * time into a second set of textures.
 */
#include "station/video/GLSystem.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glx.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include "common/I420Picture.h"
#include "platform/DebugOutput.h"
#include "platform/X11Display.h"

namespace {

// BT.601 video range to RGB with Y, U, V in 0..1; texture unit 0 = Y, 1 = U, 2 = V.
// The offsets are 128/255 and 16/255: the texture holds byte / 255, so 0.5 and
// 0.0625 would leave red and blue one to two steps too high.
constexpr char kYuvProgram[] =
    "!!ARBfp1.0PARAM c[3] = { { 0.50196081, 0.0627451 },{ 1.164, 0, 1.596, 2.0179999 },{ 1.164, -0.391, -0.81300002 } };"
    "TEMP R0;TEMP R1;TEX R0.x, fragment.texcoord[0], texture[2], 2D;ADD R1.z, R0.x, -c[0].x;"
    "TEX R1.x, fragment.texcoord[0], texture[0], 2D;TEX R0.x, fragment.texcoord[0], texture[1], 2D;"
    "ADD R1.x, R1, -c[0].y;ADD R1.y, R0.x, -c[0].x;DP3 result.color.x, R1, c[1];"
    "DP3 result.color.y, R1, c[2];DP3 result.color.z, R1, c[1].xwyw;END";

// Black in video terms: Y 0 and chroma 127 (not 128), as the textures are
// filled before the first picture arrives.
constexpr uint8_t kBlackLuma = 0;
constexpr uint8_t kBlackChroma = 127;

// glGetError returns one recorded flag per call, so it is called until it reports none, at most 16
// times. Draining first means the checks after a GL call see only that call's errors.
void DrainGlErrors()
{
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
}

template <typename T>
T Resolve(const char* name)
{
    // The result may be null when the driver lacks the name, and callers check for that.
    return reinterpret_cast<T>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
}

// Plane sizes of one record: Y, then the two quarter-size chroma planes.
struct PlaneSizes {
    int width[3];
    int height[3];
    // Byte offset of each plane in one contiguous buffer: Y at 0, U right after the luma, V after
    // the luma and one chroma plane.
    size_t offset[3];
};

PlaneSizes PlanesOf(int width, int height)
{
    const I420Layout layout = I420LayoutOf(width, height);
    const int cw = static_cast<int>(layout.chromaWidth);
    const int ch = static_cast<int>(layout.chromaHeight);
    // For 640 x 480 with 320 x 240 chroma planes (76800 bytes each), the offsets are 0, 307200 and
    // 384000.
    return {{width, cw, cw}, {height, ch, ch}, {0, layout.lumaSize, (layout.lumaSize + layout.chromaSize)}};
}

} // namespace

// Holds the X connection, the context and the program name, together with the entry points that
// LoadFragmentProgram resolves.
struct CGLSystem::Gl {
    platform::X11Connection display;
    GLXContext context = nullptr;
    GLuint program = 0;
    PFNGLACTIVETEXTUREPROC activeTexture = nullptr;
    PFNGLGENPROGRAMSARBPROC genPrograms = nullptr;
    PFNGLBINDPROGRAMARBPROC bindProgram = nullptr;
    PFNGLPROGRAMSTRINGARBPROC programString = nullptr;
    PFNGLDELETEPROGRAMSARBPROC deletePrograms = nullptr;
    PFNGLXSWAPINTERVALEXTPROC swapIntervalExt = nullptr;
    PFNGLXSWAPINTERVALMESAPROC swapIntervalMesa = nullptr;
};

// Makes the context current for one operation unless an enclosing operation
// of the same thread already did; the outermost scope releases it.
class CGLSystem::CurrentScope {
public:
    explicit CurrentScope(CGLSystem& system) : m_system(system)
    {
        // Only the outermost scope calls MakeCurrent and installs the X error trap; inner scopes
        // just count. On failure m_ok stays false, so the destructor leaves the depth unchanged.
        if (m_system.m_currentDepth == 0 && !m_system.MakeCurrent())
            return;
        if (m_system.m_currentDepth == 0)
            m_trap.emplace(m_system.m_gl->display.Get());
        ++m_system.m_currentDepth;
        m_ok = true;
    }
    ~CurrentScope()
    {
        if (!m_ok)
            return;
        // The context is released only when the depth is back to 0, so an enclosing scope keeps it
        // current.
        if (--m_system.m_currentDepth == 0)
            m_system.ReleaseCurrent();
    }
    bool Ok() const { return m_ok; }
    // X errors the driver met so far inside this operation (a window that
    // vanished under the context shows up here, not as a GL error).
    int XError() { return m_trap ? m_trap->Sync() : 0; }

private:
    CGLSystem& m_system;
    bool m_ok = false;
    // Xlib would end the process on an error of the driver's own requests.
    std::optional<platform::X11ErrorTrap> m_trap;
};

// A negative count becomes 0. Both record sets and the state vector get one entry per channel, so
// the bound in ValidChannel covers all three.
CGLSystem::CGLSystem(int channelCount)
    : m_channelCount(std::max(channelCount, 0)), m_gl(std::make_unique<Gl>()),
      m_records{std::vector<ChannelRecord>(m_channelCount), std::vector<ChannelRecord>(m_channelCount)},
      m_channels(m_channelCount)
{
}

CGLSystem::~CGLSystem()
{
    // m_lock is set only by CreateContext, so an output that never got one has nothing to shut
    // down.
    if (m_lock)
        Shutdown();
}

void CGLSystem::SetError(std::string text)
{
    platform::DebugOutputF("[GLSystem] %s", text.c_str());
    m_lastError = std::move(text);
}

std::string CGLSystem::LastError() const
{
    if (!m_lock)
        return m_lastError;
    CScopedLock lock(m_lock);
    return m_lastError;
}

bool CGLSystem::MakeCurrent()
{
    // Fails without any GL call when the display, the context or the window is missing, for
    // example after Shutdown.
    if (!m_gl->display || !m_gl->context || !m_window)
        return false;
    Display* display = m_gl->display.Get();
    platform::X11ErrorTrap trap(display);
    const Bool made = glXMakeContextCurrent(display, m_window, m_window, m_gl->context);
    // Sync waits for the server, so an X error caused by this request is counted now rather than
    // surfacing in a later call.
    const int error = trap.Sync();
    if (made && error == 0)
        return true;
    // The window went away or no longer fits the context; the draw reports
    // "nothing drawn" and the other operations fail.
    SetError("cannot make the context current on window 0x" + std::to_string(m_window) +
             " (X error " + std::to_string(error) + ")");
    // A context made current despite an X error is detached again, so it is not left current on
    // this thread.
    if (made)
        glXMakeContextCurrent(display, None, None, nullptr);
    return false;
}

void CGLSystem::ReleaseCurrent()
{
    if (m_gl->display)
        glXMakeContextCurrent(m_gl->display.Get(), None, None, nullptr);
}

int CGLSystem::CreateContext(CCriticalSectionObject* lock, platform::NativeWindow window, int monitor)
{
    if (!lock)
        return 0;
    // A second call replaces the old context; Shutdown runs under the old lock before the new one
    // is taken.
    if (m_ready)
        Shutdown();
    CScopedLock guard(lock);
    // The lock is kept even when creation fails below, so later calls take it and then find
    // m_ready false.
    m_lock = lock;
    if (!window) {
        SetError("no window to draw into");
        return 0;
    }
    std::string error;
    if (!m_gl->display.Open(&error)) {
        SetError(error);
        return 0;
    }
    Display* display = m_gl->display.Get();

    XWindowAttributes attributes{};
    GLXFBConfig config = nullptr;
    bool windowExists = false;
    {
        // Asking for the attributes of a window id that does not exist raises an X error, and the
        // trap turns it into a failed check.
        platform::X11ErrorTrap trap(display);
        windowExists = XGetWindowAttributes(display, window, &attributes) && trap.Sync() == 0;
    }
    if (!windowExists) {
        SetError("window 0x" + std::to_string(window) + " does not exist on the display");
        m_gl->display.Close();
        return 0;
    }
    {
        // The context must use the window's own visual; among its configs take
        // a double-buffered one, preferring one with a depth buffer.
        const VisualID visual = XVisualIDFromVisual(attributes.visual);
        int count = 0;
        GLXFBConfig* configs = glXGetFBConfigs(display, XScreenNumberOfScreen(attributes.screen), &count);
        int bestDepth = -1;
        for (int i = 0; i < count; ++i) {
            int visualId = 0, doubleBuffer = 0, drawable = 0, renderType = 0, depth = 0;
            glXGetFBConfigAttrib(display, configs[i], GLX_VISUAL_ID, &visualId);
            glXGetFBConfigAttrib(display, configs[i], GLX_DOUBLEBUFFER, &doubleBuffer);
            glXGetFBConfigAttrib(display, configs[i], GLX_DRAWABLE_TYPE, &drawable);
            glXGetFBConfigAttrib(display, configs[i], GLX_RENDER_TYPE, &renderType);
            glXGetFBConfigAttrib(display, configs[i], GLX_DEPTH_SIZE, &depth);
            if (static_cast<VisualID>(visualId) != visual || !doubleBuffer || !(drawable & GLX_WINDOW_BIT) ||
                !(renderType & GLX_RGBA_BIT))
                continue;
            // Scores: depth 16 gives 984, 24 gives 976 and 8 gives 8. So 16 wins, any depth of 16
            // or more beats a smaller one, and because bestDepth starts at -1 a config with no
            // depth buffer (score 0) is still taken when it is the only match.
            const int score = depth >= 16 ? 1000 - depth : depth; // 16 bits best, then more, then less
            if (score > bestDepth) {
                bestDepth = score;
                config = configs[i];
            }
        }
        if (configs)
            XFree(configs);
    }
    if (!config) {
        SetError("no double-buffered GLX configuration for the window's visual");
        m_gl->display.Close();
        return 0;
    }
    // Direct rendering is requested, and the context shares objects with no other context.
    m_gl->context = glXCreateNewContext(display, config, GLX_RGBA_TYPE, nullptr, True);
    if (!m_gl->context) {
        SetError("glXCreateNewContext failed");
        m_gl->display.Close();
        return 0;
    }
    m_window = window;
    if (!MakeCurrent()) {
        glXDestroyContext(display, m_gl->context);
        m_gl->context = nullptr;
        m_gl->display.Close();
        m_window = 0;
        return 0;
    }

    // glGetString needs a current context, so the program is loaded only after MakeCurrent has
    // succeeded.
    const bool programOk = LoadFragmentProgram();
    if (programOk) {
        m_clientWidth = attributes.width;
        m_clientHeight = attributes.height;
        glViewport(0, 0, m_clientWidth, m_clientHeight);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // Origin top left, y downwards, one unit per window pixel.
        glOrtho(0, m_clientWidth, m_clientHeight, 0, 1, -1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glShadeModel(GL_SMOOTH);
        glClearColor(0, 0, 0, 0.5f);
        glClearDepth(1);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
        GLint maxSize = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
        // A driver that reports 0 or less falls back to 2048.
        m_maxTextureSize = maxSize > 0 ? maxSize : kDefaultMaxTextureSize;
    }
    // The context is released on both paths, so it never stays current on the creating thread.
    ReleaseCurrent();
    if (!programOk) {
        glXDestroyContext(display, m_gl->context);
        m_gl->context = nullptr;
        m_gl->display.Close();
        m_window = 0;
        return 0;
    }
    m_monitor = monitor;
    // -1 differs from any interval a caller normally passes, so the first DrawPanes sets the swap
    // interval.
    m_swapInterval = -1;
    m_ready = true;
    return 1;
}

bool CGLSystem::LoadFragmentProgram()
{
    Gl& gl = *m_gl;
    gl.activeTexture = Resolve<PFNGLACTIVETEXTUREPROC>("glActiveTexture");
    gl.genPrograms = Resolve<PFNGLGENPROGRAMSARBPROC>("glGenProgramsARB");
    gl.bindProgram = Resolve<PFNGLBINDPROGRAMARBPROC>("glBindProgramARB");
    gl.programString = Resolve<PFNGLPROGRAMSTRINGARBPROC>("glProgramStringARB");
    gl.deletePrograms = Resolve<PFNGLDELETEPROGRAMSARBPROC>("glDeleteProgramsARB");
    const char* glxExtensions = glXQueryExtensionsString(gl.display.Get(), DefaultScreen(gl.display.Get()));
    const std::string extensions = glxExtensions ? glxExtensions : "";
    // Swap-control functions are looked up only when the extension is advertised, because a name
    // lookup alone can return a non-null pointer for a function the driver does not implement.
    gl.swapIntervalExt = extensions.find("GLX_EXT_swap_control") != std::string::npos
                             ? Resolve<PFNGLXSWAPINTERVALEXTPROC>("glXSwapIntervalEXT")
                             : nullptr;
    gl.swapIntervalMesa = extensions.find("GLX_MESA_swap_control") != std::string::npos
                              ? Resolve<PFNGLXSWAPINTERVALMESAPROC>("glXSwapIntervalMESA")
                              : nullptr;
    const char* glExtensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    // The extension and all five entry points are required; if any one is missing, creation fails.
    if (!glExtensions || !std::strstr(glExtensions, "GL_ARB_fragment_program") || !gl.activeTexture ||
        !gl.genPrograms || !gl.bindProgram || !gl.programString || !gl.deletePrograms) {
        SetError("the OpenGL driver offers no GL_ARB_fragment_program");
        return false;
    }
    DrainGlErrors();
    gl.genPrograms(1, &gl.program);
    gl.bindProgram(GL_FRAGMENT_PROGRAM_ARB, gl.program);
    // The length excludes the terminating NUL of the array.
    gl.programString(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, sizeof(kYuvProgram) - 1, kYuvProgram);
    // The error is read before the unbind, so it belongs to loading the program string.
    const GLenum error = glGetError();
    gl.bindProgram(GL_FRAGMENT_PROGRAM_ARB, 0);
    if (error != GL_NO_ERROR) {
        const char* text = reinterpret_cast<const char*>(glGetString(GL_PROGRAM_ERROR_STRING_ARB));
        SetError(std::string("the YUV fragment program was refused: ") + (text ? text : "?"));
        gl.deletePrograms(1, &gl.program);
        gl.program = 0;
        return false;
    }
    return true;
}

void CGLSystem::Shutdown()
{
    if (!m_lock)
        return;
    CScopedLock guard(m_lock);
    // GL objects are deleted only if the context can still be made current; the saved pictures and
    // the sizes are reset either way.
    if (m_ready && m_window && m_gl->display && m_gl->context) {
        CurrentScope current(*this);
        for (int c = 0; c < m_channelCount; ++c) {
            m_channels[c].saved = {};
            if (current.Ok()) {
                DeleteRecordTextures(m_records[0][c]);
                DeleteRecordTextures(m_records[1][c]);
            }
            m_records[0][c].width = m_records[0][c].height = 0;
            m_records[1][c].width = m_records[1][c].height = 0;
        }
        if (current.Ok() && m_gl->program) {
            m_gl->deletePrograms(1, &m_gl->program);
            m_gl->program = 0;
        }
    }
    // The context is destroyed even when it could not be made current above.
    if (m_gl->context && m_gl->display) {
        ReleaseCurrent();
        glXDestroyContext(m_gl->display.Get(), m_gl->context);
    }
    m_gl->context = nullptr;
    m_gl->program = 0;
    m_gl->display.Close();
    m_currentDepth = 0;
    m_window = 0;
    m_ready = false;
    // Texture names belonged to the context that is gone.
    for (auto& set : m_records)
        for (auto& record : set)
            std::fill(std::begin(record.textures), std::end(record.textures), 0u);
}

void CGLSystem::DeleteRecordTextures(ChannelRecord& record)
{
    for (auto& name : record.textures) {
        // glIsTexture skips names the current context does not know; every slot ends as 0 either
        // way.
        if (name && glIsTexture(name))
            glDeleteTextures(1, &name);
        name = 0;
    }
}

bool CGLSystem::CreateRecordTextures(ChannelRecord& record, int width, int height)
{
    DeleteRecordTextures(record);
    // The sizes are cleared first, so a failure below leaves the record reading as empty and
    // DrawPanes skips it.
    record.width = record.height = 0;
    DrainGlErrors();
    glGenTextures(3, record.textures);
    // A 0 first name means generation failed; the pending error is cleared so it does not reach a
    // later check.
    if (record.textures[0] == 0) {
        glGetError();
        return false;
    }
    const PlaneSizes planes = PlanesOf(width, height);
    const GLfloat lumaBorder[4] = {0, 0, 0, 0};
    const GLfloat chromaBorder[4] = {0.5f, 0, 0, 0};
    for (int p = 0; p < 3; ++p) {
        glBindTexture(GL_TEXTURE_2D, record.textures[p]);
        // A null pointer only allocates the storage; the content stays undefined until
        // FillRecordBlack or UploadRecord writes it. Plane 0 is full size and planes 1 and 2 are
        // chroma size.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE, planes.width[p], planes.height[p], 0, GL_LUMINANCE,
                     GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, p == 0 ? lumaBorder : chromaBorder);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    if (glGetError() != GL_NO_ERROR) {
        // Too large for the card, or out of memory: the channel stays without
        // textures and its panes are not drawn.
        DeleteRecordTextures(record);
        return false;
    }
    record.width = width;
    record.height = height;
    record.format = kPlanarI420;
    return true;
}

bool CGLSystem::FillRecordBlack(ChannelRecord& record)
{
    // Needs allocated textures with a size, so a record left by a failed CreateRecordTextures is
    // not touched.
    if (!record.textures[0] || record.width <= 0 || record.height <= 0)
        return false;
    const PlaneSizes planes = PlanesOf(record.width, record.height);
    // One buffer sized for the luma plane serves all three planes, because the chroma planes are
    // no larger. It is refilled with the chroma value once, before plane 1.
    std::vector<uint8_t> buffer(size_t(planes.width[0]) * planes.height[0], kBlackLuma);
    // Rows of odd-width planes are not 4-byte aligned.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (int p = 0; p < 3; ++p) {
        if (p == 1)
            std::fill(buffer.begin(), buffer.end(), kBlackChroma);
        glBindTexture(GL_TEXTURE_2D, record.textures[p]);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, planes.width[p], planes.height[p], GL_LUMINANCE, GL_UNSIGNED_BYTE,
                        buffer.data());
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    return glGetError() == GL_NO_ERROR;
}

void CGLSystem::UploadRecord(ChannelRecord& record, const uint8_t* data, int width, int height)
{
    const PlaneSizes planes = PlanesOf(width, height);
    // The I420 buffer packs its rows tightly with no row padding, so unpacking must not assume
    // 4-byte rows.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (int p = 0; p < 3; ++p) {
        glBindTexture(GL_TEXTURE_2D, record.textures[p]);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, planes.width[p], planes.height[p], GL_LUMINANCE, GL_UNSIGNED_BYTE,
                        data + planes.offset[p]);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
}

int CGLSystem::RecreateTexturesLocked(int channel, int width, int height)
{
    CurrentScope current(*this);
    if (!current.Ok())
        return 0;
    // The post-processed set is built only for marked channels. Because ok stands last in the
    // second expression, a failure in the first set does not skip the second set.
    bool ok = CreateRecordTextures(m_records[0][channel], width, height) &&
              FillRecordBlack(m_records[0][channel]);
    if (m_channels[channel].postProcess)
        ok = CreateRecordTextures(m_records[1][channel], width, height) &&
             FillRecordBlack(m_records[1][channel]) && ok;
    return ok ? 1 : 0;
}

int CGLSystem::RecreateChannelTextures(int channel, int width, int height)
{
    if (!m_lock)
        return 0;
    CScopedLock guard(m_lock);
    // A zero or negative size is refused before any GL call.
    if (!m_ready || !ValidChannel(channel) || width <= 0 || height <= 0)
        return 0;
    return RecreateTexturesLocked(channel, width, height);
}

template <typename Work>
bool CGLSystem::InChannelContext(int channel, Work&& work)
{
    if (!m_lock)
        return false;
    CScopedLock guard(m_lock);
    if (!m_ready || !ValidChannel(channel))
        return false;
    CurrentScope current(*this);
    return current.Ok() && work();
}

bool CGLSystem::ReleaseChannelTextures(int channel)
{
    return InChannelContext(channel, [&] {
        for (auto& set : m_records) {
            DeleteRecordTextures(set[channel]);
            set[channel].width = set[channel].height = 0;
        }
        return true;
    });
}

bool CGLSystem::ClearChannelTextures(int channel)
{
    return InChannelContext(channel, [&] {
        bool ok = true;
        for (auto& set : m_records)
            if (set[channel].textures[0] && set[channel].width > 0)
                ok = FillRecordBlack(set[channel]) && ok;
        return ok;
    });
}

void CGLSystem::UploadPicture(int channel, const uint8_t* data, size_t length, int width, int height)
{
    if (!m_lock || !data)
        return;
    CScopedLock guard(m_lock);
    // Pictures of a size that IsPictureSizeAllowed refuses, and buffers that are too short, are
    // dropped without an error. With half-size chroma, 640 x 480 needs 460800 bytes.
    if (!m_ready || !ValidChannel(channel) || !IsPictureSizeAllowed(width, height) ||
        length < GetI420BufferSize(width, height))
        return;
    {
        CurrentScope current(*this);
        if (!current.Ok())
            return;
        ChannelRecord& record = m_records[0][channel];
        // The textures are re-created whenever the size or the format changes, so the first
        // picture and each size change cost one allocation.
        if (!record.textures[0] || record.width != width || record.height != height ||
            record.format != kPlanarI420) {
            if (!CreateRecordTextures(record, width, height))
                return;
        }
        UploadRecord(record, data, width, height);
    }
    // Runs after the scope has closed but still under the lock; it may open its own scope to
    // re-create textures.
    SavePictureForPostProcess(channel, data, width, height);
}

void CGLSystem::SavePictureForPostProcess(int channel, const uint8_t* data, int width, int height)
{
    ChannelState& state = m_channels[channel];
    // A 4 x 3 picture is the placeholder some sources send before the first
    // real one; there is nothing in it to dewarp.
    if (!state.postProcess || (width == 4 && height == 3))
        return;
    const ChannelRecord& record = m_records[0][channel];
    if (!record.textures[0] || record.width != width || record.height != height)
        RecreateTexturesLocked(channel, width, height);
    const size_t length = GetI420BufferSize(width, height);
    // The whole picture is copied, so the hook later works on a buffer owned here and not on the
    // caller's data.
    state.saved.assign(data, data + length);
}

void CGLSystem::InstallPostProcess(PicturePostProcessProc proc, void* context)
{
    // The lock pointer is read once, so Enter and Leave pair on the same object.
    CCriticalSectionObject* lock = m_lock;
    if (lock)
        lock->Enter();
    if (!m_postProcess) {
        m_postProcess = proc;
        m_postProcessContext = context;
    }
    if (lock)
        lock->Leave();
}

void CGLSystem::MarkPostProcess(int channel)
{
    if (!ValidChannel(channel))
        return;
    CCriticalSectionObject* lock = m_lock;
    if (lock)
        lock->Enter();
    m_channels[channel].postProcess = true;
    if (lock)
        lock->Leave();
}

bool CGLSystem::DrawQuad(const ChannelRecord& record)
{
    Gl& gl = *m_gl;
    // The program reads units 0, 1 and 2 as Y, U and V, so each plane is bound to its unit. Unit 0
    // is then made active again for the texture calls that follow.
    glEnable(GL_FRAGMENT_PROGRAM_ARB);
    gl.bindProgram(GL_FRAGMENT_PROGRAM_ARB, gl.program);
    for (int unit = 0; unit < 3; ++unit) {
        gl.activeTexture(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_2D, record.textures[unit]);
    }
    gl.activeTexture(GL_TEXTURE0);
    // The client arrays point into the record, which is why callers copy the pane's corners into
    // it first; GL_QUADS takes the four corners in the order given.
    glVertexPointer(2, GL_INT, 0, record.vertices);
    glTexCoordPointer(2, GL_FLOAT, 0, record.texCoords);
    glDrawArrays(GL_QUADS, 0, 4);
    glDisable(GL_FRAGMENT_PROGRAM_ARB);
    gl.bindProgram(GL_FRAGMENT_PROGRAM_ARB, 0);
    return glGetError() == GL_NO_ERROR;
}

bool CGLSystem::DrawPostProcessed(int channel, int postProcessId, const int32_t* vertices, const float* texCoords)
{
    ChannelRecord& source = m_records[0][channel];
    // The hook gets a copy, so the kept picture stays raw for the next draw and for other panes of
    // the same channel.
    std::vector<uint8_t> copy = m_channels[channel].saved;
    const int length = static_cast<int>(copy.size());
    if (!m_postProcess(postProcessId, copy.data(), source.width, source.height, m_postProcessContext, length)) {
        // Not processed: the picture as it is, with the pane's own zoom.
        std::copy(vertices, vertices + 8, source.vertices);
        std::copy(texCoords, texCoords + 8, source.texCoords);
        return DrawQuad(source);
    }
    ChannelRecord& processed = m_records[1][channel];
    if (!processed.textures[0] || processed.width != source.width || processed.height != source.height) {
        if (!CreateRecordTextures(processed, source.width, source.height))
            return true; // nothing to draw this time, not a failed draw
    }
    UploadRecord(processed, copy.data(), source.width, source.height);
    // The processed picture already holds the view, so it is drawn whole with coordinates 0 to 1
    // instead of the pane's crop.
    static constexpr float kFull[8] = {0, 0, 1, 0, 1, 1, 0, 1};
    std::copy(std::begin(kFull), std::end(kFull), processed.texCoords);
    std::copy(vertices, vertices + 8, processed.vertices);
    return DrawQuad(processed);
}

void CGLSystem::DrawMark()
{
    glColor4ub(255, 0, 0, 255);
    glBegin(GL_LINES);
    glVertex2i(0, 0);
    // Draws a red X from corner to corner of the whole window, then sets the current colour back
    // to white.
    glVertex2i(m_clientWidth, m_clientHeight);
    glVertex2i(m_clientWidth, 0);
    glVertex2i(0, m_clientHeight);
    glEnd();
    glColor4ub(255, 255, 255, 255);
}

int CGLSystem::DrawPanes(int count, const int32_t* paneChannels, const int32_t* vertices, const float* texCoords,
                         int swapInterval, bool mark, const int32_t* postProcessIds)
{
    // Bad arguments return 1 rather than 0, so the caller does not re-create the output because of
    // them.
    if (!paneChannels || !vertices || !texCoords || !postProcessIds || count < 0)
        return 1;
    if (!m_lock)
        return 1;
    CScopedLock guard(m_lock);
    if (!m_ready)
        return 1;
    CurrentScope current(*this);
    if (!current.Ok())
        return 1;
    Gl& gl = *m_gl;
    Display* display = gl.display.Get();
    // The interval is sent only when it changes, and any nonzero value is sent as 1.
    if (swapInterval != m_swapInterval) {
        // 0: the 33 ms tick must not wait for the vertical retrace.
        if (gl.swapIntervalExt)
            gl.swapIntervalExt(display, m_window, swapInterval != 0);
        else if (gl.swapIntervalMesa)
            gl.swapIntervalMesa(swapInterval != 0);
        m_swapInterval = swapInterval;
    }
    DrainGlErrors();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    glClearColor(0, 0, 0, 0.5f);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnable(GL_TEXTURE_2D);

    bool failed = false;
    // At most kMaxPanes panes are drawn whatever count says, and the first failed draw stops the
    // loop.
    const int panes = std::min(count, kMaxPanes);
    for (int i = 0; i < panes && !failed; ++i) {
        const int channel = paneChannels[i];
        if (!ValidChannel(channel))
            continue;
        ChannelRecord& record = m_records[0][channel];
        const ChannelRecord& processed = m_records[1][channel];
        // A pane is drawn when either set holds textures with a size; a channel whose upload never
        // succeeded is skipped.
        const bool hasTextures = (record.textures[0] && record.width > 0 && record.height > 0) ||
                                 (processed.textures[0] && processed.width > 0 && processed.height > 0);
        if (!hasTextures)
            continue;
        // Only the first kPostProcessPanes panes can carry a hook id; -1 means the pane is drawn
        // as it is.
        const int postId = i < kPostProcessPanes ? postProcessIds[i] : -1;
        if (m_postProcess && m_channels[channel].postProcess && postId != -1) {
            // Without a saved picture or source textures the pane is skipped, not drawn raw.
            if (m_channels[channel].saved.empty() || !record.textures[0])
                continue;
            // The corners of pane i are the 8 values starting at 8 * i; for pane 2 that is entries
            // 16 to 23.
            failed = !DrawPostProcessed(channel, postId, vertices + 8 * i, texCoords + 8 * i);
            continue;
        }
        if (!record.textures[0])
            continue;
        std::copy(texCoords + 8 * i, texCoords + 8 * i + 8, record.texCoords);
        std::copy(vertices + 8 * i, vertices + 8 * i + 8, record.vertices);
        failed = !DrawQuad(record);
    }
    glDisable(GL_TEXTURE_2D);
    if (mark)
        DrawMark();
    // After a failure the back buffer is cleared and not swapped, so the last good frame stays on
    // the window and the 0 returned asks the caller to re-create the output.
    if (failed) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glLoadIdentity();
        glClearColor(0, 0, 0, 0.5f);
    }
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    if (!failed) {
        glXSwapBuffers(display, m_window);
        // The picture is on the window once the server has handled the swap;
        // screen grabs and the next tick see the same frame.
        if (const int error = current.XError())
            SetError("the window went away while drawing (X error " + std::to_string(error) + ")");
    }
    // Clears any error still pending, so the next operation starts with none.
    glGetError();
    return failed ? 0 : 1;
}

bool CGLSystem::IsReady() const
{
    if (!m_lock)
        return false;
    CScopedLock guard(m_lock);
    return m_ready;
}

int CGLSystem::MaxTextureSize() const
{
    if (!m_lock)
        return m_textureSizeLimit > 0 ? std::min(m_textureSizeLimit, int(kDefaultMaxTextureSize))
                                      : kDefaultMaxTextureSize;
    CScopedLock guard(m_lock);
    return m_textureSizeLimit > 0 ? std::min(m_textureSizeLimit, m_maxTextureSize) : m_maxTextureSize;
}

void CGLSystem::LimitMaxTextureSize(int limit)
{
    m_textureSizeLimit = limit;
}

int CGLSystem::Monitor() const
{
    return m_monitor;
}

platform::NativeWindow CGLSystem::Window() const
{
    if (!m_lock)
        return m_window;
    CScopedLock guard(m_lock);
    return m_window;
}

bool CGLSystem::GetChannelTextureSize(int channel, int* width, int* height) const
{
    if (!ValidChannel(channel) || !width || !height)
        return false;
    if (m_lock)
        m_lock->Enter();
    *width = m_records[0][channel].width;
    *height = m_records[0][channel].height;
    if (m_lock)
        m_lock->Leave();
    return true;
}
