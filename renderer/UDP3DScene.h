#pragma once
// The 3D drawer's scene on OpenGL (compatibility profile, GLU quadrics) in an
// offscreen GLX pbuffer with a depth buffer, on the X display the renderer
// presents to. The scene is read back and laid over the renderer's back
// buffer wherever it drew (Direct3D drew it into the back buffer itself).
//
// Made on first use; without a display or a pbuffer configuration the scene
// stays undrawn (logged once). Used from the drawer's one thread.
#include <QImage>

#include <array>
#include <vector>

#include "renderer/UDP3DMath.h"

class CUDP3DScene {
public:
    struct Model {
        udp3d::Matrix world;
        // 0: model 0's blue material, 1: model 1's red one.
        int material = 0;
        float emissive = 0;
    };

    CUDP3DScene() = default;
    ~CUDP3DScene();
    CUDP3DScene(const CUDP3DScene&) = delete;
    CUDP3DScene& operator=(const CUDP3DScene&) = delete;

    // Draws the ground and the models and lays what they cover over
    // `target`. False when no GL context could be had.
    bool Draw(QImage& target, const udp3d::Matrix& projection, const udp3d::Matrix& view,
              const std::vector<Model>& models);

private:
    bool Ensure(int width, int height);
    void Release();
    void DrawGround();
    void DrawModel(const udp3d::Matrix& view, const Model& model);
    void DrawPart(const udp3d::Matrix& view, const udp3d::Matrix& world, int mesh);

    struct Gl;
    Gl* m_gl = nullptr;
    bool m_failed = false;
};
