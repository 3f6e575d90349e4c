#pragma once

#include "ScreenController.h"

#include <string>

// The bar with the game's date and the player's money. The in-game controller connects its refresh slot and
// hands it the two texts; the text drawables come with the layout's controls, and until then the bar keeps the
// texts it was given.
class CDateGoldBarScreen : public ScreenController
{
public:
    explicit CDateGoldBarScreen(int argument = 1);

    // "DateGoldBar_800x600.screen" under the parent.
    void Init(NK2dLib::CDrawable* parent) override;

    // The slot's argument says whether the refresh is forced.
    SigC::Connection ConnectRefresh(const SigC::Slot1<void, bool>& slot);
    // Once a frame: an unforced refresh.
    void Update();

    void SetDate(const std::u16string& text) { m_date = text; }
    void SetMoney(const std::u16string& text) { m_money = text; }
    const std::u16string& GetDate() const { return m_date; }
    const std::u16string& GetMoney() const { return m_money; }

private:
    SigC::Signal1<void, bool> m_refresh;
    std::u16string m_date;
    std::u16string m_money;
};
