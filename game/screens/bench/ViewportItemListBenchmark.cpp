// The viewport list's update while the view scrolls over the large chart: the markers scattered over the
// 9,728 x 7,680 content, a 768 x 768 view moved 8 pixels to the right and 8 down at each update and round again,
// against the same view and markers with every item tested for overlap at each update.

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"
// The library's object base, through a header of its own folder: the sigc layer has an Object.h too.
#include "Application.h"

#include "Drawable.h"
#include "ViewportItemList.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

using namespace NK2dLib;

namespace
{
constexpr std::int32_t kContentWidth = 9728;
constexpr std::int32_t kContentHeight = 7680;
constexpr std::int32_t kView = 768;
constexpr std::int32_t kStep = 8;
constexpr std::int32_t kMarker = 24;

// The same scattering at every run: a small linear congruential sequence.
struct SScatter
{
    std::uint32_t state = 12345;
    std::int32_t Next(std::int32_t range)
    {
        state = state * 1664525u + 1013904223u;
        return static_cast<std::int32_t>((state >> 8) % static_cast<std::uint32_t>(range));
    }
};

struct SMarkers
{
    explicit SMarkers(std::int64_t count) : list(kView, kView)
    {
        SScatter scatter;
        for (std::int64_t i = 0; i < count; ++i)
        {
            auto drawable = std::make_unique<CDrawable>("", nullptr, -1);
            drawable->SetSize(kMarker, kMarker);
            drawable->SetVisible(false);
            auto* item = new CTaggedPoint;
            item->drawable = drawable.get();
            item->key = static_cast<std::uint32_t>(i);
            item->position =
                CScreenPoint(scatter.Next(kContentWidth - kMarker), scatter.Next(kContentHeight - kMarker));
            list.byX.emplace(item->position.x, static_cast<std::int32_t>(list.items.size()));
            list.items.push_back(item);
            drawables.push_back(std::move(drawable));
        }
    }
    // The next view: 8 pixels on in both directions, from the top-left corner again at the content's end.
    void Scroll()
    {
        list.view.x += kStep;
        list.view.y += kStep;
        if (list.view.x + kView > kContentWidth || list.view.y + kView > kContentHeight)
            list.view.x = list.view.y = 0;
        list.dirty = true;
    }

    std::vector<std::unique_ptr<CDrawable>> drawables;
    CViewportItemList list;
};

void UpdateVisibility(benchmark::State& state)
{
    SMarkers markers(state.range(0));
    for (auto _ : state)
    {
        markers.Scroll();
        markers.list.UpdateVisibility();
        benchmark::DoNotOptimize(markers.list.shown.size());
    }
}

// The baseline: every item is tested at every update and shown or hidden by the outcome.
void TestEveryItem(benchmark::State& state)
{
    SMarkers markers(state.range(0));
    for (auto _ : state)
    {
        markers.Scroll();
        std::int64_t visible = 0;
        for (CTaggedPoint* item : markers.list.items)
        {
            const bool inside = markers.list.Overlaps(*item);
            if (item->drawable->IsVisible() != inside)
                item->drawable->SetVisible(inside);
            if (inside)
            {
                item->drawable->SetPosition(item->position.x - markers.list.view.x,
                                            item->position.y - markers.list.view.y);
                ++visible;
            }
        }
        benchmark::DoNotOptimize(visible);
    }
}
} // namespace

BENCHMARK(UpdateVisibility)->Arg(1000)->Arg(10000);
BENCHMARK(TestEveryItem)->Arg(1000)->Arg(10000);

BENCHMARK_MAIN();
