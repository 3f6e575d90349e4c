/*
 * Runs a dialog whose answer buttons are taken one after another from those the layout already
 * holds. Init hides them all; AddButton reveals the next one, spaces the row again and returns the
 * index that ConnectButton needs, so a button must be added before it is connected. A click passes
 * through a signal owned by the screen, and the flags and texts are looked up by name on each
 * call.
 */
#include "StadteingangScreen.h"

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "Button.h"
#include "Drawable.h"
#include "ScreenText.h"

#include <cstdio>
#include <string>

using namespace NK2dLib;

namespace
{
template <class... A> std::string EntranceName(const char* format, A... arguments)
{
    char name[32];
    std::snprintf(name, sizeof name, format, arguments...);
    return name;
}
} // namespace

CStadteingangScreen::CStadteingangScreen(int) {}

void CStadteingangScreen::Init(CDrawable* parent)
{
    if (!LoadScreen(parent, "STADTEINGANG_800x600.screen"))
        return;
    // No flag stands for -1, so this hides all eight.
    SetNation(-1);
    for (int button = 1; button <= kMaxButtons; ++button)
        ShowControl(FindControl(EntranceName("TE_Btn_%02i", button)), false);
}

void CStadteingangScreen::Close()
{
    // With the pointers and the count reset, the next AddButton starts again at the first button.
    m_buttons.fill(nullptr);
    m_buttonCount = 0;
    ScreenController::Close();
}

std::int32_t CStadteingangScreen::AddButton(const std::u16string& caption)
{
    if (m_buttonCount >= kMaxButtons || !GetScreen())
        return -1;
    // The layout numbers its buttons from 1, the returned index counts from 0.
    auto* button = FindControl<CButton>(EntranceName("TE_Btn_%02i", m_buttonCount + 1));
    if (!button)
        return -1;
    const std::int32_t index = m_buttonCount;
    button->SetText(caption);
    button->ConnectClicked(m_buttonSignals[static_cast<std::size_t>(index)].make_slot(), false);
    m_buttons[static_cast<std::size_t>(index)] = button;

    const std::int32_t screenWidth = GetScreen()->GetRect().Width();
    const std::int32_t buttonWidth = button->GetRect().Width();
    const std::int32_t count = index + 1;
    // The free width is split into equal gaps, one more than there are buttons. With a screen of
    // 800 and buttons of 200, two buttons get gaps of 133 and stand at 133 and 466; a third makes
    // the gaps 50 and moves them to 50, 300 and 550.
    const std::int32_t gap = (screenWidth - count * buttonWidth) / (count + 1);
    for (std::int32_t k = 0; k < count; ++k)
    {
        CDrawable* placed = m_buttons[static_cast<std::size_t>(k)];
        placed->SetPosition(gap + k * (gap + buttonWidth), placed->GetPosition().y);
        placed->SetVisible(true);
    }
    // Raised only here, so a failed call uses up no button.
    m_buttonCount = count;
    return index;
}

void CStadteingangScreen::ConnectButton(std::int32_t index, const SigC::Slot0<void>& slot)
{
    if (index < 0 || index >= kMaxButtons || !m_buttons[static_cast<std::size_t>(index)])
        return;
    m_buttonSignals[static_cast<std::size_t>(index)].connect(slot);
}

void CStadteingangScreen::SetNation(std::int32_t nation)
{
    if (!GetScreen())
        return;
    // Nation 2 shows "TE_NAT_3" and "TE_NAT_3_3" and hides the other six.
    for (int k = 1; k <= 4; ++k)
        for (const std::string& flag : {EntranceName("TE_NAT_%i", k), EntranceName("TE_NAT_%i_%i", k, k)})
            ShowControl(FindControl(flag), nation == k - 1);
}

void CStadteingangScreen::SetTownName(const std::u16string& name)
{
    if (GetScreen())
        ShowScreenText(FindControl("TE_Stadt"), name);
}

void CStadteingangScreen::SetDescription(const std::u16string& description, const std::u16string& ratio)
{
    if (!GetScreen())
        return;
    ShowScreenText(FindControl("TE_Desc"), description);
    ShowScreenText(FindControl("TE_Verhaeltnis"), ratio);
}

void CStadteingangScreen::SetTownDescription(const std::u16string& text)
{
    if (GetScreen())
        ShowScreenText(FindControl("TE_TownDesc"), text);
}
