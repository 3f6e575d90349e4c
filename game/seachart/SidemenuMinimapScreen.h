#pragma once

#include "ScreenController.h"

#include <cstdint>

// The panel with the minimaps of the sea (map mode 2) and of a battle (3 at sea, 4 at a town), the rank bar and
// the event clips. The in-game controller switches its map mode and the maps' draw mode for each view; the maps
// and the clip come with the panel's controls, and until then the panel keeps the modes it was given.
class CSidemenuMinimapScreen : public ScreenController
{
public:
    explicit CSidemenuMinimapScreen(int argument = 1);

    // "scripts/Sidemenu_Minimap_800x600.screen" under the parent; map mode 0.
    void Init(NK2dLib::CDrawable* parent) override;
    // Map mode 0.
    void Close() override;

    void BringToFront();
    // The town is the battle's town in mode 4, 255 otherwise.
    void SetMapMode(std::int32_t mode, std::uint8_t town);
    std::int32_t GetMapMode() const { return m_mapMode; }
    std::uint8_t GetMapTown() const { return m_mapTown; }
    void SetMinimapsDrawMode(std::int32_t mode) { m_drawMode = mode; }
    std::int32_t GetMinimapsDrawMode() const { return m_drawMode; }

private:
    std::int32_t m_mapMode = 0;
    std::uint8_t m_mapTown = 255;
    std::int32_t m_drawMode = -1;
};
