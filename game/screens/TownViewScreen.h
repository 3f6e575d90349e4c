#pragma once

#include "ScreenController.h"

#include <cstdint>

class CTownBuilding;

// The picture of a town with its buildings, in the layout of the town's nation: every building lights up under
// the pointer, tells what it is and opens its centre through the in-game controller; market, shipyard and
// treasure chest stay closed to a player of low standing. The controller gives it the town and the player's
// convoy before Init and calls Update every frame.
class CTownViewScreen : public ScreenController
{
public:
    static constexpr std::uint8_t kNationCount = 4;
    static constexpr std::uint32_t kHighlightCount = 10;
    // Below this standing in the town the market, the shipyard and the treasure chest are closed.
    static constexpr std::int32_t kLowestOpenReputation = 31;

    CTownViewScreen(std::int32_t town, std::int32_t convoy);

    // The layout of the town's nation under the parent, placed for the display, with its buildings bound; a
    // town the world does not hold loads nothing.
    void Init(NK2dLib::CDrawable* parent) override;
    // Town and convoy become -1; a tooltip still shown goes.
    void Close() override;
    // Shows the wife and the mission trader exactly while they are in the town.
    void Update();
    // The wife of the town's nation shown or hidden.
    void SetWifeVisible(bool visible);
    // The drawable of the pattern filled with the nation's short name; null when the layout lacks it.
    NK2dLib::CDrawable* FindElement(const char* pattern, std::uint8_t nation) const;
    // The local trader's wife lives in the town and may be visited.
    bool IsWifeInTown() const;
    // A mission trader lives in the town.
    bool HasMissionTrader() const;

    std::int32_t GetTown() const { return m_town; }
    std::int32_t GetConvoy() const { return m_convoy; }
    bool GetGovernorFlag() const { return m_governorFlag; }
    // The nation whose tables the view reads: the town's, or 0 for a town of no known nation.
    std::uint8_t GetNation() const { return m_nation; }
    NK2dLib::CDrawable* GetWifeElement() const { return m_wifeElement; }
    NK2dLib::CDrawable* GetMissionElement() const { return m_missionElement; }

    // The town's state changed: what depends on it is shown anew.
    void Refresh(std::int32_t what);
    std::uint32_t GetRefreshCount() const { return m_refreshes; }
    std::int32_t GetLastRefresh() const { return m_lastRefresh; }

    // The tables by nation 0 to 3; null for another nation or index.
    static const char* LayoutFor(std::uint8_t nation);
    static const char* ShortNameFor(std::uint8_t nation);
    static const char* HighlightImage(std::uint8_t nation, std::uint32_t index);

private:
    void BindBuildings();
    void AttachAnimations();

    std::int32_t m_town;
    std::int32_t m_convoy;
    bool m_governorFlag = false;
    NK2dLib::CDrawable* m_wifeElement = nullptr;
    NK2dLib::CDrawable* m_missionElement = nullptr;
    std::uint8_t m_nation = 0;
    std::uint32_t m_refreshes = 0;
    std::int32_t m_lastRefresh = -1;
};
