#pragma once

#include "ButtonGroup.h"
#include "ScreenController.h"
#include "ScreenRect.h"

#include <array>
#include <cstdint>
#include <string>

class CDynamicImg;
class CKonvoi;
class CKonvoiZustand;
class CSchiff;

namespace NK2dLib
{
class CStatic;
class CTextBox;
} // namespace NK2dLib

// The information panel at the top of the side menu, in one of four modes: the player's convoy (0), one of the
// player's ships (1), the player's ship in a sea battle with its choice of ammunition (2), and an enemy ship of a
// battle slot (3). The side menu refreshes it every frame with the record to show; the panel writes names,
// numbers, the nation flag, bars and icons into the controls its mode's layout holds, and skips those it lacks.
class CSidemenuKonvoiScreen : public ScreenController
{
public:
    static constexpr std::int32_t kShipTypeCount = 14;

    CSidemenuKonvoiScreen();
    ~CSidemenuKonvoiScreen() override;

    // Keeps the fill dummy's drawing inside its fill rectangle; never consumes a message.
    bool FilterMessage(NK2dLib::CObject* target, NK2dLib::CMessage& message) override;
    // The convoy panel: InitEx (0, -1, parent).
    void Init(NK2dLib::CDrawable* parent) override;
    void Close() override;
    // The panel of the mode under the parent; an enemy panel of a battle slot 0 or above gets a copy of the
    // layout whose controls carry "<slot>_" in front of their names.
    void InitEx(std::int32_t mode, std::int32_t slot, NK2dLib::CDrawable* parent);

    // Nothing without a screen.
    void UpdateConvoy(const CKonvoi& convoy);
    // Nothing without a screen or for a ship type of 14 or more; the convoy gives the ammunition stocks.
    void UpdateShip(const CSchiff& ship, const CKonvoi* convoy);
    // No signal; an index at or above the buttons' count changes nothing, a negative one clears the selection.
    void SelectAmmunition(std::int32_t index);
    // 0 none, 1 boarded, 2 sunk; nothing without the status image or for the state it shows.
    void SetBattleState(std::uint8_t state);
    // The control of the window name, with the slot's prefix in an enemy panel of a battle slot; null for a
    // missing one (with its debugger line) or a null name.
    NK2dLib::CDrawable* FindControl(const char* name) const;

    std::int32_t GetMode() const { return m_mode; }
    std::int32_t GetSlotIndex() const { return m_slotIndex; }
    std::uint8_t GetBattleState() const { return m_battleState; }
    const NK2dLib::CScreenRect& GetFillRect() const { return m_fillRect; }
    const ButtonGroup& GetAmmunitionGroup() const { return m_ammunitionGroup; }
    std::int32_t GetSelectedAmmunition() const { return m_ammunitionGroup.GetSelected(); }

    // The ammunition button the player pressed: 0 chain shot, 1 scatter shot, 2 normal shot.
    SigC::Signal1<void, std::int32_t> ammunitionSelected;

private:
    template <class T> T* Find(const char* name) const { return dynamic_cast<T*>(FindControl(name)); }
    void Reset();
    void WriteStocks(const CKonvoi& convoy);
    static void ShowNationFrame(NK2dLib::CStatic* flag, std::int32_t frame);
    static void SetShown(NK2dLib::CDrawable* drawable, bool shown);

    NK2dLib::CTextBox* m_nameText = nullptr;
    NK2dLib::CStatic* m_nationFlag = nullptr;
    NK2dLib::CTextBox* m_crewText = nullptr;
    NK2dLib::CTextBox* m_cannonsText = nullptr;
    NK2dLib::CTextBox* m_speedText = nullptr;
    NK2dLib::CTextBox* m_cargoText = nullptr;
    std::array<NK2dLib::CDrawable*, 3> m_moraleIcons{};
    NK2dLib::CTextBox* m_chainShotText = nullptr;
    NK2dLib::CTextBox* m_normalShotText = nullptr;
    NK2dLib::CTextBox* m_scatterShotText = nullptr;
    std::array<NK2dLib::CDrawable*, kShipTypeCount> m_shipTypeIcons{};
    NK2dLib::CDrawable* m_happaIcon = nullptr;
    NK2dLib::CDrawable* m_noHappaIcon = nullptr;
    NK2dLib::CDrawable* m_fillDummy = nullptr;
    NK2dLib::CScreenRect m_fillRect;
    NK2dLib::CScreenRect m_savedClipRect;
    std::int32_t m_savedClipState = 0;
    CKonvoiZustand* m_stateBar = nullptr;
    CKonvoiZustand* m_moraleBar = nullptr;
    std::int32_t m_slotIndex = -1;
    CDynamicImg* m_statusImage = nullptr;
    std::int32_t m_mode = -1;
    ButtonGroup m_ammunitionGroup;
    std::uint8_t m_battleState = 0;
};
