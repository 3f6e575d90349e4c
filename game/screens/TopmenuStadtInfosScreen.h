#pragma once

#include "ScreenController.h"
#include "TextIds.h"

#include <array>
#include <cstdint>
#include <string>

// The small panel of the current town in the top menu: its workers, the player's reputation level in it as one
// of four icons that name the town's owner in their tooltips, and the button with the town's name that opens the
// town gate. The in-game controller gives it the town before Init, connects the button and fills the rest.
class CTopmenuStadtInfosScreen : public ScreenController
{
public:
    static constexpr std::uint32_t kTooltipText = NTextIds::BattleNationLine;
    static constexpr std::uint32_t kLevelNames = NTextIds::ReputationLevelsB;

    explicit CTopmenuStadtInfosScreen(int argument = 1);

    // "Topmenu_StadtInfos_800x600.screen" under the parent: the level icons hidden with their tooltips, the gate
    // button captioned with the town's name.
    void Init(NK2dLib::CDrawable* parent) override;
    // Forgets the controls, then closes.
    void Close() override;

    // The town Init reads.
    void SetTown(std::uint16_t town) { m_town = town; }
    std::uint16_t GetTown() const { return m_town; }

    SigC::Connection ConnectTownGate(const SigC::Slot0<void>& slot);

    void SetWorkersText(const std::u16string& text);
    const std::u16string& GetWorkersText() const { return m_text; }
    // Shows the icon of the level and hides the others; a level above 3 hides all four.
    void SetReputationLevel(std::uint8_t level);
    // 255 until the first level is given.
    std::uint8_t GetReputationLevel() const { return m_level; }
    NK2dLib::CDrawable* GetLevelIcon(std::size_t level) const { return m_levelIcons.at(level); }

    // What the town-gate button emits.
    SigC::Signal_ TownGateClicked;

private:
    NK2dLib::CDrawable* m_textBox = nullptr;
    std::array<NK2dLib::CDrawable*, 4> m_levelIcons{};
    NK2dLib::CDrawable* m_gateButton = nullptr;
    std::uint16_t m_town = 0xFFFF;
    std::u16string m_text;
    std::uint8_t m_level = 255;
};
