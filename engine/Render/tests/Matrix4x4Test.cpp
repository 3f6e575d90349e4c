/*
 * Checks matrix multiplication against products worked out by hand, including the order of the
 * operands and a result written over one of them. Plain arrays are turned into matrices,
 * multiplied, and compared element by element without tolerance, which small whole numbers allow.
 */
#include "Matrix4x4.h"

#include <gtest/gtest.h>

namespace
{
CMatrix4x4 MatrixOf(const float (&values)[4][4])
{
    CMatrix4x4 m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m.m[r][c] = values[r][c];
    return m;
}

void ExpectMatrix(const D3DMATRIX& m, const float (&expected)[4][4])
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(m.m[r][c], expected[r][c]) << "row " << r << ", column " << c;
}

// a and b with small integers, so every product is exact; out[i][j] = Σk a[i][k] · b[k][j] by hand.
const float kMatrixA[4][4] = {{1, 2, 0, -1}, {0, 1, 3, 0}, {2, 0, 1, 1}, {1, 1, 1, 1}};
const float kMatrixB[4][4] = {{2, 0, 1, 0}, {1, 1, 0, 0}, {0, -1, 2, 1}, {3, 0, 0, 1}};
// For example, [0][0] = 1*2 + 2*1 + 0*0 + (-1)*3 = 1, whereas the reversed product below has 4
// there, so swapped operands are noticed.
const float kMatrixAB[4][4] = {{1, 2, 1, -1}, {1, -2, 6, 3}, {7, -1, 4, 2}, {6, 0, 3, 2}};
const float kMatrixBA[4][4] = {{4, 4, 1, -1}, {1, 3, 3, -1}, {5, 0, 0, 3}, {4, 7, 1, -2}};

TEST(Matrix4x4, MultiplyIsRowTimesColumn)
{
    CMatrix4x4 out;
    CMatrix4x4::Multiply(MatrixOf(kMatrixA), MatrixOf(kMatrixB), out);
    ExpectMatrix(out, kMatrixAB);
    CMatrix4x4::Multiply(MatrixOf(kMatrixB), MatrixOf(kMatrixA), out);
    ExpectMatrix(out, kMatrixBA);
}

TEST(Matrix4x4, MultiplyIntoEitherOperand)
{
    CMatrix4x4 a = MatrixOf(kMatrixA), b = MatrixOf(kMatrixB);
    CMatrix4x4::Multiply(a, b, a);
    ExpectMatrix(a, kMatrixAB);
    a = MatrixOf(kMatrixA);
    // Writing straight into b would replace its 2 at [0][0] with 1 before row 2 of the product
    // needs it, so the operands must be read before they are overwritten.
    CMatrix4x4::Multiply(a, b, b);
    ExpectMatrix(b, kMatrixAB);
    // Squaring in place: A × A.
    a = MatrixOf(kMatrixA);
    CMatrix4x4::Multiply(a, a, a);
    const float squared[4][4] = {{0, 3, 5, -2}, {6, 1, 6, 3}, {5, 5, 2, 0}, {4, 4, 5, 1}};
    ExpectMatrix(a, squared);
}

// Row vectors: a point moved by the first matrix and then scaled by the second.
TEST(Matrix4x4, ProductAppliesTheLeftMatrixFirst)
{
    const float translate[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 2, 3, 1}};
    const float scale[4][4] = {{2, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 4, 0}, {0, 0, 0, 1}};
    CMatrix4x4 out;
    CMatrix4x4::Multiply(MatrixOf(translate), MatrixOf(scale), out);
    // The offset (1, 2, 3) is scaled by (2, 3, 4) to (2, 6, 12); in the reverse order it stays
    // unscaled.
    const float moveThenScale[4][4] = {{2, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 4, 0}, {2, 6, 12, 1}};
    ExpectMatrix(out, moveThenScale);
    CMatrix4x4::Multiply(MatrixOf(scale), MatrixOf(translate), out);
    const float scaleThenMove[4][4] = {{2, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 4, 0}, {1, 2, 3, 1}};
    ExpectMatrix(out, scaleThenMove);
    // Relies on the default constructor making the identity matrix.
    CMatrix4x4 identity;
    CMatrix4x4::Multiply(identity, MatrixOf(kMatrixA), out);
    ExpectMatrix(out, kMatrixA);
}
} // namespace
