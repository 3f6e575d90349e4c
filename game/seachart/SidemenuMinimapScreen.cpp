/*
 * Drives an overview panel that shows one of two minimaps, plays clips over them and keeps an
 * experience bar on top. Init looks up the controls and hooks itself to the video control twice:
 * once to its finished signal, once as a message filter. When a clip ends, the signal starts
 * m_fadeCounter, and the filter then counts it down on the video's draw messages, colours the clip
 * accordingly and finally emits videoFadedOut. SetMapMode decides which map is visible, while the
 * marker and town calls go to their own map whether or not it is the one shown. ReleaseControls
 * undoes the hooks and clears the control pointers.
 */
#include "SidemenuMinimapScreen.h"

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "Drawable.h"
#include "ExceptionCreationFailed.h"
#include "ExceptionResNotAdded.h"
#include "FrameCounter.h"
#include "IniReader.h"
#include "LibraryGlobals.h"
#include "Minimap.h"
#include "NamedObjectRegistry.h"
#include "RenderData.h"
#include "Renderer2D.h"
#include "ResrcManager.h"
#include "Text.h"
#include "TextBox.h"
#include "VideoQVM.h"
#include "XPBar.h"

#include <algorithm>
#include <cstdio>

using namespace NK2dLib;

namespace
{
constexpr unsigned kMinimapImage = 5;
constexpr std::uint32_t kPlayerColour = 0xFF10375Fu;
// One bit in a town's 16-bit state; SetTownIconFlag changes it and leaves the other bits as they
// are.
constexpr std::uint16_t kTownFlag = 0x2000;
// The counter a finished clip starts from: it holds for 100 units, then fades over 256.
constexpr std::int16_t kFadeStart = 355;
} // namespace

CSidemenuMinimapScreen::CSidemenuMinimapScreen(int) {}

CSidemenuMinimapScreen::~CSidemenuMinimapScreen()
{
    // The video's signal and filter both lead back to this object, so they must be undone before
    // it goes away.
    ReleaseControls();
}

// Shared by Close and the destructor. After a Close the destructor's call finds m_video null and
// does not remove the filter a second time.
void CSidemenuMinimapScreen::ReleaseControls()
{
    // The filter has to come off while m_video still points at the control it was added to, hence
    // before the pointers are cleared.
    if (m_video)
        m_video->RemoveMessageFilter(this);
    m_finished.disconnect();
    m_background = nullptr;
    m_video = nullptr;
    m_caption = nullptr;
    m_seaMap = nullptr;
    m_battleMap = nullptr;
    m_xpBar = nullptr;
}

void CSidemenuMinimapScreen::Init(CDrawable* parent)
{
    if (!LoadScreen(parent, "scripts/Sidemenu_Minimap_800x600.screen"))
    {
        // The control pointers stay null here, and the methods that forward to the controls test
        // for that, so a panel whose layout failed to load can still be called.
        m_mapMode = 0;
        return;
    }
    m_background = FindControl("S0000_SM_Minimap_BG");
    m_video = FindControl<CVideoQVM>("S0000_Minimap_Video");
    if (m_video)
    {
        // The connection is kept so that ReleaseControls can cut it; the filter added next is what
        // makes the video's draw messages reach FilterMessage.
        m_finished = m_video->ConnectFinished(SigC::slot(*this, &CSidemenuMinimapScreen::OnClipFinished));
        m_video->AddMessageFilter(this);
    }
    m_caption = FindControl<CTextBox>("S0000_Minimap_Text");
    m_seaMap = FindControl<CMinimap>("S0000_SM_Minimap_Seamap");
    m_xpBar = FindControl<CXPBar>("S0000_SM_Minimap_XP_Bar");
    if (g_pNamedObjectRegistry)
        try
        {
            auto* reader = g_pNamedObjectRegistry->AcquireAs<CIniReader>("game.ini", 0);
            // A named object, so it lives to the end of the try block and through the GetInt call;
            // an unnamed temporary would be gone after its own statement.
            const CResourceRef held(reader);
            const auto colour = static_cast<std::uint32_t>(
                reader->GetInt("MINIMAP", "SpielerSeamap", static_cast<std::int32_t>(kPlayerColour)));
            if (m_seaMap)
                m_seaMap->SetMarkerColor(1, colour);
        }
        // No reader: the sea map keeps its own colour.
        catch (const CExceptionCreationFailed&)
        {
        }
        catch (const CExceptionResNotAdded&)
        {
        }
    m_battleMap = FindControl<CMinimap>("S0000_SM_Minimap_Seabattlemap");
    BringToFront();
    m_mapMode = 0;
}

void CSidemenuMinimapScreen::Close()
{
    // Runs before the base class closes the screen, while the video control can still be unhooked.
    ReleaseControls();
    m_mapMode = 0;
    // A negative counter means no fade. A fade cut short here does not emit videoFadedOut.
    m_fadeCounter = -1;
    ScreenController::Close();
}

void CSidemenuMinimapScreen::BringToFront()
{
    if (CDrawable* screen = GetScreen())
        screen->BringToFront();
}

void CSidemenuMinimapScreen::ShowImage(CMinimap* map, const char* image) const
{
    if (!map || !g_pResrcManager)
        return;
    // The map takes a reference of its own.
    CBaseResrc* picture = g_pResrcManager->GetResource(image, kMinimapImage, nullptr, false);
    map->SetImage(picture);
    // Gives back the reference obtained above, which leaves the map's own as the one that keeps
    // the picture.
    g_pResrcManager->Release(picture);
}

// The town matters only on a change into mode 4: the early return also covers a call with mode 4
// and a different town. Modes other than 2, 3 and 4 are recorded without touching the maps'
// visibility or pictures.
void CSidemenuMinimapScreen::SetMapMode(std::int32_t mode, std::uint8_t town)
{
    if (mode == m_mapMode)
        return;
    const auto show = [](CDrawable* drawable, bool shown)
    {
        // SetVisible is called only on a real change, so a map already in the wanted state is left
        // alone.
        if (drawable && drawable->IsVisible() != shown)
            drawable->SetVisible(shown);
    };
    if (mode == 2)
    {
        show(m_seaMap, true);
        show(m_battleMap, false);
        ShowImage(m_seaMap, "images\\sarnothMinimap.vyr");
    }
    else if (mode == 3 || mode == 4)
    {
        show(m_seaMap, false);
        show(m_battleMap, true);
        // Both kinds of battle share one map control, so its world size has to be set anew on each
        // change: 8000 by 8000 for mode 3, 4000 by 4000 for mode 4.
        const std::int16_t area = mode == 3 ? 8000 : 4000;
        if (m_battleMap)
            m_battleMap->SetWorldSize(area, area);
        char image[64] = "images\\sarnothSeabattleMap_BG.vyr";
        // Replaces the sea battle picture set above; mode 4 with town 7 gives
        // "images\Minimap\Town7.vyr".
        if (mode == 4)
            std::snprintf(image, sizeof image, "images\\Minimap\\Town%d.vyr", static_cast<int>(town));
        ShowImage(m_battleMap, image);
        if (m_battleMap)
            m_battleMap->BringToFront();
        // The battle map was just raised and would otherwise lie over the experience bar.
        if (m_xpBar)
            m_xpBar->BringToFront();
    }
    m_mapMode = mode;
}

void CSidemenuMinimapScreen::SetMinimapsDrawMode(std::uint8_t mode)
{
    // Both maps get the value, the hidden one too, so it already holds when SetMapMode switches
    // over.
    for (CMinimap* map : {m_seaMap, m_battleMap})
        if (map)
            map->SetDrawMode(mode);
}

void CSidemenuMinimapScreen::CenterMinimaps(std::int16_t x, std::int16_t y)
{
    for (CMinimap* map : {m_seaMap, m_battleMap})
        if (map)
            map->SetViewPosition(x, y);
}

void CSidemenuMinimapScreen::SetBattleMapScale(float scale)
{
    if (m_battleMap)
        m_battleMap->SetScale(scale);
}

void CSidemenuMinimapScreen::AddTownIcon(std::uint32_t town, std::int16_t x, std::int16_t y, std::uint16_t value)
{
    if (m_seaMap)
        m_seaMap->AddTown(town, x, y, value);
}

void CSidemenuMinimapScreen::SetTownIconValue(std::uint32_t town, std::uint32_t value)
{
    // Only the low 16 bits reach the map: 0x12345 arrives as 0x2345.
    if (m_seaMap)
        m_seaMap->SetTownKind(town, static_cast<std::uint16_t>(value));
}

void CSidemenuMinimapScreen::SetTownIconFlag(std::uint32_t town, bool on)
{
    if (!m_seaMap)
        return;
    const std::uint16_t state = m_seaMap->GetTownState(town);
    // With state 0x0003, on gives 0x2003 and off gives 0x0003 again. The cast trims the
    // complement, which is computed as an int, back to the 16-bit mask 0xDFFF.
    m_seaMap->SetTownState(town, on ? state | kTownFlag : state & static_cast<std::uint16_t>(~kTownFlag));
}

void CSidemenuMinimapScreen::ClearTownIcons()
{
    if (m_seaMap)
        m_seaMap->ClearTowns();
}

bool CSidemenuMinimapScreen::HasTownIcon(std::uint32_t town) const
{
    return m_seaMap && m_seaMap->GetTowns().count(town) != 0;
}

void CSidemenuMinimapScreen::AddMarker(std::uint32_t id, std::int16_t x, std::int16_t y, std::uint16_t value)
{
    if (m_seaMap)
        m_seaMap->AddMarker(id, x, y, value);
}

void CSidemenuMinimapScreen::SetMarkerPosition(std::uint32_t id, std::int16_t x, std::int16_t y)
{
    if (m_seaMap)
        m_seaMap->SetMarkerPosition(id, x, y);
}

void CSidemenuMinimapScreen::SetMarkerState(std::uint32_t id, std::uint16_t state)
{
    if (m_seaMap)
        m_seaMap->SetMarkerState(id, state);
}

void CSidemenuMinimapScreen::RemoveMarker(std::uint32_t id)
{
    if (m_seaMap)
        m_seaMap->RemoveMarker(id);
}

void CSidemenuMinimapScreen::ClearMarkers()
{
    if (m_seaMap)
        m_seaMap->ClearMarkers();
}

void CSidemenuMinimapScreen::AddBattleMarker(std::uint32_t id, std::int16_t x, std::int16_t y, std::uint16_t value)
{
    if (m_battleMap)
        m_battleMap->AddMarker(id, x, y, value);
}

void CSidemenuMinimapScreen::SetBattleMarkerPosition(std::uint32_t id, std::int16_t x, std::int16_t y)
{
    if (m_battleMap)
        m_battleMap->SetMarkerPosition(id, x, y);
}

void CSidemenuMinimapScreen::SetBattleMarkerState(std::uint32_t id, std::uint16_t state)
{
    if (m_battleMap)
        m_battleMap->SetMarkerState(id, state);
}

void CSidemenuMinimapScreen::SetBattleMarkerValue(std::uint32_t id, std::uint16_t value)
{
    if (m_battleMap)
        m_battleMap->SetMarkerKind(id, value);
}

void CSidemenuMinimapScreen::RemoveBattleMarker(std::uint32_t id)
{
    if (m_battleMap)
        m_battleMap->RemoveMarker(id);
}

void CSidemenuMinimapScreen::ClearBattleMarkers()
{
    if (m_battleMap)
        m_battleMap->ClearMarkers();
}

bool CSidemenuMinimapScreen::HasBattleMarker(std::uint32_t id) const
{
    return m_battleMap && m_battleMap->HasMarker(id & 0xFFFF);
}

void CSidemenuMinimapScreen::PlayVideo(const std::u16string& file, bool loop)
{
    if (!m_video)
        return;
    m_video->OpenVideo(NText::Utf16ToCp1252(file).c_str());
    m_video->BringToFront();
    // Raising the clip would cover the bar, so the bar is raised after it.
    if (m_xpBar)
        m_xpBar->BringToFront();
    m_video->Play(loop);
    // The flag follows the calls of PlayVideo and StopVideo and not the clip's own end, so it
    // stays 1 during the fade.
    m_videoPlaying = 1;
}

void CSidemenuMinimapScreen::StopVideo()
{
    if (!m_video)
        return;
    m_video->Stop();
    m_videoPlaying = 0;
}

void CSidemenuMinimapScreen::ShowVideo(bool shown)
{
    if (m_video)
        m_video->SetVisible(shown);
}

bool CSidemenuMinimapScreen::IsVideoVisible() const
{
    return m_video && m_video->IsVisible();
}

void CSidemenuMinimapScreen::SetCaption(const std::u16string& caption)
{
    if (m_caption)
        m_caption->SetText(caption);
}

void CSidemenuMinimapScreen::SetXPRange(std::int32_t low, std::int32_t high)
{
    if (m_xpBar)
        m_xpBar->SetRange(low, high);
}

void CSidemenuMinimapScreen::SetXPValue(std::int32_t value)
{
    if (m_xpBar)
        m_xpBar->SetValue(value);
}

void CSidemenuMinimapScreen::OnClipFinished(int)
{
    // Only arms the counter; the fade itself advances in FilterMessage as the video is drawn.
    m_fadeCounter = kFadeStart;
}

// The counter has three ranges: above 255 the clip holds, 0 to 255 is its alpha, below 0 no fade
// runs. It moves one step per draw of the video, so a hidden panel pauses the fade.
bool CSidemenuMinimapScreen::FilterMessage(CObject* target, CMessage& message)
{
    if (!m_video || target != m_video || message.GetType() != MSG_DRAWBEGIN || !IsVisible())
        return false;
    // Without a frame counter the time is 0, and the added 1 in both steps still brings the fade
    // to its end.
    const std::int32_t t = g_pFrameCounter ? static_cast<std::int32_t>(g_pFrameCounter->GetFrameTime()) : 0;
    CRenderData* context = static_cast<CDrawMessage&>(message).GetRenderData();
    CRenderer2D* renderer = context ? context->GetRenderer2D() : nullptr;
    // With a frame time of 20 the hold loses 3 per draw, so 355 falls to 253 after 34 draws; the
    // fade then loses 6 per draw and reaches 0 after 43 more.
    if (m_fadeCounter > 255)
        m_fadeCounter = static_cast<std::int16_t>(m_fadeCounter - (t / 10 + 1));
    else if (m_fadeCounter < 0)
    {
        if (renderer)
            renderer->SetColor(0xFFFFFFFFu);
    }
    else
    {
        // The counter becomes the top byte over white: 128 gives 0x80FFFFFF. The cast to unsigned
        // comes before the shift because 128 or more shifted by 24 does not fit a signed int.
        if (renderer)
            renderer->SetColor(static_cast<std::uint32_t>(m_fadeCounter) << 24 | 0xFFFFFFu);
        if (m_fadeCounter == 0)
        {
            // Reset before the signal, so a handler already sees the fade as over and the signal
            // comes once per fade.
            m_fadeCounter = -1;
            videoFadedOut.emit();
        }
        else
            m_fadeCounter = static_cast<std::int16_t>(std::max(0, m_fadeCounter - (t / 4 + 1)));
    }
    return false;
}
