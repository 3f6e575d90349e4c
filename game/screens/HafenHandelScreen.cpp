#include "HafenHandelScreen.h"

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "Drawable.h"

using namespace NK2dLib;

const std::array<const char*, 8> CHafenHandelScreen::CrewRowControls = {
    "Hafen_Anzahl_Links_01",       "Hafen_Ware_01",
    "S0000_Hafen_Ware_Disabled_01", "Hafen_Handel_Rechts_01",
    "Hafen_Anzahl_Rechts_01",      "S0000_Hafenhandel_Matrosen_Vorhanden",
    "S0000_Hafenhandel_MinBesatzung", "Hafen_OfferingMatroses"};

CHafenHandelScreen::CHafenHandelScreen(int) {}

void CHafenHandelScreen::Init(CDrawable* parent)
{
    LoadScreen(parent, "Hafenhandel_800x600.screen");
}

CHafenHandelScreen::SRow* CHafenHandelScreen::Row(std::int32_t row)
{
    return row >= 0 && static_cast<std::size_t>(row) < RowCount ? &m_rows[static_cast<std::size_t>(row)] : nullptr;
}

void CHafenHandelScreen::SetHeadings(const std::u16string& left, const std::u16string& right)
{
    m_leftHeading = left;
    m_rightHeading = right;
}

void CHafenHandelScreen::SetWareRow(std::int32_t row, std::int32_t left, std::int32_t right, std::int32_t leftExtra,
                                    std::int32_t rightExtra)
{
    if (SRow* r = Row(row))
    {
        r->left = left;
        r->right = right;
        r->leftExtra = leftExtra;
        r->rightExtra = rightExtra;
        ++r->fills;
    }
}

void CHafenHandelScreen::ShowRowAmounts(std::int32_t row, bool shown)
{
    if (SRow* r = Row(row))
        r->amountsShown = shown;
}

void CHafenHandelScreen::SetRowTradeButtons(std::int32_t row, bool right, bool left)
{
    if (SRow* r = Row(row))
    {
        r->toRight = right;
        r->toLeft = left;
    }
}

void CHafenHandelScreen::EnableWareRow(std::int32_t row, bool on)
{
    if (SRow* r = Row(row))
        r->enabled = on;
}

void CHafenHandelScreen::HideCrewRow()
{
    m_crewHidden = true;
    if (GetScreen() == nullptr)
        return;
    for (const char* name : CrewRowControls)
        if (CDrawable* control = FindControl(name))
            control->SetVisible(false);
}

void CHafenHandelScreen::SetAmountStep(std::int32_t step)
{
    if (step == 1 || step == 10 || step == 100)
        m_step = step;
}

void CHafenHandelScreen::ChooseAmountStep(std::int32_t step)
{
    SetAmountStep(step);
    m_stepChanged.emit(m_step);
}

SigC::Connection CHafenHandelScreen::ConnectLeftButtons(const SigC::Slot1<void, std::int32_t>& slot)
{
    return m_left.connect(slot);
}

SigC::Connection CHafenHandelScreen::ConnectRightButtons(const SigC::Slot1<void, std::int32_t>& slot)
{
    return m_right.connect(slot);
}

SigC::Connection CHafenHandelScreen::ConnectStepChanged(const SigC::Slot1<void, std::int32_t>& slot)
{
    return m_stepChanged.connect(slot);
}
