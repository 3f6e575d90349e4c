#include "SidemenuMinimapScreen.h"

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "Drawable.h"

CSidemenuMinimapScreen::CSidemenuMinimapScreen(int) {}

void CSidemenuMinimapScreen::Init(NK2dLib::CDrawable* parent)
{
    LoadScreen(parent, "scripts/Sidemenu_Minimap_800x600.screen");
    m_mapMode = 0;
}

void CSidemenuMinimapScreen::Close()
{
    m_mapMode = 0;
    ClearMarkerSets();
    ScreenController::Close();
}

void CSidemenuMinimapScreen::BringToFront()
{
    if (NK2dLib::CDrawable* screen = GetScreen())
        screen->BringToFront();
}

void CSidemenuMinimapScreen::SetMapMode(std::int32_t mode, std::uint8_t town)
{
    m_mapMode = mode;
    m_mapTown = town;
}

void CSidemenuMinimapScreen::PlayVideo(const std::u16string& file, std::uint8_t flag)
{
    m_videoFile = file;
    m_videoFlag = flag;
    m_videoPlaying = true;
}

void CSidemenuMinimapScreen::StopVideo()
{
    m_videoPlaying = false;
}

void CSidemenuMinimapScreen::ShowVideo(bool shown)
{
    m_videoVisible = shown;
}

void CSidemenuMinimapScreen::ClearMarkerSets()
{
    m_markers.clear();
    m_battleMarkers.clear();
    m_towns.clear();
}

void CSidemenuMinimapScreen::AddMarker(std::uint16_t convoy, std::int32_t x, std::int32_t y, std::int32_t state)
{
    m_markers[convoy] = {x, y, state};
}

void CSidemenuMinimapScreen::MoveMarker(std::uint16_t convoy, std::int32_t x, std::int32_t y)
{
    const auto found = m_markers.find(convoy);
    if (found != m_markers.end())
    {
        found->second.x = x;
        found->second.y = y;
    }
}

void CSidemenuMinimapScreen::RemoveMarker(std::uint16_t convoy)
{
    m_markers.erase(convoy);
}

void CSidemenuMinimapScreen::SetMarkerState(std::uint16_t convoy, std::int32_t state)
{
    const auto found = m_markers.find(convoy);
    if (found != m_markers.end())
        found->second.state = state;
}

void CSidemenuMinimapScreen::AddBattleMarker(std::uint16_t ship, std::int32_t x, std::int32_t y, std::int32_t state)
{
    m_battleMarkers[ship] = {x, y, state};
}

void CSidemenuMinimapScreen::MoveBattleMarker(std::uint16_t ship, std::int32_t x, std::int32_t y)
{
    const auto found = m_battleMarkers.find(ship);
    if (found != m_battleMarkers.end())
    {
        found->second.x = x;
        found->second.y = y;
    }
}

void CSidemenuMinimapScreen::RemoveBattleMarker(std::uint16_t ship)
{
    m_battleMarkers.erase(ship);
}

void CSidemenuMinimapScreen::SetBattleMarkerState(std::uint16_t ship, std::int32_t state)
{
    const auto found = m_battleMarkers.find(ship);
    if (found != m_battleMarkers.end())
        found->second.state = state;
}

void CSidemenuMinimapScreen::SetTownState(std::uint8_t slot, std::int32_t state)
{
    m_towns[slot].state = state;
}

void CSidemenuMinimapScreen::SetTownSecondFlag(std::uint8_t slot, bool on)
{
    m_towns[slot].second = on;
}

void CSidemenuMinimapScreen::CenterMinimaps(float x, float y)
{
    m_centreX = x;
    m_centreY = y;
}

void CSidemenuMinimapScreen::SetRankRange(std::int32_t low, std::int32_t high)
{
    m_rankLow = low;
    m_rankHigh = high;
}
