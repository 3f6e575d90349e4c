#pragma once

// The 4 x 4 matrix steps the sea scene's parts share, for row vectors as the engine's matrices: a point
// (x, y, z, 1) times the matrix, the translation in the fourth row.

#include "d3dx8.h"

void MatrixIdentity(D3DXMATRIX* m);
// A turn by the angle in radians about x (axis 0), y (1) or z (2); any other axis gives the identity.
void MatrixRotationAxis(D3DXMATRIX* m, const float* angle, int axis);
// a times b taken as affine: the fourth columns of the inputs are not read and the result's is (0, 0, 0, 1).
// The result may be a or b.
void MatrixMultiplyAffine(D3DXMATRIX* result, const D3DXMATRIX* a, const D3DXMATRIX* b);
// x, y and z of v times the matrix, the fourth row weighted by w (0 leaves out the translation); w is kept.
void TransformVector4(D3DXVECTOR4* result, const D3DXMATRIX* m, const D3DXVECTOR4* v);
