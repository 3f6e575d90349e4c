#pragma once

#include "ScreenController.h"

#include <cstdint>
#include <map>
#include <string>

// The panel with the minimaps of the sea (map mode 2) and of a battle (3 at sea, 4 at a town), the rank bar and
// the video area of the building and event clips with its caption. The in-game controller switches its map
// mode and the maps' draw mode for each view, keeps its markers in step with the world and plays the clips; the
// maps and the clip's drawables come with the panel's controls, and until then the panel keeps the modes, the
// markers, the rank bar, the clip and the caption it was given, and raises its signals when told.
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

    // A marker of a convoy or of a battle ship (by its ship id): place and state (the highlight 0x2000 among its
    // bits).
    struct SMarker
    {
        std::int32_t x = 0;
        std::int32_t y = 0;
        std::int32_t state = 0;
    };
    // Its three marker sets: the convoys', the battle ships' and the towns'.
    void ClearMarkerSets();
    void AddMarker(std::uint16_t convoy, std::int32_t x, std::int32_t y, std::int32_t state);
    void MoveMarker(std::uint16_t convoy, std::int32_t x, std::int32_t y);
    void RemoveMarker(std::uint16_t convoy);
    bool HasMarker(std::uint16_t convoy) const { return m_markers.count(convoy) != 0; }
    void SetMarkerState(std::uint16_t convoy, std::int32_t state);
    const std::map<std::uint16_t, SMarker>& GetMarkers() const { return m_markers; }
    void AddBattleMarker(std::uint16_t ship, std::int32_t x, std::int32_t y, std::int32_t state);
    void MoveBattleMarker(std::uint16_t ship, std::int32_t x, std::int32_t y);
    void RemoveBattleMarker(std::uint16_t ship);
    bool HasBattleMarker(std::uint16_t ship) const { return m_battleMarkers.count(ship) != 0; }
    void SetBattleMarkerState(std::uint16_t ship, std::int32_t state);
    const std::map<std::uint16_t, SMarker>& GetBattleMarkers() const { return m_battleMarkers; }
    // A town of the sea map by its map slot: its state (0 unknown, 1 known, 2 a convoy there, 3 a trading post,
    // 4 both) and its second flag (a selected convoy lies there).
    struct STownState
    {
        std::int32_t state = -1;
        bool second = false;
    };
    void SetTownState(std::uint8_t slot, std::int32_t state);
    void SetTownSecondFlag(std::uint8_t slot, bool on);
    const std::map<std::uint8_t, STownState>& GetTownStates() const { return m_towns; }

    void SetBattleMapScale(float scale) { m_battleScale = scale; }
    float GetBattleMapScale() const { return m_battleScale; }
    void CenterMinimaps(float x, float y);
    float GetCentreX() const { return m_centreX; }
    float GetCentreY() const { return m_centreY; }

    void SetRankRange(std::int32_t low, std::int32_t high);
    void SetRankValue(std::int32_t value) { m_rankValue = value; }
    std::int32_t GetRankLow() const { return m_rankLow; }
    std::int32_t GetRankHigh() const { return m_rankHigh; }
    std::int32_t GetRankValue() const { return m_rankValue; }

    // A town clicked (town), a convoy clicked (convoy; the answer says whether it was taken), a point of the sea
    // clicked (x, y) and the end of the clip.
    SigC::Signal1<void, std::uint8_t> townClicked;
    SigC::Signal1<bool, std::uint16_t> convoyClicked;
    SigC::Signal2<void, std::int32_t, std::int32_t> pointClicked;
    SigC::Signal_ videoEnded;

private:
    std::int32_t m_mapMode = 0;
    std::uint8_t m_mapTown = 255;
    std::int32_t m_drawMode = -1;
    std::u16string m_videoFile;
    std::uint8_t m_videoFlag = 0;
    bool m_videoPlaying = false;
    bool m_videoVisible = false;
    std::u16string m_caption;
    std::map<std::uint16_t, SMarker> m_markers;
    std::map<std::uint16_t, SMarker> m_battleMarkers;
    std::map<std::uint8_t, STownState> m_towns;
    float m_battleScale = 1.0f;
    float m_centreX = 0.0f;
    float m_centreY = 0.0f;
    std::int32_t m_rankLow = 0;
    std::int32_t m_rankHigh = 0;
    std::int32_t m_rankValue = 0;
};
