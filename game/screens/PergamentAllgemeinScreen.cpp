/*
 * Runs a general parchment dialog with text, headline, up to two portraits and one of seven button
 * rows. Init loads the rows under the parchment, ties their buttons to the public signals and
 * records the designed placements, from which the later show methods choose the layout. Text and
 * button mode changes end in PlaceButtons, which fits the text box and sets the active row by the
 * background's height. The parchment itself grows or shrinks only in SetHeight, so that is called
 * once text, headline, portraits and row are as wanted.
 */
#include "PergamentAllgemeinScreen.h"

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "Button.h"
#include "Drawable.h"
#include "DrawableFactory.h"
#include "LibraryGlobals.h"
#include "ScreenText.h"
#include "TextBoxEx.h"
#include "VideoPlaylist.h"
#include "VideoQVM.h"

#include <algorithm>

using namespace NK2dLib;

// The index is the button mode: mode 0 is the Ok row and mode 3 the Ja/Nein row. Init loads them
// in this order into m_rows.
const std::array<const char*, CPergamentAllgemeinScreen::RowCount> CPergamentAllgemeinScreen::RowLayouts = {
    "Pergament_Allgemein_Sub_Ok_800x600.screen",       "Pergament_Allgemein_Sub_OkCancel_800x600.screen",
    "Pergament_Allgemein_Sub_Ja_800x600.screen",       "Pergament_Allgemein_Sub_JaNein_800x600.screen",
    "Pergament_Allgemein_Sub_1Buttons_800x600.screen", "Pergament_Allgemein_Sub_2Buttons_800x600.screen",
    "Pergament_Allgemein_Sub_3Buttons_800x600.screen",
};

namespace
{
// Ties a control name to a signal member. Buttons of the same meaning in different rows share a
// signal, so a listener need not know which row is shown.
struct SParchmentButton
{
    const char* name;
    SigC::Signal_ CPergamentAllgemeinScreen::*signal;
};
const SParchmentButton kParchmentButtons[] = {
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

// Tells which of the three captions a button takes, counted from 0; the Ok and Ja rows are absent
// because their texts are not set here.
struct SParchmentCaption
{
    const char* name;
    int caption;
};
const SParchmentCaption kParchmentCaptions[] = {
    {"S0000_Pergament_Allgemein_Sub_1Buttons_Btn", 0},   {"S0000_Pergament_Allgemein_Sub_2Buttons_Btn_1", 0},
    {"S0000_Pergament_Allgemein_Sub_3Buttons_Btn_1", 0}, {"S0000_Pergament_Allgemein_Sub_2Buttons_Btn_2", 1},
    {"S0000_Pergament_Allgemein_Sub_3Buttons_Btn_2", 1}, {"S0000_Pergament_Allgemein_Sub_3Buttons_Btn_3", 2},
};

void ShowDrawable(CDrawable* drawable, bool shown)
{
    if (drawable)
        drawable->SetVisible(shown);
}
} // namespace

CPergamentAllgemeinScreen::CPergamentAllgemeinScreen(int) {}

CPergamentAllgemeinScreen::~CPergamentAllgemeinScreen() = default;

// The control's rect shifted by its position: a rect of (0, 0, 200, 50) at (30, 40) gives (30, 40,
// 230, 90). A missing control gives a default rect.
CScreenRect CPergamentAllgemeinScreen::Placement(const char* name) const
{
    const CDrawable* drawable = FindControl(name);
    if (!drawable)
        return CScreenRect();
    CScreenRect rect = drawable->GetRect();
    rect.Offset(drawable->GetPosition());
    return rect;
}

// Without the layout it stops early; the setters test GetScreen and then do nothing.
void CPergamentAllgemeinScreen::Init(CDrawable* parent)
{
    CDrawable* screen = LoadScreen(parent, "Pergament_Allgemein_800x600.screen");
    if (!screen)
        return;
    m_background = FindControl("S0000_Pergament_Allgemein_BG");
    m_palm = FindControl("S0000_Pergament_Allgemein_Palme");
    m_palmRight = FindControl("S0000_Pergament_Allgemein_Palme_Rechts");
    m_text = FindControl<CTextBoxEx>("S0000_Pergament_Allgemein_Text");
    m_headline = FindControl("S0000_Pergament_Allgemein_Ueberschrift");
    m_portrait1 = std::make_unique<CVideoPlaylist>(FindControl<CVideoQVM>("S0000_Pergament_Allgemein_Portrait"));
    m_portrait2 = std::make_unique<CVideoPlaylist>(FindControl<CVideoQVM>("S0000_Pergament_Allgemein_Portrait2"));
    m_portrait1Frame = FindControl("S0000_PA_Portrait_Rahmen");
    m_portrait2Frame = FindControl("S0000_PA_Portrait2_Rahmen");
    // Taken before anything is moved, because Place later overwrites the position and size of the
    // text and the headline. The _Big controls serve here only as a source of placements.
    m_textRect = Placement("S0000_Pergament_Allgemein_Text");
    m_textBigRect = Placement("S0000_Pergament_Allgemein_Text_Big");
    m_headlineRect = Placement("S0000_Pergament_Allgemein_Ueberschrift");
    m_headlineBigRect = Placement("S0000_Pergament_Allgemein_Ueberschrift_Big");
    if (g_pDrawableFactory)
        for (int mode = 0; mode < RowCount; ++mode)
        {
            // A row that fails to load leaves its slot null, and its mode then simply has no row.
            // Only the row of mode 0 starts visible.
            CDrawable* row = g_pDrawableFactory->LoadScreenFile(RowLayouts[static_cast<std::size_t>(mode)], screen);
            if (!row)
                continue;
            row->Create();
            row->SetVisible(mode == 0);
            m_rows[static_cast<std::size_t>(mode)] = row;
        }
    // Runs after the rows are loaded, since these buttons belong to the rows.
    for (const SParchmentButton& button : kParchmentButtons)
        if (auto* found = FindControl<CButton>(button.name))
            found->ConnectClicked((this->*button.signal).make_slot(), false);
}

// The playlists were built on video controls of this screen, so they are dropped before the base
// class closes it. Clearing the plain pointers keeps later calls off controls that are gone.
void CPergamentAllgemeinScreen::Close()
{
    m_portrait1.reset();
    m_portrait2.reset();
    // The rows are the parchment's children and go with it.
    m_rows.fill(nullptr);
    m_background = m_palm = m_palmRight = m_headline = m_portrait1Frame = m_portrait2Frame = nullptr;
    m_text = nullptr;
    ScreenController::Close();
}

// Null for a mode outside 0 to 6, such as -1 for no buttons, and for a row that did not load.
CDrawable* CPergamentAllgemeinScreen::GetButtonRow(std::int32_t mode) const
{
    return mode >= 0 && mode < RowCount ? m_rows[static_cast<std::size_t>(mode)] : nullptr;
}

void CPergamentAllgemeinScreen::LayOutText()
{
    if (m_text)
        m_text->UpdateLayout();
}

// The text box must be fitted again after a new text, which PlaceButtons does; the parchment's
// height is left to SetHeight.
void CPergamentAllgemeinScreen::SetText(const std::u16string& text)
{
    if (!GetScreen())
        return;
    m_textKept = text;
    ShowScreenText(m_text, text);
    PlaceButtons();
}

void CPergamentAllgemeinScreen::SetHeadline(const std::u16string& headline)
{
    if (!GetScreen())
        return;
    m_headlineKept = headline;
    ShowScreenText(m_headline, headline);
}

void CPergamentAllgemeinScreen::SetButtonMode(std::int32_t mode)
{
    if (!GetScreen())
        return;
    // Mode -1 hides all rows. The others are hidden before the new one appears, so two rows do not
    // overlap.
    if (mode != m_buttonMode && mode >= -1 && mode < RowCount)
    {
        for (int row = 0; row < RowCount; ++row)
            if (row != mode)
                ShowDrawable(m_rows[static_cast<std::size_t>(row)], false);
        if (CDrawable* shown = GetButtonRow(mode))
        {
            shown->SetVisible(true);
            // The row may share its area with the text or pictures, so it is raised above them.
            shown->BringToFront();
        }
    }
    m_buttonMode = mode;
    PlaceButtons();
}

void CPergamentAllgemeinScreen::SetButtonCaptions(const std::u16string& first, const std::u16string& second,
                                                  const std::u16string& third)
{
    if (!GetScreen())
        return;
    m_captions = {first, second, third};
    // The caption index of the table selects from this array. The buttons of hidden rows get their
    // text too, so a later change of mode needs no new captions.
    const std::u16string* captions[] = {&first, &second, &third};
    for (const SParchmentCaption& caption : kParchmentCaptions)
        if (auto* button = FindControl<CButton>(caption.name))
            button->SetText(*captions[caption.caption]);
}

void CPergamentAllgemeinScreen::Place(CDrawable* drawable, const CScreenRect& rect)
{
    if (!drawable)
        return;
    drawable->SetPosition(rect.left, rect.top);
    drawable->SetSize(rect.Width(), rect.Height());
}

// A playlist may exist without a drawable, so both are tested before visibility.
bool CPergamentAllgemeinScreen::IsShown(const CVideoPlaylist* portrait)
{
    const CDrawable* drawable = portrait ? portrait->GetDrawable() : nullptr;
    return drawable && drawable->IsVisible();
}

bool CPergamentAllgemeinScreen::IsHeadlineShown() const
{
    return m_headline && m_headline->IsVisible();
}

// With the headline hidden, the text moves up to the headline's place; with it shown, or without a
// headline control, it starts at the top of the big rect.
void CPergamentAllgemeinScreen::PlaceTextBig()
{
    if (!m_text)
        return;
    const std::int32_t top = IsHeadlineShown() || !m_headline ? m_textBigRect.top : m_headline->GetPosition().y;
    m_text->SetPosition(m_textBigRect.left, top);
}

// Switches between the narrow layout beside the portrait and the big one without it. The text is
// laid out again after its size has changed, since the line breaks depend on the width. One palm
// gives way to the other: the right one goes with the portrait, the other with its absence.
void CPergamentAllgemeinScreen::ShowPortrait(bool shown)
{
    if (!GetScreen())
        return;
    m_portraitShown = shown;
    if (shown)
    {
        Place(m_text, m_textRect);
        LayOutText();
        Place(m_headline, m_headlineRect);
    }
    else
    {
        PlaceTextBig();
        if (m_text)
            m_text->SetSize(m_textBigRect.Width(), m_textBigRect.Height());
        LayOutText();
        Place(m_headline, m_headlineBigRect);
    }
    ShowDrawable(m_portrait1 ? m_portrait1->GetDrawable() : nullptr, shown);
    ShowDrawable(m_portrait1Frame, shown);
    ShowDrawable(m_palm, !shown);
    ShowDrawable(m_palmRight, shown);
}

// Showing uses the same narrow layout as the first portrait. Hiding takes away only the second
// portrait and its frame; text, headline and palms stay, as the first portrait may still need
// them.
void CPergamentAllgemeinScreen::ShowPortrait2(bool shown)
{
    if (!GetScreen())
        return;
    m_portrait2Shown = shown;
    if (shown)
    {
        Place(m_text, m_textRect);
        LayOutText();
        Place(m_headline, m_headlineRect);
        ShowDrawable(m_palm, false);
        ShowDrawable(m_palmRight, true);
    }
    ShowDrawable(m_portrait2 ? m_portrait2->GetDrawable() : nullptr, shown);
    ShowDrawable(m_portrait2Frame, shown);
}

void CPergamentAllgemeinScreen::ShowHeadline(bool shown)
{
    if (!GetScreen())
        return;
    // Visibility changes first, because PlaceTextBig reads it to choose the top of the text.
    ShowDrawable(m_headline, shown);
    if (!m_text)
        return;
    // Beside the first portrait the text keeps its fixed place whether or not the headline is
    // shown.
    if (IsShown(m_portrait1.get()))
        m_text->SetPosition(m_textRect.left, m_textRect.top);
    else
        PlaceTextBig();
}

void CPergamentAllgemeinScreen::PlayPair(CVideoPlaylist* portrait, std::int32_t pair)
{
    if (!portrait || pair < 0 || pair >= PortraitVideoTable::PairCount)
        return;
    portrait->PlayPortraitPair(pair);
}

// An invalid pair is refused before it is stored, so the remembered pair and the playing one stay
// as they were.
void CPergamentAllgemeinScreen::SetPortraitVideo(std::int32_t pair)
{
    if (!GetScreen() || pair < 0 || pair >= PortraitVideoTable::PairCount)
        return;
    m_portraitPair = pair;
    PlayPair(m_portrait1.get(), pair);
}

void CPergamentAllgemeinScreen::SetPortrait2Video(std::int32_t pair)
{
    if (!GetScreen() || pair < 0 || pair >= PortraitVideoTable::PairCount)
        return;
    m_portrait2Pair = pair;
    PlayPair(m_portrait2.get(), pair);
}

void CPergamentAllgemeinScreen::PlaceButtons()
{
    if (!GetScreen())
        return;
    // The box is made exactly as high as its laid out text; the width, which determines the line
    // breaks, is kept.
    if (m_text)
        m_text->SetSize(m_text->GetRect().Width(), m_text->GetLayoutBottom());
    CDrawable* row = GetButtonRow(m_buttonMode);
    if (!row)
        return;
    const std::int32_t background = m_background ? m_background->GetRect().Height() : 0;
    // The row's lower edge lies 10 below the background's: a background of 400 and a row of 60
    // give a top of 350.
    row->SetPosition(0, background - row->GetRect().Height() + 10);
}

// Finds the smallest height that holds the content, with the wanted height as a lower bound only.
// A text bottom of 200, a row of 60 and the 35 extra give 295; a headline 30 high at y 20 adds 50,
// making 345. With a wanted height of 150 and no larger minimum, that is rounded to 350.
void CPergamentAllgemeinScreen::SetHeight(std::int32_t wanted)
{
    CDrawable* screen = GetScreen();
    if (!screen)
        return;
    const CDrawable* row = GetButtonRow(m_buttonMode);
    std::int32_t height = (m_text ? m_text->GetLayoutBottom() : 0) + (row ? row->GetRect().Height() : 0) + 35;
    if (IsHeadlineShown())
        height += m_headline->GetRect().Height() + m_headline->GetPosition().y;
    // A visible portrait sets its own least height, as the text beside it may be shorter.
    if (IsShown(m_portrait1.get()))
        height = std::max(height, PortraitHeight);
    if (IsShown(m_portrait2.get()))
        height = std::max(height, Portrait2Height);
    height = std::max(height, wanted);
    if (height <= MinimumHeight)
        height = MinimumHeight;
    // Rounds up to the next multiple of 10, after the minimums, so the result cannot fall below
    // them: 341 gives 350, while 350 stays.
    height = (height + 9) / 10 * 10;
    // On a parchment lower than the palm both palms are hidden. They are not shown again here,
    // even if the height grows later; ShowPortrait does that.
    if (m_palm && height < m_palm->GetRect().Height())
    {
        ShowDrawable(m_palm, false);
        ShowDrawable(m_palmRight, false);
    }
    m_height = height;
    screen->SetSize(screen->GetRect().Width(), height);
    // The background must have its new height before PlaceButtons, which measures the row's place
    // from it.
    if (m_background)
        m_background->SetSize(m_background->GetRect().Width(), height);
    // Keeps the palms on the lower edge, but not above the top: a palm of 300 on a height of 350
    // is set at y 50.
    for (CDrawable* palm : {m_palm, m_palmRight})
        if (palm)
            palm->SetPosition(palm->GetPosition().x, std::max(0, height - palm->GetRect().Height()));
    PlaceButtons();
}
