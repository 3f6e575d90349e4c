/*
 * Turns a pole point, a far point and an angle into a waving triangle strip. The constructor fills
 * the texture rectangles once; SetDetail and SetTextureRow choose the segment count and the row
 * that Build reads. Build works out the wave's offset at each column, then writes front and back
 * from the same offsets.
 */
#include "Flag.h"

#include "Timer.h"

#include <cmath>

namespace
{
// The cells each texture row defines.
constexpr int kRowCells[3] = {12, 4, 4};
} // namespace

CFlag::CFlag()
{
    for (int c = 0; c < 12; ++c)
    {
        const float x = static_cast<float>(64 + 32 * (c % 6));
        const float y = static_cast<float>(192 + 32 * (c / 6));
        float* cell = cells[c];
        cell[0] = x / 256.0f;
        cell[1] = y / 256.0f;
        // The far edge lies 31 texels on, not 32, so a cell stops short of its neighbour: cell 7
        // runs from (96, 224) to (127, 255).
        cell[2] = (x + 31.0f) / 256.0f;
        cell[3] = (y + 31.0f) / 256.0f;
    }
    for (int c = 0; c < 4; ++c)
    {
        const float x = static_cast<float>(64 + 32 * (c % 2));
        const float y = static_cast<float>(64 + 32 * (c / 2));
        float* cell = cells[kCellsPerRow + c];
        cell[0] = x / 128.0f;
        cell[1] = y / 128.0f;
        cell[2] = (x + 31.0f) / 128.0f;
        cell[3] = (y + 31.0f) / 128.0f;
        const float line = static_cast<float>(16 * c);
        float* small = cells[2 * kCellsPerRow + c];
        small[0] = 0.75f;
        small[1] = line / 64.0f;
        small[2] = 63.0f / 64.0f;
        small[3] = (line + 15.0f) / 64.0f;
    }
}

void CFlag::SetDetail(int n)
{
    // A count out of range keeps the old one, since m_wave has room for only six columns.
    if (n >= 1 && n <= kMaxSegments)
        m_segments = n;
    m_step = 1.0f / static_cast<float>(m_segments);
}

void CFlag::SetTextureRow(int row)
{
    m_textureRow = row < 0 ? 0 : row > 2 ? 2 : row;
}

const float* CFlag::CellRectangle(int cell) const
{
    const int count = kRowCells[m_textureRow];
    // The second remainder lifts negative cells: -1 in a row of four gives -1, then 3.
    const int inRow = (cell % count + count) % count;
    return cells[kCellsPerRow * m_textureRow + inRow];
}

void CFlag::Build(float* vertices, int* floatCount, float angle, int cell)
{
    flagCell = cell;
    time = static_cast<int>(GetTickCount());
    const float dx = pole.x - tip.x;
    const float dz = pole.z - tip.z;
    const float length = std::sqrt(dx * dx + dz * dz);
    const float height = tip.y - pole.y;
    const float* rectangle = CellRectangle(cell);
    const int n = m_segments;

    const float phase = static_cast<float>(time) * 0.005f;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    // Ends near 6.28, just below 6.282, so pow gets no negative base; at 0 the sway is 0, which
    // pins the pole edge.
    float w = 0.0f;
    for (int i = 0; i <= n; ++i)
    {
        // A flag of no length has nothing to wave: it hangs on the pole line.
        const float x = length != 0.0f ? std::sin(std::pow(6.282f - w, 1.5f) + phase) * (w / 6.282f) : 0.0f;
        const float z = length * static_cast<float>(i) * m_step;
        // At angle 0 the length runs along x and the sway along z.
        m_wave[i][0] = c * z + s * x;
        m_wave[i][1] = c * x - s * z;
        w += m_step * 6.28f;
    }

    float* out = vertices + *floatCount;
    auto write = [&](float x, float y, float z, float u, float v)
    {
        out[0] = x;
        out[1] = y;
        out[2] = z;
        out[3] = 0.0f;
        out[4] = 0.0f;
        out[5] = 0.0f;
        out[6] = u;
        out[7] = v;
        out += kFloatsPerVertex;
    };
    auto pair = [&](int i)
    {
        const float along = static_cast<float>(i) * m_step;
        const float u = (1.0f - along) * rectangle[0] + along * rectangle[2];
        const float x = pole.x + m_wave[i][0];
        const float z = pole.z + m_wave[i][1];
        write(x, pole.y, z, u, rectangle[1]);
        write(x, pole.y + height, z, u, rectangle[3]);
    };
    // The doubled first position makes triangles of no area, which join this flag to the one
    // before.
    write(pole.x, pole.y, pole.z, rectangle[0], rectangle[1]);
    for (int i = 0; i <= n; ++i)
        pair(i);
    // The same pairs again from the free end: the back of the flag.
    for (int i = n; i >= 0; --i)
        pair(i);
    // Doubles the last position likewise; five segments make 26 vertices, so the count grows by
    // 208 floats.
    write(out[-8], out[-7], out[-6], rectangle[2], rectangle[3]);
    *floatCount = static_cast<int>(out - vertices);
}
