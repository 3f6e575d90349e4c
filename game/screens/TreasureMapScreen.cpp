/*
 * Pages through the local trader's treasure-map messages, showing one at a time with its headline,
 * its map and the name of the nearest town. Init binds the controls and subscribes to the message
 * list's removed signal. Show then resets the selection and calls RebuildList, which gathers the
 * matching pool indices from the trader's log-book chain into m_maps. NextMap moves m_current
 * through that list and refreshes the page, with ShowPlace turning the map's position into a town
 * name. m_current is a pool index, or NoMessage while no map is shown.
 */
#include "TreasureMapScreen.h"

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "Button.h"
#include "Drawable.h"
#include "Haendler.h"
#include "Nachricht.h"
#include "NachrichtenListe.h"
#include "NetGame.h"
#include "ScreenText.h"
#include "Seamarker.h"
#include "TextFormatting.h"
#include "TextTable.h"
#include "TreasureMap.h"
#include "World.h"

#include <algorithm>
#include <iterator>

using namespace NK2dLib;

namespace
{
bool IsMapKind(std::uint16_t type)
{
    return type >= 9 && type <= 12;
}

// Accepts null, because a control may be missing from the layout, and leaves a drawable alone that
// is already in the wanted state.
void ShowIf(CDrawable* drawable, bool shown)
{
    if (drawable && drawable->IsVisible() != shown)
        drawable->SetVisible(shown);
}
} // namespace

CTreasureMapScreen::CTreasureMapScreen(int) {}

CTreasureMapScreen::~CTreasureMapScreen()
{
    m_listConnection.disconnect();
}

void CTreasureMapScreen::Init(CDrawable* parent)
{
    if (!LoadScreen(parent, "scripts/TREASURE_MAP_800x600.screen"))
        return;
    m_headline = FindControl("S0000_TreasureMap_Headline");
    m_noMapsText = FindControl("S0000_TreasureMap_NoMaps_Text");
    m_placeBox = FindControl("KSK_SchatzLokalisation");
    m_nextButton = FindControl<CButton>("S0000_TreasureMap_Next_Btn");
    m_mapElement = FindControl<CTreasureMap>("S0000_TreasureMap_Map");
    if (m_nextButton)
    {
        m_nextButton->ConnectClicked([this] { NextMap(); }, false);
        // While the button is held down it goes on stepping through the maps, with NextRepeat as
        // the repeat delay.
        m_nextButton->SetAutoRepeat(true);
        m_nextButton->SetRepeatDelay(NextRepeat);
    }
    // An earlier connection is dropped first; otherwise a repeated Init would make one removal
    // rebuild the list twice.
    m_listConnection.disconnect();
    m_listConnection = CNachrichtenListe::Get().removed.connect(SigC::slot(*this, &CTreasureMapScreen::RebuildList));
}

void CTreasureMapScreen::Close()
{
    // The bound pointers are cleared before the base class closes the screen, and the connection
    // is cut so that a later removal cannot rebuild a closed page.
    m_headline = m_noMapsText = m_placeBox = nullptr;
    m_nextButton = nullptr;
    m_mapElement = nullptr;
    m_listConnection.disconnect();
    ScreenController::Close();
}

void CTreasureMapScreen::Show()
{
    // With m_current and the argument both NoMessage, the comparison at the end of RebuildList
    // holds, so NextMap runs and picks the first map.
    m_current = NoMessage;
    RebuildList(NoMessage);
}

void CTreasureMapScreen::RebuildList(std::uint16_t changed)
{
    m_maps.clear();
    const CNachrichtenListe& pool = CNachrichtenListe::Get();
    const std::uint32_t trader = GetNetGame().GetLocalTraderIndex();
    if (trader < World::GetHaendlerCount())
        if (const CHaendler* haendler = World::GetHaendler(static_cast<std::uint16_t>(trader)))
        {
            // A damaged chain that loops ends after the pool's size.
            std::size_t steps = 0;
            // The chain is linked by pool indices; one at or beyond the pool's capacity ends it.
            for (std::uint16_t at = haendler->logBookHead; at < pool.GetCapacity() && steps < pool.GetCapacity();
                 ++steps)
            {
                const CNachricht* message = pool.GetRecord(at);
                if (!message)
                    break;
                if (IsMapKind(message->type))
                    m_maps.push_back(at);
                at = message->next;
            }
        }
    // Losing the shown map restarts at the front: with maps 5, 8 and 12 and 8 shown, its removal
    // leads to 5, not 12. Any other removal leaves the shown map in place.
    if (m_current == changed)
    {
        m_current = NoMessage;
        NextMap();
    }
}

void CTreasureMapScreen::NextMap()
{
    if (GetNetGame().GetLocalTraderIndex() >= World::GetHaendlerCount())
    {
        m_current = NoMessage;
        return;
    }
    std::uint16_t next = NoMessage;
    if (m_maps.empty())
        next = NoMessage;
    else if (m_current == NoMessage)
        next = m_maps.front();
    else if (m_maps.size() >= 2)
    {
        // With maps 5, 8 and 12, 8 leads to 12 and 12 wraps round to 5. A current index that is no
        // longer listed leaves next at NoMessage.
        const auto found = std::find(m_maps.begin(), m_maps.end(), m_current);
        if (found != m_maps.end())
            next = std::next(found) == m_maps.end() ? m_maps.front() : *std::next(found);
    }
    else
        next = m_current;
    m_current = next;

    const CNachrichtenListe& pool = CNachrichtenListe::Get();
    // The range test keeps an index outside the pool away from GetRecord; such an index and an
    // empty record both lead to the empty state below.
    const CNachricht* message = m_current < pool.GetCapacity() ? pool.GetRecord(m_current) : nullptr;
    if (!message)
    {
        m_headlineText = NTextTable::Get(NoMapsHeadline);
        ShowScreenText(m_headline, m_headlineText);
        ShowIf(m_headline, true);
        if (m_mapElement)
            m_mapElement->SetMessage(CTreasureMap::kNoMessage);
        ShowIf(m_mapElement, false);
        ShowIf(m_noMapsText, true);
        ShowIf(m_nextButton, false);
        SetPlaceText(std::u16string());
        return;
    }
    m_headlineText.clear();
    message->FormatHeadline(m_headlineText);
    ShowScreenText(m_headline, m_headlineText);
    ShowIf(m_headline, true);
    if (m_mapElement)
        m_mapElement->SetMessage(m_current);
    ShowIf(m_mapElement, true);
    ShowIf(m_noMapsText, false);
    ShowIf(m_nextButton, m_maps.size() > 1);
    ShowPlace(m_current);
}

void CTreasureMapScreen::ShowPlace(std::uint16_t index)
{
    // The index must name an existing message; NextMap has checked that before it calls.
    const CNachricht* message = CNachrichtenListe::Get().GetRecord(index);
    bool found = false;
    std::int16_t x = 0;
    std::int16_t y = 0;
    // Kinds 9 and 10 refer to a sea marker by an index in the low 16 bits. An index outside the
    // table, or a marker of kind 0, counts as no place.
    if (message->type == 9 || message->type == 10)
    {
        const auto markerIndex = static_cast<std::uint16_t>(message->GetU32(0) & 0xFFFF);
        const CSeamarker* marker =
            markerIndex < World::GetSeamarkerTableSize() ? World::GetSeamarker(markerIndex) : nullptr;
        if (marker && marker->kind != 0)
        {
            x = marker->WholeX();
            y = marker->WholeY();
            found = true;
        }
    }
    else
    {
        // The same point the map widget centres on.
        const std::uint32_t position = message->GetU32(4);
        // The position is packed with x in the low half and y in the high half: 0x00500020 gives x
        // 32 and y 80.
        x = static_cast<std::int16_t>(position & 0xFFFF);
        y = static_cast<std::int16_t>(position >> 16);
        found = true;
    }
    // Radius 0 collects no town and so never draws from the world's generator: the nearest town is the one a
    // radius of 1 names, and a network game's machines stay alike.
    const std::uint8_t town = found && World::GetTownCount() > 0 ? World::FindNearestTown(x, y, 0) : 255;
    // 255 stands for no place. Any value not below the town count empties the box, so a world
    // without towns ends here too.
    if (town >= World::GetTownCount())
    {
        SetPlaceText(std::u16string());
        return;
    }
    std::u16string name;
    GetNameText(name, town);
    SetPlaceText(NTextTable::Format(PlaceTextId, name));
}

void CTreasureMapScreen::SetPlaceText(const std::u16string& text)
{
    m_placeText = text;
    ShowScreenText(m_placeBox, text);
}
