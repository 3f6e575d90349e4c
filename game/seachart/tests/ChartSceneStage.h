#pragma once

// What a chart drawn on the rig's device needs around it: the chart's town and ship icon pages, and a sea-scene
// facade reaching the engine through its links as the binding hands them over, at detail level 0, where the flat
// map draws through the 2D renderer alone. Made after the rig's set-up and gone before its tear-down; it leaves
// the links, the detail level and the globals as it found them.

#include "EngineLinks.h"
#include "EngineRenderers.h"
#include "GameScreenRig.h"
#include "GantrovaExtension.h"
#include "Options.h"
#include "SceneFacade.h"
#include "SeekarteShipIcons.h"
#include "SeekarteTownIcons.h"

#include <cstdint>
#include <memory>

class CChartSceneStage
{
public:
    CChartSceneStage()
        : m_savedLinks(NGantrovaExtension::EngineLinks()), m_detail(Options::Get().detailLevel)
    {
        g_pSeekarteTownIcons = new SeekarteTownIcons;
        g_pSeekarteShipIcons = new SeekarteShipIcons;
        SEngineLinks& links = NGantrovaExtension::EngineLinks();
        links.resrcManager = NK2dLib::g_pResrcManager;
        links.renderer2D = NK2dLib::g_pRenderer2D;
        links.graphics = EngineState().graphics;
        Options::Get().detailLevel = 0;
        m_facade = std::make_unique<CGantrovaExtension>();
        g_pSceneFacade = m_facade.get();
    }
    ~CChartSceneStage()
    {
        g_pSceneFacade = nullptr;
        // The view gives its textures back to the resource manager before the rig removes it.
        m_facade.reset();
        NGantrovaExtension::EngineLinks() = m_savedLinks;
        Options::Get().detailLevel = m_detail;
        delete g_pSeekarteTownIcons;
        g_pSeekarteTownIcons = nullptr;
        delete g_pSeekarteShipIcons;
        g_pSeekarteShipIcons = nullptr;
    }
    CChartSceneStage(const CChartSceneStage&) = delete;
    CChartSceneStage& operator=(const CChartSceneStage&) = delete;

    CGantrovaExtension* Facade() const { return m_facade.get(); }

private:
    SEngineLinks m_savedLinks;
    std::uint8_t m_detail;
    std::unique_ptr<CGantrovaExtension> m_facade;
};
