#pragma once

#include "d3d8.h"

// The sixteen floats of an engine matrix, m[row][column] as in Direct3D's matrix; the matrix classes
// build on it, and the scene files read and write it row by row.
class CBaseMatrix : public D3DMATRIX
{
};
