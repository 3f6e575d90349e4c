#pragma once

#include "SeekartePicture.h"

#include <array>
#include <cstdint>
#include <string>

// The shared pictures of the town markers on the sea chart, one set for the whole program: the in-game
// controller makes it when it connects and deletes it when it disconnects. Every picture is a part of the part
// map under "imagesSD\seekarte\"; one the part map lacks stays empty.
class SeekarteTownIcons
{
public:
    // Groups 0 to 4 are the town sizes 1 to 5, 5 undiscovered, 6 blue, 7 red, 8 undiscovered on the preview
    // map; the states are disabled, normal, hover, pressed and blink.
    static constexpr std::int32_t kGroupCount = 9;
    static constexpr std::int32_t kStateCount = 5;
    static constexpr std::int32_t kWareCount = 20;
    static constexpr std::int32_t kEventCount = 6;
    static constexpr std::int32_t kSettlerCount = 2;
    static constexpr std::int32_t kFlagCount = 4;
    static constexpr std::int32_t kButtonStateCount = 4;

    SeekarteTownIcons();
    SeekarteTownIcons(const SeekarteTownIcons&) = delete;
    SeekarteTownIcons& operator=(const SeekarteTownIcons&) = delete;

    // The file names the pictures are found by, without the folder.
    static std::string TownPictureName(std::int32_t group, std::int32_t state);
    static std::string WareName(std::int32_t ware);

    // Indices inside their tables; the markers check them.
    const SSeekartePicture& TownPicture(std::int32_t group, std::int32_t state) const;
    const SSeekartePicture& Ware(std::int32_t ware) const { return m_wares.at(static_cast<std::size_t>(ware)); }
    const SSeekartePicture& Event(std::int32_t event) const { return m_events.at(static_cast<std::size_t>(event)); }
    const SSeekartePicture& Settlers(std::int32_t state) const
    {
        return m_settlers.at(static_cast<std::size_t>(state));
    }
    const SSeekartePicture& Flag(std::int32_t nation) const { return m_flags.at(static_cast<std::size_t>(nation)); }
    const SSeekartePicture& MissionMarker() const { return m_mission; }
    const SSeekartePicture& SquareButton(std::int32_t state) const
    {
        return m_buttons.at(static_cast<std::size_t>(state));
    }

private:
    std::array<SSeekartePicture, kGroupCount * kStateCount> m_towns;
    std::array<SSeekartePicture, kWareCount> m_wares;
    std::array<SSeekartePicture, kEventCount> m_events;
    std::array<SSeekartePicture, kSettlerCount> m_settlers;
    std::array<SSeekartePicture, kFlagCount> m_flags;
    SSeekartePicture m_mission;
    std::array<SSeekartePicture, kButtonStateCount> m_buttons;
};

// The set while the controller is connected, else null.
extern SeekarteTownIcons* g_pSeekarteTownIcons;
