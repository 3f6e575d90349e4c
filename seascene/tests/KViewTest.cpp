// The map view over the fixture writer's map set on the real Direct3D layer, headless: the engine's own 2D
// renderer, whose calls a decorator keeps, the device behind a recorder, and the frames read back.
#include "KView.h"

#include "Archiver.h"
#include "BaseResrc.h"
#include "BasicAnimator.h"
#include "Bgra32Image.h"
#include "CountedRef.h"
#include "CprPack.h"
#include "DrawRecorder.h"
#include "EngineLinks.h"
#include "GanAutoPtr.h"
#include "IVyrException.h"
#include "ManualClock.h"
#include "MessageSink.h"
#include "Paths.h"
#include "PngWriter.h"
#include "RecordingErrors.h"
#include "Renderer2D.h"
#include "Renderer3D.h"
#include "ResrcDynamicTexture.h"
#include "ResrcObjectFixture.h"
#include "ResrcRenderTarget.h"
#include "ResrcStaticTexture.h"
#include "SeaSceneWriter.h"
#include "TempFolder.h"
#include "TransformationNode.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
namespace M = NSeaSceneWriter::NFixtureMap;
using NSeaSceneWriter::Colour;

// What the map view asks of the 2D renderer, in order; every call reaches the real renderer.
class CRecording2D : public CRenderer2D
{
public:
    struct SCall
    {
        std::string what;
        std::vector<int> values;
        CBaseResrc* source = nullptr;
        bool operator==(const SCall&) const = default;
    };

    void SetSourceTexture(CResrcStaticTexture* texture) override
    {
        calls.push_back({"source", {}, texture});
        CRenderer2D::SetSourceTexture(texture);
    }
    void BlitAll(int x, int y) override
    {
        calls.push_back({"all", {x, y}, Source()});
        CRenderer2D::BlitAll(x, y);
    }
    void BlitRect(int x, int y, int width, int height, int sourceX, int sourceY, int sourceWidth,
                  int sourceHeight) override
    {
        calls.push_back({"rect", {x, y, width, height, sourceX, sourceY, sourceWidth, sourceHeight}, Source()});
        CRenderer2D::BlitRect(x, y, width, height, sourceX, sourceY, sourceWidth, sourceHeight);
    }
    void Flush() override
    {
        calls.push_back({"flush", {}, nullptr});
        CRenderer2D::Flush();
    }

    std::vector<SCall> Blits(const char* what) const
    {
        std::vector<SCall> found;
        for (const SCall& call : calls)
            if (call.what == what)
                found.push_back(call);
        return found;
    }

    std::vector<SCall> calls;
};

// The 3D renderer whose device is the recorder, so that the light layer's states are seen.
class CRecorded3D : public CRenderer3D
{
public:
    explicit CRecorded3D(IDirect3DDevice8* device) : m_device(device) {}
    IDirect3DDevice8* Device() const override { return m_device; }

private:
    IDirect3DDevice8* m_device;
};

class CKViewLineSink : public NWin32::IMessageSink
{
public:
    int MessageBox(HWND, std::string_view, std::string_view, UINT) override { return 1; }
    void DebugOutput(std::string_view text) override { lines.emplace_back(text); }
    std::vector<std::string> lines;
};

int KViewRed(D3DCOLOR c)
{
    return static_cast<int>((c >> 16) & 0xFF);
}
int KViewGreen(D3DCOLOR c)
{
    return static_cast<int>((c >> 8) & 0xFF);
}
int KViewBlue(D3DCOLOR c)
{
    return static_cast<int>(c & 0xFF);
}

bool KViewNear(D3DCOLOR a, D3DCOLOR b, int tolerance = 8)
{
    return std::abs(KViewRed(a) - KViewRed(b)) <= tolerance && std::abs(KViewGreen(a) - KViewGreen(b)) <= tolerance &&
           std::abs(KViewBlue(a) - KViewBlue(b)) <= tolerance;
}

class KViewTest : public ResrcObjectTest
{
protected:
    void SetUp() override
    {
        ResrcObjectTest::SetUp();
        ASSERT_EQ(1, VyrInitialize(&m_vyrClient, '2' | '0' << 8 | '2' << 16 | '0' << 24));
        m_savedVyrClient = EngineState().vyrClient;
        EngineState().vyrClient = m_vyrClient;
        IDirect3DDevice8* real = &Device();
        real->AddRef();
        m_recorder = new CDrawRecorder(real);
        m_renderer3D = std::make_unique<CRecorded3D>(m_recorder);
        m_renderer2D = std::make_unique<CRecording2D>();
        m_savedLinks = NGantrovaExtension::EngineLinks();
        SEngineLinks& links = NGantrovaExtension::EngineLinks();
        links.errorTable = &m_errors;
        links.graphics = m_graphics;
        links.renderer2D = m_renderer2D.get();
        links.renderer3D = m_renderer3D.get();
        links.resrcManager = &Manager();
        links.worldManager = &World();
        m_savedPointers = NGantrova::GanAutoPtrLinks();
        NGantrova::SetGanAutoPtrLinks(&World(), &m_errors);
        NWin32::SetMessageSink(&m_sink);
        // The 2D renderer draws inside the graphics object's scene.
        RenderDevice()->EndScene();
        m_graphics->BeginScene();
    }
    void TearDown() override
    {
        if (m_renderer2D->InBlock())
            m_renderer2D->End();
        m_graphics->EndScene();
        RenderDevice()->BeginScene();
        m_view.reset();
        NWin32::SetMessageSink(nullptr);
        for (DWORD stage = 0; stage < 2; ++stage)
            RenderDevice()->SetTexture(stage, nullptr);
        RenderDevice()->SetStreamSource(0, nullptr, 0);
        m_renderer2D.reset();
        m_renderer3D.reset();
        m_recorder->Release();
        NGantrova::SetGanAutoPtrLinks(m_savedPointers.worldManager, m_savedPointers.errorTable);
        NGantrovaExtension::EngineLinks() = m_savedLinks;
        EngineState().vyrClient = m_savedVyrClient;
        ResrcObjectTest::TearDown();
    }

    // An engine exception fails the test with its texts.
    template <typename Action> static void Report(Action action)
    {
        try
        {
            action();
        }
        catch (NGantrova::IBaseException* e)
        {
            ADD_FAILURE() << e->StrError() << " " << e->StrErrorDescription() << " " << e->StrThrower();
            e->Delete();
        }
        catch (IVyrException* e)
        {
            ADD_FAILURE() << "image library: " << e->Code() << " " << e->Text();
            e->Release();
        }
    }

    static std::filesystem::path Folder() { return std::filesystem::current_path(); }

    // The map's pictures that every test shares, written once a process and copied into each test's folder.
    static void CopyMapTextures()
    {
        static const struct SCommon
        {
            std::filesystem::path folder =
                std::filesystem::temp_directory_path() / ("vendral_kview_maps_" + std::to_string(::getpid()));
            SCommon()
            {
                std::filesystem::remove_all(folder);
                NSeaSceneWriter::WriteMapTextures(folder, "maps\\");
            }
            ~SCommon() { std::filesystem::remove_all(folder); }
        } common;
        std::filesystem::copy(common.folder, Folder(),
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing);
    }

    // The fixture's map under "maps\", with the view of the whole back buffer.
    void LoadMap(const NSeaSceneWriter::FlagMap& flags, int cache = 150, std::size_t environment = 0x80000)
    {
        CopyMapTextures();
        NSeaSceneWriter::WriteMapFlags(Folder(), "maps\\", flags, environment);
        Report([&] { m_view->Load("maps\\", 320, 240, cache); });
    }

    // One frame of the view at (x, y) on black, inside a 2D block as the game draws it.
    std::vector<D3DCOLOR> Frame(int x, int y)
    {
        RenderDevice()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        Report(
            [&]
            {
                m_renderer2D->Begin();
                m_view->Render(x, y);
                m_renderer2D->End();
            });
        return BackBufferPixels();
    }

    static void WritePng(const std::string& name, const std::vector<D3DCOLOR>& pixels)
    {
        std::vector<std::uint8_t> bgra(pixels.size() * 4);
        for (std::size_t i = 0; i < pixels.size(); ++i)
        {
            const D3DCOLOR pixel = pixels[i] | 0xFF000000;
            std::memcpy(&bgra[4 * i], &pixel, 4);
        }
        const std::filesystem::path folder = std::filesystem::canonical("/proc/self/exe").parent_path();
        NPngWriter::Write((folder / (name + ".png")).string(), 320, 240, bgra);
        ADD_FAILURE() << "frame written to " << (folder / (name + ".png")).string();
    }

    static D3DCOLOR At(const std::vector<D3DCOLOR>& pixels, int x, int y) { return pixels[std::size_t(y) * 320 + x]; }

    CRecordingTable m_errors;
    IVyrClient* m_vyrClient = nullptr;
    IVyrClient* m_savedVyrClient = nullptr;
    CDrawRecorder* m_recorder = nullptr;
    std::unique_ptr<CRenderer3D> m_renderer3D;
    std::unique_ptr<CRecording2D> m_renderer2D;
    SEngineLinks m_savedLinks;
    NGantrova::SGanAutoPtrLinks m_savedPointers;
    CKViewLineSink m_sink;
    std::unique_ptr<CKView> m_view = std::make_unique<CKView>();
};

// Sea everywhere but an island tile at column 1, row 0, and bush at column 2.
std::uint8_t KViewOneIsland(int column, int row)
{
    if (row == 0 && column == 1)
        return 1;
    if (row == 0 && column == 2)
        return 126;
    return 0;
}
} // namespace

TEST_F(KViewTest, AViewAtX300StartsWithColumn1DrawnAt44Left)
{
    LoadMap(KViewOneIsland);
    Frame(300, 0);
    const auto blits = m_renderer2D->Blits("all");
    // Two columns and one row of patterns (column 1 is sea by its flag's pattern bits too), then the island.
    ASSERT_EQ(3u, blits.size());
    EXPECT_EQ((std::vector<int>{-44, 0}), blits[0].values);
    EXPECT_EQ((std::vector<int>{212, 0}), blits[1].values);
    EXPECT_EQ((std::vector<int>{-44, 0}), blits[2].values) << "the island tile of column 1";
}

TEST_F(KViewTest, SeaAndBushPatternsAndIslandsShowOnScreen)
{
    LoadMap(KViewOneIsland);
    const std::vector<D3DCOLOR> pixels = Frame(256, 0);
    // Column 1 at 0..255 is the island over sea, column 2 from 256 on the bush.
    const D3DCOLOR island = M::IslandColour(1, 0) & 0xFFFFFF;
    const bool good = KViewNear(island, At(pixels, 100, 100)) && KViewNear(M::kBush & 0xFFFFFF, At(pixels, 300, 100));
    EXPECT_TRUE(KViewNear(island, At(pixels, 100, 100))) << std::hex << At(pixels, 100, 100);
    EXPECT_TRUE(KViewNear(M::kBush & 0xFFFFFF, At(pixels, 300, 100))) << std::hex << At(pixels, 300, 100);
    if (!good)
        WritePng("KViewFlat", pixels);
}

TEST_F(KViewTest, OnlyFlags0And126DrawAPattern)
{
    const struct
    {
        std::uint8_t flag;
        const char* pattern;
    } cases[] = {{0, "sea"}, {126, "bush"}, {127, "bush"}, {1, "sea"}, {2, nullptr}, {124, nullptr}, {254, nullptr}};
    for (const auto& c : cases)
    {
        m_view = std::make_unique<CKView>();
        m_renderer2D->calls.clear();
        // Only tile (1, 1) has the flag; the rest has neither pattern nor island.
        CopyMapTextures();
        NSeaSceneWriter::WriteMapFlags(
            Folder(), "maps\\",
            [&](int column, int row) -> std::uint8_t { return column == 1 && row == 1 ? c.flag : 2; }, 0);
        // Only the first tile of the walk: a view of less than one tile at a tile's corner.
        Report([&] { m_view->Load("maps\\", 100, 100, 4); });
        Frame(256, 256);
        const auto blits = m_renderer2D->Blits("all");
        const std::size_t patterns = c.pattern ? 1u : 0u;
        const std::size_t islands = (c.flag & 1) ? 1u : 0u;
        ASSERT_EQ(patterns + islands, blits.size()) << int(c.flag);
        if (c.pattern)
        {
            EXPECT_EQ(std::string(c.pattern == std::string("sea") ? "wasser" : "busch"), blits[0].source->ResrcName())
                << int(c.flag);
        }
    }
}

TEST_F(KViewTest, TheShadingOverlayAtTheViewPosition1000And800)
{
    LoadMap(KViewOneIsland);
    Frame(1000, 800);
    auto rects = m_renderer2D->Blits("rect");
    ASSERT_EQ(1u, rects.size());
    EXPECT_EQ((std::vector<int>{-22, -88, 1280, 1280, 19, 12, 33, 33}), rects[0].values);
    EXPECT_STREQ("shading", rects[0].source->ResrcName());

    // Lit, the shading goes into the composed layers, whose corner is the shading cell's (988, 798).
    m_renderer2D->calls.clear();
    m_view->SetMode(1);
    Frame(1000, 800);
    rects = m_renderer2D->Blits("rect");
    ASSERT_EQ(1u, rects.size());
    EXPECT_EQ((std::vector<int>{-38, -38, 1536, 1280, 25, 20, 40, 33}), rects[0].values);
    ASSERT_FALSE(m_sink.lines.empty());
    EXPECT_EQ("Boarder -12 -2\n", m_sink.lines.back());

    // Drawn one by one, it lies where the view's position puts it.
    m_renderer2D->calls.clear();
    m_renderer2D->Begin();
    m_view->DrawLitLayers(1000, 800);
    m_renderer2D->End();
    rects = m_renderer2D->Blits("rect");
    ASSERT_EQ(1u, rects.size());
    EXPECT_EQ((std::vector<int>{-50, -40, 1536, 1280, 25, 20, 40, 33}), rects[0].values);
}

// The lit map's layers from their composed picture against the layers multiplied one by one over a coloured frame:
// the same pixels while the view moves inside the picture's part, after it leaves it by a shading cell or a tile,
// and after the picture was lost with its device texture; composed again only then.
TEST_F(KViewTest, TheComposedLayersShowWhatTheLayersDrawnOneByOneShow)
{
    LoadMap(KViewOneIsland);
    const auto lit = [&](int x, int y, bool composed)
    {
        RenderDevice()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFFC08050, 1.0f, 0);
        Report(
            [&]
            {
                m_renderer2D->Begin();
                if (composed)
                    m_view->DrawLitMap(x, y);
                else
                    m_view->DrawLitLayers(x, y);
                m_renderer2D->End();
            });
        return BackBufferPixels();
    };
    const struct
    {
        int x, y;
        bool lose;
        bool composes;
    } steps[] = {
        {200, 10, false, true},  {201, 12, false, false}, {227, 37, false, false}, {228, 38, false, true},
        {250, 5, false, true},   {260, 5, false, true},   {265, 30, false, false}, {265, 30, true, true},
        {40, 250, false, true},  {500, 100, false, true},
    };
    for (const auto& step : steps)
    {
        if (step.lose)
        {
            SRenderTargetParams params{320 + 38, 240 + 38, D3DFMT_A8R8G8B8, 0};
            CBaseResrc* layers =
                Manager().GetResource("kviewlayers358x278", CResrcRenderTarget::kTypeId, &params, false);
            static_cast<CResrcRenderTarget*>(layers)->Suspend();
            Manager().Release(layers);
        }
        m_renderer2D->calls.clear();
        const std::vector<D3DCOLOR> composed = lit(step.x, step.y, true);
        EXPECT_EQ(step.composes ? 1u : 0u, m_renderer2D->Blits("rect").size()) << step.x << " " << step.y;
        const std::vector<D3DCOLOR> layered = lit(step.x, step.y, false);
        ASSERT_EQ(layered.size(), composed.size());
        std::size_t differing = 0;
        for (std::size_t i = 0; i < layered.size(); ++i)
            differing += KViewNear(layered[i], composed[i], 2) ? 0 : 1;
        EXPECT_EQ(0u, differing) << step.x << " " << step.y;
        if (differing != 0)
        {
            WritePng("KViewComposed", composed);
            WritePng("KViewLayered", layered);
        }
    }
}

// The light with the composed layers multiplied in one draw against the light drawn and the layers multiplied over
// it: every pixel within 1 (the product is rounded once), wherever the view lies in its shading cell and tile.
TEST_F(KViewTest, TheLightTimesTheLayersInOneDrawShowsWhatTheLayersMultipliedOverTheLightShow)
{
    LoadMap(KViewOneIsland);
    m_view->SetMode(1);
    const auto frame = [&](int x, int y, bool one)
    {
        m_view->SetPosition(x + 160, y + 120);
        RenderDevice()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        bool drawn = false;
        Report(
            [&]
            {
                m_renderer2D->Begin();
                if (one)
                    drawn = m_view->DrawLightTimesLayers(x, y);
                else
                {
                    m_view->DrawLightLayer(x + 192, y);
                    m_view->DrawLitMap(x, y);
                }
                m_renderer2D->End();
            });
        EXPECT_EQ(one, drawn);
        return BackBufferPixels();
    };
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{200, 10}, {227, 37}, {228, 38}, {265, 30}, {40, 250}})
    {
        const std::vector<D3DCOLOR> one = frame(x, y, true);
        const std::size_t draws = m_recorder->draws.size();
        const std::vector<D3DCOLOR> two = frame(x, y, false);
        EXPECT_LT(draws, m_recorder->draws.size());
        ASSERT_EQ(two.size(), one.size());
        std::size_t differing = 0;
        for (std::size_t i = 0; i < one.size(); ++i)
            differing += KViewNear(one[i], two[i], 1) ? 0 : 1;
        EXPECT_EQ(0u, differing) << x << " " << y;
        if (differing != 0)
        {
            WritePng("KViewOneDraw", one);
            WritePng("KViewTwoDraws", two);
        }
    }
    // The second stage is given back as the device starts it.
    EXPECT_EQ(DWORD(D3DTOP_DISABLE), (m_recorder->State().at({1, D3DTSS_COLOROP})));
}

// While the view stands still the lit map is shown from its picture of the light and the layers: every pixel as the
// light times the layers drawn straight shows them at that clock, the picture drawn again exactly when the view, the
// light or the light's clock moved, or the picture was lost with its device texture.
TEST_F(KViewTest, TheHeldLitPictureShowsWhatTheLightAndTheLayersDrawnStraightShow)
{
    NWin32::CManualClock clock(97 * 1000);
    NWin32::SetClock(&clock);
    LoadMap(KViewOneIsland);
    // Waves in the normal map, so that the wobble moves the light.
    NSeaSceneWriter::WriteTexture(Folder(), "maps\\Normal.vyr", 1024, 1024,
                                  [](unsigned x, unsigned y)
                                  {
                                      const double across = std::sin(double(x) * 6.2831853 / 16.0);
                                      const double down = std::cos(double(y) * 6.2831853 / 12.0);
                                      return Colour(0xFF000000u | unsigned(128 + 90 * across) << 16 |
                                                    unsigned(128 + 90 * down) << 8 | 200u);
                                  });
    Report([&] { m_view->Load("maps\\", 320, 240, 150); });
    m_view->SetMode(1);
    const auto frame = [&](int x, int y, bool held)
    {
        m_view->SetPosition(x + 160, y + 120);
        RenderDevice()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        Report(
            [&]
            {
                m_renderer2D->Begin();
                if (held)
                    m_view->Render(x, y);
                else
                    EXPECT_TRUE(m_view->DrawLightTimesLayers(x, y));
                m_renderer2D->End();
            });
        return BackBufferPixels();
    };
    const struct
    {
        int x, y;
        DWORD advance;
        bool lose;
        unsigned drawn;
    } steps[] = {
        {300, 0, 0, false, 0},  {300, 0, 0, false, 1},  {300, 0, 17, false, 1},  {300, 0, 79, false, 1},
        {300, 0, 1, false, 2},  {300, 0, 0, true, 3},   {301, 40, 0, false, 3},  {301, 40, 0, false, 4},
        {301, 40, 34, false, 4}, {40, 250, 200, false, 4}, {40, 250, 0, false, 5},
    };
    for (const auto& step : steps)
    {
        clock.Advance(step.advance);
        if (step.lose)
        {
            SRenderTargetParams params{320, 240, D3DFMT_A8R8G8B8, 0};
            CBaseResrc* lit = Manager().GetResource("kviewlit320x240", CResrcRenderTarget::kTypeId, &params, false);
            static_cast<CResrcRenderTarget*>(lit)->Suspend();
            Manager().Release(lit);
        }
        const std::vector<D3DCOLOR> shown = frame(step.x, step.y, true);
        EXPECT_EQ(step.drawn, m_view->LitPicturesDrawn()) << step.x << " " << step.y << " at " << clock.Milliseconds();
        const std::vector<D3DCOLOR> straight = frame(step.x, step.y, false);
        ASSERT_EQ(straight.size(), shown.size());
        std::size_t differing = 0;
        for (std::size_t i = 0; i < shown.size(); ++i)
            differing += shown[i] == straight[i] ? 0 : 1;
        EXPECT_EQ(0u, differing) << step.x << " " << step.y;
        if (differing != 0)
        {
            WritePng("KViewHeld", shown);
            WritePng("KViewStraight", straight);
        }
    }
    // A light moved with the view standing still is drawn again.
    m_view->SetPosition(0, 0);
    RenderDevice()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    m_renderer2D->Begin();
    Report([&] { m_view->Render(40, 250); });
    m_renderer2D->End();
    EXPECT_EQ(6u, m_view->LitPicturesDrawn());

    // Normals of one direction: the light's clock moves nothing, and the picture is drawn once for the view.
    LoadMap(KViewOneIsland);
    for (const auto& [advance, drawn] : std::vector<std::pair<DWORD, unsigned>>{{0, 0}, {0, 1}, {97, 1}, {500, 1}})
    {
        clock.Advance(advance);
        const std::vector<D3DCOLOR> shown = frame(40, 250, true);
        EXPECT_EQ(drawn, m_view->LitPicturesDrawn()) << "at " << clock.Milliseconds();
        EXPECT_EQ(frame(40, 250, false), shown);
    }
    NWin32::SetClock(nullptr);
}

// An opaque drawable over part of the screen leaves the quads under it out; the map's pictures outlive it and are
// drawn whole: once it is gone, the view standing still shows every pixel as the layers drawn one by one show it.
TEST_F(KViewTest, TheMapsPicturesAreWholeThoughAnOpaqueDrawableCoversPartOfTheScreen)
{
    LoadMap(KViewOneIsland);
    m_view->SetMode(1);
    const auto frame = [&](bool straight)
    {
        m_view->SetPosition(300 + 160, 120);
        RenderDevice()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        Report(
            [&]
            {
                m_renderer2D->Begin();
                if (straight)
                {
                    m_view->DrawLightLayer(300 + 192, 0);
                    m_view->DrawLitLayers(300, 0);
                }
                else
                    m_view->Render(300, 0);
                m_renderer2D->End();
            });
        return BackBufferPixels();
    };
    m_renderer2D->SetCoveredRects({RECT{20, 20, 300, 220}});
    frame(false);
    frame(false);
    EXPECT_EQ(1u, m_view->LitPicturesDrawn());
    EXPECT_EQ(1u, m_renderer2D->CoveredRects().size()) << "the screen's covered rectangles are given back";
    m_renderer2D->SetCoveredRects({});
    const std::vector<D3DCOLOR> shown = frame(false);
    EXPECT_EQ(1u, m_view->LitPicturesDrawn());
    const std::vector<D3DCOLOR> layered = frame(true);
    std::size_t differing = 0;
    for (std::size_t i = 0; i < shown.size(); ++i)
        differing += KViewNear(shown[i], layered[i], 2) ? 0 : 1;
    EXPECT_EQ(0u, differing);
}

// The light's clock holds while the wobble (0.004 of the normal map, 10,208 map pixels wide, at 2.5e-4 radians a
// millisecond) moves the light less than a pixel, and no longer; a hold of a frame or less would save nothing.
TEST_F(KViewTest, TheLightsClockHoldsWhileTheWobbleMovesLessThanAPixel)
{
    NWin32::CManualClock clock(5000);
    NWin32::SetClock(&clock);
    LoadMap(KViewOneIsland);
    m_view->SetMode(1);
    const std::uint32_t first = m_view->LightClock();
    EXPECT_LE(first, 5000u);
    std::uint32_t held = 0;
    while (m_view->LightClock() == first && held < 10000)
    {
        clock.Advance(1);
        ++held;
    }
    const std::uint32_t step = m_view->LightClock() - first;
    const double pixelsPerMillisecond = 0.004 * 2.5e-4 * 10208.0;
    EXPECT_LE(double(step) * pixelsPerMillisecond, 1.0) << step;
    EXPECT_GT(double(step + 1) * pixelsPerMillisecond, 1.0) << step;
    EXPECT_GT(step, 34u);
    clock.Advance(step - 1);
    EXPECT_EQ(first + step, m_view->LightClock());
    NWin32::SetClock(nullptr);
}

// The light layer draws outside the 2D block and the layers are composed in a block of their own: the clip in
// force before the lit map is in force after it.
TEST_F(KViewTest, TheClipInForceStaysThroughTheLitMap)
{
    LoadMap(KViewOneIsland);
    m_view->SetMode(1);
    m_renderer2D->Begin();
    m_renderer2D->SetClipMode(1);
    m_renderer2D->SetClipRect(10, 20, 200, 180);
    Report([&] { m_view->Render(300, 0); });
    EXPECT_EQ(1, m_renderer2D->ClipMode());
    const RECT clip = m_renderer2D->ClipRect();
    EXPECT_EQ((std::vector<LONG>{10, 20, 200, 180}), (std::vector<LONG>{clip.left, clip.top, clip.right, clip.bottom}));
    m_renderer2D->End();
}

TEST_F(KViewTest, TheDepthModeAndTheAlphaFunctionComeBackAfterDrawing)
{
    LoadMap(KViewOneIsland);
    for (bool lit : {false, true})
    {
        RenderDevice()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        m_renderer2D->Begin();
        m_renderer2D->SetAlphaFunc(6);
        m_renderer2D->SetDepthMode(lit ? 3 : 15);
        if (lit)
            m_view->DrawLitMap(300, 0);
        else
            m_view->DrawFlatMap(300, 0);
        EXPECT_EQ(6, m_renderer2D->AlphaFunc()) << lit;
        EXPECT_EQ(lit ? 3 : 15, m_renderer2D->DepthMode()) << lit;
        m_renderer2D->End();
    }
}

TEST_F(KViewTest, The151stTileReplacesTheFirstAndACachedTileLoadsNothing)
{
    // Islands in the first three rows: 192 tiles.
    LoadMap([](int, int row) -> std::uint8_t { return row < 3 ? 1 : 0; }, 150, 0);
    m_renderer2D->Begin();
    std::vector<CBaseResrc*> slots;
    for (int n = 0; n < 150; ++n)
    {
        ASSERT_TRUE(m_view->GetTile(n % 64, n / 64));
        slots.push_back(m_renderer2D->Source());
    }
    for (int n = 1; n < 150; ++n)
        ASSERT_NE(slots[0], slots[n]);
    const auto flushes = [&]
    {
        std::size_t count = 0;
        for (const auto& call : m_renderer2D->calls)
            count += call.what == "flush";
        return count;
    };
    EXPECT_EQ(150u, flushes()) << "every load flushes first";
    // Tile 2 is still cached: no flush, no load.
    m_view->GetTile(2, 0);
    EXPECT_EQ(slots[2], m_renderer2D->Source());
    EXPECT_EQ(150u, flushes());
    m_view->GetTile(150 % 64, 150 / 64);
    EXPECT_EQ(slots[0], m_renderer2D->Source()) << "the 151st tile goes where the first was";
    EXPECT_EQ(151u, flushes());
    // The first tile is gone and comes back into the next slot.
    m_view->GetTile(0, 0);
    EXPECT_EQ(slots[1], m_renderer2D->Source());
    m_renderer2D->End();
}

TEST_F(KViewTest, ACachedTileShowsWhatWasLoadedThoughItsFileChanged)
{
    LoadMap(KViewOneIsland);
    const std::vector<D3DCOLOR> first = Frame(256, 0);
    NSeaSceneWriter::WriteTexture(Folder(), "maps\\map1_0.vyr", 256, 256,
                                  [](unsigned, unsigned) { return 0xFFFFFFFFu; });
    const std::vector<D3DCOLOR> second = Frame(256, 0);
    EXPECT_EQ(At(first, 100, 100), At(second, 100, 100));
    // A new load of the map empties the cache.
    m_view->Load("maps\\", 320, 240, 150);
    EXPECT_TRUE(KViewNear(0xFFFFFF, At(Frame(256, 0), 100, 100)));
}

TEST_F(KViewTest, LoadWithoutABasePathDoesNothingAndTheCacheHoldsOneTo150Slots)
{
    m_view->Load(nullptr, 320, 240, 10);
    EXPECT_EQ(0, m_view->CacheSize());
    EXPECT_EQ(0, Manager().IsLoaded("shading"));
    Frame(0, 0);
    EXPECT_TRUE(m_renderer2D->calls.empty()) << "no map, nothing drawn";

    LoadMap([](int column, int row) -> std::uint8_t { return row == 0 && (column == 1 || column == 2) ? 127 : 0; }, 200,
            0);
    EXPECT_EQ(150, m_view->CacheSize());
    EXPECT_EQ(127u, m_view->Flag(1, 0) & 0xFF);
    EXPECT_EQ(0u, m_view->Flag(3, 0) & 0xFF);
    // With no slot the round robin would divide by zero: one slot, replaced by every new tile.
    for (int cache : {0, -5})
    {
        m_view->Load("maps\\", 320, 240, cache);
        EXPECT_EQ(1, m_view->CacheSize()) << cache;
        m_renderer2D->Begin();
        m_view->GetTile(1, 0);
        CBaseResrc* slot = m_renderer2D->Source();
        m_view->GetTile(2, 0);
        EXPECT_EQ(slot, m_renderer2D->Source());
        m_renderer2D->End();
    }
}

TEST_F(KViewTest, AViewReachingColumn64SkipsTheTilesBeyondTheMap)
{
    // Column 63 is an island: the walk from 63 also reaches 64 and row 0's neighbour in the next row's place.
    LoadMap([](int column, int) -> std::uint8_t { return column == 63 ? 1 : 0; }, 150, 0);
    Frame(63 * 256 + 10, 63 * 256 + 10);
    const auto blits = m_renderer2D->Blits("all");
    ASSERT_EQ(2u, blits.size()) << "the pattern and the island of tile (63, 63) only";
    EXPECT_EQ((std::vector<int>{-10, -10}), blits[0].values);
    EXPECT_EQ((std::vector<int>{-10, -10}), blits[1].values);
}

TEST_F(KViewTest, TheEnvironmentMapTakesTheFileByTheLockedPitchAndAShortFileLeavesZero)
{
    // None: a map without a bump file.
    for (std::size_t size : {std::size_t(0x80000), std::size_t(1000), std::size_t(0)})
    {
        m_view = std::make_unique<CKView>();
        std::filesystem::remove("maps/Env.raw");
        LoadMap(KViewOneIsland, 150, size);
        IDirect3DTexture8* map = m_view->EnvironmentMap();
        ASSERT_NE(nullptr, map);
        D3DSURFACE_DESC desc{};
        map->GetLevelDesc(0, &desc);
        EXPECT_EQ(D3DFMT_V8U8, desc.Format);
        EXPECT_EQ(512u, desc.Width);
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(D3D_OK, map->LockRect(0, &locked, nullptr, D3DLOCK_READONLY));
        const auto byte = [&](std::size_t row, std::size_t column)
        { return static_cast<const std::uint8_t*>(locked.pBits)[row * std::size_t(locked.Pitch) + column]; };
        const auto expected = [&](std::size_t i)
        { return i < size ? std::uint8_t(i * 7 + i / 1024) : std::uint8_t(0); };
        for (std::size_t row : {std::size_t(0), std::size_t(1), std::size_t(300), std::size_t(511)})
            for (std::size_t column : {std::size_t(0), std::size_t(5), std::size_t(999), std::size_t(1023)})
                EXPECT_EQ(expected(row * 1024 + column), byte(row, column)) << size << " " << row << " " << column;
        map->UnlockRect(0);
    }
}

// The game's data lie in its archives: the bump environment is read from there as the map's pictures are.
TEST_F(KViewTest, TheEnvironmentMapIsReadFromTheArchiveBesideTheMapsPictures)
{
    // The map's pictures on the disk, the environment in the archive alone.
    CopyMapTextures();
    NSeaSceneWriter::WriteMapFlags(Folder(), "maps\\", KViewOneIsland, 0);
    ASSERT_FALSE(std::filesystem::exists("maps/Env.raw"));
    std::string environment(0x80000, '\0');
    for (std::size_t i = 0; i < environment.size(); ++i)
        environment[i] = static_cast<char>(i * 5 + i / 1024);
    std::filesystem::create_directories("packed/maps");
    std::ofstream("packed/maps/Env.raw", std::ios::binary) << environment;
    std::string error;
    ASSERT_TRUE(NCprPack::PackFolder("packed", "env.cpr", error)) << error;
    std::filesystem::remove_all("packed");
    ArcContainer* container = arc_CreateContainerEx("Sarnoth", 4);
    ASSERT_EQ(arc_AppendArchive(container, "env.cpr"), 1);
    // The manager takes an archive only while it holds no resource.
    m_view.reset();
    ArchiveHandle before = Manager().Archive();
    Manager().SetArchive(container);
    m_view = std::make_unique<CKView>();
    Report([&] { m_view->Load("maps\\", 320, 240, 150); });
    IDirect3DTexture8* map = m_view->EnvironmentMap();
    ASSERT_NE(nullptr, map);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(D3D_OK, map->LockRect(0, &locked, nullptr, D3DLOCK_READONLY));
    for (std::size_t row : {std::size_t(0), std::size_t(200), std::size_t(511)})
        for (std::size_t column : {std::size_t(0), std::size_t(777), std::size_t(1023)})
            EXPECT_EQ(static_cast<std::uint8_t>(environment[row * 1024 + column]),
                      static_cast<const std::uint8_t*>(locked.pBits)[row * std::size_t(locked.Pitch) + column])
                << row << " " << column;
    map->UnlockRect(0);
    m_view.reset();
    Manager().SetArchive(before);
    arc_ReleaseContainer(container);
}

TEST_F(KViewTest, LightColourOfSomeVectorsAndOfTheZeroVector)
{
    const struct
    {
        float v[4];
        D3DCOLOR colour;
    } cases[] = {
        {{0, 0, -1, 0}, 0x008080FF},
        {{3, 0, -4, 0}, 0x003380E5},
        {{0, 0, -470, 0}, 0x008080FF},
        // No direction at all: straight down.
        {{0, 0, 0, 0}, 0x008080FF},
        {{0, 5, 0, 0}, 0x00800180},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.colour, CKView::LightColour(c.v)) << c.v[0] << " " << c.v[1] << " " << c.v[2];
}

// The chart's first frame after a town is a lit one: it draws with the lit map's white factor and its light 470
// above the view, as every later frame does (a first frame with the factor of before showed the sea black).
TEST_F(KViewTest, ALitModesFirstFrameHasTheWhiteFactorAndTheLightHeight)
{
    for (const int mode : {1, 2})
    {
        m_view = std::make_unique<CKView>();
        LoadMap(KViewOneIsland);
        EXPECT_EQ(0x00ADAD90u, m_view->TextureFactor()) << "the flat map's, before a lit mode";
        EXPECT_EQ(0, m_view->LightHeight());
        m_view->SetMode(mode);
        m_view->SetPosition(100, 100);
        EXPECT_EQ(470.0f, m_view->LightPosition()[2]) << mode;
        m_recorder->writes.clear();
        Frame(300, 0);
        EXPECT_EQ(0xFFFFFFFFu, (m_recorder->State().at({kRenderStateStage, D3DRS_TEXTUREFACTOR}))) << mode;
        EXPECT_EQ(0xFFFFFFFFu, m_view->TextureFactor());
        EXPECT_EQ(470, m_view->LightHeight());
    }
}

TEST_F(KViewTest, TheLightLayerIsBrightestUnderTheLightAndDarkerTowardTheCorners)
{
    LoadMap(KViewOneIsland);
    m_view->SetMode(2);
    Frame(0, 0);
    // The view from (1000, 500) with the light 470 above its middle.
    m_view->SetPosition(1000 + 160, 500 + 120);
    RenderDevice()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    m_renderer2D->Begin();
    m_view->DrawLightLayer(1000, 500);
    m_renderer2D->End();
    const std::vector<D3DCOLOR> pixels = BackBufferPixels();

    // The grey a dot-product-3 stage makes of the flat normal (128, 128, 255) and the light's vertex colour.
    const auto expected = [](float dx, float dy)
    {
        const float length = std::sqrt(dx * dx + dy * dy + 470.0f * 470.0f);
        const float light[3] = {std::trunc(128.0f - 127.0f * dx / length), std::trunc(128.0f - 127.0f * dy / length),
                                std::trunc(128.0f + 127.0f * 470.0f / length)};
        const float normal[3] = {128.0f, 128.0f, 255.0f};
        float dot = 0.0f;
        for (int c = 0; c < 3; ++c)
            dot += (light[c] / 255.0f - 0.5f) * (normal[c] / 255.0f - 0.5f);
        return std::clamp(4.0f * dot, 0.0f, 1.0f) * 255.0f;
    };
    bool good = true;
    // Grid corners of the 15 by 15 cells: the view's corner, the middle's nearest and the far corner.
    const struct
    {
        int x, y;
        float dx, dy;
    } points[] = {{0, 0, -160, -120}, {149, 112, -10.6f, -7.9f}, {318, 238, 159, 119}, {0, 238, -160, 119}};
    for (const auto& p : points)
    {
        const D3DCOLOR pixel = At(pixels, p.x, p.y);
        const float want = expected(p.dx, p.dy);
        EXPECT_NEAR(want, KViewRed(pixel), 6.0f) << p.x << " " << p.y;
        EXPECT_EQ(KViewRed(pixel), KViewBlue(pixel));
        good = good && std::abs(want - float(KViewRed(pixel))) <= 6.0f;
    }
    EXPECT_GT(KViewRed(At(pixels, 149, 112)), KViewRed(At(pixels, 0, 0)));
    EXPECT_GT(KViewRed(At(pixels, 149, 112)), KViewRed(At(pixels, 318, 238)));
    if (!good)
        WritePng("KViewLight", pixels);
    ASSERT_FALSE(m_recorder->atDraw.empty());
    const CStateMap& state = m_recorder->atDraw.back().state;
    EXPECT_EQ(DWORD(D3DTOP_DOTPRODUCT3), (state.at({0, D3DTSS_COLOROP})));
    EXPECT_EQ(DWORD(D3DCULL_NONE), (state.at({kRenderStateStage, D3DRS_CULLMODE})));
    EXPECT_EQ(DWORD(FALSE), (state.at({kRenderStateStage, D3DRS_ZENABLE})));
    EXPECT_EQ(450u, m_recorder->draws.back().primitives);
    EXPECT_EQ(DWORD(TRUE), (m_recorder->State().at({kRenderStateStage, D3DRS_ZENABLE}))) << "depth test on again";
}

namespace
{
// A pixel as the treasure map reads it: its bytes in memory are taken as red, green and blue.
Colour KViewBytes(int first, int second, int third)
{
    return 0xFF000000u | Colour(third) << 16 | Colour(second) << 8 | Colour(first);
}

std::array<int, 4> KViewTreasurePixel(IVyrClient* vyr, const char* file, unsigned x, unsigned y, unsigned* width,
                                      unsigned* height)
{
    auto image = CRef<CImageBase>::Adopt(vyr->LoadImageFile(file));
    auto pixels = CRef<CBgra32Image>::Adopt(vyr->ConvertBgra32Image(image.Get()));
    const CPixelImage* p = pixels.Get();
    *width = p->Width();
    *height = p->Height();
    const std::uint8_t* at = p->Data() + std::size_t(y) * p->Pitch() + 4 * x;
    return {at[0], at[1], at[2], at[3]};
}
} // namespace

TEST_F(KViewTest, TheTreasureMapTakesTheLightOfTheMapAndTheColourOfTheColourPicture)
{
    const struct
    {
        std::array<int, 3> map, colour, result;
    } cases[] = {
        {{100, 150, 200}, {255, 0, 0}, {255, 64, 63}},
        {{0, 0, 0}, {0, 0, 255}, {0, 0, 224}},
        {{40, 80, 120}, {10, 200, 30}, {0, 147, 0}},
    };
    for (const auto& c : cases)
    {
        const Colour map = KViewBytes(c.map[0], c.map[1], c.map[2]);
        const Colour colour = KViewBytes(c.colour[0], c.colour[1], c.colour[2]);
        NSeaSceneWriter::WriteTreasureImages(
            Folder(), 400, 400, [map](unsigned, unsigned) { return map; }, 330, 330,
            [colour](unsigned, unsigned) { return colour; });
        Report([&] { m_view->RenderTreasureMap(10, 20); });
        unsigned width = 0, height = 0;
        for (const auto& [x, y] : {std::pair{0u, 0u}, std::pair{329u, 329u}, std::pair{100u, 200u}})
            EXPECT_EQ((std::array<int, 4>{c.result[0], c.result[1], c.result[2], 0}),
                      KViewTreasurePixel(m_vyrClient, "images\\tres.vyr", x, y, &width, &height))
                << c.map[0] << " " << x << " " << y;
        EXPECT_EQ(330u, width);
        EXPECT_EQ(330u, height);
    }
}

TEST_F(KViewTest, ATreasureRegionAtTheMapsEdgeIsMovedInside)
{
    // A grey ramp, which the colourless picture keeps as it is.
    NSeaSceneWriter::WriteTreasureImages(
        Folder(), 400, 360,
        [](unsigned x, unsigned y) { return KViewBytes((x + y) & 0xFF, (x + y) & 0xFF, (x + y) & 0xFF); }, 330, 330,
        [](unsigned, unsigned) { return 0xFF000000u; });
    Report([&] { m_view->RenderTreasureMap(300, 200); });
    unsigned width = 0, height = 0;
    EXPECT_EQ(((70 + 30) & 0xFF), KViewTreasurePixel(m_vyrClient, "images\\tres.vyr", 0, 0, &width, &height)[0]);
    EXPECT_EQ(((399 + 359) & 0xFF), KViewTreasurePixel(m_vyrClient, "images\\tres.vyr", 329, 329, &width, &height)[0]);
    EXPECT_EQ(330u, width);
    Report([&] { m_view->RenderTreasureMap(-40, 5); });
    EXPECT_EQ(((0 + 5) & 0xFF), KViewTreasurePixel(m_vyrClient, "images\\tres.vyr", 0, 0, &width, &height)[0]);
}

TEST_F(KViewTest, TheTreasureMapIsWrittenWhereTheImagesFolderDoesNotExistYet)
{
    NSeaSceneWriter::WriteTreasureImages(
        Folder(), 330, 330, [](unsigned, unsigned) { return KViewBytes(100, 150, 200); }, 330, 330,
        [](unsigned, unsigned) { return KViewBytes(255, 0, 0); });
    CTempFolder data("kview_data");
    CTempFolder cache("kview_cache");
    CEnvironmentSetting home("XDG_DATA_HOME", data.Path().c_str());
    CEnvironmentSetting rebuildable("XDG_CACHE_HOME", cache.Path().c_str());
    NWin32::SetProgramFolderWritableTest([] { return false; });
    Report([&] { m_view->RenderTreasureMap(0, 0); });
    NWin32::SetProgramFolderWritableTest({});
    EXPECT_FALSE(std::filesystem::exists("images/tres.vyr"));
    const std::filesystem::path written = data.Path() / "vendral/images/tres.vyr";
    ASSERT_TRUE(std::filesystem::exists(written));
    unsigned width = 0, height = 0;
    EXPECT_EQ((std::array<int, 4>{255, 64, 63, 0}),
              KViewTreasurePixel(m_vyrClient, written.string().c_str(), 5, 5, &width, &height));
    EXPECT_EQ(330u, height);
}

TEST_F(KViewTest, CreateArrowMakesTheMarkerOnceAndHandsBackItsRotation)
{
    NSeaSceneWriter::WriteArrow(Folder());
    CRotationAnimator* first = nullptr;
    Report([&] { first = m_view->CreateArrow(0, 0, 0, 0); });
    ASSERT_NE(nullptr, first);
    CRotationAnimator* second = m_view->CreateArrow(1, 2, 3, 4);
    EXPECT_EQ(first, second);
    const auto count = [&](ITransformationNode* under, const char* name)
    {
        int found = 0;
        for (IBaseObject* o = under->FirstObj(); o; o = o->NextObj())
        {
            char text[64] = {};
            o->DumpName(text);
            found += std::string(text) == name;
        }
        return found;
    };
    EXPECT_EQ(1, count(Root(), "pfeil"));
    ITransformationNode* arrow = GanAutoPtr<CTransformationNode>("pfeil", nullptr);
    EXPECT_EQ(1, count(arrow, "pfeiltrans"));
    EXPECT_EQ(1, count(arrow, "pfeilrotation"));
    EXPECT_EQ(1, count(arrow, "pfeilKoerper")) << "the arrow's scene is loaded once";
    EXPECT_NE(nullptr, GanAutoPtr<CTransScaleAnimator>::Find("pfeiltrans", arrow));
}
