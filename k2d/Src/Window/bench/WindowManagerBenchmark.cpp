#include "Drawable.h"
#include "EngineRenderers.h"
#include "FakeRenderer2D.h"
#include "LibraryGlobals.h"
#include "NamedObjectRegistry.h"
#include "TestApplication.h"
#include "TimerManager.h"
#include "WindowManager.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

using namespace NK2dLib;

namespace
{
// How the drawables of a setup lie: in a grid over the 800 x 600 screen, all on one spot as top-level
// drawables, or all on one spot as the children of one top-level drawable that covers them.
enum ELayout
{
    LAYOUT_GRID,
    LAYOUT_STACKED,
    LAYOUT_STACKED_CHILDREN,
};

// The library's singletons with `count` created plain drawables, joined to the z-order list.
class CWindowSetup
{
public:
    CWindowSetup(int count, ELayout layout)
    {
        CWindowManager::SetNextId(1);
        g_pApplication = &m_application;
        g_pRenderer2D = &m_renderer;
        g_pTimerManager = new CTimerManager;
        g_pNamedObjectRegistry = new NamedObjectRegistry;
        g_pWindowManager = new CWindowManager;
        g_pWindowManager->Init();
        const int columns = 100;
        CDrawable* parent = nullptr;
        if (layout == LAYOUT_STACKED_CHILDREN)
        {
            parent = new CDrawable("P", nullptr, -1);
            parent->SetSize(100, 100);
            parent->SetPosition(0, 0);
            parent->Create();
        }
        for (int i = 0; i < count; ++i)
        {
            auto* drawable = new CDrawable("D" + std::to_string(i), parent, -1);
            if (!parent)
                m_drawables.emplace_back(drawable);
            if (layout != LAYOUT_GRID)
            {
                drawable->SetSize(100, 100);
                drawable->SetPosition(0, 0);
            }
            else
            {
                drawable->SetSize(8, 6);
                drawable->SetPosition(i % columns * 8, i / columns * 6);
            }
            drawable->Create();
        }
        if (parent)
            m_drawables.emplace_back(parent);
        g_pWindowManager->UpdateFrame();
    }
    ~CWindowSetup()
    {
        m_drawables.clear();
        delete g_pWindowManager;
        g_pWindowManager = nullptr;
        delete g_pNamedObjectRegistry;
        g_pNamedObjectRegistry = nullptr;
        delete g_pTimerManager;
        g_pTimerManager = nullptr;
        g_pRenderer2D = nullptr;
        g_pApplication = nullptr;
    }

private:
    CTestApplication m_application;
    CNullRenderer2D m_renderer;
    std::vector<std::unique_ptr<CDrawable>> m_drawables;
};

// One frame with nothing queued: every visible top-level drawable is drawn (begin, draw, end messages).
void BM_WindowManagerFrame(benchmark::State& state)
{
    CWindowSetup setup(static_cast<int>(state.range(0)), LAYOUT_GRID);
    for (auto _ : state)
        benchmark::DoNotOptimize(g_pWindowManager->Frame());
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_WindowManagerFrame)->Arg(100)->Arg(1000)->Arg(10000)->Complexity(benchmark::oN);

// A point over one drawable of the grid: the whole list is scanned and the one hit is tested.
void BM_WindowManagerHitTest(benchmark::State& state)
{
    CWindowSetup setup(static_cast<int>(state.range(0)), LAYOUT_GRID);
    const CScreenPoint point(4, 3);
    for (auto _ : state)
        benchmark::DoNotOptimize(g_pWindowManager->HitTest(point, false, 0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_WindowManagerHitTest)->Arg(100)->Arg(1000)->Arg(10000)->Complexity(benchmark::oN);

// A point that every drawable covers: every one is hit and weighed, still in one pass over the list.
void BM_WindowManagerHitTestAllOverlapping(benchmark::State& state)
{
    CWindowSetup setup(static_cast<int>(state.range(0)), LAYOUT_STACKED);
    const CScreenPoint point(50, 50);
    for (auto _ : state)
        benchmark::DoNotOptimize(g_pWindowManager->HitTest(point, false, 0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_WindowManagerHitTestAllOverlapping)->Arg(100)->Arg(1000)->Arg(10000)->Complexity(benchmark::oN);

// The same with every hit drawable a child of one top-level drawable, whose place in the list each hit needs.
void BM_WindowManagerHitTestOverlappingChildren(benchmark::State& state)
{
    CWindowSetup setup(static_cast<int>(state.range(0)), LAYOUT_STACKED_CHILDREN);
    const CScreenPoint point(50, 50);
    for (auto _ : state)
        benchmark::DoNotOptimize(g_pWindowManager->HitTest(point, false, 0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_WindowManagerHitTestOverlappingChildren)->Arg(100)->Arg(1000)->Arg(10000)->Complexity(benchmark::oN);
} // namespace

BENCHMARK_MAIN();
