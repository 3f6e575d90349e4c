#pragma once

#include "ScreenController.h"

#include <cstdint>

// The picture of a town with its buildings, in the layout of the town's nation. The in-game controller gives it
// the town and the player's convoy before Init and refreshes it when the town changes; the buildings come with
// the layout's controls.
class CTownViewScreen : public ScreenController
{
public:
    CTownViewScreen(std::int32_t town, std::int32_t convoy);

    // The layout of the town's nation; none for a town that is not in the world or of no nation.
    void Init(NK2dLib::CDrawable* parent) override;
    // Town and convoy become -1.
    void Close() override;

    std::int32_t GetTown() const { return m_town; }
    std::int32_t GetConvoy() const { return m_convoy; }
    // The town's state changed; what the argument asks for is shown anew.
    void Refresh(std::int32_t what);
    std::uint32_t GetRefreshCount() const { return m_refreshes; }
    std::int32_t GetLastRefresh() const { return m_lastRefresh; }

    // The layouts by nation ("townview_eng_800x600.screen" ... ), null for another value.
    static const char* LayoutFor(std::uint8_t nation);

private:
    std::int32_t m_town;
    std::int32_t m_convoy;
    std::uint32_t m_refreshes = 0;
    std::int32_t m_lastRefresh = -1;
};
