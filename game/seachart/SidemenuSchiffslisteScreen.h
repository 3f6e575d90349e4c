#pragma once

#include "ScreenController.h"

#include <cstdint>
#include <string>
#include <vector>

class CSchiffListeSchiff;

// The side strip's list of the current convoy's ships below the convoy panel: one clickable entry a ship, the
// largest types first, in one column or, when the list runs out of height, two. The side menu adds, updates and
// removes the entries every frame; a click on an entry is reported with its ship's index.
class CSidemenuSchiffslisteScreen : public ScreenController
{
public:
    // "scripts/Sidemenu_Schiffsliste_800x600.screen" under the parent.
    void Init(NK2dLib::CDrawable* parent) override;
    // The entries go with the screen.
    void Close() override;

    // Nothing without a screen or for a ship already listed; the text is not shown.
    void AddEntry(std::uint32_t ship, std::int32_t type, std::int32_t bar, std::int32_t info,
                  const std::u16string& text);
    // The first entry of the ship; no new order and no layout.
    void UpdateEntry(std::uint32_t ship, std::int32_t type, std::int32_t bar, std::int32_t info,
                     const std::u16string& text);
    void RemoveEntry(std::uint32_t ship);
    std::int32_t GetCount() const { return static_cast<std::int32_t>(m_entries.size()); }
    // -1 outside the list.
    std::int32_t GetShipIndexAt(std::int32_t position) const;
    // Compared in 16 bits.
    bool Contains(std::uint32_t ship) const;
    // Other entries keep their selection.
    void SelectShip(std::uint32_t ship);
    void DeselectAll();
    CSchiffListeSchiff* GetEntry(std::int32_t position) const;

    // The ship index of the entry the player clicked.
    SigC::Signal1<void, std::int32_t> shipClicked;

private:
    struct SEntry
    {
        CSchiffListeSchiff* drawable = nullptr;
        std::uint32_t ship = 0;
    };
    void Sort();
    void Layout();

    std::vector<SEntry> m_entries;
};
