#pragma once

#include "BaseMatrix.h"

// 4 × 4 floats used with row vectors (point × matrix), laid out as Direct3D's matrix.
class CMatrix4x4 : public CBaseMatrix
{
public:
    CMatrix4x4() { SetIdentity(); }

    void SetIdentity()
    {
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                m[row][column] = row == column ? 1.0f : 0.0f;
    }

    // out = a × b. The product goes through a temporary, so out may be a or b.
    static void Multiply(const D3DMATRIX& a, const D3DMATRIX& b, D3DMATRIX& out)
    {
        float product[4][4];
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
            {
                float sum = 0.0f;
                for (int k = 0; k < 4; ++k)
                    sum += a.m[row][k] * b.m[k][column];
                product[row][column] = sum;
            }
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                out.m[row][column] = product[row][column];
    }
};
