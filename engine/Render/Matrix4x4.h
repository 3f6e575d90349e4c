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
};
