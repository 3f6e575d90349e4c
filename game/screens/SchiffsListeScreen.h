#pragma once

#include "ScreenController.h"
#include "ScreenRect.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CKonvoi;
class CSchiff;

// The modal list in which the player picks one ship of a convoy: one row per ship (type picture and name,
// condition, speed, manoeuvrability, cannons, sailors), highest list rank first, on the smallest of seven
// backgrounds that holds them. A left release over the row last pressed reports that ship, the close button
// reports -1 (no ship). The in-game controller opens it and closes it when it reports.
class CSchiffsListeScreen : public ScreenController
{
public:
    static constexpr std::uint16_t NoShip = 0xFFFF;
    static constexpr std::uint32_t TypeCount = 14;
    static constexpr std::uint16_t FirstCloneId = 43707;
    // The screen's own rows of the type table: the order in the list and the manoeuvrability.
    static constexpr std::array<std::uint8_t, TypeCount> ListRank = {1, 2, 3, 4, 5, 7, 8, 9, 11, 12, 6, 10, 0, 13};
    static constexpr std::array<std::uint8_t, TypeCount> Manoeuvrability = {100, 98, 92, 90, 82, 80, 76,
                                                                            74,  72, 70, 74, 90, 0,  0};

    // The fifteen clones of a row, in the order of the templates.
    enum ERowPart : std::uint32_t
    {
        PartPicture,
        PartCondition,
        PartName,
        PartSpeed,
        PartManoeuvrability,
        PartCannons,
        PartSailors,
        PartStripe,
        PartDecoration1,
        PartDecoration2,
        PartDecoration3,
        PartDecoration4,
        PartBackground,
        PartHover,
        PartPressed,
        PartCount
    };
    struct ShipListRow
    {
        std::uint8_t pressed = 0;
        std::uint8_t hovered = 0;
        const CSchiff* ship = nullptr;
        std::uint32_t shipIndex = 0;
        std::uint16_t cloneId = 0;
        std::array<NK2dLib::CDrawable*, PartCount> parts{};
        NK2dLib::CScreenRect hitRect;
    };

    explicit CSchiffsListeScreen(int argument = 1);
    ~CSchiffsListeScreen() override;

    // "SchiffsListe_800x600.screen" under the parent: the templates and backgrounds start hidden, the screen
    // becomes a message filter of the application and the close button starts hidden.
    void Init(NK2dLib::CDrawable* parent) override;
    // The filter goes before the rows.
    void Close() override;
    bool FilterMessage(NK2dLib::CObject* target, NK2dLib::CMessage& message) override;

    // The rows of the convoy's ship chain, highest list rank first; none for a null record.
    void SetKonvoi(std::uint16_t convoy, const CKonvoi* record);
    std::uint16_t GetKonvoi() const { return m_convoy; }
    // The ships of the rows, in display order.
    std::vector<std::uint16_t> GetShips() const;
    const std::vector<std::unique_ptr<ShipListRow>>& GetRows() const { return m_rows; }
    void SetCaption(const std::u16string& caption);
    const std::u16string& GetCaption() const { return m_caption; }
    // The option flag: the close button, with which the player chooses no ship; the list is laid out again.
    void ShowCloseButton(bool shown);
    bool IsCloseButtonShown() const { return m_closeShown; }
    // The background chosen by the last layout, null before one.
    NK2dLib::CDrawable* GetBackground() const { return m_background; }
    std::int32_t GetRowPitch() const { return m_block.bottom; }
    std::int32_t GetHoveredRow() const { return m_hoveredRow; }
    std::int32_t GetPressedRow() const { return m_pressedRow; }

    // The ship chosen, -1 for none.
    SigC::Connection ConnectShipChosen(const SigC::Slot1<void, std::int32_t>& slot);
    // What a row and the close button report.
    void ChooseShip(std::int32_t ship);

    // Sailors shown for a ship of the type in a convoy of that crew whose ships' base sailors add up to the sum.
    static std::int32_t SailorsShown(std::uint8_t type, std::int32_t convoyCrew, std::int32_t baseSum);

private:
    void OnClose();
    void ClearRows();
    void AddRow(std::uint16_t ship);
    void Layout();
    std::int32_t RowAt(const NK2dLib::CScreenPoint& point) const;
    void SetRowLook(ShipListRow& row);
    void Widen(const NK2dLib::CDrawable* drawable);

    std::array<NK2dLib::CDrawable*, TypeCount> m_typePictures{};
    // The row templates from the condition bar to the stripe, in the order of ERowPart after the picture.
    std::array<NK2dLib::CDrawable*, PartCount> m_templates{};
    std::array<NK2dLib::CDrawable*, 7> m_backgrounds{};
    NK2dLib::CDrawable* m_close = nullptr;
    NK2dLib::CDrawable* m_background = nullptr;
    NK2dLib::CScreenPoint m_blockCorner;
    NK2dLib::CScreenRect m_block;
    std::vector<std::unique_ptr<ShipListRow>> m_rows;
    std::int32_t m_selectedRow = -1;
    std::int32_t m_hoveredRow = -1;
    std::int32_t m_pressedRow = -1;
    std::uint16_t m_convoy = NoShip;
    const CKonvoi* m_record = nullptr;
    SigC::Signal1<void, std::int32_t> m_shipChosen;
    std::u16string m_caption;
    bool m_closeShown = false;
    bool m_filtering = false;
};
