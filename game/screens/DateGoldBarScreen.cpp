/*
 * Passes refresh requests out through a signal and takes the resulting texts back through two
 * setters. A setter called before the layout loads changes neither text nor counter.
 */
#include "DateGoldBarScreen.h"

#include "ScreenText.h"

CDateGoldBarScreen::CDateGoldBarScreen(int) {}

void CDateGoldBarScreen::Init(NK2dLib::CDrawable* parent)
{
    if (!LoadScreen(parent, "DateGoldBar_800x600.screen"))
        return;
    m_dateText = FindControl("S0000_TM_Chronik_Datum");
    m_moneyText = FindControl("S0000_TM_Logbuch_Kapital");
}

void CDateGoldBarScreen::Close()
{
    // Cleared before the base class closes, so neither pointer outlives the layout it was found
    // in.
    m_dateText = nullptr;
    m_moneyText = nullptr;
    ScreenController::Close();
}

SigC::Connection CDateGoldBarScreen::ConnectRefresh(const SigC::Slot1<void, bool>& slot)
{
    return m_refresh.connect(slot);
}

void CDateGoldBarScreen::Update()
{
    m_refresh.emit(false);
}

void CDateGoldBarScreen::SetDate(const std::u16string& text)
{
    if (!GetScreen())
        return;
    m_date = text;
    // Counts identical texts too, since nothing compares old and new.
    ++m_dateChanges;
    ShowScreenText(m_dateText, text);
}

void CDateGoldBarScreen::SetMoney(const std::u16string& text)
{
    if (!GetScreen())
        return;
    m_money = text;
    ++m_moneyChanges;
    ShowScreenText(m_moneyText, text);
}
