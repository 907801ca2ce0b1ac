/*
 * Renders a ground grid and person models with the fixed-function GL pipeline into an offscreen
 * pbuffer, then copies the covered pixels onto a QImage. Draw asks Ensure for a current context of
 * the target's size. Ensure rebuilds the display, pbuffer, context, quadric and ground texture
 * whenever that size changes, and a failed setup sets a flag that stops every later attempt.
 * DrawGround and DrawModel draw in one shared GL state, and DrawPart places each mesh. The depth
 * buffer then decides which pixels reach the image. Release tears everything down, making the
 * context current first so its GL objects can be deleted.
 */
#include "renderer/UDP3DScene.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <GL/glx.h>
#include <X11/Xlib.h>

#include "renderer/RendererLog.h"

namespace {

// The mesh kinds DrawPart tells apart; any value other than the first two draws the body cylinder.
enum Mesh { kSphere, kCylinder, kBodyCylinder };

constexpr int kGroundTextureSize = 64;
// Diffuse and ambient colour for each material index; Model::material indexes this table directly,
// so it must be 0 or 1.
constexpr GLfloat kMaterials[2][4] = {{0.2f, 0.2f, 0.8f, 1}, {0.8f, 0.2f, 0.2f, 1}};

} // namespace

// Everything one GL setup owns; Release frees only the members that were made, so a half-built Gl
// can be released.
struct CUDP3DScene::Gl {
    Display* display = nullptr;
    GLXPbuffer pbuffer = 0;
    GLXContext context = nullptr;
    int width = 0;
    int height = 0;
    GLUquadric* quadric = nullptr;
    GLuint groundTexture = 0;
};

CUDP3DScene::~CUDP3DScene()
{
    Release();
}

void CUDP3DScene::Release()
{
    if (m_gl == nullptr)
        return;
    // The context is made current so the quadric and texture are deleted inside it, and it is
    // unbound before it is destroyed.
    if (m_gl->context != nullptr) {
        glXMakeContextCurrent(m_gl->display, m_gl->pbuffer, m_gl->pbuffer, m_gl->context);
        if (m_gl->quadric != nullptr)
            gluDeleteQuadric(m_gl->quadric);
        if (m_gl->groundTexture != 0)
            glDeleteTextures(1, &m_gl->groundTexture);
        glXMakeContextCurrent(m_gl->display, None, None, nullptr);
        glXDestroyContext(m_gl->display, m_gl->context);
    }
    if (m_gl->pbuffer != 0)
        glXDestroyPbuffer(m_gl->display, m_gl->pbuffer);
    if (m_gl->display != nullptr)
        XCloseDisplay(m_gl->display);
    delete m_gl;
    m_gl = nullptr;
}

bool CUDP3DScene::Ensure(int width, int height)
{
    // At the same size the setup is reused, and the result says whether it could be made current.
    if (m_gl != nullptr && m_gl->width == width && m_gl->height == height)
        return glXMakeContextCurrent(m_gl->display, m_gl->pbuffer, m_gl->pbuffer, m_gl->context);
    // A size change tears the old setup down; once any setup has failed, m_failed stays set and no
    // new one is tried.
    Release();
    if (m_failed)
        return false;
    m_gl = new Gl;
    m_gl->width = width;
    m_gl->height = height;
    m_gl->display = XOpenDisplay(nullptr);
    if (m_gl->display == nullptr) {
        XAR_LOG("No X display for the 3D scene.\n");
        m_failed = true;
        Release();
        return false;
    }
    // A depth buffer is required because Draw tells drawn pixels by their depth, not by alpha.
    const int attributes[] = {GLX_DRAWABLE_TYPE, GLX_PBUFFER_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT, GLX_RED_SIZE, 8,
                              GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8, GLX_DEPTH_SIZE, 16, None};
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(m_gl->display, DefaultScreen(m_gl->display), attributes, &count);
    if (configs == nullptr || count == 0) {
        XAR_LOG("No pbuffer configuration with depth for the 3D scene.\n");
        if (configs != nullptr)
            XFree(configs);
        m_failed = true;
        Release();
        return false;
    }
    const int pbufferAttributes[] = {GLX_PBUFFER_WIDTH, width, GLX_PBUFFER_HEIGHT, height, None};
    m_gl->pbuffer = glXCreatePbuffer(m_gl->display, configs[0], pbufferAttributes);
    // The context and the pbuffer come from the same first matching configuration, so they can be
    // made current together.
    m_gl->context = glXCreateNewContext(m_gl->display, configs[0], GLX_RGBA_TYPE, nullptr, True);
    XFree(configs);
    if (m_gl->pbuffer == 0 || m_gl->context == nullptr ||
        !glXMakeContextCurrent(m_gl->display, m_gl->pbuffer, m_gl->pbuffer, m_gl->context)) {
        XAR_LOG("The pbuffer of the 3D scene can't be made.\n");
        m_failed = true;
        Release();
        return false;
    }
    m_gl->quadric = gluNewQuadric();
    gluQuadricNormals(m_gl->quadric, GLU_SMOOTH);
    // The ground: transparent black with an opaque green border two texels
    // wide, repeated ten times across each square.
    std::vector<uint8_t> texels(kGroundTextureSize * kGroundTextureSize * 4, 0);
    for (int y = 0; y < kGroundTextureSize; ++y)
        for (int x = 0; x < kGroundTextureSize; ++x) {
            const bool border = x < 2 || y < 2 || x >= kGroundTextureSize - 2 || y >= kGroundTextureSize - 2;
            if (!border)
                continue;
            // Only border texels change, with green and alpha set to 255; every other byte stays
            // 0.
            uint8_t* texel = &texels[size_t(y * kGroundTextureSize + x) * 4];
            texel[1] = 0xFF;
            texel[3] = 0xFF;
        }
    glGenTextures(1, &m_gl->groundTexture);
    glBindTexture(GL_TEXTURE_2D, m_gl->groundTexture);
    // Mipmaps are built because the minifying filter set below uses them; without them the texture
    // would be incomplete.
    gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA, kGroundTextureSize, kGroundTextureSize, GL_RGBA, GL_UNSIGNED_BYTE,
                      texels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glBindTexture(GL_TEXTURE_2D, 0);
    return true;
}

void CUDP3DScene::DrawGround()
{
    glDisable(GL_LIGHTING);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, m_gl->groundTexture);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Transparent texels leave no depth: the readback tells drawn pixels by
    // their depth.
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0);
    glColor4f(1, 1, 1, 1);
    // Lays 40 by 100 squares, each 20 units wide and centred on a multiple of 20, so x runs from
    // -410 to 390 and y from -1010 to 990, all on z = 0.
    for (int i = -20; i < 20; ++i)
        for (int j = -50; j < 50; ++j) {
            glPushMatrix();
            glTranslatef(20.0f * i, 20.0f * j, 0);
            glBegin(GL_TRIANGLES);
            // Coordinates run from 0 to 10, so with GL_REPEAT the 64-texel pattern repeats every 2
            // units.
            glTexCoord2f(0, 0);
            glVertex3f(-10, -10, 0);
            glTexCoord2f(10, 0);
            glVertex3f(10, -10, 0);
            glTexCoord2f(10, 10);
            glVertex3f(10, 10, 0);
            glTexCoord2f(0, 0);
            glVertex3f(-10, -10, 0);
            glTexCoord2f(10, 10);
            glVertex3f(10, 10, 0);
            glTexCoord2f(0, 10);
            glVertex3f(-10, 10, 0);
            glEnd();
            glPopMatrix();
        }
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_BLEND);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
}

void CUDP3DScene::DrawPart(const udp3d::Matrix& view, const udp3d::Matrix& world, int mesh)
{
    // Loads the view and then multiplies in the world, so a vertex takes the world transform first
    // and the view second, as in the row-major product world x view.
    glLoadMatrixf(view.data());
    glMultMatrixf(world.data());
    switch (mesh) {
    case kSphere:
        // Radius 0.1 with 10 slices and stacks; the part's scaling sets its final size.
        gluSphere(m_gl->quadric, 0.1, 10, 10);
        break;
    case kCylinder:
        // Centred on its origin along z, as the meshes the models were made of.
        glTranslatef(0, 0, -0.5f);
        gluCylinder(m_gl->quadric, 0.1, 0.1, 1, 10, 5);
        break;
    default:
        glTranslatef(0, 0, -0.5f);
        // The body widens from radius 0.15 at its base to 0.25 at its top.
        gluCylinder(m_gl->quadric, 0.15, 0.25, 1, 10, 5);
        break;
    }
}

void CUDP3DScene::DrawModel(const udp3d::Matrix& view, const Model& model)
{
    using namespace udp3d;
    const GLfloat* colour = kMaterials[model.material];
    const GLfloat black[4] = {0, 0, 0, 0};
    // Emission is added to each colour channel whatever the light, so a model's glow brightens it
    // evenly.
    const GLfloat glow[4] = {model.emissive, model.emissive, model.emissive, 0};
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, colour);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, colour);
    // Specular lighting is off for the models.
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, black);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, glow);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 40);
    const Matrix& m = model.world;
    // Parts of one person, built once in the static table below. Each entry scales, shifts and
    // turns a centred mesh. For example, the body cylinder has height 1, is scaled to 0.65 and
    // lifted by 0.325 + 0.8, so it spans z 0.8 to 1.45.
    struct Part {
        Matrix transform;
        int mesh;
    };
    // The body parts in model space: the same for every model.
    static const Part parts[] = {
        {Multiply(Scaling(1.5f, 1.5f, 1.5f), Translation(0, 0, 1.675f)), kSphere},
        {Multiply(Scaling(0.9f, 0.9f, 0.9f), Translation(-0.17f, 0, 0.1f)), kSphere},
        {Multiply(Scaling(0.9f, 0.9f, 0.9f), Translation(0.17f, 0, 0.1f)), kSphere},
        {Multiply(Multiply(Multiply(Scaling(0.9f, 0.9f, 0.85f), Translation(0, 0, 0.425f)), RotationY(-0.139626f)),
                  Translation(0.17f, 0, 0.1f)),
         kCylinder},
        {Multiply(Multiply(Multiply(Scaling(0.9f, 0.9f, 0.85f), Translation(0, 0, 0.425f)), RotationY(0.139626f)),
                  Translation(-0.17f, 0, 0.1f)),
         kCylinder},
        {Multiply(Scaling(0.6f, 0.6f, 0.6f), Translation(-0.3f, 0, 0.9f)), kSphere},
        {Multiply(Scaling(0.6f, 0.6f, 0.6f), Translation(0.3f, 0, 0.9f)), kSphere},
        {Multiply(Multiply(Multiply(Scaling(0.6f, 0.6f, 0.55f), Translation(0, 0, 0.275f)), RotationY(-0.226893f)),
                  Translation(0.3f, 0, 0.9f)),
         kCylinder},
        {Multiply(Multiply(Multiply(Scaling(0.6f, 0.6f, 0.55f), Translation(0, 0, 0.275f)), RotationY(0.226893f)),
                  Translation(-0.3f, 0, 0.9f)),
         kCylinder},
        {Multiply(Multiply(Scaling(1, 0.5f, 0.65f), Translation(0, 0, 0.325f)), Translation(0, 0, 0.8f)),
         kBodyCylinder},
    };
    // Each part takes its own transform first, then the model's world, then the view inside
    // DrawPart.
    for (const Part& part : parts)
        DrawPart(view, Multiply(part.transform, m), part.mesh);
}

bool CUDP3DScene::Draw(QImage& target, const udp3d::Matrix& projection, const udp3d::Matrix& view,
                       const std::vector<Model>& models)
{
    const int width = target.width();
    const int height = target.height();
    // An empty target or a missing context leaves the image untouched and returns false.
    if (width <= 0 || height <= 0 || !Ensure(width, height))
        return false;
    glViewport(0, 0, width, height);
    glClearColor(0, 0, 0, 0);
    // Depth cleared to 1 marks every pixel the scene leaves untouched, and the readback skips
    // those pixels.
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // Culling is off, so the open GLU cylinders and the flat ground show both faces.
    glDisable(GL_CULL_FACE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(projection.data());
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(view.data());
    DrawGround();

    glEnable(GL_LIGHTING);
    // The parts are scaled, so normals are renormalised; otherwise the lighting would change with
    // each part's scale.
    glEnable(GL_NORMALIZE);
    const GLfloat ambient[4] = {0.4f, 0.4f, 0.4f, 1};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    const GLfloat white[4] = {1, 1, 1, 0};
    const GLfloat none[4] = {0, 0, 0, 0};
    // A directional light travelling along (-0.5, 0.5, -1): GL names the
    // direction towards the light, in world space (view loaded).
    const GLfloat towards[4] = {0.5f, -0.5f, 1, 0};
    glLoadMatrixf(view.data());
    glLightfv(GL_LIGHT0, GL_POSITION, towards);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    glLightfv(GL_LIGHT0, GL_SPECULAR, white);
    glLightfv(GL_LIGHT0, GL_AMBIENT, none);
    glEnable(GL_LIGHT0);
    for (const Model& model : models)
        DrawModel(view, model);
    glDisable(GL_LIGHT0);
    glDisable(GL_LIGHTING);
    glDisable(GL_NORMALIZE);
    glDisable(GL_DEPTH_TEST);
    // Waits for all drawing to finish before the pixels are read.
    glFinish();

    // The pbuffer has no alpha (Xvfb's software GL cannot present one with
    // it): what the scene drew is where the depth buffer was written.
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 3);
    std::vector<float> depth(size_t(width) * size_t(height));
    // Rows are packed tightly. With width 641 a row is 1923 bytes, and the default 4-byte
    // alignment would pad it to 1924 and overrun the vector.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    glReadPixels(0, 0, width, height, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
    // GL rows run bottom up.
    for (int y = 0; y < height; ++y) {
        const size_t row = size_t(height - 1 - y) * size_t(width);
        // The target must hold 32-bit pixels, since each scan line is written as QRgb.
        auto* out = reinterpret_cast<QRgb*>(target.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // Depth 1 means nothing was drawn there, so the target keeps its own pixel; drawn
            // pixels are written opaque.
            if (depth[row + size_t(x)] >= 1.0f)
                continue;
            const uint8_t* p = &pixels[(row + size_t(x)) * 3];
            out[x] = qRgb(p[0], p[1], p[2]);
        }
    }
    return true;
}
