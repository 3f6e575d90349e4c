#pragma once

#include "ScreenController.h"

#include <cstdint>
#include <string>
#include <vector>

class CSchiff;

// The dialog before a sea battle in which the player chooses how to meet the opponent (choices 0 to 4). Its
// controls come with its layout; until then the screen keeps what the controller gives it, in the order given,
// and raises its choice signal when told.
class CPrepareSeabattleScreen : public ScreenController
{
public:
    explicit CPrepareSeabattleScreen(int argument = 1);

    // "scripts/Prepare_Seabattle_800x600.screen" under the parent.
    void Init(NK2dLib::CDrawable* parent) override;

    // 0 to 2.
    void SetVariant(std::int32_t variant);
    void SetShips(const std::vector<CSchiff*>& ships);
    void SetOpponentName(const std::u16string& name);
    void SetText(const std::u16string& text);
    void SetNationLine(const std::u16string& line);

    std::int32_t GetVariant() const { return m_variant; }
    const std::vector<CSchiff*>& GetShips() const { return m_ships; }
    const std::u16string& GetOpponentName() const { return m_opponent; }
    const std::u16string& GetText() const { return m_text; }
    const std::u16string& GetNationLine() const { return m_nationLine; }
    // What the controller gave, in its order: "variant", "ships", "opponent", "text", "nation".
    const std::vector<std::string>& GetFillOrder() const { return m_order; }

    // The player's choice (0 to 4).
    SigC::Signal1<void, std::int32_t> choiceMade;

private:
    std::int32_t m_variant = -1;
    std::vector<CSchiff*> m_ships;
    std::u16string m_opponent;
    std::u16string m_text;
    std::u16string m_nationLine;
    std::vector<std::string> m_order;
};
