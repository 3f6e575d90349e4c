#pragma once

#include "ScreenController.h"

#include <cstdint>
#include <string>

class CMinimap;
class CXPBar;

namespace NK2dLib
{
class CTextBox;
class CVideoQVM;
} // namespace NK2dLib

// The side strip's overview map: the whole sea with town icons and convoy markers (map mode 2), or the area of a
// sea battle (3) or of a battle at a town (4) with its ships, each on a minimap of its own; over them short clips
// with a caption that fade out when they end, and the player's experience bar. Almost every operation goes to
// one of the two maps; what the panel adds is the switching between them with their pictures and area sizes, and
// the fade of a finished clip. The maps only show: the panel reports no input on them.
class CSidemenuMinimapScreen : public ScreenController
{
public:
    explicit CSidemenuMinimapScreen(int argument = 1);
    ~CSidemenuMinimapScreen() override;

    // The fade of a finished clip on its draw begin, while the panel is shown; never consumes a message.
    bool FilterMessage(NK2dLib::CObject* target, NK2dLib::CMessage& message) override;
    // "scripts/Sidemenu_Minimap_800x600.screen" under the parent, with the player's colour on the sea map from
    // "game.ini"; map mode 0.
    void Init(NK2dLib::CDrawable* parent) override;
    // Map mode 0, the clip opaque.
    void Close() override;
    void BringToFront();

    // 2 the sea, 3 a sea battle, 4 a battle at the town; nothing for the mode shown.
    void SetMapMode(std::int32_t mode, std::uint8_t town);
    std::int32_t GetMapMode() const { return m_mapMode; }
    void SetMinimapsDrawMode(std::uint8_t mode);
    // In sea units.
    void CenterMinimaps(std::int16_t x, std::int16_t y);
    void SetBattleMapScale(float scale);

    // The sea map's towns and convoys.
    void AddTownIcon(std::uint32_t town, std::int16_t x, std::int16_t y, std::uint16_t value);
    void SetTownIconValue(std::uint32_t town, std::uint32_t value);
    // The town's blink bit.
    void SetTownIconFlag(std::uint32_t town, bool on);
    void ClearTownIcons();
    // False without the sea map.
    bool HasTownIcon(std::uint32_t town) const;
    void AddMarker(std::uint32_t id, std::int16_t x, std::int16_t y, std::uint16_t value);
    void SetMarkerPosition(std::uint32_t id, std::int16_t x, std::int16_t y);
    void SetMarkerState(std::uint32_t id, std::uint16_t state);
    void RemoveMarker(std::uint32_t id);
    void ClearMarkers();

    // The battle map's ships.
    void AddBattleMarker(std::uint32_t id, std::int16_t x, std::int16_t y, std::uint16_t value);
    void SetBattleMarkerPosition(std::uint32_t id, std::int16_t x, std::int16_t y);
    void SetBattleMarkerState(std::uint32_t id, std::uint16_t state);
    void SetBattleMarkerValue(std::uint32_t id, std::uint16_t value);
    void RemoveBattleMarker(std::uint32_t id);
    void ClearBattleMarkers();
    // By the id's low 16 bits; false without the battle map.
    bool HasBattleMarker(std::uint32_t id) const;

    void PlayVideo(const std::u16string& file, bool loop);
    void StopVideo();
    void ShowVideo(bool shown);
    bool IsVideoPlaying() const { return m_videoPlaying != 0; }
    // Whether the clip's drawable is shown; false without one.
    bool IsVideoVisible() const;
    void SetCaption(const std::u16string& caption);
    void SetXPRange(std::int32_t low, std::int32_t high);
    void SetXPValue(std::int32_t value);

    std::int16_t GetFadeCounter() const { return m_fadeCounter; }
    CMinimap* GetSeaMap() const { return m_seaMap; }
    CMinimap* GetBattleMap() const { return m_battleMap; }
    NK2dLib::CVideoQVM* GetVideo() const { return m_video; }
    NK2dLib::CTextBox* GetCaption() const { return m_caption; }
    CXPBar* GetXPBar() const { return m_xpBar; }

    // A finished clip has faded out completely.
    SigC::Signal0<void> videoFadedOut;

    // Clicks on the maps, which the panel does not report; the in-game controller connects its handlers.
    SigC::Signal1<void, std::uint8_t> townClicked;
    SigC::Signal1<bool, std::uint16_t> convoyClicked;
    SigC::Signal2<void, std::int32_t, std::int32_t> pointClicked;

private:
    void OnClipFinished(int);
    void ShowImage(CMinimap* map, const char* image) const;
    void ReleaseControls();

    std::int32_t m_mapMode = 0;
    std::uint8_t m_videoPlaying = 0;
    std::int16_t m_fadeCounter = -1;
    NK2dLib::CDrawable* m_background = nullptr;
    NK2dLib::CVideoQVM* m_video = nullptr;
    NK2dLib::CTextBox* m_caption = nullptr;
    CMinimap* m_seaMap = nullptr;
    CMinimap* m_battleMap = nullptr;
    CXPBar* m_xpBar = nullptr;
    SigC::Connection m_finished;
};
