/*
 * Turns four corners and a set state into a textured, two-sided triangle strip. BuildSail writes
 * the indices first, then has ShapeSail place the edge control points and corner normals, and then
 * evaluates the patch row by row from the lower edge to the upper. Each row goes through m_row to
 * WriteRow, which also reads the normals, the sail number and the texture row. ShapeSail moves the
 * lower corners, so building again without resetting them would deform the sail further.
 */
#include "Sail.h"

#include <cmath>

namespace
{
using SPoint = CSail::SPoint;

SPoint SailAdd(SPoint a, SPoint b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

SPoint SailSub(SPoint a, SPoint b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

SPoint SailScale(SPoint a, float f)
{
    return {a.x * f, a.y * f, a.z * f};
}

SPoint SailCross(SPoint a, SPoint b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The point a quarter of the way from a to b.
SPoint SailQuarter(SPoint a, SPoint b)
{
    return SailAdd(SailScale(a, 0.75f), SailScale(b, 0.25f));
}

SPoint SailNormalised(SPoint a)
{
    // A vector of length zero is returned as it is, which avoids dividing by zero.
    const float length = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
    return length != 0.0f ? SailScale(a, 1.0f / length) : a;
}

SPoint SailBezier(SPoint a, SPoint b, SPoint c, SPoint d, float t)
{
    // The four weights sum to 1, and at t = 0.5 they are 1/8, 3/8, 3/8 and 1/8. The curve starts
    // at a and ends at d; b and c only pull it.
    const float r = 1.0f - t;
    return SailAdd(SailAdd(SailScale(a, r * r * r), SailScale(b, 3.0f * t * r * r)),
                   SailAdd(SailScale(c, 3.0f * t * t * r), SailScale(d, t * t * t)));
}

constexpr float kCell = 0.24609375f;
constexpr float kHalfCell = 0.4921875f;
} // namespace

CSail::CSail()
{
    auto set = [this](int index, float u0, float v0, float u1, float v1)
    {
        textureMin[index][0] = u0;
        textureMin[index][1] = v0;
        textureMax[index][0] = u1;
        textureMax[index][1] = v1;
    };
    set(0, 0.0f, 0.0f, 1.0f, 1.0f);
    set(kRectanglesPerRow, 0.0f, 0.0f, kHalfCell, kHalfCell);
    set(2 * kRectanglesPerRow, 0.0f, 0.0f, 0.75f, 1.0f);
    for (int k = 1; k <= kMaxSailNumber; ++k)
    {
        const int column = (k - 1) % 4;
        const int line = (k - 1) / 4;
        const float u = 0.25f * static_cast<float>(column);
        const float v = 0.25f * static_cast<float>(line);
        set(k, u, v, column == 3 ? 1.0f : u + kCell, line == 3 ? 1.0f : v + kCell);
        if (k == 1)
            set(kRectanglesPerRow + k, 0.0f, 0.0f, kHalfCell, kHalfCell);
        else if (k % 2 == 0)
            set(kRectanglesPerRow + k, 0.0f, 0.5f, kHalfCell, 1.0f);
        else
            set(kRectanglesPerRow + k, 0.5f, 0.0f, 1.0f, kHalfCell);
        set(2 * kRectanglesPerRow + k, 0.0f, 0.0f, 0.75f, 1.0f);
    }
}

void CSail::SetDetail(int n)
{
    // A value out of range keeps the previous detail, so m_detail stays between 1 and 5 and the
    // division is defined.
    if (n >= 1 && n <= kMaxDetail)
        m_detail = n;
    m_step = 1.0f / static_cast<float>(m_detail);
}

void CSail::CornerNormals()
{
    const SPoint* p = corners;
    const SPoint* c = controls;
    // Each normal is the cross product of the two edge tangents at its corner. The factors are
    // ordered so that, on a flat sail, all four point to the side on which ShapeSail's v lies.
    normals[1] = SailNormalised(SailCross(SailSub(c[4], p[1]), SailSub(c[1], p[1])));
    normals[3] = SailNormalised(SailCross(SailSub(c[3], p[3]), SailSub(c[5], p[3])));
    normals[0] = SailNormalised(SailCross(SailSub(c[0], p[0]), SailSub(c[6], p[0])));
    normals[2] = SailNormalised(SailCross(SailSub(c[7], p[2]), SailSub(c[2], p[2])));
}

void CSail::ShapeSail(float a)
{
    SPoint* p = corners;
    SPoint* c = controls;
    const SPoint top = SailSub(p[3], p[1]);
    // The upper corners must be apart, because this length is divided by. The cross product's
    // length is top edge times height, so the division leaves half the height.
    const float topLength = std::sqrt(top.x * top.x + top.y * top.y + top.z * top.z);
    // Perpendicular to the sail and half its height long.
    const SPoint v = SailScale(SailCross(top, SailSub(p[0], p[1])), 0.5f / topLength);
    // The control points of the upper edge, 4 and 5, are left out, so that edge stays straight
    // between its corners.
    const int bellied[6] = {6, 7, 0, 1, 2, 3};

    if (a <= 1.0f)
    {
        c[4] = SailQuarter(p[1], p[3]);
        c[5] = SailQuarter(p[3], p[1]);
        c[6] = SailAdd(SailQuarter(p[0], p[2]), SailScale(v, 0.2f * a));
        c[7] = SailAdd(SailQuarter(p[2], p[0]), SailScale(v, 0.2f * a));
        const SPoint side = SailScale(v, 0.15f * a);
        c[0] = SailAdd(SailQuarter(p[0], p[1]), side);
        c[1] = SailAdd(SailQuarter(p[1], p[0]), side);
        c[2] = SailAdd(SailQuarter(p[2], p[3]), side);
        c[3] = SailAdd(SailQuarter(p[3], p[2]), side);
        // Draws the heights of the belly points towards the mean height of the lower edge, by 0.4
        // at a = 1 and not at all at a = 0.
        const float m = (c[6].y + c[7].y) / 2.0f;
        const float w = 1.0f - 0.4f * a;
        for (int index : bellied)
            c[index].y = (1.0f - w) * m + w * c[index].y;
        // Taken from the spread sail, before the fold below moves the lower corners towards the
        // upper ones.
        CornerNormals();

        // Furling folds the lower edge up against the yard.
        const float r = 1.0f - a;
        // At a = 0 the lower corners land on the upper ones, and at a = 1 they stay where they
        // were.
        p[0] = SailAdd(SailScale(p[1], r), SailScale(p[0], a));
        p[2] = SailAdd(SailScale(p[3], r), SailScale(p[2], a));
        c[6] = SailAdd(SailScale(c[4], r), SailScale(c[6], a));
        c[7] = SailAdd(SailScale(c[5], r), SailScale(c[7], a));
        // The two weights sum to 1. At a = 0 the point still lies halfway between its spread place
        // and the upper corner, so the furled cloth keeps some fullness.
        const float keep = (a + 1.0f) / 2.0f;
        const float fold = (1.0f - a) / 2.0f;
        c[0] = SailAdd(SailScale(c[0], keep), SailScale(p[1], fold));
        c[2] = SailAdd(SailScale(c[2], keep), SailScale(p[3], fold));
        // A furled sail keeps these points 0.2 v out from the yard in x and z; the height goes to
        // the corner's own.
        auto upper = [&](SPoint& control, SPoint corner)
        {
            control.x = r * (corner.x + 0.2f * v.x) + a * control.x;
            control.y = r * corner.y + a * control.y;
            control.z = r * (corner.z + 0.2f * v.z) + a * control.z;
        };
        upper(c[1], p[1]);
        upper(c[3], p[3]);
        return;
    }

    // a = 1 and a = 3 both give d = 0, the shape in which the other branch ends. a = 2 gives d = 1
    // and a belly of 0.9 v, while a = 2.5 gives d = -0.5 and -0.15 v, a belly to the other side.
    const float d = a <= 2.0f ? a - 1.0f : a - 3.0f;
    p[0] = SailAdd(p[0], SailScale(v, 0.2f * d));
    p[2] = SailAdd(p[2], SailScale(v, 0.2f * d));
    c[4] = SailQuarter(p[1], p[3]);
    c[5] = SailQuarter(p[3], p[1]);
    const float k = 0.7f * d + 0.2f;
    c[6] = SailAdd(SailQuarter(p[0], p[2]), SailScale(v, k));
    c[7] = SailAdd(SailQuarter(p[2], p[0]), SailScale(v, k));
    const float q = 0.6f * d + 0.15f;
    c[0] = SailAdd(SailQuarter(p[0], p[1]), SailScale(v, q));
    c[1] = SailAdd(SailQuarter(p[1], p[0]), SailScale(v, q));
    c[2] = SailAdd(SailQuarter(p[2], p[3]), SailScale(v, q));
    c[3] = SailAdd(SailQuarter(p[3], p[2]), SailScale(v, q));
    const float m = (c[6].y + c[7].y) / 2.0f;
    for (int index : bellied)
        c[index].y = 0.6f * c[index].y + 0.39999998f * m;
    CornerNormals();
}

void CSail::WriteRow(float t, float* vertices, int* floatCount) const
{
    const int entry = kRectanglesPerRow * m_textureRow + sailNumber;
    const float* low = textureMin[entry];
    const float* high = textureMax[entry];
    auto write = [&](float s, SPoint position)
    {
        const SPoint upper = SailAdd(SailScale(normals[1], 1.0f - s), SailScale(normals[3], s));
        const SPoint lower = SailAdd(SailScale(normals[0], 1.0f - s), SailScale(normals[2], s));
        const SPoint normal = SailAdd(SailScale(upper, 1.0f - t), SailScale(lower, t));
        float* out = vertices + *floatCount;
        out[0] = position.x;
        out[1] = position.y;
        out[2] = position.z;
        out[3] = normal.x;
        out[4] = normal.y;
        out[5] = normal.z;
        // The u coordinate runs with s. The v coordinate runs against t, so the lower edge gets
        // the rectangle's largest v.
        out[6] = (1.0f - s) * low[0] + s * high[0];
        out[7] = (1.0f - t) * high[1] + t * low[1];
        *floatCount += kFloatsPerVertex;
    };
    write(0.0f, m_row[0]);
    // The ends are written separately so that they meet the row's end points exactly. Detail 5
    // adds 0.2, 0.4, 0.6 and 0.8 between them, making the n + 1 vertices per row that the indices
    // count on.
    for (float s = m_step; s < 1.0f; s += m_step)
        write(s, SailBezier(m_row[0], m_row[1], m_row[2], m_row[3], s));
    write(1.0f, m_row[3]);
}

void CSail::BuildSail(float a, int k, WORD* indices, int* indexCount, float* vertices, int* floatCount)
{
    // Returns before anything is touched, so the counts and corners stay as they were.
    if (k > kMaxSailNumber)
        return;
    sailNumber = k;
    const int n = m_detail;
    // Read before WriteRow advances the float count. The highest index, base + (n + 1) * (n + 1) -
    // 1, has to fit in 16 bits.
    const int base = *floatCount / kFloatsPerVertex;
    auto vertex = [&](int row, int column) { return static_cast<WORD>(base + (n + 1) * row + column); };
    WORD* out = indices + *indexCount;
    // Repeating the first and last vertex of each row makes triangles without area that join the
    // rows into one strip. A row takes 2n + 4 indices, an even number, so the winding stays the
    // same from row to row. Detail 5 gives 14 per row and 140 for both sides.
    for (int i = 0; i < n; ++i)
    {
        *out++ = vertex(i, 0);
        for (int j = 0; j <= n; ++j)
        {
            *out++ = vertex(i, j);
            *out++ = vertex(i + 1, j);
        }
        *out++ = vertex(i + 1, n);
    }
    // The same vertices with the opposite winding: the back of the cloth.
    for (int i = 0; i < n; ++i)
    {
        *out++ = vertex(i + 1, 0);
        for (int j = 0; j <= n; ++j)
        {
            *out++ = vertex(i + 1, j);
            *out++ = vertex(i, j);
        }
        *out++ = vertex(i, n);
    }
    *indexCount = static_cast<int>(out - indices);

    ShapeSail(a);
    const SPoint* p = corners;
    const SPoint* c = controls;
    m_row[0] = p[0];
    m_row[1] = c[6];
    m_row[2] = c[7];
    m_row[3] = p[2];
    WriteRow(0.0f, vertices, floatCount);
    for (float t = m_step; t < 1.0f; t += m_step)
    {
        SPoint* row = m_row;
        row[0] = SailBezier(p[0], c[0], c[1], p[1], t);
        row[3] = SailBezier(p[2], c[2], c[3], p[3], t);
        // Blends the inner tangents of the lower and upper edges. At t = 0 this gives c[6] and at
        // t = 1 c[4], so the inner rows join the two edge rows smoothly.
        row[1] = SailAdd(SailAdd(row[0], SailScale(SailSub(c[4], p[1]), t)), SailScale(SailSub(c[6], p[0]), 1.0f - t));
        row[2] = SailAdd(SailAdd(row[3], SailScale(SailSub(c[7], p[2]), 1.0f - t)), SailScale(SailSub(c[5], p[3]), t));
        WriteRow(t, vertices, floatCount);
    }
    m_row[0] = p[1];
    m_row[1] = c[4];
    m_row[2] = c[5];
    m_row[3] = p[3];
    WriteRow(1.0f, vertices, floatCount);
}
