#pragma once

#include "ScreenController.h"
#include "SigC.h"
#include "TextIds.h"

#include <cstdint>
#include <list>
#include <string>

namespace NK2dLib
{
class CButton;
}
class CTreasureMap;

// The log book's page of the local player's treasure maps: one map message of kinds 9 to 12 at a time on the
// treasure-map widget, its headline, the town nearest to its place and a button stepping to the next map. The
// page follows the log book by itself: a removed map message rebuilds its list.
class CTreasureMapScreen : public ScreenController
{
public:
    static constexpr std::uint16_t NoMessage = 65535;
    static constexpr std::uint32_t NoMapsHeadline = NTextIds::LogbookNoMaps;
    static constexpr std::uint32_t PlaceTextId = NTextIds::LogbookTreasurePlace;
    static constexpr std::int32_t NextRepeat = 70;

    explicit CTreasureMapScreen(int argument = 1);
    ~CTreasureMapScreen() override;

    // "scripts/TREASURE_MAP_800x600.screen" under the parent; nothing bound or connected when it does not load.
    void Init(NK2dLib::CDrawable* parent) override;
    void Close() override;

    // The first map, or the empty state.
    void Show();
    // The local player's map messages in chain order; the shown one stays unless it is the changed one.
    void RebuildList(std::uint16_t changed);
    void NextMap();
    void SetPlaceText(const std::u16string& text);

    std::uint16_t GetCurrent() const { return m_current; }
    const std::list<std::uint16_t>& GetMaps() const { return m_maps; }
    const std::u16string& GetPlaceText() const { return m_placeText; }
    const std::u16string& GetHeadlineText() const { return m_headlineText; }
    NK2dLib::CDrawable* GetHeadline() const { return m_headline; }
    NK2dLib::CDrawable* GetNoMapsText() const { return m_noMapsText; }
    NK2dLib::CButton* GetNextButton() const { return m_nextButton; }
    CTreasureMap* GetMapElement() const { return m_mapElement; }

private:
    void ShowPlace(std::uint16_t message);

    std::uint16_t m_current = NoMessage;
    NK2dLib::CDrawable* m_headline = nullptr;
    NK2dLib::CDrawable* m_noMapsText = nullptr;
    NK2dLib::CDrawable* m_placeBox = nullptr;
    NK2dLib::CButton* m_nextButton = nullptr;
    CTreasureMap* m_mapElement = nullptr;
    std::list<std::uint16_t> m_maps;
    SigC::Connection m_listConnection;
    std::u16string m_placeText;
    std::u16string m_headlineText;
};
