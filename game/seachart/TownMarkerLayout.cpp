/*
 * Holds the four marker layouts, with the points given by position in the order of the struct's
 * fields.
 */
#include "TownMarkerLayout.h"

using NK2dLib::CScreenPoint;

// In layout 0 the five icons share y 85 and run from x 0 to 105; in layout 3 they share x 104 and
// run down from y 0 to 105.
const std::array<TownMarkerLayout, 4> TownMarkerLayout::kLayouts = {{
    {CScreenPoint(78, 88), CScreenPoint(12, 115), CScreenPoint(0, 85), CScreenPoint(27, 85), CScreenPoint(52, 85),
     CScreenPoint(78, 85), CScreenPoint(105, 85)},
    {CScreenPoint(78, 88), CScreenPoint(12, 11), CScreenPoint(0, 0), CScreenPoint(27, 0), CScreenPoint(52, 0),
     CScreenPoint(78, 0), CScreenPoint(105, 0)},
    {CScreenPoint(78, 88), CScreenPoint(13, 12), CScreenPoint(0, 0), CScreenPoint(0, 27), CScreenPoint(0, 52),
     CScreenPoint(0, 78), CScreenPoint(0, 105)},
    {CScreenPoint(78, 88), CScreenPoint(117, 12), CScreenPoint(104, 0), CScreenPoint(104, 27), CScreenPoint(104, 52),
     CScreenPoint(104, 78), CScreenPoint(104, 105)},
}};
