#include "PergamentAllgemeinScreen.h"

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "Button.h"
#include "Drawable.h"
#include "DrawableFactory.h"
#include "LibraryGlobals.h"
#include "ScreenText.h"

using namespace NK2dLib;

const std::array<const char*, CPergamentAllgemeinScreen::RowCount> CPergamentAllgemeinScreen::RowLayouts = {
    "Pergament_Allgemein_Sub_Ok_800x600.screen",       "Pergament_Allgemein_Sub_OkCancel_800x600.screen",
    "Pergament_Allgemein_Sub_Ja_800x600.screen",       "Pergament_Allgemein_Sub_JaNein_800x600.screen",
    "Pergament_Allgemein_Sub_1Buttons_800x600.screen", "Pergament_Allgemein_Sub_2Buttons_800x600.screen",
    "Pergament_Allgemein_Sub_3Buttons_800x600.screen",
};

namespace
{
constexpr const char* kTextName = "S0000_Pergament_Allgemein_Text";
constexpr const char* kHeadlineName = "S0000_Pergament_Allgemein_Ueberschrift";

struct SButtonSignal
{
    const char* name;
    SigC::Signal_ CPergamentAllgemeinScreen::*signal;
};
const SButtonSignal kButtons[] = {
    {"S0000_Pergament_Allgemein_Sub_Ja_Btn_Ja", &CPergamentAllgemeinScreen::yesSignal},
    {"S0000_Pergament_Allgemein_Sub_JaNein_Btn_Ja", &CPergamentAllgemeinScreen::yesSignal},
    {"S0000_Pergament_Allgemein_Sub_JaNein_Btn_Nein", &CPergamentAllgemeinScreen::noSignal},
    {"S0000_Pergament_Allgemein_Sub_Ok_Btn_Ok", &CPergamentAllgemeinScreen::okSignal},
    {"S0000_Pergament_Allgemein_Sub_OkCancel_Btn_Ok", &CPergamentAllgemeinScreen::okSignal},
    {"S0000_Pergament_Allgemein_Sub_OkCancel_Btn_Cancel", &CPergamentAllgemeinScreen::cancelSignal},
    {"S0000_Pergament_Allgemein_Sub_1Buttons_Btn", &CPergamentAllgemeinScreen::button1Signal},
    {"S0000_Pergament_Allgemein_Sub_2Buttons_Btn_1", &CPergamentAllgemeinScreen::button1Signal},
    {"S0000_Pergament_Allgemein_Sub_3Buttons_Btn_1", &CPergamentAllgemeinScreen::button1Signal},
    {"S0000_Pergament_Allgemein_Sub_2Buttons_Btn_2", &CPergamentAllgemeinScreen::button2Signal},
    {"S0000_Pergament_Allgemein_Sub_3Buttons_Btn_2", &CPergamentAllgemeinScreen::button2Signal},
    {"S0000_Pergament_Allgemein_Sub_3Buttons_Btn_3", &CPergamentAllgemeinScreen::button3Signal},
};

struct SCaption
{
    const char* name;
    std::size_t caption;
};
const SCaption kCaptions[] = {
    {"S0000_Pergament_Allgemein_Sub_1Buttons_Btn", 0},   {"S0000_Pergament_Allgemein_Sub_2Buttons_Btn_1", 0},
    {"S0000_Pergament_Allgemein_Sub_3Buttons_Btn_1", 0}, {"S0000_Pergament_Allgemein_Sub_2Buttons_Btn_2", 1},
    {"S0000_Pergament_Allgemein_Sub_3Buttons_Btn_2", 1}, {"S0000_Pergament_Allgemein_Sub_3Buttons_Btn_3", 2},
};
} // namespace

CPergamentAllgemeinScreen::CPergamentAllgemeinScreen(int) {}

void CPergamentAllgemeinScreen::Init(CDrawable* parent)
{
    CDrawable* screen = LoadScreen(parent, "Pergament_Allgemein_800x600.screen");
    if (!screen || !g_pDrawableFactory)
        return;
    for (int mode = 0; mode < RowCount; ++mode)
    {
        CDrawable* row = g_pDrawableFactory->LoadScreenFile(RowLayouts[static_cast<std::size_t>(mode)], screen);
        if (!row)
            continue;
        row->Create();
        row->SetVisible(mode == 0);
        m_rows[static_cast<std::size_t>(mode)] = row;
    }
    for (const SButtonSignal& button : kButtons)
        if (CButton* found = FindButton(button.name))
            found->ConnectClicked((this->*button.signal).make_slot(), false);
}

void CPergamentAllgemeinScreen::Close()
{
    // The rows are the parchment's children and go with it.
    m_rows.fill(nullptr);
    ScreenController::Close();
}

CButton* CPergamentAllgemeinScreen::FindButton(const char* name) const
{
    return dynamic_cast<CButton*>(FindControl(name));
}

CDrawable* CPergamentAllgemeinScreen::GetButtonRow(std::int32_t mode) const
{
    return mode >= 0 && mode < RowCount ? m_rows[static_cast<std::size_t>(mode)] : nullptr;
}

void CPergamentAllgemeinScreen::SetButtonMode(std::int32_t mode)
{
    if (!GetScreen() || mode == m_buttonMode)
        return;
    m_buttonMode = mode;
    if (mode < -1 || mode >= RowCount)
        return;
    for (int row = 0; row < RowCount; ++row)
        if (CDrawable* drawable = m_rows[static_cast<std::size_t>(row)]; drawable && row != mode)
            drawable->SetVisible(false);
    if (CDrawable* shown = GetButtonRow(mode))
    {
        shown->SetVisible(true);
        shown->BringToFront();
    }
}

void CPergamentAllgemeinScreen::SetText(const std::u16string& text)
{
    if (!GetScreen())
        return;
    m_text = text;
    ShowScreenText(FindControl(kTextName), text);
}

void CPergamentAllgemeinScreen::SetHeadline(const std::u16string& headline)
{
    if (!GetScreen())
        return;
    m_headline = headline;
    ShowScreenText(FindControl(kHeadlineName), headline);
}

void CPergamentAllgemeinScreen::ShowHeadline(bool shown)
{
    if (!GetScreen())
        return;
    m_headlineShown = shown;
    if (CDrawable* headline = FindControl(kHeadlineName))
        headline->SetVisible(shown);
}

void CPergamentAllgemeinScreen::SetButtonCaption(const std::array<std::u16string, 3>& captions)
{
    if (!GetScreen())
        return;
    m_captions = captions;
    for (const SCaption& caption : kCaptions)
        if (CButton* button = FindButton(caption.name))
            button->SetText(captions[caption.caption]);
}

void CPergamentAllgemeinScreen::ShowPortrait(bool shown)
{
    if (GetScreen())
        m_portraitShown = shown;
}

void CPergamentAllgemeinScreen::ShowSecondPortrait(bool shown)
{
    if (GetScreen())
        m_secondPortraitShown = shown;
}

void CPergamentAllgemeinScreen::SetPortraitVideo(std::int32_t portrait)
{
    if (GetScreen() && portrait >= 0 && portrait < PortraitCount)
        m_portrait = portrait;
}

void CPergamentAllgemeinScreen::SetPortrait2Video(std::int32_t portrait)
{
    if (GetScreen() && portrait >= 0 && portrait < PortraitCount)
        m_secondPortrait = portrait;
}

void CPergamentAllgemeinScreen::SetHeight(std::int32_t height)
{
    if (GetScreen())
        m_height = height;
}
