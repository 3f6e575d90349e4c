/*
 * Shows a trade page of eight rows and passes its clicks on as signals, leaving the trade itself
 * to the listeners. Init binds the row controls, the amount-step buttons and the info boxes, then
 * calls SetMode, which picks the headers and tooltips. Some methods write through the pointers
 * kept by Init, others look their controls up by name on each call. The chosen step is kept in
 * m_step and is not part of a row signal, so a listener reads it with GetAmountStep.
 */
#include "HafenHandelScreen.h"

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "Button.h"
#include "Drawable.h"
#include "TextBox.h"
#include "TextBoxEx.h"
#include "TextIds.h"
#include "TextTable.h"

#include <cstdio>

using namespace NK2dLib;

namespace
{
constexpr const char* kHarbourLayout = "HafenHandel_800x600.screen";
constexpr const char* kHarbourStepButtons[] = {"S0000_Hafenhandel_Anzahl_1_Btn", "S0000_Hafenhandel_Anzahl_10_Btn",
                                               "S0000_Hafenhandel_Anzahl_100_Btn"};
// Runs parallel to kHarbourStepButtons: the index of a button in the step group is also the index
// of its amount here, so both lists must keep the same order and length.
constexpr std::int32_t kHarbourSteps[] = {1, 10, 100};
constexpr const char* kHarbourHeaders[] = {"Hafen_Ware_Stadt", "Hafen_Ware_Schiff_Links", "Hafen_Ware_Schiff_Rechts"};

// Rows count from 0 in the code and from 01 in the layout: row 7 with "Hafen_Handel_Links_%02d"
// gives "Hafen_Handel_Links_08". A name longer than 63 characters would be cut off by snprintf.
std::string HarbourRowName(const char* format, std::int32_t row)
{
    char name[64];
    std::snprintf(name, sizeof name, format, row + 1);
    return name;
}

// The text, laid out again: a rich box by its layouter, a plain one by its word layout.
void HarbourLaidOut(CDrawable* drawable, const std::u16string& text)
{
    // The box is told apart by its run-time type. A null drawable fails both casts, so callers may
    // pass a control that was not found.
    if (auto* rich = dynamic_cast<CTextBoxEx*>(drawable))
    {
        rich->SetText(text);
        rich->UpdateLayout();
    }
    else if (auto* box = dynamic_cast<CTextBox*>(drawable))
    {
        box->SetText(text);
        box->LayoutJustified();
    }
}

// The tooltips of a row's left and right trade buttons in a mode.
void HarbourTooltips(std::int32_t mode, std::int32_t row, std::uint32_t& left, std::uint32_t& right)
{
    // Zero stands for no tooltip and remains for a mode outside 0 to 3; SetMode turns it into an
    // empty text.
    left = right = 0;
    if (mode == 0 || mode == 2)
        left = right = NTextIds::TradeCargoTooltips;
    else if (mode == 1 || mode == 3)
    {
        // The first and last rows hold people, not weapons, and have their own pairs of texts. In
        // mode 1, row 0 gets cargo tooltips 4 and 3, row 7 gets 1 and 2, and row 3 gets arrow
        // tooltips 1 and 0.
        if (row == 0)
        {
            left = NTextIds::TradeCargoTooltips + 4;
            right = NTextIds::TradeCargoTooltips + 3;
        }
        else if (row == 7)
        {
            left = NTextIds::TradeCargoTooltips + 1;
            right = NTextIds::TradeCargoTooltips + 2;
        }
        else
        {
            left = NTextIds::TradeArrowTooltips + 1;
            right = NTextIds::TradeArrowTooltips;
        }
    }
}
} // namespace

// The ending 01 marks row 0. HideCrewRow looks these up by exact name, so a control renamed in the
// layout must be renamed here too.
const std::array<const char*, 8> CHafenHandelScreen::CrewRowControls = {
    "Hafen_OfferingMatroses",      "S0000_Hafenhandel_Matrosen_Vorhanden",
    "S0000_Hafenhandel_MinBesatzung", "Hafen_Anzahl_Links_01",
    "Hafen_Ware_01",               "S0000_Hafen_Ware_Disabled_01",
    "Hafen_Handel_Rechts_01",      "Hafen_Anzahl_Rechts_01"};

CHafenHandelScreen::CHafenHandelScreen(int) {}

void CHafenHandelScreen::Init(CDrawable* parent)
{
    if (!LoadScreen(parent, kHarbourLayout))
        return;
    for (const bool right : {false, true})
        for (std::int32_t row = 0; row < RowCount; ++row)
        {
            SRow& r = m_rows[static_cast<std::size_t>(row)];
            auto* button =
                FindControl<CButton>(HarbourRowName(right ? "Hafen_Handel_Rechts_%02d" : "Hafen_Handel_Links_%02d", row));
            if (button)
            {
                // The click itself carries no data, so the side and row are bound into the slot.
                // One handler thus serves all sixteen buttons.
                button->ConnectClicked(sigc::bind(SigC::slot(*this, &CHafenHandelScreen::OnTradeButton), right, row),
                                       false);
                // A held button keeps trading: after the longer start delay of 250 it repeats at
                // the shorter delay of 70.
                button->SetAutoRepeat(true);
                button->SetRepeatDelay(RepeatDelay);
                button->SetRepeatStartDelay(RepeatStartDelay);
            }
            auto* amount =
                FindControl<CTextBox>(HarbourRowName(right ? "Hafen_Anzahl_Rechts_%02d" : "Hafen_Anzahl_Links_%02d", row));
            (right ? r.rightButton : r.leftButton) = button;
            (right ? r.rightAmount : r.leftAmount) = amount;
        }
    for (std::size_t i = 0; i < m_stepButtons.size(); ++i)
    {
        // Added in the order 1, 10, 100, which gives the group the indices that SetAmountStep and
        // OnStepButton use with kHarbourSteps.
        m_stepButtons[i] = FindControl<CButton>(kHarbourStepButtons[i]);
        m_stepGroup.AddButton(m_stepButtons[i]);
    }
    m_stepGroup.selectionChanged.connect(SigC::slot(*this, &CHafenHandelScreen::OnStepButton));
    m_stepGroup.keyCode = 32;
    for (const char* header : kHarbourHeaders)
        ShowControl(FindControl(header), false);
    // Must follow the AddButton calls, because SetAmountStep selects a button only if the group
    // already holds its index.
    SetAmountStep(1);
    m_sailorsAvailable = FindControl<CTextBox>("S0000_Hafenhandel_Matrosen_Vorhanden");
    if (m_sailorsAvailable)
        m_sailorsAvailable->SetText(std::u16string());
    m_minimumCrew = FindControl("S0000_Hafenhandel_MinBesatzung");
    m_maxCannons = FindControl("Hafen_MaxKanonen");
    HarbourLaidOut(m_minimumCrew, std::u16string());
    HarbourLaidOut(m_maxCannons, std::u16string());
    m_offer = FindControl("Hafen_OfferingMatroses");
    // Needs the row buttons bound above, since it writes their tooltips. It also replaces a mode
    // that was set before the layout was loaded.
    SetMode(1);
}

void CHafenHandelScreen::SetMode(std::int32_t mode)
{
    if (GetScreen())
    {
        // All three headers are hidden first, so modes 2 and 3, which have no branch below, end up
        // with none, and nothing is left over from the previous mode.
        for (const char* header : kHarbourHeaders)
            ShowControl(FindControl(header), false);
        if (mode == 0)
        {
            ShowControl(FindControl("Hafen_Ware_Schiff_Links"), true);
            ShowControl(FindControl("Hafen_Ware_Schiff_Rechts"), true);
        }
        else if (mode == 1)
        {
            ShowControl(FindControl("Hafen_Ware_Stadt"), true);
            ShowControl(FindControl("Hafen_Ware_Schiff_Rechts"), true);
        }
        for (std::int32_t row = 0; row < RowCount; ++row)
        {
            std::uint32_t left = 0, right = 0;
            HarbourTooltips(mode, row, left, right);
            const SRow& r = m_rows[static_cast<std::size_t>(row)];
            if (r.leftButton)
                r.leftButton->SetTooltipText(left ? NTextTable::Get(left) : std::u16string());
            if (r.rightButton)
                r.rightButton->SetTooltipText(right ? NTextTable::Get(right) : std::u16string());
        }
    }
    // Stored even without a screen. RowShowable reads it too, so a change of mode also changes
    // whether row 0 can be switched.
    m_mode = mode;
}

void CHafenHandelScreen::SetColumnTitles(const std::u16string& left, const std::u16string& right)
{
    if (!GetScreen())
        return;
    if (auto* box = FindControl<CTextBox>("S0000_Hafen_Links_Text"))
        box->SetText(left);
    if (auto* box = FindControl<CTextBox>("S0000_Hafen_Rechts_Text"))
        box->SetText(right);
}

void CHafenHandelScreen::SetWareRow(std::int32_t row, const std::u16string& leftAmount,
                                    const std::u16string& leftCaption, const std::u16string& rightAmount,
                                    const std::u16string& rightCaption)
{
    if (row < 0 || row >= RowCount)
        return;
    // No screen test is needed here: until Init binds them, the row's pointers are null and each
    // is checked.
    const SRow& r = m_rows[static_cast<std::size_t>(row)];
    if (r.leftAmount)
        r.leftAmount->SetText(leftAmount);
    if (r.rightAmount)
        r.rightAmount->SetText(rightAmount);
    if (r.leftButton)
        r.leftButton->SetText(leftCaption);
    if (r.rightButton)
        r.rightButton->SetText(rightCaption);
    // The left amount of the crew row also appears inside the offer sentence, so both are written
    // from the same text and stay in step.
    if (row == 0)
        HarbourLaidOut(m_offer, NTextTable::Format(OfferText, leftAmount));
}

void CHafenHandelScreen::SetRowTradeButtons(std::int32_t row, bool left, bool right)
{
    if (!GetScreen() || row < 0 || row >= RowCount)
        return;
    if (auto* button = FindControl<CButton>(HarbourRowName("Hafen_Handel_Links_%02d", row)))
        button->SetEnabled(left);
    if (auto* button = FindControl<CButton>(HarbourRowName("Hafen_Handel_Rechts_%02d", row)))
        button->SetEnabled(right);
}

// In mode 0 this lets through rows 2, 3, 4, 5 and 7; in the other modes row 0 as well.
bool CHafenHandelScreen::RowShowable(std::int32_t row) const
{
    // The rows of two weapon kinds have no picture or amount pair of their own to switch.
    return GetScreen() && row >= 0 && row < RowCount && row != 1 && row != 6 && !(row == 0 && m_mode == 0);
}

void CHafenHandelScreen::ShowRowAmounts(std::int32_t row, bool left, bool right)
{
    if (!RowShowable(row))
        return;
    ShowControl(FindControl(HarbourRowName("Hafen_Anzahl_Links_%02d", row)), left);
    ShowControl(FindControl(HarbourRowName("Hafen_Anzahl_Rechts_%02d", row)), right);
}

void CHafenHandelScreen::EnableWareRow(std::int32_t row, bool enabled)
{
    if (!RowShowable(row))
        return;
    // The two pictures of a ware are switched in opposite directions, so one call swaps the normal
    // one for the disabled one or back.
    ShowControl(FindControl(HarbourRowName("Hafen_Ware_%02d", row)), enabled);
    ShowControl(FindControl(HarbourRowName("S0000_Hafen_Ware_Disabled_%02d", row)), !enabled);
}

void CHafenHandelScreen::SetSailorsAvailableText(const std::u16string& text)
{
    if (m_sailorsAvailable)
        m_sailorsAvailable->SetText(text);
}

void CHafenHandelScreen::SetInfoText(const std::u16string& text)
{
    HarbourLaidOut(m_minimumCrew, text);
}

void CHafenHandelScreen::SetMaxCannonsText(const std::u16string& text)
{
    HarbourLaidOut(m_maxCannons, text);
}

void CHafenHandelScreen::HideCrewRow()
{
    if (!GetScreen())
        return;
    // Goes to the controls directly and not through RowShowable, which refuses row 0 in mode 0.
    // SetMode does not show them again.
    for (const char* name : CrewRowControls)
        ShowControl(FindControl(name), false);
}

// A step of 5 is stored but matches no button, so the group's selection stays as it was. The count
// test keeps the index inside a group that holds fewer than three buttons.
void CHafenHandelScreen::SetAmountStep(std::int32_t step)
{
    m_step = step;
    for (std::int32_t i = 0; i < 3; ++i)
        if (step == kHarbourSteps[i] && i < m_stepGroup.GetCount())
            m_stepGroup.Select(i);
}

void CHafenHandelScreen::OnTradeButton(bool right, std::int32_t row)
{
    (right ? RightClicked : LeftClicked).emit(row);
}

void CHafenHandelScreen::OnStepButton(std::int32_t index)
{
    // The index reads kHarbourSteps directly, so anything outside 0 to 2 must stop here.
    if (index < 0 || index > 2)
        return;
    // Stored before the signal goes out, so that a listener calling GetAmountStep already gets the
    // new value.
    m_step = kHarbourSteps[index];
    StepChanged.emit(m_step);
}

// The returned connection lets the caller end the subscription; the two row signals below work the
// same way.
SigC::Connection CHafenHandelScreen::ConnectStepChanged(const SigC::Slot1<void, std::int32_t>& slot)
{
    return StepChanged.connect(slot);
}

SigC::Connection CHafenHandelScreen::ConnectLeftClicked(const SigC::Slot1<void, std::int32_t>& slot)
{
    return LeftClicked.connect(slot);
}

SigC::Connection CHafenHandelScreen::ConnectRightClicked(const SigC::Slot1<void, std::int32_t>& slot)
{
    return RightClicked.connect(slot);
}
