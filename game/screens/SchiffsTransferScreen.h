#pragma once

#include "ScreenController.h"
#include "ScreenPoint.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace NK2dLib
{
class CTextBox;
} // namespace NK2dLib

class CSchiff;
class CSchiffListeSchiffDrag;
class CSchiffsListeKapitaen;

// The ship transfer: two columns of ship entries, left and right, with a captain entry under each and the two
// convoys' names, between which the player drags ships and captains. The screen changes nothing in the world:
// it reports every drop on a drop target, a ship entry or a captain entry, and its opener moves the entries.
class CSchiffsTransferScreen : public ScreenController
{
public:
    // A ship of a column and the entry that shows it; the entry belongs to the screen's drawable tree.
    struct SShipEntry
    {
        std::uint16_t ship = 0xFFFF;
        CSchiffListeSchiffDrag* entry = nullptr;
    };

    static constexpr const char* Layout = "scripts/SchiffsTransfer_800x600.screen";
    static const NK2dLib::CScreenPoint LeftColumn;
    static const NK2dLib::CScreenPoint RightColumn;
    static constexpr std::int32_t RowStep = 47;
    static const NK2dLib::CScreenPoint LeftCaptain;
    static const NK2dLib::CScreenPoint RightCaptain;
    static constexpr std::int32_t CaptainWidth = 118;
    static constexpr std::int32_t CaptainHeight = 20;
    // Above this many ships in both columns the help text goes for good.
    static constexpr std::size_t HelpShips = 5;

    explicit CSchiffsTransferScreen(int argument = 1);
    // Takes the screen off the application's filters even when Close never came.
    ~CSchiffsTransferScreen() override;

    // Never consumes: a drop on a drop target is reported by the drag's type.
    bool FilterMessage(NK2dLib::CObject* target, NK2dLib::CMessage& message) override;
    // "scripts/SchiffsTransfer_800x600.screen" with the two captain entries; nothing without the layout.
    void Init(NK2dLib::CDrawable* parent) override;
    void Close() override;

    // 0 two convoy panels, 1 a convoy and the town; another value changes nothing.
    void SetMode(std::int32_t mode);
    // Side 0 the left, any other the right.
    void SetConvoyName(std::int32_t side, const std::u16string& name);
    void SetCaptain(std::int32_t side, const std::u16string& name, std::int32_t userValue, std::uint16_t key);
    void ShowCaptain(bool right, bool visible);
    // An entry at the end of the column; its condition and level come from the ship record (null: none).
    void AddShip(std::int32_t side, std::uint16_t ship, const CSchiff* record);
    // Every entry of the number leaves both columns; its drawable goes with the next frame.
    void RemoveShip(std::uint16_t ship);
    std::size_t GetShipCount(std::int32_t side) const { return Column(side).size(); }
    const std::vector<SShipEntry>& Column(std::int32_t side) const { return m_columns[side != 0 ? 1 : 0]; }
    // The captain entry of a side (0 left, any other right), null before Init.
    CSchiffsListeKapitaen* GetCaptainEntry(std::int32_t side) const { return m_captains[side != 0 ? 1 : 0]; }

    // (entry's ship, dropped ship, 1 for the left column).
    SigC::Connection ConnectDropped(const SigC::Slot3<void, std::uint16_t, std::uint16_t, std::uint8_t>& slot);
    // (dropped ship, dropped on the left).
    SigC::Connection ConnectShipDropped(const SigC::Slot2<void, std::uint16_t, bool>& slot);

    // (captain entry's key, dropped captain's value).
    SigC::Signal2<void, std::uint16_t, std::uint32_t> captainDroppedOnCaptain;
    // (dropped captain's value, dropped on the left).
    SigC::Signal2<void, std::uint32_t, bool> captainDropped;
    SigC::Signal3<void, std::uint16_t, std::uint16_t, std::uint8_t> shipDroppedOnShip;
    SigC::Signal2<void, std::uint16_t, bool> shipDropped;

private:
    void LayoutColumn(std::int32_t side);
    void OnShipDroppedOnEntry(std::uint32_t dropped, std::uint16_t ship, std::uint8_t left);
    void OnCaptainDroppedOnEntry(std::uint32_t dropped, std::uint32_t key);
    void StopWatching();

    std::array<std::vector<SShipEntry>, 2> m_columns;
    std::array<NK2dLib::CDrawable*, 2> m_dropTargets{};
    std::array<CSchiffsListeKapitaen*, 2> m_captains{};
    std::array<NK2dLib::CTextBox*, 2> m_names{};
    std::array<NK2dLib::CScreenPoint, 2> m_anchors{};
    bool m_watching = false;
};
