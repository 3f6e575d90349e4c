#pragma once

#include "GantrovaExtension.h"
#include "SceneFacade.h"

// The sea scene's facade in place for a battle view, which cannot be made without one; a test view takes it as
// its first base, so that it stands before the view and goes after it.
struct SBattleViewFacade
{
    SBattleViewFacade()
    {
        m_before = g_pSceneFacade;
        g_pSceneFacade = &facade;
    }
    ~SBattleViewFacade() { g_pSceneFacade = m_before; }
    SBattleViewFacade(const SBattleViewFacade&) = delete;
    SBattleViewFacade& operator=(const SBattleViewFacade&) = delete;

    CGantrovaExtension facade;

private:
    CGantrovaExtension* m_before = nullptr;
};
