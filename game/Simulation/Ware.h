#pragma once

#include <cstdint>

// The twenty wares of the markets, the trading posts and the convoys; 19 are the settlers.
namespace NWare
{
enum : std::uint8_t
{
    GETREIDE = 0,
    FISCH = 1,
    FLEISCH = 2,
    KARTOFFEL = 3,
    RUM = 4,
    TUCH = 5,
    SALZ = 6,
    ZIEGEL = 7,
    HOLZ = 8,
    HANF = 9,
    TABAK = 10,
    FARBEN = 11,
    KAKAO = 12,
    ZUCKER = 13,
    BAUMWOLLE = 14,
    WEIN = 15,
    EISEN = 16,
    KERAMIK = 17,
    KLEIDUNG = 18,
    SIEDLER = 19,
    Count = 20
};
} // namespace NWare
