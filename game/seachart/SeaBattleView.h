#pragma once

#include <cstdint>

// The 3D sea battle's view. The application rebuilds its device objects around a device reset and the frame loop
// asks it whether a battle is shown; the view's scene comes with the battle view itself.
class CSeaBattleView
{
public:
    CSeaBattleView() = default;
    virtual ~CSeaBattleView() = default;
    CSeaBattleView(const CSeaBattleView&) = delete;
    CSeaBattleView& operator=(const CSeaBattleView&) = delete;

    // Frees the scene's device objects before the graphics device is reset.
    virtual void ReleaseForDeviceReset();
    // Rebuilds the scene after the reset; false when it could not be rebuilt.
    virtual bool RestoreScene();

    // 0xFFFF while the view shows no battle.
    std::uint16_t GetBattleIndex() const { return m_battleIndex; }

protected:
    std::uint16_t m_battleIndex = 0xFFFF;
};

// The view while the sea battle is shown, else null.
extern CSeaBattleView* g_pSeaBattleView;

// The battle-view query of the engine world's step: true while a view exists, with its battle index.
bool QueryShownSeaBattle(std::uint16_t& battleIndex);
