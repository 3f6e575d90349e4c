#pragma once

#include "ScreenController.h"

#include <cstdint>
#include <string>
#include <vector>

class CKonvoi;

// The modal list in which the player picks one ship of a convoy: it reports the ship chosen, 0xFFFF when its
// close button is pressed. The in-game controller fills it with the convoy and sets the caption and whether
// the close button shows; the rows come with the layout's row templates, and until then the list keeps the
// convoy's ships in the order of its chain.
class CSchiffsListeScreen : public ScreenController
{
public:
    static constexpr std::uint16_t NoShip = 0xFFFF;

    explicit CSchiffsListeScreen(int argument = 1);

    // "SchiffsListe_800x600.screen" under the parent; the close button starts hidden.
    void Init(NK2dLib::CDrawable* parent) override;

    // The ships of the convoy's chain; none for a null record.
    void SetKonvoi(std::uint16_t convoy, const CKonvoi* record);
    std::uint16_t GetKonvoi() const { return m_convoy; }
    const std::vector<std::uint16_t>& GetShips() const { return m_ships; }
    void SetCaption(const std::u16string& caption);
    const std::u16string& GetCaption() const { return m_caption; }
    // The option flag: the close button, with which the player chooses no ship.
    void ShowCloseButton(bool shown);
    bool IsCloseButtonShown() const { return m_closeShown; }

    SigC::Connection ConnectShipChosen(const SigC::Slot1<void, std::uint16_t>& slot);
    // What a row and the close button report.
    void ChooseShip(std::uint16_t ship);

private:
    void OnClose();

    SigC::Signal1<void, std::uint16_t> m_shipChosen;
    std::uint16_t m_convoy = NoShip;
    std::vector<std::uint16_t> m_ships;
    std::u16string m_caption;
    bool m_closeShown = false;
};
