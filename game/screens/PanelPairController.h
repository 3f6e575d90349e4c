#pragma once

#include "ScreenPoint.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ScreenController;
class CGebaeudeKonvoiAuswahlScreen;
class CGebaeudeSchiffsauswahlScreen;

// One entry of the panel pair: a ship (kind 0) or a convoy (kind 1) with what its panel shows.
struct PanelEntry
{
    std::uint32_t kind = 0;
    // Unique within its kind; a ship entry's is the ship index the side menu selects.
    std::int32_t id = 0;
    // The convoy's name, or the ship type's.
    std::u16string name;
    // Convoys only.
    std::u16string shipCountText;
    std::u16string sailorsText;
    std::u16string cannonsText;
    // 0 to 13; for a convoy its leading ship's.
    std::uint32_t shipType = 0;
    std::int32_t condition = 0;
    // Convoys only: handed to the convoy panel, which does not show it.
    std::int32_t extra = 0;
};

// The ordered list of ships and convoys of a building screen, its current entry shown on one of two small
// panels under the owner's screen: a convoy on the convoy panel, a ship on the ship panel, which also makes the
// side menu select that ship. At most one panel is visible.
class PanelPairController
{
public:
    static constexpr std::uint32_t Kind0 = 0;
    static constexpr std::uint32_t Kind1 = 1;
    static constexpr std::int32_t ShipTypes = 14;

    // Both panels, under the owner's screen.
    explicit PanelPairController(ScreenController* owner);
    PanelPairController(const PanelPairController&) = delete;
    PanelPairController& operator=(const PanelPairController&) = delete;
    // The panels go and the side menu selects no ship.
    virtual ~PanelPairController();

    // Appended, unless an entry of that kind has the id.
    void AddKind0Entry(std::int32_t id, const std::u16string& name, const std::u16string& cannons,
                       const std::u16string& sailors, std::uint32_t shipType, std::int32_t condition);
    void AddKind1Entry(std::int32_t id, const std::u16string& name, const std::u16string& shipCount,
                       const std::u16string& sailors, const std::u16string& cannons, std::uint32_t shipType,
                       std::int32_t condition, std::int32_t extra);
    void UpdateKind1Entry(std::int32_t id, const std::u16string& name, const std::u16string& shipCount,
                          const std::u16string& sailors, const std::u16string& cannons, std::uint32_t shipType,
                          std::int32_t condition, std::int32_t extra);
    // The current index stays where it was while it is valid, else none.
    void RemoveKind0Entry(std::int32_t id);
    void RemoveKind1Entry(std::int32_t id);

    // False, and nothing changed, without such an entry.
    bool SelectById(std::int32_t ship);
    bool SelectByKey(std::int32_t convoy);
    // Not beyond the ends; the current index after.
    std::int32_t Next();
    std::int32_t Previous();
    // Beyond the end the last, below 0 none.
    std::int32_t SelectIndex(std::int32_t index);

    std::int32_t GetEntryCount() const { return static_cast<std::int32_t>(m_entries.size()); }
    std::int32_t GetCurrentIndex() const { return m_current; }
    // These throw CGKSExceptionIdxOOB outside 0 .. count - 1.
    std::int32_t GetEntryValue(std::int32_t index) const;
    bool IsShipEntry(std::int32_t index) const;
    bool IsKind1Entry(std::int32_t index) const;
    const PanelEntry& GetEntry(std::int32_t index) const;

    // Both panels there, in the owner's screen.
    void SetPosition(const NK2dLib::CScreenPoint& point);
    const NK2dLib::CScreenPoint& GetPosition() const { return m_position; }
    // Ships first, by falling rank of their type, then the convoys; the current index stays.
    void Sort();
    // False hides both panels, true shows the current entry's.
    void SetVisible(bool visible);

    // The rank of a ship type in the order of the list; 0 for a type outside 0 to 13.
    static std::uint8_t ShipTypeRank(std::uint32_t shipType);

    ScreenController* GetOwner() const { return m_owner; }
    CGebaeudeKonvoiAuswahlScreen* GetKind1Panel() const { return m_kind1Panel.get(); }
    CGebaeudeSchiffsauswahlScreen* GetKind0Panel() const { return m_kind0Panel.get(); }

private:
    std::int32_t Find(std::uint32_t kind, std::int32_t id) const;
    // Unless an entry of its kind has its id.
    void Append(PanelEntry entry);
    void Remove(std::uint32_t kind, std::int32_t id);
    bool Select(std::uint32_t kind, std::int32_t id);
    const PanelEntry& At(std::int32_t index) const;
    void Refresh();

    std::unique_ptr<CGebaeudeKonvoiAuswahlScreen> m_kind1Panel;
    std::unique_ptr<CGebaeudeSchiffsauswahlScreen> m_kind0Panel;
    NK2dLib::CScreenPoint m_position{0, 0};
    std::int32_t m_current = -1;
    ScreenController* m_owner;
    std::vector<std::unique_ptr<PanelEntry>> m_entries;
};
