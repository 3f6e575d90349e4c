#include "FontTestSupport.h"
#include "GanFontFace.h"
#include "GanGlyphCache.h"
#include "GanTextCursor.h"
#include "GlyphPage.h"

#include <benchmark/benchmark.h>

namespace
{
class CQuietSink : public NWin32::IMessageSink
{
public:
    CQuietSink() { NWin32::SetMessageSink(this); }
    ~CQuietSink() override { NWin32::SetMessageSink(nullptr); }
    int MessageBox(HWND, std::string_view, std::string_view, UINT) override { return 1; }
    void DebugOutput(std::string_view) override {}
};

// A DejaVu Sans cache over two 256 x 256 pages, as the engine makes them.
struct SCacheSetup
{
    explicit SCacheSetup(std::int32_t pixels = 16)
    {
        face = NGanType::CGanFontFace::FromFile(kDejaVuSans, 0);
        cache =
            new NGanType::CGanGlyphCache(*face, {pixels, pixels, NGanType::kSizeAntiAliased}, pointers, 2, 256, 256);
    }
    ~SCacheSetup()
    {
        cache->Delete();
        face->Delete();
    }

    CQuietSink sink;
    CMemoryPage pages[2];
    NGanType::CCharsetBitmap* pointers[2] = {&pages[0], &pages[1]};
    NGanType::CGanFontFace* face = nullptr;
    NGanType::CGanGlyphCache* cache = nullptr;
};
} // namespace

// A lookup of a cached glyph: one bucket walk.
static void BM_FindCachedGlyph(benchmark::State& state)
{
    SCacheSetup setup;
    setup.cache->CacheText("The quick brown fox jumps over the lazy dog");
    std::uint16_t code = 'a';
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(setup.cache->FindGlyph(code));
        code = code == 'z' ? 'a' : std::uint16_t(code + 1);
    }
}
BENCHMARK(BM_FindCachedGlyph);

// Misses over far more 40-pixel glyphs than two pages hold: rendering, placing and evicting.
static void BM_GlyphMissesWithEvictions(benchmark::State& state)
{
    SCacheSetup setup(40);
    std::uint16_t code = 0x100;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(setup.cache->FindGlyph(code));
        code = code == 0x24F ? 0x100 : std::uint16_t(code + 1);
    }
    state.counters["misses"] = benchmark::Counter(setup.cache->Misses(), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_GlyphMissesWithEvictions);

// Laying out a line of cached glyphs with kerning.
static void BM_CursorWalkOfALine(benchmark::State& state)
{
    SCacheSetup setup;
    const char* line = "Port Royal sells sugar and buys cloth at good prices.";
    auto* cursor = new NGanType::CGanTextCursor();
    cursor->SetGlyphCache(setup.cache);
    for (auto _ : state)
    {
        cursor->SetText(line, 0);
        cursor->SetPosition(0, 20);
        NGanType::SGlyphPlacement placement;
        if (cursor->Begin(0))
            while (cursor->Next(placement))
                benchmark::DoNotOptimize(placement);
        cursor->End();
    }
    cursor->Delete();
}
BENCHMARK(BM_CursorWalkOfALine);

// The page allocator alone, on a page that has to evict to place every glyph after the first few dozen.
static void BM_PageAllocateWithEvictions(benchmark::State& state)
{
    NGanType::CGlyphPage page;
    page.Init(256, 256, nullptr);
    std::int32_t size = 9;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(page.Allocate(size, 21 - size));
        size = size == 18 ? 9 : size + 1;
    }
}
BENCHMARK(BM_PageAllocateWithEvictions);

BENCHMARK_MAIN();
