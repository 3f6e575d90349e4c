#pragma once

#include "ResourceRef.h"
#include "ScreenPoint.h"
#include "ScreenRect.h"

#include <array>
#include <cstdint>

namespace NK2dLib
{
class CTexturePage;
}

// The shared pictures of the convoy markers on the sea chart and the minimaps, one set for the whole program: the
// in-game controller makes it when it connects and deletes it when it disconnects. Each ship type has a page from
// the texture list whose parts 0 to 31 are its picture in the 32 colours and part 32 its plain highlight; the
// pictures and the highlight frames come from that one page.
class SeekarteShipIcons
{
public:
    static constexpr std::int32_t kTypeCount = 14;
    static constexpr std::int32_t kColourCount = 32;
    // The highlight frame shown when the colour is not asked for.
    static constexpr std::int32_t kPlainHighlight = 32;

    // A page the texture list cannot give leaves that type without pictures, with one debugger line.
    SeekarteShipIcons();
    SeekarteShipIcons(const SeekarteShipIcons&) = delete;
    SeekarteShipIcons& operator=(const SeekarteShipIcons&) = delete;

    static const char* PageName(std::int32_t type);
    // The heights the markers lay their pictures out by; 0 for a type outside the table.
    static std::int32_t LayoutHeight(std::int32_t type);
    // Where the picture and the highlight frame stand against the picture position; (0, 0) outside the table.
    static NK2dLib::CScreenPoint PictureHotspot(std::int32_t type);
    static NK2dLib::CScreenPoint HighlightHotspot(std::int32_t type);

    // Null for a type outside the table or a page that could not be had.
    NK2dLib::CTexturePage* PicturePage(std::int32_t type) const;
    NK2dLib::CTexturePage* HighlightPage(std::int32_t type) const;
    // The picture's rectangle on its page for (type, colour); empty outside the tables.
    NK2dLib::CScreenRect Frame(std::int32_t type, std::int32_t colour) const;
    // The ship pictures take no clicks: every point misses.
    bool IsPictureHit(std::int32_t type, std::int32_t colour, const NK2dLib::CScreenPoint& point) const;
    // True the first time a marker of the type finds its highlight page without the highlight's frame, so that a
    // frame loop writes one line a type while the set lives.
    bool FirstHighlightMiss(std::int32_t type);

private:
    struct SType
    {
        NK2dLib::CResourceRef pictures;
        NK2dLib::CResourceRef highlights;
        std::array<NK2dLib::CScreenRect, kColourCount> frames{};
        bool highlightMissReported = false;
    };
    std::array<SType, kTypeCount> m_types;
};

// The set while the controller is connected, else null.
extern SeekarteShipIcons* g_pSeekarteShipIcons;
