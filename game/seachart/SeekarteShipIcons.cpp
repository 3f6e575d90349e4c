/*
 * Keeps a texture page and a table of colour frames for each ship type, and answers questions
 * about them by type and colour. The constructor acquires the pages from the named object registry
 * and copies the frame rectangles, so later size queries need no page access. Accessors check the
 * type and give null, zero or an empty value outside the table. A page that cannot be acquired
 * empties only its own type.
 */
#include "SeekarteShipIcons.h"

#include "ExceptionHashValCollision.h"
#include "ExceptionResNotAdded.h"
#include "LibraryGlobals.h"
#include "NamedObjectRegistry.h"
#include "TexturePage.h"
#include "platform/win32/Messages.h"

#include <string>

using namespace NK2dLib;

// The constructor does not set this pointer, so building a set does not publish it. Markers laid
// out while it is null get a ship of size 0 until their next layout.
SeekarteShipIcons* g_pSeekarteShipIcons = nullptr;

namespace
{
// Ordered by ship type, not by page number: type 10 uses page 70 and type 11 page 69. The height
// and hotspot tables below use the same index, so a change of order must be made in all three.
constexpr const char* kShipIconPages[SeekarteShipIcons::kTypeCount] = {
    "scripts\\textures.ini.00000058", "scripts\\textures.ini.00000059", "scripts\\textures.ini.00000060",
    "scripts\\textures.ini.00000061", "scripts\\textures.ini.00000062", "scripts\\textures.ini.00000063",
    "scripts\\textures.ini.00000064", "scripts\\textures.ini.00000065", "scripts\\textures.ini.00000066",
    "scripts\\textures.ini.00000067", "scripts\\textures.ini.00000070", "scripts\\textures.ini.00000069",
    "scripts\\textures.ini.00000058", "scripts\\textures.ini.00000058"};
// The fixed height in which a marker centres its ship, whatever the height of the current colour's
// frame.
constexpr std::int32_t kShipIconHeights[SeekarteShipIcons::kTypeCount] = {46, 64, 60, 62, 73, 80, 80,
                                                                          89, 94, 99, 75, 73, 46, 46};
// An x and y pair that the marker subtracts when drawing: type 1 with (-5, 8) is drawn 5 pixels
// right and 8 up, type 6 with (4, 8) goes 4 left and 8 up.
constexpr std::int32_t kShipIconHotspots[SeekarteShipIcons::kTypeCount][2] = {
    {-1, 2},  {-5, 8},  {-6, 3}, {-3, 6}, {-6, 5}, {-12, 6}, {4, 8},
    {-4, 11}, {-3, 20}, {-3, 6}, {1, 10}, {-9, 9}, {-1, 2},  {-1, 2}};

bool ShipIconType(std::int32_t type)
{
    return type >= 0 && type < SeekarteShipIcons::kTypeCount;
}

CResourceRef AcquireShipIconPage(const char* name)
{
    // Without a registry the code falls through to the same debugger line and empty reference as a
    // failed acquire.
    if (g_pNamedObjectRegistry)
    {
        try
        {
            return CResourceRef(g_pNamedObjectRegistry->AcquireAs<CTexturePage>(name, 0));
        }
        catch (const CExceptionResNotAdded&)
        {
            // A page that does not load, or another kind of resource under the name.
        }
        catch (const CExceptionHashValCollision&)
        {
        }
    }
    OutputDebugStringA((std::string("The sea chart's ship page ") + name + " cannot be loaded\n").c_str());
    return {};
}
} // namespace

SeekarteShipIcons::SeekarteShipIcons()
{
    for (std::int32_t type = 0; type < kTypeCount; ++type)
    {
        SType& entry = m_types[static_cast<std::size_t>(type)];
        // Types 12 and 13 share the first type's page, as one count each.
        entry.pictures = AcquireShipIconPage(kShipIconPages[type]);
        // Highlights are further frames on the same page, so this second reference serves them and
        // no other page is acquired.
        entry.highlights = entry.pictures;
        auto* page = static_cast<CTexturePage*>(entry.pictures.Get());
        // Skips only this type; its frames stay empty and the loop goes on with the next one.
        if (!page || !page->m_parts)
            continue;
        // Stops at whichever count is smaller, so a page with 5 parts fills colours 0 to 4 and
        // leaves the later ones with an empty rectangle.
        for (std::int32_t colour = 0; colour < kColourCount && colour < page->m_partCount; ++colour)
            entry.frames[static_cast<std::size_t>(colour)] = page->m_parts[colour];
    }
}

const char* SeekarteShipIcons::PageName(std::int32_t type)
{
    return ShipIconType(type) ? kShipIconPages[type] : "";
}

std::int32_t SeekarteShipIcons::LayoutHeight(std::int32_t type)
{
    return ShipIconType(type) ? kShipIconHeights[type] : 0;
}

CScreenPoint SeekarteShipIcons::PictureHotspot(std::int32_t type)
{
    return ShipIconType(type) ? CScreenPoint(kShipIconHotspots[type][0], kShipIconHotspots[type][1])
                              : CScreenPoint(0, 0);
}

CScreenPoint SeekarteShipIcons::HighlightHotspot(std::int32_t type)
{
    // Once subtracted, this puts the highlight one pixel right of and below the picture position,
    // the same for each type in the table.
    return ShipIconType(type) ? CScreenPoint(-1, -1) : CScreenPoint(0, 0);
}

CTexturePage* SeekarteShipIcons::PicturePage(std::int32_t type) const
{
    return ShipIconType(type) ? static_cast<CTexturePage*>(m_types[static_cast<std::size_t>(type)].pictures.Get())
                              : nullptr;
}

CTexturePage* SeekarteShipIcons::HighlightPage(std::int32_t type) const
{
    return ShipIconType(type) ? static_cast<CTexturePage*>(m_types[static_cast<std::size_t>(type)].highlights.Get())
                              : nullptr;
}

CScreenRect SeekarteShipIcons::Frame(std::int32_t type, std::int32_t colour) const
{
    if (!ShipIconType(type) || colour < 0 || colour >= kColourCount)
        return {};
    return m_types[static_cast<std::size_t>(type)].frames[static_cast<std::size_t>(colour)];
}

bool SeekarteShipIcons::IsPictureHit(std::int32_t, std::int32_t, const CScreenPoint&) const
{
    return false;
}

// True only on the first call for a type, which also sets its mark. The marker asks at each draw
// that lacks the frame, so the mark keeps the debugger output to one line per type.
bool SeekarteShipIcons::FirstHighlightMiss(std::int32_t type)
{
    if (type < 0 || type >= kTypeCount || m_types[std::size_t(type)].highlightMissReported)
        return false;
    m_types[std::size_t(type)].highlightMissReported = true;
    return true;
}
