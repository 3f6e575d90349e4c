#include "WarenHandelScreen.h"

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "Drawable.h"

using namespace NK2dLib;

CWarenHandelScreen::CWarenHandelScreen(int) {}

void CWarenHandelScreen::Init(CDrawable* parent)
{
    LoadScreen(parent, "Warenhandel_800x600.screen");
}

CWarenHandelScreen::SRow* CWarenHandelScreen::Row(std::int32_t row)
{
    return row >= 0 && static_cast<std::size_t>(row) < RowCount ? &m_rows[static_cast<std::size_t>(row)] : nullptr;
}

void CWarenHandelScreen::SetWareRow(std::int32_t row, std::int32_t left, std::int32_t right, std::int32_t saleUnit,
                                    std::int32_t purchaseUnit, std::int32_t saleTotal, std::int32_t purchaseTotal,
                                    std::int32_t average, std::uint32_t colour, std::uint32_t secondColour)
{
    if (SRow* r = Row(row))
    {
        r->left = left;
        r->right = right;
        r->saleUnit = saleUnit;
        r->purchaseUnit = purchaseUnit;
        r->saleTotal = saleTotal;
        r->purchaseTotal = purchaseTotal;
        r->average = average;
        r->colour = colour;
        r->secondColour = secondColour;
        ++r->fills;
    }
}

void CWarenHandelScreen::ShowRowAmounts(std::int32_t row, bool shown)
{
    if (SRow* r = Row(row))
        r->amountsShown = shown;
}

void CWarenHandelScreen::SetRowButtonsEnabled(std::int32_t row, bool fromRight, bool fromLeft)
{
    if (SRow* r = Row(row))
    {
        r->fromRight = fromRight;
        r->fromLeft = fromLeft;
    }
}

void CWarenHandelScreen::SetRowIconEnabled(std::int32_t row, bool on)
{
    if (SRow* r = Row(row))
        r->iconEnabled = on;
}

void CWarenHandelScreen::ShowRowAverage(std::int32_t row, bool shown)
{
    if (SRow* r = Row(row))
        r->averageShown = shown;
}

void CWarenHandelScreen::SetAmountStep(std::int32_t step)
{
    if (step == 1 || step == 10 || step == 100 || step == Everything)
        m_step = step;
}

void CWarenHandelScreen::ChooseAmountStep(std::int32_t step)
{
    SetAmountStep(step);
    m_stepChanged.emit(m_step);
}

SigC::Connection CWarenHandelScreen::ConnectLeftToRight(const SigC::Slot2<void, std::int32_t, std::int32_t>& slot)
{
    return m_leftToRight.connect(slot);
}

SigC::Connection CWarenHandelScreen::ConnectRightToLeft(const SigC::Slot2<void, std::int32_t, std::int32_t>& slot)
{
    return m_rightToLeft.connect(slot);
}

SigC::Connection CWarenHandelScreen::ConnectStepChanged(const SigC::Slot1<void, std::int32_t>& slot)
{
    return m_stepChanged.connect(slot);
}
