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
