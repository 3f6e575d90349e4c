#pragma once

#include "ScreenController.h"

#include <cstdint>
#include <string>

// The panel with the minimaps of the sea (map mode 2) and of a battle (3 at sea, 4 at a town), the rank bar and
// the video area of the building and event clips with its caption. The in-game controller switches its map
// mode and the maps' draw mode for each view and plays the clips; the maps and the clip's drawables come with
// the panel's controls, and until then the panel keeps the modes, the clip and the caption it was given.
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

    // The clip plays with the flag it is given, until it is stopped or another one starts.
    void PlayVideo(const std::u16string& file, std::uint8_t flag);
    void StopVideo();
    void ShowVideo(bool shown);
    bool IsVideoVisible() const { return m_videoVisible; }
    bool IsVideoPlaying() const { return m_videoPlaying; }
    const std::u16string& GetVideoFile() const { return m_videoFile; }
    std::uint8_t GetVideoFlag() const { return m_videoFlag; }
    void SetCaption(const std::u16string& caption) { m_caption = caption; }
    const std::u16string& GetCaption() const { return m_caption; }

private:
    std::int32_t m_mapMode = 0;
    std::uint8_t m_mapTown = 255;
    std::int32_t m_drawMode = -1;
    std::u16string m_videoFile;
    std::uint8_t m_videoFlag = 0;
    bool m_videoPlaying = false;
    bool m_videoVisible = false;
    std::u16string m_caption;
};
