/*
 * Builds the 4 x 4 row-major matrices of the 3D drawer for row vectors, so each product applies
 * its left factor first.
 */
#include "renderer/UDP3DMath.h"

#include <cmath>

namespace udp3d {

Matrix Identity()
{
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

// A row-by-column product: out[r][c] is the sum over k of a[r][k] times b[k][c].
Matrix Multiply(const Matrix& a, const Matrix& b)
{
    Matrix out{};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column) {
            float sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += a[row * 4 + k] * b[k * 4 + column];
            out[row * 4 + column] = sum;
        }
    return out;
}

// With row vectors the offset sits in the last row, in elements 12 to 14.
Matrix Translation(float x, float y, float z)
{
    Matrix m = Identity();
    m[12] = x;
    m[13] = y;
    m[14] = z;
    return m;
}

Matrix Scaling(float x, float y, float z)
{
    Matrix m = Identity();
    m[0] = x;
    m[5] = y;
    m[10] = z;
    return m;
}

Matrix RotationX(float radians)
{
    const float c = std::cos(radians), s = std::sin(radians);
    Matrix m = Identity();
    m[5] = c;
    m[6] = s;
    m[9] = -s;
    m[10] = c;
    return m;
}

Matrix RotationY(float radians)
{
    const float c = std::cos(radians), s = std::sin(radians);
    Matrix m = Identity();
    m[0] = c;
    m[2] = -s;
    m[8] = s;
    m[10] = c;
    return m;
}

Matrix PerspectiveFovRH(float fovY, float aspect, float nearZ, float farZ)
{
    const float yScale = 1.0f / std::tan(fovY / 2);
    const float xScale = yScale / aspect;
    Matrix m{};
    m[0] = xScale;
    m[5] = yScale;
    // Maps view-space z = -nearZ to depth 0 and z = -farZ to depth 1; element 11 sets w to -z.
    m[10] = farZ / (nearZ - farZ);
    m[11] = -1;
    m[14] = nearZ * farZ / (nearZ - farZ);
    return m;
}

Matrix ModelMatrix(float angle, float x, float y)
{
    // Moves z = 0.9 to the origin, turns about y there, moves back, then places the model at x, y.
    return Multiply(Multiply(Multiply(Translation(0, 0, -0.9f), RotationY(angle)), Translation(0, 0, 0.9f)),
                    Translation(x, y, 0));
}

Matrix ViewMatrix(float distance, float tiltDegrees)
{
    constexpr float kPi = 3.14159265358979f;
    // A tilt of 90 degrees gives no rotation.
    return Multiply(Translation(0, 0, -distance), RotationX((tiltDegrees - 90) * kPi / 180));
}

} // namespace udp3d
