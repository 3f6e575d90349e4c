#pragma once

#include "ScreenPoint.h"

#include <cstdint>
#include <string>
#include <vector>

class ScreenController;

// The two-panel list of a dialog: entries, each a convoy or a ship with its value (the index) and the texts its
// panel shows; one entry is chosen and shown in the convoy panel or the ship panel. The entries are records of
// the list; its owner gives it the screen whose panels it fills and the place where they stand.
class PanelPairController
{
public:
    struct SEntry
    {
        bool ship = false;
        std::uint32_t value = 0;
        std::vector<std::u16string> texts;
    };

    explicit PanelPairController(ScreenController* screen);
    PanelPairController(const PanelPairController&) = delete;
    PanelPairController& operator=(const PanelPairController&) = delete;
    virtual ~PanelPairController() = default;

    // Appended; a value already listed of that kind is not listed twice.
    void AddShipEntry(std::uint32_t value, const std::vector<std::u16string>& texts);
    void AddConvoyEntry(std::uint32_t value, const std::vector<std::u16string>& texts);
    void UpdateConvoyEntry(std::uint32_t value, const std::vector<std::u16string>& texts);
    // The chosen entry stays chosen; when it goes, nothing is.
    void RemoveShipEntry(std::uint32_t value);
    void RemoveConvoyEntry(std::uint32_t value);

    // Throws CGKSExceptionIdxOOB outside 0 .. count - 1.
    void SelectIndex(std::int32_t index);
    // False, and the choice as it was, when no such entry is listed.
    bool SelectById(std::uint32_t ship);
    bool SelectByKey(std::uint32_t convoy);
    // Not beyond the ends.
    void Next();
    void Previous();
    std::int32_t GetEntryCount() const { return static_cast<std::int32_t>(m_entries.size()); }
    std::int32_t GetCurrentIndex() const { return m_current; }
    // Throw CGKSExceptionIdxOOB outside 0 .. count - 1.
    std::uint32_t GetEntryValue(std::int32_t index) const;
    bool IsShipEntry(std::int32_t index) const;
    const SEntry& GetEntry(std::int32_t index) const;

    void SetAnchor(const NK2dLib::CScreenPoint& anchor) { m_anchor = anchor; }
    const NK2dLib::CScreenPoint& GetAnchor() const { return m_anchor; }
    // Ships before convoys, each kind by ascending value; the choice goes with its entry.
    void SortEntries();
    void SetVisible(bool visible) { m_visible = visible; }
    bool IsVisible() const { return m_visible; }
    ScreenController* GetScreen() const { return m_screen; }

private:
    std::int32_t Find(bool ship, std::uint32_t value) const;
    void Remove(bool ship, std::uint32_t value);
    const SEntry& At(std::int32_t index) const;

    ScreenController* m_screen;
    std::vector<SEntry> m_entries;
    std::int32_t m_current = -1;
    NK2dLib::CScreenPoint m_anchor{0, 0};
    bool m_visible = true;
};
