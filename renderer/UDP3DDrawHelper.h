#pragma once
// The renderer library's 3D calibration drawer: a renderer (channel 0 shows
// the caller's picture) whose draw callback calls the caller's draw function,
// in which the caller draws 2D marks scaled from its reference resolution and
// the 3D scene (ground grid, up to two person models) on OpenGL.
//
// Used from one thread; no locks of its own.
#include <memory>
#include <string>

#include "renderer/D3DRenderer.h"
#include "renderer/IUDP3DDrawHelper.h"
#include "renderer/UDP3DMath.h"

class CUDP3DScene;

class CUDP3DDrawHelper : public IUDP3DDrawHelper, public CD3DRenderer {
public:
    static constexpr int kMaxModels = 2;
    static constexpr int kMaxPolygonPoints = 40;
    // Emissive glow of a highlighted model: rises and falls by this step,
    // six steps from none to full. Counted in whole steps, so the fade ends
    // at exactly 0 after six draws.
    static constexpr float kGlowStep = 0.05f;
    static constexpr int kGlowSteps = 6;
    static constexpr float kMaxGlow = 0.3f;

    CUDP3DDrawHelper();
    CUDP3DDrawHelper(SystemFactory factory, std::string settingsPath);
    ~CUDP3DDrawHelper();

    bool Init(platform::NativeWindow window) override;
    void SetDrawCallback(void (*draw)(void*), void* data) override;
    void WindowResized() override;
    int* GetBackBufferSize(int size[2]) override;
    bool GetTextExtent(const char* text, int size[2]) override;
    bool UpdateFrame(int width, int height, int format, int flag, const uint8_t* i420) override;
    bool DrawRectList(int refWidth, int refHeight, const int* rects, int count, unsigned alpha,
                      COLORREF colour) override;
    bool DrawPolygonList(int refWidth, int refHeight, const unsigned* polygons, int count, unsigned fillBitmapId,
                         unsigned alpha, COLORREF colour) override;
    bool DrawPoint(int refWidth, int refHeight, int x, int y, double half, unsigned alpha, COLORREF colour) override;
    bool DrawLines(int refWidth, int refHeight, const int* points, int count, COLORREF colour) override;
    bool DrawText(UDP3DTextRecord text) override;
    bool Render() override;
    int Draw3DScene(float distance, float tilt, float fov, int, int, unsigned count, UDP3DModel* models) override;

    // The glow of a model's material now (0 to 0.3).
    float Emissive(int model) const;
    // Projection of the scene for a back buffer of that size.
    static udp3d::Matrix Projection(float fovDegrees, int width, int height);

private:
    static void OnRendererDraw(IGraphicsPainter* painter, const RendererDrawInfo* info, void* context);
    // The model's matrix into its record and its glow one step on; false
    // (logged) for an index beyond the two models.
    bool DrawModel(int index, UDP3DModel& model);
    PainterPoint Scaled(int refWidth, int refHeight, int x, int y);
    static RendererFontDesc Font();

    void (*m_userDraw)(void*) = nullptr;
    void* m_userData = nullptr;
    int m_glowSteps[kMaxModels] = {0, 0};
    std::unique_ptr<CUDP3DScene> m_scene;
};
