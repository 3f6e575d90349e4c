#pragma once

// One sail's cloth: a cubic patch over its four corners with a belly that follows the set state, tessellated into
// an (n + 1) x (n + 1) grid and appended to the caller's vertex and 16-bit index buffers as one strip seen from both
// sides. Nothing is simulated over time; each build shapes the sail again from its corners.

#include "d3d8.h"

class CSail
{
public:
    struct SPoint
    {
        float x, y, z;
    };

    static constexpr int kFloatsPerVertex = 8;
    static constexpr int kMaxDetail = 5;
    static constexpr int kMaxSailNumber = 13;
    static constexpr int kRectanglesPerRow = 18;
    static constexpr int kRectangleCount = 54;

    CSail();

    void SetDetail(int n);
    int Detail() const { return m_detail; }
    void SetTextureRow(int row) { m_textureRow = row; }
    int TextureRow() const { return m_textureRow; }
    float Step() const { return m_step; }

    // Appends the sail with set state a as number k (1 to 13); counts are in indices and in floats.
    void BuildSail(float a, int k, WORD* indices, int* indexCount, float* vertices, int* floatCount);
    // Computes the edge control points and the corner normals for set state a; moves P0 and P2.
    void ShapeSail(float a);

    // P0 lower left, P1 upper left, P2 lower right, P3 upper right; set before each build.
    SPoint corners[4] = {};
    // C0 C1 on the edge s = 0, C2 C3 on s = 1, C4 C5 on t = 1, C6 C7 on t = 0.
    SPoint controls[8] = {};
    // Nk belongs to corner Pk.
    SPoint normals[4] = {};
    // (u min, v min) and (u max, v max) by 18 x texture row + sail number.
    float textureMin[kRectangleCount][2] = {};
    float textureMax[kRectangleCount][2] = {};
    int sailNumber = 0;

private:
    void CornerNormals();
    void WriteRow(float t, float* vertices, int* floatCount) const;

    int m_detail = kMaxDetail;
    float m_step = 0.2f;
    int m_textureRow = 0;
    // Row start, the two inner control points and the row end of the row being written.
    SPoint m_row[4] = {};
};
