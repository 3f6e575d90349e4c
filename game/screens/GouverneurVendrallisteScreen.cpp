/*
 * Binds the controls of a loaded layout and lets the opener fill them for one pirate at a time.
 * Init looks the controls up by name and keeps plain pointers, which the setters write through
 * while a screen is loaded. The text setters share SetBoxText, which also records the text and a
 * call count. The arrows just emit signals, so choosing another pirate and filling the page again
 * is the listener's work.
 */
#include "GouverneurVendrallisteScreen.h"

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "Button.h"
#include "Drawable.h"
#include "ScreenText.h"
#include "VideoPlaylist.h"
#include "VideoQVM.h"

using namespace NK2dLib;

CGouverneurVendrallisteScreen::CGouverneurVendrallisteScreen(int) {}

CGouverneurVendrallisteScreen::~CGouverneurVendrallisteScreen() = default;

void CGouverneurVendrallisteScreen::Init(CDrawable* parent)
{
    if (!LoadScreen(parent, "scripts/GOUVERNEUR_VENDRALLISTE_800x600.screen"))
        return;
    // The playlist is made even if the icon control is not found, so a set m_portraitList tells
    // that the layout loaded, not that the icon exists.
    m_portraitList = std::make_unique<CVideoPlaylist>(FindControl<CVideoQVM>("S0000_Gouverneur_Pirat_Icon"));
    m_portraitFrame = FindControl("S0000_Gouverneur_Pirat_Portrait_Rahmen");
    m_nameBox = FindControl("S0000_Gouverneur_Pirat_Name");
    m_ratingBox = FindControl("S0000_Gouverneur_Pirat_Rating");
    m_shipsBox = FindControl("S0000_Gouverneur_Pirat_Schiffe");
    m_placeBox = FindControl("S0000_Gouverneur_Pirat_Ort");
    m_rewardHeadingBox = FindControl("S0000_Gouverneur_Pirat_Belohnung_Heading");
    m_rewardBox = FindControl("S0000_Gouverneur_Pirat_Belohnung");
    const std::pair<CButton**, std::pair<const char*, SigC::Signal_*>> arrows[] = {
        {&m_previous, {"S0000_Gouverneur_Pirat_Prev", &PreviousClicked}},
        {&m_next, {"S0000_Gouverneur_Pirat_Next", &NextClicked}},
    };
    // The lookup result is stored inside the condition, so an arrow the layout lacks stays null
    // and gets no wiring.
    for (const auto& [arrow, bound] : arrows)
        if ((*arrow = FindControl<CButton>(bound.first)))
        {
            (*arrow)->ConnectClicked(bound.second->make_slot(), false);
            (*arrow)->SetAutoRepeat(true);
            (*arrow)->SetRepeatDelay(ArrowRepeat);
        }
    m_noPirateText = FindControl("S0000_Gouverneur_Pirat_No_Pirat_Text");
    m_headline = FindControl("S0000_Gouverneur_Pirat_Ueberschrift");
    m_headlineBig = FindControl("S0000_Gouverneur_Pirat_Ueberschrift_Big");
    m_palm = FindControl("S0000_Gouverneur_Pirat_Palme");
    m_background = FindControl("S0000_Gouverneur_Pirat_BG");
}

void CGouverneurVendrallisteScreen::Close()
{
    // The playlist was built on one of the screen's controls, so it goes before the base class
    // closes. The kept texts and call counts are not cleared and can still be read afterwards.
    m_portraitList.reset();
    m_portraitFrame = m_nameBox = m_ratingBox = m_shipsBox = m_placeBox = nullptr;
    m_rewardHeadingBox = m_rewardBox = m_noPirateText = m_headline = m_headlineBig = nullptr;
    m_previous = m_next = nullptr;
    m_background = m_palm = nullptr;
    ScreenController::Close();
}

void CGouverneurVendrallisteScreen::SetPortrait(std::int32_t pair)
{
    if (!GetScreen() || !m_portraitList)
        return;
    m_portraitList->PlayPortraitPair(pair);
}

// The guard is the loaded screen, not the box: a call before Init neither counts nor replaces the
// kept text. Equal texts count too, so two identical SetName calls leave m_calls.name at 2.
void CGouverneurVendrallisteScreen::SetBoxText(CDrawable* box, std::u16string& kept, std::uint32_t& calls,
                                               const std::u16string& text)
{
    if (!GetScreen())
        return;
    ++calls;
    kept = text;
    ShowScreenText(box, text);
}

void CGouverneurVendrallisteScreen::SetName(const std::u16string& text)
{
    SetBoxText(m_nameBox, m_name, m_calls.name, text);
}

void CGouverneurVendrallisteScreen::SetRating(const std::u16string& text)
{
    SetBoxText(m_ratingBox, m_rating, m_calls.rating, text);
}

void CGouverneurVendrallisteScreen::SetShips(const std::u16string& text)
{
    SetBoxText(m_shipsBox, m_ships, m_calls.ships, text);
}

void CGouverneurVendrallisteScreen::SetPlace(const std::u16string& text)
{
    SetBoxText(m_placeBox, m_place, m_calls.place, text);
}

void CGouverneurVendrallisteScreen::SetRewardHeading(const std::u16string& text)
{
    SetBoxText(m_rewardHeadingBox, m_rewardHeading, m_calls.rewardHeading, text);
}

void CGouverneurVendrallisteScreen::SetReward(const std::u16string& text)
{
    SetBoxText(m_rewardBox, m_reward, m_calls.reward, text);
}

void CGouverneurVendrallisteScreen::SetHeadline(const std::u16string& text)
{
    SetBoxText(m_headline, m_headlineText, m_calls.headline, text);
}

void CGouverneurVendrallisteScreen::SetPreviousEnabled(bool enabled)
{
    if (GetScreen() && m_previous)
        m_previous->SetEnabled(enabled);
}

void CGouverneurVendrallisteScreen::SetNextEnabled(bool enabled)
{
    if (GetScreen() && m_next)
        m_next->SetEnabled(enabled);
}

// An arrow that is not bound, as before Init or after Close, reads as disabled.
bool CGouverneurVendrallisteScreen::IsPreviousEnabled() const
{
    return m_previous && m_previous->IsEnabled();
}

bool CGouverneurVendrallisteScreen::IsNextEnabled() const
{
    return m_next && m_next->IsEnabled();
}

void CGouverneurVendrallisteScreen::ShowPirate(bool shown)
{
    CDrawable* screen = GetScreen();
    if (!screen)
        return;
    // Gives the screen's direct children one common visibility; deeper controls are not visited.
    // IsDrawable must be tested before the cast, because the list holds plain CObject pointers.
    // The palm is skipped when hiding and keeps the state it had.
    if (const auto* children = screen->GetChildren())
        for (CObject* child : *children)
            if (child->IsDrawable())
                if (auto* drawable = static_cast<CDrawable*>(child);
                    drawable->IsCreated() && (shown || drawable != m_palm))
                    drawable->SetVisible(shown);
    const auto show = [](CDrawable* drawable, bool visible)
    {
        if (drawable)
            drawable->SetVisible(visible);
    };
    // These calls must follow the pass above, which has just put the four controls into the common
    // state. With shown false they bring back the background and the large headline; with shown
    // true they hide the no-pirate text again.
    show(m_headline, shown);
    show(m_headlineBig, !shown);
    show(m_noPirateText, !shown);
    show(m_background, true);
}
