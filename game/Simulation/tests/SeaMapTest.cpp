/*
 * Checks that a ray from one point through another is carried on to the edge of a 9728 by 7680
 * chart, with a case for each edge and for slanted rays in different directions.
 */
#include "SeaMap.h"

#include <gtest/gtest.h>

TEST(SeaMapTest, RaysLeaveThroughEachEdgeAndCorner)
{
    struct Case
    {
        const char* name;
        std::int16_t x0, y0, x1, y1;
        std::int16_t x, y;
    };
    // Rays along an axis end at 9728 or 7680 itself, slanted ones at 9727 or 7679 at most. The 45
    // degree ray meets y = 7680 at x = 7680, and only y is lowered.
    const Case cases[] = {
        {"horizontal right, not limited", 100, 100, 200, 100, 9728, 100},
        {"horizontal left", 100, 100, 50, 100, 0, 100},
        {"vertical down, not limited", 100, 100, 100, 200, 100, 7680},
        {"vertical up", 100, 100, 100, 50, 100, 0},
        {"diagonal to the bottom edge, limited", 100, 100, 200, 200, 7680, 7679},
        {"diagonal to the top-left corner", 100, 100, 50, 50, 0, 0},
        {"shallow to the right edge", 1000, 1000, 2000, 1100, 9727, 1872},
        {"rising left, hits the top edge", 1000, 500, 900, 300, 750, 0},
        {"falling left, hits the left edge", 1000, 1000, 900, 1100, 0, 2000},
        {"falling left, hits the bottom edge", 1000, 7000, 900, 7500, 864, 7679},
        {"falling right, hits the top edge", 1000, 1000, 1100, 900, 2000, 0},
        {"falling right, hits the right edge", 9000, 1000, 9100, 990, 9727, 927},
        {"rising right, bottom edge near the corner", 9000, 7000, 9100, 7100, 9680, 7679},
        {"into the bottom-left corner", 100, 7580, 50, 7630, 0, 7679},
        {"into the top-right corner", 9628, 100, 9728, 0, 9727, 0},
    };
    for (const auto& c : cases)
    {
        // No case expects -1, so an output left unset fails.
        std::int16_t x = -1;
        std::int16_t y = -1;
        ClipRayToSeaMap(c.x0, c.y0, c.x1, c.y1, x, y);
        EXPECT_EQ(x, c.x) << c.name;
        EXPECT_EQ(y, c.y) << c.name;
    }
}
