/*
 * Builds, multiplies and inverts affine 4 x 4 matrices in storage the caller provides, with the
 * translation in the fourth row. The rotation and the vector matrix start from the identity and
 * then overwrite a few cells. The product, the vector transform and the inverse hold what they
 * still need in locals, so their output may be their own input.
 */
#include "MatrixHelpers.h"

#include <cmath>

void MatrixIdentity(D3DXMATRIX* m)
{
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            m->m[row][column] = row == column ? 1.0f : 0.0f;
}

void MatrixRotationAxis(D3DXMATRIX* m, const float* angle, int axis)
{
    // Written first so that an axis outside 0 to 2 still leaves a complete matrix.
    MatrixIdentity(m);
    const float c = std::cos(*angle);
    const float s = std::sin(*angle);
    // The two axes that turn, in the order that gives +s above the diagonal.
    int first = 0;
    int second = 0;
    switch (axis)
    {
    case 0:
        first = 1;
        second = 2;
        break;
    case 1:
        first = 2;
        second = 0;
        break;
    case 2:
        first = 0;
        second = 1;
        break;
    default:
        return;
    }
    // For axis 1 the row vector (0, 0, 1) becomes (s, 0, c).
    m->m[first][first] = c;
    m->m[first][second] = s;
    m->m[second][first] = -s;
    m->m[second][second] = c;
}

void MatrixMultiplyAffine(D3DXMATRIX* result, const D3DXMATRIX* a, const D3DXMATRIX* b)
{
    float product[4][3];
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 3; ++column)
        {
            // Row 3 of a has an implied 1 in its fourth column, which brings in b's translation.
            // Moving by 1, then scaling by 2 and moving by 5, gives 5 + 1 * 2 = 7.
            float sum = row == 3 ? b->m[3][column] : 0.0f;
            for (int k = 0; k < 3; ++k)
                sum += a->m[row][k] * b->m[k][column];
            product[row][column] = sum;
        }
    for (int row = 0; row < 4; ++row)
    {
        for (int column = 0; column < 3; ++column)
            result->m[row][column] = product[row][column];
        result->m[row][3] = row == 3 ? 1.0f : 0.0f;
    }
}

void TransformVector4(D3DXVECTOR4* result, const D3DXMATRIX* m, const D3DXVECTOR4* v)
{
    // The copy keeps x, y and z readable while the result is written, in case both are the same
    // vector.
    const D3DXVECTOR4 in = *v;
    result->x = in.x * m->m[0][0] + in.y * m->m[1][0] + in.z * m->m[2][0] + in.w * m->m[3][0];
    result->y = in.x * m->m[0][1] + in.y * m->m[1][1] + in.z * m->m[2][1] + in.w * m->m[3][1];
    result->z = in.x * m->m[0][2] + in.y * m->m[1][2] + in.z * m->m[2][2] + in.w * m->m[3][2];
    result->w = in.w;
}

void MatrixInverseAffine(const D3DXMATRIX* m, D3DXMATRIX* out)
{
    const auto& a = m->m;
    float inverse[3][3];
    inverse[0][0] = a[1][1] * a[2][2] - a[1][2] * a[2][1];
    inverse[0][1] = a[0][2] * a[2][1] - a[0][1] * a[2][2];
    inverse[0][2] = a[0][1] * a[1][2] - a[0][2] * a[1][1];
    inverse[1][0] = a[1][2] * a[2][0] - a[1][0] * a[2][2];
    inverse[1][1] = a[0][0] * a[2][2] - a[0][2] * a[2][0];
    inverse[1][2] = a[0][2] * a[1][0] - a[0][0] * a[1][2];
    inverse[2][0] = a[1][0] * a[2][1] - a[1][1] * a[2][0];
    inverse[2][1] = a[0][1] * a[2][0] - a[0][0] * a[2][1];
    inverse[2][2] = a[0][0] * a[1][1] - a[0][1] * a[1][0];
    // The first row times the first column of the cofactor table is the determinant, which must
    // not be zero.
    const float reciprocal = 1.0f / (a[0][0] * inverse[0][0] + a[0][1] * inverse[1][0] + a[0][2] * inverse[2][0]);
    const float t[3] = {a[3][0], a[3][1], a[3][2]};
    for (int row = 0; row < 3; ++row)
    {
        for (int column = 0; column < 3; ++column)
            out->m[row][column] = inverse[row][column] * reciprocal;
        out->m[row][3] = 0.0f;
    }
    // Reads the rows already divided by the determinant, so it has to follow that loop. Scale 2
    // with translation 6 inverts to scale 0.5 and translation -3.
    for (int column = 0; column < 3; ++column)
        out->m[3][column] = -(t[0] * out->m[0][column] + t[1] * out->m[1][column] + t[2] * out->m[2][column]);
    out->m[3][3] = 1.0f;
}

void MatrixFromVector(const float* vector, int mode, D3DXMATRIX* out)
{
    // The vector must not lie inside the output matrix, as this overwrites it before it is read.
    MatrixIdentity(out);
    for (int i = 0; i < 3; ++i)
        if (mode == 0)
            out->m[3][i] = vector[i];
        else if (mode == 1)
            out->m[i][i] = vector[i];
}
