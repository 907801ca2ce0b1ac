/*
 * Wraps the renderer in a simpler drawing interface. Frames go to channel 0, and overlay calls
 * give shapes and text in the caller's reference coordinates, which Scaled maps onto the back
 * buffer before the painter draws them. A callback registered at construction forwards each
 * renderer draw to the user's callback. Draw3DScene turns model positions into world matrices and
 * steps each model's glow up or down. A scene made at the first such call then draws the models
 * into the back buffer.
 */
#include "renderer/UDP3DDrawHelper.h"

#include <QString>

#include <algorithm>
#include <cstring>
#include <vector>

#include "renderer/RendererLog.h"
#include "renderer/UDP3DScene.h"

namespace {

constexpr float kPi = 3.14159265358979f;
// Near and far clip distances passed to the projection.
constexpr float kNear = 0.2f;
constexpr float kFar = 210.0f;

// The caller's 8-bit text (UTF-8 here, the C runtime's multibyte text on
// Windows) as the painter's wide text.
std::wstring Widen(const char* text)
{
    // A null pointer yields empty text; otherwise the bytes are decoded as UTF-8.
    return text == nullptr ? std::wstring() : QString::fromUtf8(text).toStdWString();
}

} // namespace

CUDP3DDrawHelper::CUDP3DDrawHelper()
{
    // Registers this object as the context that the static trampoline casts back to.
    CD3DRenderer::SetDrawCallback(&CUDP3DDrawHelper::OnRendererDraw, this);
}

CUDP3DDrawHelper::CUDP3DDrawHelper(SystemFactory factory, std::string settingsPath)
    : CD3DRenderer(std::move(factory), std::move(settingsPath))
{
    CD3DRenderer::SetDrawCallback(&CUDP3DDrawHelper::OnRendererDraw, this);
}

CUDP3DDrawHelper::~CUDP3DDrawHelper()
{
    // The registration is cleared before the scene is dropped and the base class is destroyed.
    CD3DRenderer::SetDrawCallback(nullptr, nullptr);
    m_scene.reset();
}

void CUDP3DDrawHelper::OnRendererDraw(IGraphicsPainter*, const RendererDrawInfo*, void* context)
{
    auto* self = static_cast<CUDP3DDrawHelper*>(context);
    // The painter and draw info are ignored. The user callback gets only the data stored with it,
    // and nothing runs while no callback is set.
    if (self->m_userDraw != nullptr)
        self->m_userDraw(self->m_userData);
}

bool CUDP3DDrawHelper::Init(platform::NativeWindow window)
{
    // The caller learns of a failed renderer from drawing that shows nothing.
    CD3DRenderer::Init(window, 0, false);
    return true;
}

void CUDP3DDrawHelper::SetDrawCallback(void (*draw)(void*), void* data)
{
    m_userDraw = draw;
    m_userData = data;
}

void CUDP3DDrawHelper::WindowResized()
{
    CD3DRenderer::WindowResized();
}

int* CUDP3DDrawHelper::GetBackBufferSize(int size[2])
{
    BackBufferSize(size[0], size[1]);
    return size;
}

RendererFontDesc CUDP3DDrawHelper::Font()
{
    RendererFontDesc font;
    std::strncpy(font.faceName, "Arial", sizeof font.faceName - 1);
    font.size = 12;
    font.bold = 1;
    font.italic = 0;
    return font;
}

bool CUDP3DDrawHelper::GetTextExtent(const char* text, int size[2])
{
    const std::wstring wide = Widen(text);
    const RendererFontDesc font = Font();
    // Measured with the same font DrawText uses, so the extent matches what is drawn.
    return Painter().GetTextExtent(wide.c_str(), static_cast<int>(wide.size()), &font, size);
}

bool CUDP3DDrawHelper::UpdateFrame(int width, int height, int format, int flag, const uint8_t* i420)
{
    if (format != kFormatI420 || flag != 0) {
        XAR_LOG("Unsupported input format.\n");
        return false;
    }
    UpdateChannelFrame(0, i420, width, height);
    return true;
}

PainterPoint CUDP3DDrawHelper::Scaled(int refWidth, int refHeight, int x, int y)
{
    int width = 0, height = 0;
    BackBufferSize(width, height);
    // A zero reference size leaves the point unscaled instead of dividing by zero.
    if (refWidth == 0 || refHeight == 0)
        return {x, y};
    // Products are taken in 64 bits and truncated toward zero. Example: with reference size 1920
    // by 1080 and back buffer 960 by 540, the point (101, 50) becomes (50, 25).
    return {static_cast<int32_t>(int64_t(x) * width / refWidth), static_cast<int32_t>(int64_t(y) * height / refHeight)};
}

bool CUDP3DDrawHelper::DrawRectList(int refWidth, int refHeight, const int* rects, int count, unsigned alpha,
                                    COLORREF colour)
{
    if (rects == nullptr || count < 1) {
        XAR_LOG("DrawRectList: Invalid input.\n");
        return false;
    }
    for (int i = 0; i < count; ++i) {
        // Each rectangle takes four ints, left, top, right and bottom, and each corner is scaled
        // on its own. Only the low byte of alpha is used, so 0x1FF draws at 255.
        const int* r = rects + 4 * i;
        const PainterPoint a = Scaled(refWidth, refHeight, r[0], r[1]);
        const PainterPoint b = Scaled(refWidth, refHeight, r[2], r[3]);
        const PainterRect rect{a.x, a.y, b.x, b.y};
        Painter().FillRect(&rect, colour, static_cast<int>(alpha & 0xFF));
    }
    return true;
}

bool CUDP3DDrawHelper::DrawPolygonList(int refWidth, int refHeight, const unsigned* polygons, int count,
                                       unsigned fillBitmapId, unsigned alpha, COLORREF colour)
{
    if (polygons == nullptr || count < 1) {
        XAR_LOG("DrawPolygonList: Invalid input.\n");
        return false;
    }
    // The list: per polygon its point count, then that many x, y pairs.
    std::vector<std::vector<PainterPoint>> outlines;
    // Every outline is parsed and checked before anything is drawn, so one bad point count draws
    // none of the list. Example: {3, six coordinates, 4, ...} puts the second polygon's count at
    // index 7.
    size_t at = 0;
    for (int i = 0; i < count; ++i) {
        const unsigned points = polygons[at];
        if (points > unsigned(kMaxPolygonPoints)) {
            XAR_LOG("DrawPolygonList: Invalid input.\n");
            return false;
        }
        std::vector<PainterPoint> outline;
        for (unsigned p = 0; p < points; ++p)
            outline.push_back(Scaled(refWidth, refHeight, static_cast<int>(polygons[at + 1 + 2 * p]),
                                     static_cast<int>(polygons[at + 2 + 2 * p])));
        outlines.push_back(std::move(outline));
        at += 1 + 2 * size_t(points);
    }
    // The fill bitmap is selected only for these fills and is reset to 0 afterwards.
    Painter().SelectFillBitmap(fillBitmapId);
    for (const auto& outline : outlines)
        Painter().FillPolygon(outline.data(), static_cast<int>(outline.size()), colour, static_cast<int>(alpha & 0xFF));
    Painter().SelectFillBitmap(0);
    return true;
}

bool CUDP3DDrawHelper::DrawPoint(int refWidth, int refHeight, int x, int y, double half, unsigned alpha,
                                 COLORREF colour)
{
    // The corners are truncated toward zero before scaling: x 10 with half 2.5 spans 7 to 12.
    const PainterPoint a = Scaled(refWidth, refHeight, static_cast<int>(x - half), static_cast<int>(y - half));
    const PainterPoint b = Scaled(refWidth, refHeight, static_cast<int>(x + half), static_cast<int>(y + half));
    const PainterRect rect{a.x, a.y, b.x, b.y};
    Painter().FillRect(&rect, colour, static_cast<int>(alpha & 0xFF));
    return true;
}

bool CUDP3DDrawHelper::DrawLines(int refWidth, int refHeight, const int* points, int count, COLORREF colour)
{
    // count is the number of x, y pairs, so fewer than two points draw nothing.
    if (points == nullptr || count < 2)
        return false;
    std::vector<PainterPoint> scaled;
    for (int i = 0; i < count; ++i)
        scaled.push_back(Scaled(refWidth, refHeight, points[2 * i], points[2 * i + 1]));
    Painter().DrawLines(scaled.data(), count, colour);
    return true;
}

bool CUDP3DDrawHelper::DrawText(UDP3DTextRecord text)
{
    const std::wstring wide = Widen(text.text);
    const PainterPoint at = Scaled(text.refWidth, text.refHeight, text.x, text.y);
    const RendererFontDesc font = Font();
    // Fully opaque text, outlined in colour 0, with no background.
    RendererTextStyle style;
    style.textColour = text.colour;
    style.outlineColour = 0;
    style.textAlpha = 255;
    style.backgroundAlpha = 0;
    style.outline = 1;
    Painter().DrawText(wide.c_str(), static_cast<int>(wide.size()), &at, &font, &style);
    return true;
}

bool CUDP3DDrawHelper::Render()
{
    CD3DRenderer::Render(0);
    return true;
}

udp3d::Matrix CUDP3DDrawHelper::Projection(float fovDegrees, int width, int height)
{
    // The aspect passed is height over width, and a zero or negative width gives 1. Example: 1920
    // by 1080 gives 0.5625.
    const float aspect = width > 0 ? float(height) / float(width) : 1.0f;
    return udp3d::PerspectiveFovRH(fovDegrees * kPi / 180, aspect, kNear, kFar);
}

bool CUDP3DDrawHelper::DrawModel(int index, UDP3DModel& model)
{
    if (index < 0 || index >= kMaxModels) {
        XAR_LOG("iModelIdx(%d) is out of max support amount (%d).\n", index, kMaxModels);
        return false;
    }
    const udp3d::Matrix world = udp3d::ModelMatrix(model.angle, model.x, model.y);
    // The world matrix is written back into the caller's model, where Draw3DScene reads it.
    std::copy(world.begin(), world.end(), model.world);
    int& steps = m_glowSteps[index];
    // The counter moves one step per call toward kGlowSteps while the model is highlighted and
    // toward 0 otherwise. So the glow rises and falls over several calls.
    steps = model.highlight != 0 ? std::min(kGlowSteps, steps + 1) : std::max(0, steps - 1);
    return true;
}

float CUDP3DDrawHelper::Emissive(int model) const
{
    const int steps = m_glowSteps[model];
    // A full counter gives kMaxGlow; below that, the glow is the step count times kGlowStep.
    return steps == kGlowSteps ? kMaxGlow : float(steps) * kGlowStep;
}

int CUDP3DDrawHelper::Draw3DScene(float distance, float tilt, float fov, int, int, unsigned count,
                                  UDP3DModel* models)
{
    int width = 0, height = 0;
    BackBufferSize(width, height);
    std::vector<CUDP3DScene::Model> drawn;
    // Models at or past kMaxModels fail DrawModel and are skipped. The two unnamed arguments are
    // not used.
    for (unsigned i = 0; models != nullptr && i < count; ++i) {
        if (!DrawModel(static_cast<int>(i), models[i]))
            continue;
        udp3d::Matrix world;
        std::copy(models[i].world, models[i].world + 16, world.begin());
        drawn.push_back({world, static_cast<int>(i), Emissive(static_cast<int>(i))});
    }
    QImage* target = DrawingBackBuffer();
    // Without a back buffer being drawn, nothing is drawn, though the glow counters have already
    // moved. The result is 0 either way.
    if (target == nullptr)
        return 0;
    if (!m_scene)
        m_scene = std::make_unique<CUDP3DScene>();
    m_scene->Draw(*target, Projection(fov, width, height), udp3d::ViewMatrix(distance, tilt), drawn);
    return 0;
}
