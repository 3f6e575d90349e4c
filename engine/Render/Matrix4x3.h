#pragma once

#include "Matrix4x4.h"
#include "Quaternion.h"

// An affine matrix of a scene node: the sixteen floats of a CMatrix4x4 whose last column is taken as
// (0, 0, 0, 1) whatever it holds. Rows 0 to 2 are the basis, row 3 the translation.
class CMatrix4x3 : public CMatrix4x4
{
public:
    CMatrix4x3() = default;
    CMatrix4x3(const D3DMATRIX& source) { static_cast<D3DMATRIX&>(*this) = source; }

    // The diagonal is 1 and the translation 0; the other elements are not looked at, so a shear with a
    // unit diagonal counts too. Stored files rely on that rule.
    bool IsIdentity() const
    {
        return m[0][0] == 1.0f && m[1][1] == 1.0f && m[2][2] == 1.0f && m[3][3] == 1.0f && m[3][0] == 0.0f &&
               m[3][1] == 0.0f && m[3][2] == 0.0f;
    }

    // out = a × b with both last columns taken as (0, 0, 0, 1); out may be a or b.
    static void MultiplyAffine(const D3DMATRIX& a, const D3DMATRIX& b, D3DMATRIX& out)
    {
        float product[4][3];
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 3; ++column)
            {
                float sum = row == 3 ? b.m[3][column] : 0.0f;
                for (int k = 0; k < 3; ++k)
                    sum += a.m[row][k] * b.m[k][column];
                product[row][column] = sum;
            }
        for (int row = 0; row < 4; ++row)
        {
            for (int column = 0; column < 3; ++column)
                out.m[row][column] = product[row][column];
            out.m[row][3] = row == 3 ? 1.0f : 0.0f;
        }
    }

    // The upper 3 × 3 part inverted through its cofactors, the translation moved back through that inverse. A
    // matrix without an inverse leaves the identity.
    static void AffineInverse(const D3DMATRIX& m, D3DMATRIX& out)
    {
        const float c00 = m.m[1][1] * m.m[2][2] - m.m[1][2] * m.m[2][1];
        const float c01 = m.m[1][2] * m.m[2][0] - m.m[1][0] * m.m[2][2];
        const float c02 = m.m[1][0] * m.m[2][1] - m.m[1][1] * m.m[2][0];
        const float det = m.m[0][0] * c00 + m.m[0][1] * c01 + m.m[0][2] * c02;
        CMatrix4x4 inverse;
        if (det != 0.0f)
        {
            const float s = 1.0f / det;
            inverse.m[0][0] = c00 * s;
            inverse.m[1][0] = c01 * s;
            inverse.m[2][0] = c02 * s;
            inverse.m[0][1] = (m.m[0][2] * m.m[2][1] - m.m[0][1] * m.m[2][2]) * s;
            inverse.m[1][1] = (m.m[0][0] * m.m[2][2] - m.m[0][2] * m.m[2][0]) * s;
            inverse.m[2][1] = (m.m[0][1] * m.m[2][0] - m.m[0][0] * m.m[2][1]) * s;
            inverse.m[0][2] = (m.m[0][1] * m.m[1][2] - m.m[0][2] * m.m[1][1]) * s;
            inverse.m[1][2] = (m.m[0][2] * m.m[1][0] - m.m[0][0] * m.m[1][2]) * s;
            inverse.m[2][2] = (m.m[0][0] * m.m[1][1] - m.m[0][1] * m.m[1][0]) * s;
            for (int column = 0; column < 3; ++column)
                inverse.m[3][column] = -(m.m[3][0] * inverse.m[0][column] + m.m[3][1] * inverse.m[1][column] +
                                         m.m[3][2] * inverse.m[2][column]);
        }
        out = inverse;
    }

    // The rotation of a unit quaternion, for row vectors.
    static CMatrix4x3 Rotation(const CQuaternion& q)
    {
        CMatrix4x3 r;
        const float x = q.x, y = q.y, z = q.z, w = q.w;
        r.m[0][0] = 1 - 2 * y * y - 2 * z * z, r.m[0][1] = 2 * x * y + 2 * z * w, r.m[0][2] = 2 * x * z - 2 * y * w;
        r.m[1][0] = 2 * x * y - 2 * z * w, r.m[1][1] = 1 - 2 * x * x - 2 * z * z, r.m[1][2] = 2 * y * z + 2 * x * w;
        r.m[2][0] = 2 * x * z + 2 * y * w, r.m[2][1] = 2 * y * z - 2 * x * w, r.m[2][2] = 1 - 2 * x * x - 2 * y * y;
        return r;
    }
};
