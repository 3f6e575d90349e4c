#pragma once

#include "d3dx8.h"

class CWater;

// What the ships interface sets for the motion of all its ships: the matrices of the "Normal" and the "Mirrow"
// group that end each copy's transform (identity at the start), how strongly the waves tilt the ships, and the
// sea they are seated on (none leaves them level).
struct SShipMotionSettings
{
    SShipMotionSettings()
    {
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                normalGroup.m[row][column] = mirrorGroup.m[row][column] = row == column ? 1.0f : 0.0f;
    }

    D3DXMATRIX normalGroup;
    D3DXMATRIX mirrorGroup;
    float animatorFloat = 0.5f;
    CWater* water = nullptr;
};
