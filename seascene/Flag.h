#pragma once

// The waving flags of a ship: each flag a double-sided strip from its pole point, moved by a wave that runs to its
// free end with the tick count, appended to the sails' vertex buffer so that all flags form one strip.

class CFlag
{
public:
    struct SPoint
    {
        float x, y, z;
    };

    static constexpr int kFloatsPerVertex = 8;
    static constexpr int kMaxSegments = 5;
    static constexpr int kCellsPerRow = 12;
    static constexpr int kRectangleCount = 36;

    CFlag();

    void SetDetail(int n);
    int Detail() const { return m_segments; }
    float Step() const { return m_step; }
    void SetTextureRow(int row);
    int TextureRow() const { return m_textureRow; }
    // Appends one flag turned by the angle, with the picture of the flag cell; 4 n + 6 vertices.
    void Build(float* vertices, int* floatCount, float angle, int cell);
    // (u min, v min, u max, v max) of a cell in the current texture row; a cell outside the row's range takes the
    // cell of the same place modulo the row's count.
    const float* CellRectangle(int cell) const;

    // The top of the flag at the pole.
    SPoint pole = {};
    // The far point: its horizontal distance from the pole is the flag's length, its height above the pole the flag's
    // height.
    SPoint tip = {};
    int flagCell = 0;
    int time = 0;
    // By 12 x texture row + cell.
    float cells[kRectangleCount][4] = {};

private:
    int m_segments = kMaxSegments;
    float m_step = 0.2f;
    int m_textureRow = 0;
    float m_wave[kMaxSegments + 1][2] = {};
};
