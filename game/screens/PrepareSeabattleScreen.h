#pragma once

#include "ScreenController.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CSchiff;

// The dialog before a sea battle: the opposing ships in columns (type, picture, cannons and sailors), the
// opponent's flag, the attacker line, a text and the ratio line, and the player's choices, which it emits as a
// number (0 attack, 1 flee, 2 greet, 3 sail on, 4 OK). The opener fills it in the order SetMode, SetShips,
// SetAttacker, SetText, SetRatio.
class CPrepareSeabattleScreen : public ScreenController
{
public:
    // One column's clones; null where a template is missing or its clone failed.
    struct PrepareShipRow
    {
        NK2dLib::CDrawable* picture = nullptr;
        NK2dLib::CDrawable* cannonIcon = nullptr;
        NK2dLib::CDrawable* crewIcon = nullptr;
        NK2dLib::CDrawable* cannonCount = nullptr;
        NK2dLib::CDrawable* sailorCount = nullptr;
        NK2dLib::CDrawable* typeName = nullptr;
    };

    explicit CPrepareSeabattleScreen(int argument = 1);
    ~CPrepareSeabattleScreen() override;

    // "prepare_seabattle_800x600.screen" under the parent; the buttons, templates, flags and pictures start
    // hidden.
    void Init(NK2dLib::CDrawable* parent) override;
    void Close() override;

    SigC::Connection ConnectChoice(const SigC::Slot1<void, std::int32_t>& slot);
    // 0: attack, greet, sail on; 1: the second attack button and flee; 2: OK; any other value hides all six.
    void SetMode(std::int32_t mode);
    void SetShips(const std::vector<CSchiff*>& ships);
    void SetText(const std::u16string& text);
    void SetAttacker(const std::u16string& name);
    // Whatever line it is given goes into "PR_Verhaeltnis".
    void SetRatio(const std::u16string& line);

    std::int32_t GetMode() const { return m_mode; }
    const std::vector<CSchiff*>& GetShips() const { return m_ships; }
    const std::vector<std::unique_ptr<PrepareShipRow>>& GetRows() const { return m_rows; }
    const std::u16string& GetAttacker() const { return m_attacker; }
    const std::u16string& GetText() const { return m_text; }
    const std::u16string& GetRatio() const { return m_ratio; }
    // What the opener gave, in its order: "mode", "ships", "attacker", "text", "ratio".
    const std::vector<std::string>& GetFillOrder() const { return m_order; }

    // The column's clone of the template "%s_%i", centred on x at the template's y and shown; null when the
    // template is missing or its clone fails.
    NK2dLib::CDrawable* CloneTemplate(std::int32_t column, const std::string& templateName, std::int32_t x);

    SigC::Signal1<void, std::int32_t> choiceSignal;

private:
    void DestroyRows();
    void Choose(std::int32_t choice) { choiceSignal.emit(choice); }

    std::vector<CSchiff*> m_ships;
    std::vector<std::unique_ptr<PrepareShipRow>> m_rows;
    std::int32_t m_mode = -1;
    std::u16string m_attacker;
    std::u16string m_text;
    std::u16string m_ratio;
    std::vector<std::string> m_order;
};
