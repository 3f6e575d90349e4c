#pragma once

#include "ScreenPoint.h"

#include <array>
#include <cstdint>

// Where a town marker puts its name, square button and status icons, relative to the marker. The spare point
// belongs to the records but nothing uses it.
struct TownMarkerLayout
{
    NK2dLib::CScreenPoint nameCentre;
    NK2dLib::CScreenPoint spare;
    NK2dLib::CScreenPoint squareButton;
    NK2dLib::CScreenPoint ware;
    NK2dLib::CScreenPoint settlers;
    NK2dLib::CScreenPoint event;
    NK2dLib::CScreenPoint missionMarker;

    // Icons in a row under the picture, in a row above it, in a column to its left, in a column to its right.
    static const std::array<TownMarkerLayout, 4> kLayouts;
    // The town picture is centred here in every layout.
    static constexpr std::int32_t kPictureCentreX = 71;
    static constexpr std::int32_t kPictureCentreY = 50;
};
