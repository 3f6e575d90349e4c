#pragma once

#include "ScreenController.h"
#include "ShipTypePictures.h"

#include <cstdint>
#include <string>

class CKonvoiZustand;

// The small panel of a building that shows one ship: its type's name, cannons and sailors, the type's picture
// and the ship's condition as a bar. The panel pair fills it.
class CGebaeudeSchiffsauswahlScreen : public ScreenController
{
public:
    static constexpr std::int32_t ShipTypes = 14;
    static constexpr std::int32_t ConditionMaximum = 100;

    CGebaeudeSchiffsauswahlScreen() = default;

    // "Gebaeude_Schiffsauswahl_800x600.screen" under the parent; its type pictures hidden.
    void Init(NK2dLib::CDrawable* parent) override;
    void Close() override;

    // A type outside 0 to 13 hides every picture.
    void SetShip(const std::u16string& typeName, const std::u16string& cannons, const std::u16string& sailors,
                 std::uint32_t shipType, std::int32_t condition);

    NK2dLib::CDrawable* GetShipTypePicture(std::int32_t type) const
    {
        return type >= 0 && type < ShipTypes ? m_pictures[static_cast<std::size_t>(type)] : nullptr;
    }
    CKonvoiZustand* GetConditionBar() const { return m_bar; }
    NK2dLib::CDrawable* GetTypeNameBox() const { return m_typeName; }
    NK2dLib::CDrawable* GetCannonsBox() const { return m_cannons; }
    NK2dLib::CDrawable* GetSailorsBox() const { return m_sailors; }

private:
    ShipTypePictureSet m_pictures{};
    CKonvoiZustand* m_bar = nullptr;
    NK2dLib::CDrawable* m_typeName = nullptr;
    NK2dLib::CDrawable* m_cannons = nullptr;
    NK2dLib::CDrawable* m_sailors = nullptr;
};
