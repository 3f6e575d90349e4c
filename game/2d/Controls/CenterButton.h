#pragma once

// The library's headers whose names the Win32 and signal layers share, by their paths.
#include "k2d/Src/Messages.h"
#include "k2d/Src/Object.h"

#include "Animation.h"
#include "Button.h"
#include "ScreenPoint.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

// The button of the in-game centres' menus: its state animations with one of the game's symbol animations
// (coins, a gift, a ship under repair ...) over them, at the place that suits the symbol.
class CCenterButton : public NK2dLib::CButton
{
public:
    struct SSymbol
    {
        // The animation is "scripts\menu\" + name + ".anim".
        const char* name;
        std::int32_t x;
        std::int32_t y;
    };
    static constexpr int kSymbolCount = 28;
    static const std::array<SSymbol, kSymbolCount> kSymbols;

    CCenterButton(const std::string& name, NK2dLib::CObject* parent, std::int32_t definitionId);
    ~CCenterButton() override;

    const std::string& GetClassName() const override;
    // The state's animation, then the symbol over it, both shifted by the state's offset.
    void OnDraw(NK2dLib::CDrawMessage& message) override;

    // Shows the symbol of the table's index at the position given, else at the table's; true when it is shown.
    // An index outside the table, or a symbol file that is missing or names parts the part maps lack, leaves
    // the button without a symbol.
    bool SetSymbol(std::int32_t index, const NK2dLib::CScreenPoint* position = nullptr);

    // "scripts\menu\<name>.anim".
    static std::string SymbolFile(int index);

    NK2dLib::CAnimation* GetSymbol() const { return m_symbol.get(); }
    bool IsSymbolShown() const { return m_symbolShown != 0; }
    const NK2dLib::CScreenPoint& GetSymbolPosition() const { return m_symbolPosition; }
    const NK2dLib::CScreenPoint& GetStateOffset(int state) const;

private:
    std::array<NK2dLib::CScreenPoint, 6> m_stateOffsets{};
    std::unique_ptr<NK2dLib::CAnimation> m_symbol;
    std::uint8_t m_symbolShown = 0;
    NK2dLib::CScreenPoint m_symbolPosition;
};
