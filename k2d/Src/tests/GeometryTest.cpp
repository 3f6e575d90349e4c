/*
 * Pins down the arithmetic of screen points and rectangles, with the edges as the thing compared.
 * A rectangle is built from position and size but stores its four edges, so most expected values
 * are sums of the two. Moving in place and moving by the plus operator differ for inverted
 * rectangles, and clipping clamps each edge by itself.
 */
#include "ScreenRect.h"

#include <gtest/gtest.h>

using namespace NK2dLib;

namespace
{
// The order is top, left, bottom, right, which differs from the left, top, right, bottom of RECT.
void ExpectEdges(const CScreenRect& r, int top, int left, int bottom, int right)
{
    EXPECT_EQ(r.top, top);
    EXPECT_EQ(r.left, left);
    EXPECT_EQ(r.bottom, bottom);
    EXPECT_EQ(r.right, right);
}
} // namespace

TEST(ScreenGeometryTest, ConstructionForms)
{
    EXPECT_EQ(CScreenPoint(), CScreenPoint(0, 0));
    ExpectEdges(CScreenRect(), 0, 0, 0, 0);
    // Position (10, 20) with size 30 x 40 gives right 10 + 30 = 40 and bottom 20 + 40 = 60. The
    // RECT form below takes edges as they are.
    ExpectEdges(CScreenRect(10, 20, 30, 40), 20, 10, 60, 40);
    ExpectEdges(CScreenRect(RECT{1, 2, 3, 4}), 2, 1, 4, 3);

    CScreenRect anchored(5, 5, 1, 1);
    anchored.Set(CScreenPoint(0, 0), 64, 32);
    ExpectEdges(anchored, 0, 0, 32, 64);
    anchored.SetEmpty();
    ExpectEdges(anchored, 0, 0, 0, 0);
}

TEST(ScreenGeometryTest, PointArithmetic)
{
    const CScreenPoint a(3, -4);
    const CScreenPoint b(10, 20);
    EXPECT_EQ(CScreenPoint::Add(a, b), CScreenPoint(13, 16));
    EXPECT_EQ(CScreenPoint::Subtract(a, b), CScreenPoint(-7, -24));
    CScreenPoint c = a;
    c.AddTo(b);
    EXPECT_EQ(c, CScreenPoint(13, 16));
    c.SubtractFrom(b);
    EXPECT_EQ(c, a);
}

TEST(ScreenGeometryTest, OffsetKeepsTheExtent)
{
    CScreenRect r(10, 20, 30, 40);
    EXPECT_EQ(&r.Offset(CScreenPoint(-5, 7)), &r);
    ExpectEdges(r, 27, 5, 67, 35);
    EXPECT_EQ(r.Width(), 30);
    EXPECT_EQ(r.Height(), 40);
}

TEST(ScreenGeometryTest, PlusPointMakesAnInvertedRectanglePositiveWhileOffsetKeepsIt)
{
    // Set field by field, so that right can lie left of left without a negative size going through
    // a constructor.
    CScreenRect inverted;
    inverted.left = 50;
    inverted.right = 10;
    inverted.top = 0;
    inverted.bottom = 0;
    const CScreenRect moved = inverted + CScreenPoint(0, 0);
    EXPECT_EQ(moved.left, 50);
    // The width of 10 - 50 = -40 is taken as 40, so the right edge becomes 50 + 40 = 90 even
    // though the offset is zero.
    EXPECT_EQ(moved.right, 90);
    ExpectEdges(inverted, 0, 50, 0, 10) ;
    inverted.Offset(CScreenPoint(0, 0));
    EXPECT_EQ(inverted.right, 10) << "Offset does not normalise";

    ExpectEdges(CScreenRect(1, 2, 3, 4) + CScreenPoint(10, 100), 102, 11, 106, 14);
}

TEST(ScreenGeometryTest, ClipToClampsEachEdge)
{
    struct SCase
    {
        CScreenRect input;
        int top, left, bottom, right;
    };
    CScreenRect larger;
    larger.top = -10;
    larger.left = -10;
    larger.bottom = 500;
    larger.right = 900;
    const SCase cases[] = {
        {larger, 0, 0, 500, 800},
        // Wholly right of the box: both horizontal edges collapse onto its right side.
        {CScreenRect(900, 10, 50, 20), 10, 800, 30, 800},
        // Wholly below and left of it.
        {CScreenRect(-100, 700, 20, 20), 600, 0, 600, 0},
        // Edges on the bounds stay.
        {CScreenRect(0, 0, 800, 600), 0, 0, 600, 800},
    };
    // Clamping edge by edge means that a rectangle outside the box ends up with no extent on the
    // box's border, not as an empty one at the origin.
    for (const SCase& c : cases)
    {
        CScreenRect r = c.input;
        EXPECT_EQ(&r.ClipTo(0, 0, 800, 600), &r);
        ExpectEdges(r, c.top, c.left, c.bottom, c.right);
    }
}
