#pragma once

#include "ScreenController.h"
#include "ShipTypePictures.h"

#include <cstdint>
#include <string>

class CKonvoiZustand;

// The small panel of a building that shows the convoy under consideration: its name, ships, sailors and
// cannons, its leading ship's type as a picture and its condition as a bar. The panel pair fills it.
class CGebaeudeKonvoiAuswahlScreen : public ScreenController
{
public:
    static constexpr std::int32_t ShipTypes = 14;
    static constexpr std::int32_t ConditionMaximum = 100;

    CGebaeudeKonvoiAuswahlScreen() = default;

    // "Gebaeude_KonvoiAuswahl_800x600.screen" under the parent; its type pictures hidden.
    void Init(NK2dLib::CDrawable* parent) override;
    void Close() override;

    // A type outside 0 to 13 hides every picture; the last argument is not shown.
    void SetConvoy(const std::u16string& name, const std::u16string& shipCount, const std::u16string& sailors,
                   const std::u16string& cannons, std::uint32_t shipType, std::int32_t condition,
                   std::int32_t extra);

    NK2dLib::CDrawable* GetShipTypePicture(std::int32_t type) const
    {
        return type >= 0 && type < ShipTypes ? m_pictures[static_cast<std::size_t>(type)] : nullptr;
    }
    CKonvoiZustand* GetConditionBar() const { return m_bar; }
    NK2dLib::CDrawable* GetNameBox() const { return m_name; }
    NK2dLib::CDrawable* GetSailorsBox() const { return m_sailors; }
    NK2dLib::CDrawable* GetCannonsBox() const { return m_cannons; }
    NK2dLib::CDrawable* GetShipCountBox() const { return m_shipCount; }

private:
    ShipTypePictureSet m_pictures{};
    CKonvoiZustand* m_bar = nullptr;
    NK2dLib::CDrawable* m_name = nullptr;
    NK2dLib::CDrawable* m_sailors = nullptr;
    NK2dLib::CDrawable* m_cannons = nullptr;
    NK2dLib::CDrawable* m_shipCount = nullptr;
};
