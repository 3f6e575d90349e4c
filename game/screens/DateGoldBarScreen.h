#pragma once

#include "ScreenController.h"

#include <cstdint>
#include <string>

// The bar with the game's date and the player's money. The in-game controller connects its refresh slot, which
// decides when each text changes, and hands it the two texts; a loaded bar shows them in its two text drawables
// when the layout has them and keeps what it was given in any case, a bar without its layout takes nothing.
class CDateGoldBarScreen : public ScreenController
{
public:
    explicit CDateGoldBarScreen(int argument = 1);

    // "DateGoldBar_800x600.screen" under the parent.
    void Init(NK2dLib::CDrawable* parent) override;
    // Forgets the text drawables, then closes.
    void Close() override;

    // The slot's argument says whether the refresh is forced.
    SigC::Connection ConnectRefresh(const SigC::Slot1<void, bool>& slot);
    // Once a frame: an unforced refresh.
    void Update();

    void SetDate(const std::u16string& text);
    void SetMoney(const std::u16string& text);
    const std::u16string& GetDate() const { return m_date; }
    const std::u16string& GetMoney() const { return m_money; }
    // How often each text was given, so that a refresh that changes nothing can be told apart.
    std::uint32_t GetDateChanges() const { return m_dateChanges; }
    std::uint32_t GetMoneyChanges() const { return m_moneyChanges; }

private:
    SigC::Signal1<void, bool> m_refresh;
    NK2dLib::CDrawable* m_dateText = nullptr;
    NK2dLib::CDrawable* m_moneyText = nullptr;
    std::u16string m_date;
    std::u16string m_money;
    std::uint32_t m_dateChanges = 0;
    std::uint32_t m_moneyChanges = 0;
};
