#pragma once
// The row-major 4 x 4 matrices of the 3D drawer, with the meaning the
// drawer's callers know from Direct3D: points are row vectors, a product
// A x B applies A first. Stored this way they load into OpenGL's
// column-major fixed pipeline unchanged.
#include <array>

namespace udp3d {

using Matrix = std::array<float, 16>;

Matrix Identity();
Matrix Multiply(const Matrix& a, const Matrix& b);
Matrix Translation(float x, float y, float z);
Matrix Scaling(float x, float y, float z);
Matrix RotationX(float radians);
Matrix RotationY(float radians);
// Right-handed perspective; `aspect` is width over height of the view
// volume (the drawer passes height over width, as it always did).
Matrix PerspectiveFovRH(float fovY, float aspect, float nearZ, float farZ);

// The model's place: it leans around mid-height, then stands at x, y.
Matrix ModelMatrix(float angle, float x, float y);
// The camera: pulled back by the distance, tilted about x by tilt - 90 degrees.
Matrix ViewMatrix(float distance, float tiltDegrees);

} // namespace udp3d
