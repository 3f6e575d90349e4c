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
// The inverse of an affine matrix: its 3 x 3 part inverted by cofactors, the translation -(t x M) for the old
// translation t and the inverted part M, the fourth column (0, 0, 0, 1).
void MatrixInverseAffine(const D3DXMATRIX* m, D3DXMATRIX* out);
// The identity with the vector as translation (mode 0) or as scale on the diagonal (mode 1); other modes leave it.
void MatrixFromVector(const float* vector, int mode, D3DXMATRIX* out);
