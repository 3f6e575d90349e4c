#pragma once

// The treasure maps' world on the real device: the six pictures and chart tiles of solid colours in the test's
// archive, sea markers with map data and log-book messages of the map types, all gone again afterwards.

#include "k2d/Src/Messages.h"

#include "GameBarsRig.h"
#include "Nachricht.h"
#include "NachrichtenListe.h"
#include "Seamarker.h"
#include "TreasureMap.h"
#include "World.h"

#include <memory>
#include <string>
#include <vector>

inline constexpr std::uint32_t kCrossColour = 0xFFFF0000u;
inline constexpr std::uint32_t kWaveColour = 0xFF0000FFu;
inline constexpr std::uint32_t kTopColour = 0xFF00FF00u;
inline constexpr std::uint32_t kBottomColour = 0xFF00FFFFu;
inline constexpr std::uint32_t kLeftColour = 0xFFFF00FFu;
inline constexpr std::uint32_t kRightColour = 0xFFFFFF00u;

// The chart tile's archive name.
inline std::string TileName(int column, int row)
{
    return "images/karte/images/map" + std::to_string(column) + "_" + std::to_string(row) + ".vyr";
}

// File-local as the rig it extends.
namespace
{
class TreasureMapFixture : public GameBarsRig
{
protected:
    void SetUp() override
    {
        // Solid pictures where the test gave none of its own.
        m_entries.emplace("images/Kreuz0004.vyr", SolidImageFile(20, 20, kCrossColour));
        m_entries.emplace("images/Wellentextur_Schatzkarte110x110.vyr", SolidImageFile(110, 110, kWaveColour));
        m_entries.emplace("images/Schatzkarte_Rand_oben.vyr", SolidImageFile(110, 8, kTopColour));
        m_entries.emplace("images/Schatzkarte_Rand_unten.vyr", SolidImageFile(110, 6, kBottomColour));
        m_entries.emplace("images/Schatzkarte_Rand_links.vyr", SolidImageFile(8, 110, kLeftColour));
        m_entries.emplace("images/Schatzkarte_Rand_rechts.vyr", SolidImageFile(6, 110, kRightColour));
        for (const auto& [name, colour] : m_tiles)
            m_entries[name] = SolidImageFile(256, 256, colour);
        GameBarsRig::SetUp();
        if (HasFatalFailure())
            return;
        World::Reset();
        CNachrichtenListe::Get().Reset();
    }
    void TearDown() override
    {
        m_maps.clear();
        CNachrichtenListe::Get().Reset();
        World::Reset();
        GameBarsRig::TearDown();
    }

    // A marker of the kind at (x, y) with its mask and piece; its index.
    std::uint16_t Marker(std::int16_t x, std::int16_t y, std::uint16_t mask, std::uint8_t piece, std::uint8_t kind = 2)
    {
        const std::uint16_t index = World::AddSeamarker();
        EXPECT_NE(index, World::None16);
        CSeamarker& marker = *World::GetSeamarker(index);
        marker.kind = kind;
        marker.x = FixedPoint16::FromInt(x);
        marker.y = FixedPoint16::FromInt(y);
        marker.SetDataU16(0, mask);
        marker.data[8] = piece;
        return index;
    }
    // A chronicle message of the type with its two parameters; its index.
    static std::uint16_t Message(std::uint16_t type, std::uint32_t first, std::uint32_t second = 0)
    {
        CNachricht message;
        message.type = type;
        message.senderKind = 0;
        message.SetU32(0, first);
        message.SetU32(4, second);
        const std::uint16_t index = CNachrichtenListe::Get().Add(CNachrichtenListe::Chronicle, message);
        EXPECT_NE(index, CNachrichtenListe::NoRecord);
        return index;
    }
    static std::uint16_t PointMessage(std::int16_t x, std::int16_t y)
    {
        return Message(11, 0, static_cast<std::uint16_t>(x) | std::uint32_t{static_cast<std::uint16_t>(y)} << 16);
    }
    // A created widget, gone before the engine.
    CTreasureMap& Map()
    {
        m_maps.push_back(std::make_unique<CTreasureMap>("Schatzkarte_" + std::to_string(m_maps.size()), nullptr, -1));
        m_maps.back()->Create();
        return *m_maps.back();
    }

    // Set before SetUp: the chart tiles in the archive by name and colour.
    std::map<std::string, std::uint32_t> m_tiles;
    std::vector<std::unique_ptr<CTreasureMap>> m_maps;
};
} // namespace
