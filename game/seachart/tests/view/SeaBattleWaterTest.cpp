// The battle's water and reflection and its clouds on the real Direct3D layer, headless: real textures, images
// and environment data from files of the test's own under the real resource manager, the engine's 2D renderer,
// and recording stand-ins of the sea scene's ships, water and coast.

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "Application.h"
#include "BattleViewRig.h"
#include "BattleViewWorld.h"
#include "D3D8Testing.h"
#include "DebugLines.h"
#include "ImageFixture.h"
#include "NetGame.h"
#include "Options.h"
#include "PngWriter.h"
#include "RenderData.h"
#include "ResrcStaticImage.h"
#include "ResrcStaticTexture.h"
#include "SampleWorld.h"
#include "SeaBattle.h"
#include "World.h"
#include "platform/win32/Rand.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

namespace
{
using namespace NBattleViewRig;

// 512 rows of 512 texels at two bytes each: 512 × 512 × 2 = 524288, so a row is 1024 bytes.
constexpr std::uint32_t kEnvironmentSize = 524288;
// The water texture's quadrants: red, green above; blue, white below.
constexpr std::uint32_t kQuadrants[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};

// Wraps an expected value to the byte the file holds: 300 - 256 = 44 stays 44, while 7 - 256 =
// -249 becomes 7 and -256 becomes 0.
int Signed(int value)
{
    return static_cast<std::int8_t>(value);
}

// The largest step of the red, green and blue channels between two pixels.
int ChannelStep(D3DCOLOR a, D3DCOLOR b)
{
    // Alpha is left out, since the shifts stop at 16: 0xFF102030 against 0x00132030 gives 3.
    int most = 0;
    for (const int shift : {0, 8, 16})
        most = std::max(most, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
    return most;
}

class CWaterNetGame : public NetGame
{
};

// Pins the display to 320 × 240. The expected positions in the tests rest on it: half the display
// is 160 × 120 pixels, and the pixel loops index rows of 320.
class CWaterApplication : public NK2dLib::CApplication
{
public:
    std::int32_t GetScreenWidth() override { return 320; }
    std::int32_t GetScreenHeight() override { return 240; }
};

// The environment data's texel (column, row): U = column - 256, V = row - 256 as signed bytes.
std::string Environment(std::uint32_t size)
{
    std::string bytes(size, '\0');
    // Works for lengths other than the full one: a short size stops in the middle of a row, an odd
    // last byte stays 0, and rows past 511 start the pattern again through the modulo below.
    for (std::uint32_t at = 0; at + 1 < size; at += 2)
    {
        const std::uint32_t texel = (at / 2) % 512;
        const std::uint32_t row = (at / 2) / 512;
        // The cast keeps the low byte, so column 0 gives -256, stored as 0, column 255 gives -1
        // and column 300 gives 44. Neighbouring texels therefore differ, and a shifted copy shows
        // up in the comparison.
        bytes[at] = static_cast<char>(static_cast<std::int8_t>(static_cast<int>(texel % 512) - 256));
        bytes[at + 1] = static_cast<char>(static_cast<std::int8_t>(static_cast<int>(row % 512) - 256));
    }
    return bytes;
}

// Swaps the engine's global pointers, the options, the world and the working directory for the
// test's own, and puts them back in TearDown. A test normally sets the options and files first,
// then calls Show for a view on a new battle, then Draw or Reflect, and reads the outcome from
// m_log, the recorded state writes or the pixels.
class SeaBattleWaterTest : public ImageTest
{
protected:
    void SetUp() override
    {
        ImageTest::SetUp();
        // Kept because the engine state is global and outlives the test; TearDown puts the pointer
        // back.
        m_savedGraphics = EngineState().graphics;
        EngineState().graphics = m_graphics;
        m_old = std::filesystem::current_path();
        // The fixture's pictures and the view's resources are named by relative paths, so the
        // working directory must be the test's folder before the first of them is written or
        // loaded.
        std::filesystem::current_path(m_folder);
        // An output stream does not create folders, so they must exist before the files below are
        // written.
        for (const char* folder : {"Images/Water", "ships", "images/clouds"})
            std::filesystem::create_directories(m_folder / folder);
        WriteVyr(
            "Images/Water/water.vyr",
            Picture(256, 256, [](unsigned x, unsigned y) { return kQuadrants[(y >= 128) * 2 + (x >= 128)]; }).Get());
        WriteVyr("Images/Water/waterbump.vyr", Picture(64, 64, Gradient).Get());
        WriteVyr("ships/segelmap.vyr", Picture(8, 8, Gradient).Get());
        // Wolke01 to Wolke06, opaque white throughout: a cloud drawn at alpha 180 over black then
        // has the predictable value 180 in each channel.
        for (int cloud = 1; cloud <= 6; ++cloud)
            WriteVyr(("images/clouds/Wolke0" + std::to_string(cloud) + ".vyr").c_str(),
                     Picture(64, 64, [](unsigned, unsigned) { return 0xFFFFFFFFu; }).Get(), true);
        WriteEnvironment(Environment(kEnvironmentSize));

        World::Reset();
        // A copy of the whole options object, as the tests change the display mode and the detail
        // in the global one.
        m_options = Options::Get();
        SetNetGame(&m_net);
        m_net.SetLocalTraderIndex(0);
        m_savedApplication = std::exchange(NK2dLib::g_pApplication, &m_application);
        m_renderer3D = std::make_unique<CRecRenderer3D>(m_log);
        NK2dLib::g_pRenderer3D = m_renderer3D.get();
        NK2dLib::g_pResrcManager = m_manager;
        g_pSceneFacade = &m_facade;
        NWin32::SetMessageSink(&m_debug);
        // The 2D renderer is created inside an open scene; ResetDevice keeps the same order when
        // it makes a new one.
        m_graphics->BeginScene();
        m_renderer2D = std::make_unique<CRenderer2D>();
    }
    void TearDown() override
    {
        // A fatal assertion or an exception between Begin and End leaves the 2D block open; it is
        // closed here before the renderer is destroyed and the scene ended.
        if (m_renderer2D->InBlock())
            Catch([&] { m_renderer2D->End(); });
        // The view goes first, while the renderers, the resource manager and the scene facade it
        // works with are still in place. The global pointers are cleared only afterwards.
        m_view.reset();
        m_renderer2D.reset();
        m_graphics->EndScene();
        // D3DFMT_UNKNOWN stands for refusing no format, so a refusal set by one test does not
        // reach the next.
        ND3D8Test::RefuseFormat(D3DFMT_UNKNOWN);
        NWin32::SetMessageSink(nullptr);
        g_pSceneFacade = nullptr;
        NK2dLib::g_pResrcManager = nullptr;
        NK2dLib::g_pRenderer3D = nullptr;
        m_renderer3D.reset();
        NK2dLib::g_pApplication = m_savedApplication;
        SetNetGame(nullptr);
        Options::Get() = m_options;
        World::Reset();
        // The overlays are a global object too, so a selection left on by a battle would carry
        // over into another test.
        ShipSelectionOverlays::Get().Activate(ShipSelectionOverlays::Off, 0, 0, 0, 0);
        std::filesystem::current_path(m_old);
        EngineState().graphics = m_savedGraphics;
        ImageTest::TearDown();
    }

    // The sample world's battle sea in place of the fixture's pictures.
    void WriteSampleWorldSea()
    {
        // Call it before Show: NameTextures there already loads the water textures by name, and
        // files replaced later would come after the load.
        for (const auto& [name, bytes] : NSampleWorld::BattleSeaFiles())
            std::ofstream(m_folder / name, std::ios::binary)
                .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    void WriteEnvironment(const std::string& bytes)
    {
        // Opening the stream truncates the file, so a short file written after a long one keeps
        // nothing of the longer one's end.
        std::ofstream(m_folder / "Images/Water/env.raw", std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    // A battle past its fly-in, shown; the set-up's answer.
    bool Show(std::uint8_t windStrength = 5)
    {
        // The old view is destroyed before the world under it is reset. m_battle is then pointed
        // at the new battle, so a pointer taken from an earlier Show must not be used any more.
        m_view.reset();
        World::Reset();
        SeaBattle& battle = MakeSeaBattle(2);
        battle.windStrength = windStrength;
        m_battle = &battle;
        m_view = std::make_unique<CSeaBattleView>("SeaBattleView", nullptr, -1);
        m_view->SetVisible(true);
        // The answer is kept rather than returned at once, because the textures can be named only
        // after the set-up has made them.
        const bool made = m_view->SetBattle(battle.battleIndex);
        NameTextures();
        return made;
    }
    IDirect3DTexture8* TextureOf(const char* name)
    {
        // The resource is given back before the return and the raw pointer carries no reference of
        // its own. It serves as a key to recognise a texture by, not as something to draw with or
        // to release.
        int pool = 1;
        auto* texture =
            static_cast<CResrcStaticTexture*>(m_manager->GetResource(name, CResrcStaticTexture::kTypeId, &pool, false));
        texture->Ping();
        IDirect3DTexture8* d3d = texture->Texture().Get();
        m_manager->Release(texture);
        return d3d;
    }
    void NameTextures()
    {
        // The map turns texture pointers into the words of the recorded SetTextures line. It is
        // rebuilt from nothing each time, because a target made anew has another address and an
        // old address may come to belong to a different texture.
        auto& names = m_facade.water.textureNames;
        names.clear();
        names[TextureOf("Images\\Water\\water.vyr")] = "water";
        names[TextureOf("Images\\Water\\waterbump.vyr")] = "waterbump";
        // The target is null when its format was refused or the device is lost, and a null key
        // must not get a name; the same holds for the bump environment below.
        if (m_view->GetReflectionTarget())
            names[m_view->GetReflectionTarget()] = "reflection";
        if (m_view->GetBumpEnvironment())
            names[m_view->GetBumpEnvironment()] = "environment";
    }
    // One frame inside the frame's 2D block, as the library draws it.
    void Draw()
    {
        // The names are taken before the scene is drawn. A target that DrawScene itself makes is
        // not in the map yet, so a test for that case compares pointers instead of the logged
        // names.
        NameTextures();
        m_renderer2D->Begin();
        NK2dLib::CRenderData context(m_renderer2D.get(), m_renderer3D.get(), nullptr, 0, 0);
        m_view->DrawScene(&context);
        m_renderer2D->End();
    }
    bool Reflect()
    {
        // Runs the mirror pass by itself and outside a 2D block, so that a test can look at the
        // device's targets and state writes before anything of the scene follows.
        NK2dLib::CRenderData context(m_renderer2D.get(), m_renderer3D.get(), nullptr, 0, 0);
        return m_view->RenderReflection(&context);
    }
    // Compares whole lines: "ships.RenderMirror" does not match a line that goes on after these
    // words.
    bool Logged(const char* line) const { return std::find(m_log.begin(), m_log.end(), line) != m_log.end(); }
    void SetZoomLevel(int level)
    {
        // Zooming in lowers the level. Each step is animated to its end before the next
        // comparison, so on return the actual zoom has reached the target level and not only the
        // target has changed. The tests ask for levels 0 to 4.
        while (m_view->GetTargetZoomLevel() > level)
        {
            m_view->ZoomIn();
            while (m_view->AnimateZoom())
            {
            }
        }
        while (m_view->GetTargetZoomLevel() < level)
        {
            m_view->ZoomOut();
            while (m_view->AnimateZoom())
            {
            }
        }
    }
    bool ResetDevice()
    {
        // The 2D renderer is dropped and the scene ended before the reset, and both are set up
        // again after it even when it failed. The caller can therefore go on drawing, and TearDown
        // finds an open scene and a renderer in either case.
        m_renderer2D.reset();
        m_graphics->EndScene();
        bool done = true;
        try
        {
            m_graphics->Reset(Windowed(D3DFMT_D16));
        }
        catch (CBaseException* e)
        {
            // The exception arrives as a pointer and is freed through its own Delete; the failure
            // is reported only by the returned false, which several tests expect.
            e->Delete();
            done = false;
        }
        m_graphics->BeginScene();
        m_renderer2D = std::make_unique<CRenderer2D>();
        return done;
    }
    // The reflection target as 0x00RRGGBB words, top row first.
    std::vector<std::uint32_t> ReflectionPixels()
    {
        IDirect3DDevice8* device = RenderDevice();
        CDXAutoPtrDirect3DSurface8 level;
        EXPECT_EQ(D3D_OK, m_view->GetReflectionTarget()->GetSurfaceLevel(0, level.Out()));
        // A render target in the default pool cannot be locked, so its content is copied to an
        // image surface in system memory. CopyRects does not convert, hence the same R5G6B5
        // format.
        CDXAutoPtrDirect3DSurface8 copy;
        EXPECT_EQ(D3D_OK, device->CreateImageSurface(512, 512, D3DFMT_R5G6B5, copy.Out()));
        EXPECT_EQ(D3D_OK, device->CopyRects(level, nullptr, 0, copy, nullptr));
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(D3D_OK, copy->LockRect(&locked, nullptr, D3DLOCK_READONLY));
        std::vector<std::uint32_t> pixels(512 * 512);
        for (int y = 0; y < 512; ++y)
            for (int x = 0; x < 512; ++x)
            {
                std::uint16_t p = 0;
                // Rows are addressed by the pitch the lock returned, which may be larger than 512
                // × 2 bytes.
                std::memcpy(&p, static_cast<const std::uint8_t*>(locked.pBits) + y * locked.Pitch + x * 2, 2);
                // Scales 5 bits to 8, and 6 bits to 8 for green: 31 gives 255 and 16 gives 131.
                // Full and empty channels come back exactly, which lets a test count the pixels
                // that still have a pure fill colour.
                const std::uint32_t r = (p >> 11) * 255 / 31;
                const std::uint32_t g = ((p >> 5) & 63) * 255 / 63;
                const std::uint32_t b = (p & 31) * 255 / 31;
                pixels[static_cast<std::size_t>(y) * 512 + static_cast<std::size_t>(x)] = r << 16 | g << 8 | b;
            }
        copy->UnlockRect();
        return pixels;
    }
    // Texel (column, row) of the bump environment texture as its two signed bytes.
    std::pair<int, int> EnvironmentTexel(IDirect3DTexture8* texture, int column, int row)
    {
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(D3D_OK, texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY));
        // Signed bytes, so the two values compare directly with what Signed returns.
        const auto* at = static_cast<const std::int8_t*>(locked.pBits) + row * locked.Pitch + column * 2;
        const std::pair<int, int> texel{at[0], at[1]};
        texture->UnlockRect(0);
        return texel;
    }
    static ULONG References(IUnknown* object)
    {
        // Release returns the count left after the extra reference is gone again. The result
        // includes the caller's own smart pointers, so compare it only with a count taken while
        // the same ones were held.
        object->AddRef();
        return object->Release();
    }
    static std::string TestName() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }

    Log m_log;
    // Declared after m_log because it keeps writing to it: the log is constructed first and
    // destroyed last.
    CRecFacade m_facade{m_log};
    CWaterApplication m_application;
    CWaterNetGame m_net;
    CDebugLines m_debug;
    Options m_options;
    std::unique_ptr<CRecRenderer3D> m_renderer3D;
    std::unique_ptr<CRenderer2D> m_renderer2D;
    std::unique_ptr<CSeaBattleView> m_view;
    // Not owned. It points to the battle made in the world by the latest Show and is stale after
    // the next World::Reset.
    SeaBattle* m_battle = nullptr;
    NK2dLib::CApplication* m_savedApplication = nullptr;
    CGraphics* m_savedGraphics = nullptr;
    std::filesystem::path m_old;
};

// Runs each combination through Show and Draw and reads the outcome from the log: the grid's build
// line comes from the set-up, the textures and the mirror pass from the frame.
TEST_F(SeaBattleWaterTest, TheWaterIsSizedAndTexturedByTheDisplayModeAndTheWaterDetail)
{
    struct SCase
    {
        std::uint8_t mode, detail;
        // The format the device lacks: the bump environment's, the reflection target's, or none.
        D3DFORMAT refused;
        const char* build;
        const char* textures;
        int bumpMapping, dot3;
        bool reflection;
    };
    const D3DFORMAT none = D3DFMT_UNKNOWN;
    const D3DFORMAT bump = D3DFMT_V8U8;
    // A refused bump format matters only where the highest detail would use the texture: there the
    // water falls back to its plain texture with the dot3 pass still on, while at details 0 and 1
    // the row equals the one without a refusal.
    const SCase cases[] = {
        {0, 0, none, "water.Build 32 32 2550 2550", "water none none", 0, 0, false},
        {0, 0, bump, "water.Build 32 32 2550 2550", "water none none", 0, 0, false},
        {0, 1, none, "water.Build 32 32 2550 2550", "water waterbump none", 0, 1, false},
        {0, 2, none, "water.Build 64 64 2550 2550", "reflection waterbump environment", 1, 1, true},
        {0, 2, bump, "water.Build 64 64 2550 2550", "water none none", 0, 1, false},
        // A target that cannot be made: no pass, and the middle detail's textures rather than a missing one.
        {0, 2, D3DFMT_R5G6B5, "water.Build 64 64 2550 2550", "water waterbump none", 0, 1, false},
        {1, 0, none, "water.Build 32 32 3400 3400", "water none none", 0, 0, false},
        {1, 1, bump, "water.Build 32 32 3400 3400", "water waterbump none", 0, 1, false},
        {1, 2, none, "water.Build 64 64 3400 3400", "reflection waterbump environment", 1, 1, true},
        {1, 2, bump, "water.Build 64 64 3400 3400", "water none none", 0, 1, false},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.detail) + " refusing " +
                     std::to_string(c.refused));
        Options::Get().viewSwitch = c.mode;
        Options::Get().detailLevel = c.detail;
        // Set before Show, because the textures are made during the set-up. The call in the next
        // round replaces the refusal.
        ND3D8Test::RefuseFormat(c.refused);
        m_log.clear();
        EXPECT_EQ(c.refused != bump, Show()) << "false only without the bump environment texture";
        // Half of the extent in the build line: 2550 / 2 = 1275 and 3400 / 2 = 1700.
        EXPECT_EQ(c.mode == 1 ? 1700 : 1275, m_view->GetWaterHalfExtent());
        EXPECT_EQ(c.detail == 2 ? 64 : 32, m_view->GetWaterGridSize());
        EXPECT_TRUE(Logged(c.build));
        // Both the bump environment and the reflection target exist at every detail unless their
        // format is refused; the lower details merely leave them unused.
        EXPECT_EQ(c.refused == bump, m_view->GetBumpEnvironment() == nullptr);
        EXPECT_EQ(c.refused == D3DFMT_R5G6B5, m_view->GetReflectionTarget() == nullptr);
        // Cleared again so that the lines checked below come from this frame and not from the
        // set-up.
        m_log.clear();
        Draw();
        EXPECT_TRUE(Logged((std::string("water.SetTextures ") + c.textures).c_str()));
        EXPECT_EQ(c.bumpMapping, m_facade.water.bumpMapping);
        EXPECT_EQ(c.dot3, m_facade.water.dot3Pass);
        EXPECT_EQ(c.reflection, Logged("ships.RenderMirror"));
    }
}

TEST_F(SeaBattleWaterTest, TheGridsDetailGrowsWithTheZoomAndItsOriginFollowsTheCamera)
{
    struct SCase
    {
        std::uint8_t detail;
        int level;
        int expected;
    };
    // 384 / N + trunc (0.5 z N).
    const SCase cases[] = {{1, 0, 20}, {1, 2, 28}, {1, 4, 44}, {2, 0, 22}, {2, 3, 54}, {2, 4, 70}};
    // The levels used here stand for zooms 0.5, 1, 1.5 and 2 at levels 0, 2, 3 and 4. With N = 32
    // at level 2 the sum is 12 + 16 = 28; with N = 64 at level 3 it is 6 + 48 = 54.
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.detail) + " at level " + std::to_string(c.level));
        Options::Get().detailLevel = c.detail;
        Show();
        SetZoomLevel(c.level);
        Draw();
        EXPECT_EQ(c.expected, m_facade.water.lastDetail);
    }
    // Zoom 2.0, the ship at (3000, 2000) on 320 × 240: left 256 + 3000 - 320, bottom 0.99 × 2000 + 96 - 240.
    m_battle->GetShip(0)->SetPosition(3000, 2000, 0);
    Draw();
    // Still level 4 from the last case, so half the display covers 160 × 2 = 320 and 120 × 2 = 240
    // units: 256 + 3000 - 320 = 2936.
    EXPECT_FLOAT_EQ(2936.0f, m_facade.water.area[0]);
    // 1980 + 96 - 240 = 1836, and only the finished sum is stretched by 1 / 0.71, the factor
    // written out here.
    EXPECT_FLOAT_EQ(1836.0f * 1.4084507f, m_facade.water.area[1]);
}

// The function is static and works on numbers alone, so the test needs neither the fixture nor a
// device.
TEST(SeaBattleReflectionScrollTest, TheTiledWaterScrollsAgainstTheCameraAndWraps)
{
    std::int32_t u0 = 0, v0 = 0, u = 0, v = 0;
    CSeaBattleView::ReflectionScroll(1000.0f, 1000.0f, u0, v0);
    // 4.85 units make one pixel across: 1000 / 4.85 = 206.2, negated and wrapped to 306. Down the
    // target it is 3.8 units: 1000 / 3.8 = 263.2, so 263 with the sign kept.
    EXPECT_EQ(-206 & 511, u0);
    EXPECT_EQ(263, v0);
    CSeaBattleView::ReflectionScroll(1000.0f + 4.85f, 1000.0f, u, v);
    EXPECT_EQ(u0 - 1, u) << "one pixel the other way";
    EXPECT_EQ(v0, v);
    CSeaBattleView::ReflectionScroll(1000.0f, 1000.0f + 3.8f, u, v);
    EXPECT_EQ(u0, u);
    EXPECT_EQ(v0 + 1, v);
    // Past 512 pixels both start again at 0.
    CSeaBattleView::ReflectionScroll(2480.0f, 1944.0f, u0, v0);
    CSeaBattleView::ReflectionScroll(2490.0f, 1948.0f, u, v);
    // 2480 / 4.85 = 511.3, and -511 wraps to 1; 2490 / 4.85 = 513.4, and -513 wraps to 511. For v,
    // 1944 / 3.8 = 511.6 gives 511 and 1948 / 3.8 = 512.6 gives 512, which wraps to 0.
    EXPECT_EQ(1, u0);
    EXPECT_EQ(511, u);
    EXPECT_EQ(511, v0);
    EXPECT_EQ(0, v);
}

TEST_F(SeaBattleWaterTest, TheReflectionTilesTheScrolledWaterAndMirrorsTheShipsBetweenTheCullModes)
{
    ASSERT_TRUE(Show());
    IDirect3DDevice8* device = RenderDevice();
    CDXAutoPtrDirect3DSurface8 target, depth;
    device->GetRenderTarget(target.Out());
    device->GetDepthStencilSurface(depth.Out());
    // Counted before the pass with the test's own pointers held. An equal count afterwards shows
    // that the pass gave back each reference it took when it switched the targets.
    const ULONG targetReferences = References(target);
    const ULONG depthReferences = References(depth);
    const ULONG reflectionReferences = References(m_view->GetReflectionTarget());
    std::vector<DWORD> cullAtMirror;
    // Runs in the middle of the mirror pass and walks the recorded writes backwards to the latest
    // cull mode, which is the one in force for the ships. The stage 0xFFFFFFFF marks a render
    // state as opposed to a texture stage's state.
    m_facade.ships.onMirror = [&]
    {
        for (auto w = Device().writes.rbegin(); w != Device().writes.rend(); ++w)
            if (w->stage == 0xFFFFFFFFu && w->type == D3DRS_CULLMODE)
            {
                cullAtMirror.push_back(w->value);
                break;
            }
    };
    Device().writes.clear();
    ASSERT_TRUE(Reflect());
    // Mirroring reverses the winding of the triangles, so the ships need the opposite cull mode
    // while they are drawn. Exactly one entry also shows that they are mirrored once per pass.
    ASSERT_EQ((std::vector<DWORD>{D3DCULL_CW}), cullAtMirror);
    // The normal cull mode must be the last write of the whole pass, or what is drawn next would
    // lose its front faces.
    EXPECT_EQ((SStateWrite{0xFFFFFFFFu, D3DRS_CULLMODE, D3DCULL_CCW}), Device().writes.back());

    CDXAutoPtrDirect3DSurface8 after, afterDepth;
    device->GetRenderTarget(after.Out());
    device->GetDepthStencilSurface(afterDepth.Out());
    EXPECT_EQ(target.Get(), after.Get());
    EXPECT_EQ(depth.Get(), afterDepth.Get());
    // These two hold references to the very surfaces being counted and must let go of them first.
    after.Release();
    afterDepth.Release();
    EXPECT_EQ(targetReferences, References(target));
    EXPECT_EQ(depthReferences, References(depth));
    EXPECT_EQ(reflectionReferences, References(m_view->GetReflectionTarget()));

    std::int32_t u = 0, v = 0;
    const auto& visible = m_view->GetVisibleRect();
    // The scroll is worked out from the view's visible rectangle, so the expected tile start
    // follows the camera instead of being a fixed number.
    CSeaBattleView::ReflectionScroll(visible[0], visible[1], u, v);
    const std::vector<std::uint32_t> pixels = ReflectionPixels();
    bool failed = false;
    int checked = 0;
    // The texture doubled: each quadrant 256 target pixels, the tile starting at (u, v); wherever the sea reads
    // the target, away from the quadrants' edges, which the filter blends.
    const CSeaBattleView::SReflectionParts parts = m_view->ReflectionReadParts();
    for (int part = 0; part < parts.count; ++part)
    {
        const auto& [left, top, right, bottom] = parts.rects[static_cast<std::size_t>(part)];
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
            {
                // The mask also wraps negative distances into the tile: x = 10 with u = 300 gives
                // -290, which becomes 222.
                const int dx = (x - u) & 511;
                const int dy = (y - v) & 511;
                if (dx % 256 < 3 || dx % 256 > 252 || dy % 256 < 3 || dy % 256 > 252)
                    continue;
                const int quadrant = (dy >= 256) * 2 + (dx >= 256);
                const std::uint32_t expected = kQuadrants[quadrant] & 0xFFFFFF;
                const std::uint32_t got = pixels[static_cast<std::size_t>(y * 512 + x)];
                // R5G6B5 keeps 5 bits of red and blue, about 8 values per step, so a difference of
                // up to 8 can be rounding alone.
                const bool near = std::abs(int(got >> 16) - int(expected >> 16)) <= 8 &&
                                  std::abs(int((got >> 8) & 255) - int((expected >> 8) & 255)) <= 8 &&
                                  std::abs(int(got & 255) - int(expected & 255)) <= 8;
                ++checked;
                // Only the first wrong pixel is reported; the picture written below shows the
                // rest.
                if (!near && !failed)
                    ADD_FAILURE() << "quadrant " << quadrant << " at " << x << ", " << y << ": " << std::hex << got;
                failed |= !near;
            }
    }
    // Without this, empty or very small parts would let the loops pass with nothing compared.
    EXPECT_GT(checked, 1000);
    if (failed || std::getenv("SEABATTLE_VIEW_PNG"))
    {
        std::vector<std::uint8_t> rgba;
        for (std::uint32_t p : pixels)
            rgba.insert(rgba.end(), {std::uint8_t(p), std::uint8_t(p >> 8), std::uint8_t(p >> 16), 255});
        // The process id in the name keeps test processes running side by side from overwriting
        // each other's picture.
        const auto png =
            std::filesystem::temp_directory_path() / ("vendral-reflection-" + std::to_string(::getpid()) + ".png");
        NPngWriter::Write(png.string(), 512, 512, rgba);
        if (failed)
            ADD_FAILURE() << "the reflection target is in " << png;
    }
}

TEST_F(SeaBattleWaterTest, TheReflectionIsDrawnOnlyWhereTheSeaReadsIt)
{
    WriteSampleWorldSea();
    CWater sea;
    m_facade.sea = &sea;
    // Only the highest detail reads the reflection target, so the pass has to be tested there.
    Options::Get().detailLevel = 2;
    IDirect3DDevice8* device = RenderDevice();
    // The target filled with one colour before the frame: what the pass leaves of it the sea must not read.
    auto frameOver = [&](D3DCOLOR fill, std::size_t& left)
    {
        CDXAutoPtrDirect3DSurface8 saved, savedDepth, level;
        device->GetRenderTarget(saved.Out());
        device->GetDepthStencilSurface(savedDepth.Out());
        EXPECT_EQ(D3D_OK, m_view->GetReflectionTarget()->GetSurfaceLevel(0, level.Out()));
        // The target is filled through the device itself, together with its own depth surface. The
        // display's surfaces are put back before the frame, which expects to start on them.
        EXPECT_EQ(D3D_OK, device->SetRenderTarget(level, m_view->GetReflectionDepth()));
        device->Clear(0, nullptr, D3DCLEAR_TARGET, fill, 1.0f, 0);
        device->SetRenderTarget(saved, savedDepth);
        // Back buffer and depth start equal for both fills, so a difference between the two frames
        // can come only from the reflection target.
        RenderDevice()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        Draw();
        const std::vector<std::uint32_t> reflection = ReflectionPixels();
        // Counts the pixels that still hold the fill, that is, those the pass left alone. Pure red
        // and pure blue survive the 16-bit format exactly, so an exact comparison works.
        left = static_cast<std::size_t>(
            std::count(reflection.begin(), reflection.end(), static_cast<std::uint32_t>(fill & 0xFFFFFF)));
        return BackBufferPixels();
    };
    // Storm and calm, the menu shown and not, each zoom, the camera at the battle's corners and in its middle.
    for (const std::uint8_t wind : {0, 10})
        for (const bool menu : {false, true})
            for (const int zoom : {0, 2, 4})
                for (const auto& [x, y] : {std::pair{0, 0}, {4000, 4000}, {7900, 7900}, {300, 7000}})
                {
                    SCOPED_TRACE(::testing::Message() << "wind " << int(wind) << " menu " << menu << " zoom " << zoom
                                                      << " camera " << x << ", " << y);
                    ASSERT_TRUE(Show(wind));
                    m_view->SetSideMenuShown(menu);
                    SetZoomLevel(zoom);
                    m_battle->GetShip(0)->SetPosition(x, y, 0);
                    // One frame ahead of the compared ones, so that the camera has settled on the
                    // ship's new position before the first fill.
                    Draw();
                    std::size_t redLeft = 0;
                    std::size_t blueLeft = 0;
                    const std::vector<D3DCOLOR> overRed = frameOver(0xFFFF0000, redLeft);
                    const std::vector<D3DCOLOR> overBlue = frameOver(0xFF0000FF, blueLeft);
                    // If the sea sampled even one pixel the pass had not drawn, the red fill and
                    // the blue fill would show up as different frames.
                    EXPECT_TRUE(overRed == overBlue) << "the sea read a part of the target the pass left";
                    // Equal counts show that the same area is left out each time and that the
                    // drawn water adds no pure red or blue that would falsify the count.
                    EXPECT_EQ(redLeft, blueLeft);
                    if (zoom == 0)
                    {
                        // The bound is 65536 of the target's 262144 pixels.
                        EXPECT_GT(redLeft, 512u * 512u / 4) << "close in, most of the target is not drawn";
                    }
                }
    // The sea is a local object while the facade lives as long as the fixture. The view goes
    // first, with the sea still there, and then the pointer is cleared before the sea is
    // destroyed.
    m_view.reset();
    m_facade.sea = nullptr;
}

TEST_F(SeaBattleWaterTest, AFailingMirrorPassStillGivesTheDisplayItsTargetBack)
{
    ASSERT_TRUE(Show());
    IDirect3DDevice8* device = RenderDevice();
    CDXAutoPtrDirect3DSurface8 target;
    device->GetRenderTarget(target.Out());
    const ULONG targetReferences = References(target);
    const ULONG reflectionReferences = References(m_view->GetReflectionTarget());
    // Thrown while the reflection surface is the render target, which is the point where an early
    // exit could leave the display without its own.
    m_facade.ships.onMirror = [] { throw std::runtime_error("the ships failed"); };
    // The exception must reach the caller: restoring the target does not mean swallowing the
    // error.
    EXPECT_THROW(Reflect(), std::runtime_error);
    m_facade.ships.onMirror = nullptr;
    CDXAutoPtrDirect3DSurface8 after;
    device->GetRenderTarget(after.Out());
    EXPECT_EQ(target.Get(), after.Get());
    after.Release();
    EXPECT_EQ(targetReferences, References(target));
    EXPECT_EQ(reflectionReferences, References(m_view->GetReflectionTarget()));
}

TEST_F(SeaBattleWaterTest, TheTwoDRendererOnTheReflectionTargetClipsToIt)
{
    ASSERT_TRUE(Show());
    IDirect3DDevice8* device = RenderDevice();
    CDXAutoPtrDirect3DSurface8 saved, savedDepth, level;
    device->GetRenderTarget(saved.Out());
    device->GetDepthStencilSurface(savedDepth.Out());
    ASSERT_EQ(D3D_OK, m_view->GetReflectionTarget()->GetSurfaceLevel(0, level.Out()));
    ASSERT_EQ(D3D_OK, device->SetRenderTarget(level, m_view->GetReflectionDepth()));
    m_renderer2D->Begin();
    // Read inside the block, since Begin sets the clip up for the current target. A clip taken
    // from the display would end at 320 × 240 and cut off the rest of the 512 × 512 surface.
    const RECT clip = m_renderer2D->ClipRect();
    m_renderer2D->End();
    device->SetRenderTarget(saved, savedDepth);
    EXPECT_EQ(0, clip.left);
    EXPECT_EQ(0, clip.top);
    EXPECT_EQ(512, clip.right);
    EXPECT_EQ(512, clip.bottom);
}

TEST_F(SeaBattleWaterTest, ALostDeviceDropsTheReflectionUntilItIsResetAndTheBumpTextureSurvives)
{
    ASSERT_TRUE(Show());
    // The layer's own device under the fixture's decorator, which the loss hooks want.
    IDirect3DDevice8* device = nullptr;
    // GetDevice adds a reference, which is given back at once: the device stays alive through the
    // graphics object, and an extra count is not wanted during the reset.
    m_view->GetBumpEnvironment()->GetDevice(&device);
    device->Release();
    ASSERT_TRUE(ND3D8Test::InjectDeviceLost(device));
    // The second frame shows that the view keeps running without the target and does not only
    // survive the frame that drops it.
    for (int frame = 0; frame < 2; ++frame)
    {
        m_log.clear();
        Draw();
        EXPECT_EQ(nullptr, m_view->GetReflectionTarget());
        EXPECT_EQ(nullptr, m_view->GetReflectionDepth());
        EXPECT_FALSE(Logged("ships.RenderMirror")) << "nothing is drawn into a missing target";
        EXPECT_TRUE(Logged("water.SetTextures water waterbump none")) << "the middle detail's textures meanwhile";
    }
    ASSERT_TRUE(ND3D8Test::EndDeviceLoss(device));
    // The view was not told to release anything here. The reset succeeds only because drawing on
    // the lost device already dropped the target and its depth surface.
    EXPECT_TRUE(ResetDevice()) << "no default-pool object is left";
    m_log.clear();
    Draw();
    EXPECT_NE(nullptr, m_view->GetReflectionTarget());
    EXPECT_TRUE(Logged("ships.RenderMirror"));
    // Compared by pointer: Draw names the textures before the scene, when the new target may not
    // exist yet.
    EXPECT_EQ(m_view->GetReflectionTarget(), m_facade.water.textures[0]) << "the new target is the water's";
    EXPECT_EQ(m_view->GetBumpEnvironment(), m_facade.water.textures[2]);

    // The game's own reset: released, reset, restored; the managed bump texture is kept with its data.
    m_view->ReleaseForDeviceReset();
    EXPECT_EQ(nullptr, m_view->GetBumpEnvironment());
    EXPECT_TRUE(ResetDevice());
    ASSERT_TRUE(m_view->RestoreScene());
    ASSERT_NE(nullptr, m_view->GetBumpEnvironment());
    // The texel should be (44, 7): 300 - 256 = 44, and 7 - 256 = -249 wraps to 7. It shows that
    // the data outlived the reset, not just the texture object.
    EXPECT_EQ((std::pair{Signed(300 - 256), Signed(7 - 256)}), EnvironmentTexel(m_view->GetBumpEnvironment(), 300, 7));
    m_log.clear();
    Draw();
    EXPECT_TRUE(Logged("ships.RenderMirror")) << "the restored frame draws";
    EXPECT_TRUE(Logged("water.Render"));
}

TEST_F(SeaBattleWaterTest, TheSceneGivesBackOnlyItsOwnReferencesAndAResetThenSucceeds)
{
    ASSERT_TRUE(Show());
    Draw();
    IDirect3DTexture8* bump = m_view->GetBumpEnvironment();
    IDirect3DTexture8* reflection = m_view->GetReflectionTarget();
    // Another holder of each: the view's release must leave theirs.
    bump->AddRef();
    reflection->AddRef();
    // Direct3D 8 refuses a reset while a default-pool resource exists. ResetDevice turns this into
    // a test for leaks, which the checks below use again.
    EXPECT_FALSE(ResetDevice()) << "a reset fails while the view holds its default-pool objects";
    m_view->ReleaseScene();
    // Exactly the test's own reference is left: 2 would be a leak in the view, and a count that is
    // too low would mean it released one it did not own.
    EXPECT_EQ(1u, References(bump));
    EXPECT_EQ(1u, References(reflection));
    EXPECT_FALSE(ResetDevice()) << "and while the other holder keeps the target";
    reflection->Release();
    // A return of 0 means that this was the last holder and the texture is destroyed.
    EXPECT_EQ(0u, bump->Release());
    EXPECT_TRUE(ResetDevice());
}

TEST_F(SeaBattleWaterTest, AViewDeletedWithoutItsDestroyMessageLeavesNoDeviceObject)
{
    ASSERT_TRUE(Show());
    Draw();
    ASSERT_NE(nullptr, m_view->GetReflectionTarget());
    // The destructor alone has to release the surfaces here; the reset that follows fails if one
    // is left.
    m_view.reset();
    EXPECT_TRUE(ResetDevice());
}

TEST_F(SeaBattleWaterTest, TheEnvironmentDataIsCopiedRowByRowWhateverItsLength)
{
    struct SCase
    {
        std::uint32_t size;
        bool line;
    };
    // The exact length, a file that ends inside row 0 (1000 bytes are 500 texels), and one with
    // four rows too many. Both wrong lengths must be reported on the debug output and still load.
    const SCase cases[] = {{kEnvironmentSize, false}, {1000, true}, {kEnvironmentSize + 4096, true}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.size);
        // The longer file's extra bytes would spoil row 0 if they were taken.
        std::string bytes = Environment(c.size);
        if (c.size > kEnvironmentSize)
            std::fill(bytes.begin() + kEnvironmentSize, bytes.end(), '\x55');
        // The old view is gone before the file changes, so the texture checked below is made from
        // the new data.
        m_view.reset();
        WriteEnvironment(bytes);
        m_debug.lines.clear();
        ASSERT_TRUE(Show());
        IDirect3DTexture8* texture = m_view->GetBumpEnvironment();
        // Steps of 73 hit rows 0, 73 and so on up to 511 exactly, so the first and the last row
        // are both covered.
        for (int row = 0; row < 512; row += 73)
            for (int column : {0, 255, 499, 511})
            {
                // The texel's offset in the file: 1024 bytes to a row and 2 to a column. It
                // decides below whether the file still contains the texel; one beyond its end must
                // read as zero.
                const std::uint32_t at = static_cast<std::uint32_t>(row * 1024 + column * 2);
                const std::pair<int, int> expected =
                    at + 2 <= c.size ? std::pair{Signed(column - 256), Signed(row - 256)} : std::pair{0, 0};
                ASSERT_EQ(expected, EnvironmentTexel(texture, column, row)) << row << ", " << column;
            }
        // The last texel of a short file's bytes, and the first after them.
        if (c.size == 1000)
        {
            // Byte offsets 998 and 999 are the last two of the 1000: column 499 gives 243, which
            // wraps to -13, and row 0 gives 0.
            EXPECT_EQ((std::pair{Signed(499 - 256), Signed(-256)}), EnvironmentTexel(texture, 499, 0));
            EXPECT_EQ((std::pair{0, 0}), EnvironmentTexel(texture, 500, 0));
        }
        // The line naming the file must appear for both wrong lengths and must be absent for the
        // right one.
        EXPECT_EQ(c.line, m_debug.lines.find("env.raw") != std::string::npos) << m_debug.lines;
    }
}

TEST_F(SeaBattleWaterTest, TheSampleSeaLooksItsDetailOnTheScreen)
{
    WriteSampleWorldSea();
    CWater sea;
    m_facade.sea = &sea;
    std::vector<std::vector<D3DCOLOR>> frames;
    for (std::uint8_t detail : {0, 1, 2})
    {
        SCOPED_TRACE(int(detail));
        Options::Get().detailLevel = detail;
        ASSERT_TRUE(Show(8));
        m_view->ZoomIn();
        while (m_view->AnimateZoom())
        {
        }
        // Cleared to black so that a pixel the sea does not cover can be counted as black
        // afterwards.
        RenderDevice()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        Draw();
        frames.push_back(BackBufferPixels());
        const std::vector<D3DCOLOR>& frame = frames.back();
        const auto black = std::count_if(frame.begin(), frame.end(), [](D3DCOLOR p) { return (p & 0xFFFFFF) == 0; });
        // One percent of the 76800 pixels, 768, may be black, which leaves room for dark spots in
        // the water itself.
        EXPECT_LT(black, static_cast<std::ptrdiff_t>(frame.size() / 100)) << "the sea covers the display";
        if (std::getenv("SEABATTLE_VIEW_PNG"))
        {
            const auto folder =
                std::filesystem::temp_directory_path() / ("seabattle_water_" + std::to_string(::getpid()));
            std::filesystem::create_directories(folder);
            std::vector<std::uint8_t> bgra;
            // The lowest byte of a D3DCOLOR is blue, so the order is blue, green, red. Alpha is
            // set to 255 because the back buffer's own would make the picture partly transparent.
            for (D3DCOLOR p : frame)
                bgra.insert(bgra.end(), {std::uint8_t(p), std::uint8_t(p >> 8), std::uint8_t(p >> 16), 255});
            NPngWriter::Write((folder / ("detail" + std::to_string(detail) + ".png")).string(), 320, 240, bgra);
        }
    }
    EXPECT_NE(frames[0], frames[1]) << "the bump map's pass shows";
    EXPECT_NE(frames[1], frames[2]) << "the reflection shows";
    m_view.reset();
    m_facade.sea = nullptr;
}

TEST_F(SeaBattleWaterTest, UnderTheShownSideMenuNoSeaIsDrawnAndBesideItEveryPixelStays)
{
    WriteSampleWorldSea();
    CWater sea;
    m_facade.sea = &sea;
    constexpr int kWidth = 320;
    constexpr int kBeside = kWidth - CSeaBattleView::kSideMenuWidth;
    for (std::uint8_t detail : {0, 1, 2})
    {
        SCOPED_TRACE(int(detail));
        Options::Get().detailLevel = detail;
        ASSERT_TRUE(Show(8));
        // Without the menu, with it, and with it over no sea at all.
        std::vector<D3DCOLOR> frames[3];
        for (const int frame : {0, 1, 2})
        {
            m_view->SetSideMenuShown(frame > 0);
            // The third frame keeps the menu but has no sea, which shows what the strip looks like
            // with nothing drawn under it.
            m_facade.sea = frame < 2 ? &sea : nullptr;
            RenderDevice()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
            Draw();
            frames[frame] = BackBufferPixels();
        }
        // Put back for the next detail, whose Show and first frame expect the sea.
        m_facade.sea = &sea;
        auto channelStep = [&](std::size_t i, int a, int b) { return ChannelStep(frames[a][i], frames[b][i]); };
        // The stretched projection rounds a few interpolations the other way: a channel step or two in a pixel
        // here and there, as far as the stored screenshots allow.
        int moved = 0;
        int furthest = 0;
        int seaUnder = 0;
        int furthestUnder = 0;
        for (std::size_t i = 0; i < frames[0].size(); ++i)
        {
            const int x = static_cast<int>(i % kWidth);
            if (x < kBeside)
            {
                const int most = channelStep(i, 0, 1);
                // Two measures, since each catches what the other misses: how many pixels moved at
                // all, and how far the worst one moved.
                moved += most != 0;
                furthest = std::max(furthest, most);
            }
            else
            {
                // Frame 0 against frame 2 shows that the sea does reach this strip without the
                // menu. Without that proof, the comparison of frames 1 and 2 could pass simply
                // because nothing is ever drawn there.
                seaUnder += channelStep(i, 0, 2) > 2;
                furthestUnder = std::max(furthestUnder, channelStep(i, 1, 2));
            }
        }
        // The strip's area in pixels: 76800 / 320 = 240 rows times the menu's width.
        const int under = static_cast<int>(frames[0].size()) / kWidth * CSeaBattleView::kSideMenuWidth;
        EXPECT_LE(furthest, 2) << "beside the menu the frame is the one drawn without it";
        // At most one pixel in a thousand beside the menu may differ.
        EXPECT_LE(moved, kBeside * 240 / 1000);
        EXPECT_GT(seaUnder, under / 2) << "without the menu the sea reaches the right edge";
        EXPECT_LE(furthestUnder, 2) << "under the menu the frame is the one drawn without a sea";
        // The device is left with the whole display for what is drawn after the scene.
        D3DVIEWPORT8 viewport{};
        RenderDevice()->GetViewport(&viewport);
        EXPECT_EQ(static_cast<DWORD>(kWidth), viewport.Width);
    }
    m_view.reset();
    m_facade.sea = nullptr;
}

TEST_F(SeaBattleWaterTest, UnderTheShownSideMenuNoCloudIsDrawnAndTheClipEndsWithTheScene)
{
    WriteSampleWorldSea();
    CWater sea;
    m_facade.sea = &sea;
    constexpr int kWidth = 320;
    constexpr int kBeside = kWidth - CSeaBattleView::kSideMenuWidth;
    Options::Get().detailLevel = 2;
    // With wind strength 0 the clouds do not drift, so the one placed below stays put while the
    // scene is drawn.
    ASSERT_TRUE(Show(0));
    // One cloud of 288 pixels with its corner at (16, 16) across the strip's edge, or none.
    auto sky = [&](bool cloud)
    {
        NK2dLib::CScreenPoint camera;
        m_view->GetCameraCentre(camera);
        const float zoom = m_view->GetZoom();
        const auto range = static_cast<float>(m_battle->GetViewRange());
        // Clouds of zero size cover no pixel, so only the one set below can make a difference.
        for (BattleCloud& each : m_view->GetClouds().Clouds())
            each = {0.0f, 0.0f, 0.0f, 0.0f, 1};
        if (cloud)
            m_view->GetClouds().Clouds()[0] = {static_cast<float>(camera.x) + (16.0f - 120.0f) * zoom,
                                               range - static_cast<float>(camera.y) + (16.0f - 120.0f) * zoom,
                                               288.0f * zoom, 288.0f * zoom, 1};
    };
    // The menu shown with the cloud and without; no menu with the cloud and without.
    std::vector<D3DCOLOR> frames[4];
    for (const int frame : {0, 1, 2, 3})
    {
        m_view->SetSideMenuShown(frame < 2);
        // The camera settles at the first frame.
        Draw();
        // Must follow the first frame: it reads the camera and the zoom, which that frame may
        // still move.
        sky(frame % 2 == 0);
        RenderDevice()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        NameTextures();
        // The steps of Draw written out, because the clip has to be read after the scene but
        // before End closes the block.
        m_renderer2D->Begin();
        NK2dLib::CRenderData context(m_renderer2D.get(), m_renderer3D.get(), nullptr, 0, 0);
        m_view->DrawScene(&context);
        // What the frame draws after the scene is not clipped by it.
        EXPECT_EQ(0, m_renderer2D->ClipMode());
        EXPECT_EQ(kWidth, m_renderer2D->ClipRect().right);
        m_renderer2D->End();
        frames[frame] = BackBufferPixels();
    }
    auto step = [&](std::size_t i, int a, int b) { return ChannelStep(frames[a][i], frames[b][i]); };
    int cloudUnder = 0;
    int furthestUnder = 0;
    int furthestBeside = 0;
    for (std::size_t i = 0; i < frames[0].size(); ++i)
    {
        // Beside the menu, the step between the frames with and without it also contains the sea's
        // own rounding. Subtracting the same step without the cloud leaves what the cloud adds.
        if (static_cast<int>(i % kWidth) < kBeside)
            furthestBeside = std::max(furthestBeside, step(i, 0, 2) - step(i, 1, 3));
        else
        {
            // Frames 0 and 1 differ only in the cloud and share one projection, so no tolerance is
            // needed in the strip and the bound below is 0.
            furthestUnder = std::max(furthestUnder, step(i, 0, 1));
            cloudUnder += step(i, 2, 3) > 2;
        }
    }
    const int under = static_cast<int>(frames[0].size()) / kWidth * CSeaBattleView::kSideMenuWidth;
    EXPECT_GT(cloudUnder, under / 2) << "without the menu the cloud reaches under the strip";
    EXPECT_EQ(0, furthestUnder) << "under the menu the frame is the one drawn without the cloud";
    EXPECT_LE(furthestBeside, 2) << "beside the menu the cloud is the one drawn without it";
    m_view.reset();
    m_facade.sea = nullptr;
}

// ---------------------------------------------------------------------------------------------------------------
// The clouds

TEST_F(SeaBattleWaterTest, CloudsAreScatteredOverTheAreaAndItsMarginByTheGenerator)
{
    CSeaBattleClouds clouds;
    NWin32::SRand(77);
    clouds.Init(8000, 8000);
    // The same seed again replays the numbers Init drew, so the loop can recompute each cloud.
    NWin32::SRand(77);
    for (std::uint32_t row = 0; row < 10; ++row)
        for (std::uint32_t column = 0; column < 10; ++column)
        {
            const BattleCloud& cloud = clouds.Clouds()[10 * row + column];
            // The order of the calls is part of what is tested: image, x, y, width, for each
            // column within each row. One call more or less in Init would shift every later cloud.
            const auto image = static_cast<std::uint32_t>(NWin32::Rand()) % 6;
            // Ten cells of 900 units span 0 to 8999, the area of 8000 with a margin of 500 on
            // either side, though the scatter starts at 0 and not at -500.
            const auto x = static_cast<std::uint32_t>(NWin32::Rand()) % 900 + column * 900;
            const auto y = static_cast<std::uint32_t>(NWin32::Rand()) % 900 + row * 900;
            const auto width = static_cast<std::uint32_t>(NWin32::Rand()) % 150 + 300;
            EXPECT_EQ(image, cloud.image);
            EXPECT_EQ(static_cast<float>(x), cloud.x);
            EXPECT_EQ(static_cast<float>(y), cloud.y);
            EXPECT_EQ(static_cast<float>(width), cloud.width);
            EXPECT_EQ(cloud.width, cloud.height);
        }
}

TEST_F(SeaBattleWaterTest, CloudsDriftWithTheWindAndWrapRoundTheMargin)
{
    CSeaBattleClouds clouds;
    clouds.Init(8000, 8000);
    // A copy, since Update moves the clouds in place.
    const auto before = clouds.Clouds();
    // The first update after Init moves by 100 ms at most: 100 × 10 × 0.0024 along +y at direction 0.
    clouds.Update(5000, 0, 10);
    for (std::size_t i = 0; i < before.size(); ++i)
    {
        // The scatter reaches 500 units past the wrap on the far sides: those clouds wrap at once.
        EXPECT_NEAR(before[i].x > 8500.0f ? -500.0f : before[i].x, clouds.Clouds()[i].x, 1e-3f);
        // The move comes first and the wrap is checked on the result: y = 8499 becomes 8501.4 and
        // so -500.
        const float y = before[i].y + 2.4f > 8500.0f ? -500.0f : before[i].y + 2.4f;
        EXPECT_NEAR(y, clouds.Clouds()[i].y, 1e-3f);
    }
    const auto still = clouds.Clouds();
    // A calm update still advances the clock: the next one at 5100 counts 50 ms from here, not 100
    // ms from 5000.
    clouds.Update(5050, 77, 0);
    EXPECT_EQ(still[3].x, clouds.Clouds()[3].x) << "no wind, no drift";
    EXPECT_EQ(still[3].y, clouds.Clouds()[3].y);
    // Direction 64: along +x, 50 ms × 10 × 0.0024.
    clouds.Update(5100, 64, 10);
    // Cloud 3 was scattered to an x of 2700 to 3599 and a y below 900, far from the wrap, so its
    // drift of 1.2 can be read directly.
    EXPECT_NEAR(still[3].x + 1.2f, clouds.Clouds()[3].x, 1e-3f);
    EXPECT_NEAR(still[3].y, clouds.Clouds()[3].y, 1e-3f);

    struct SCase
    {
        float x, y;
        std::uint8_t direction;
        float wrappedX, wrappedY;
    };
    // The direction has 256 steps to the circle: 0 is +y, 64 is +x, 128 is -y and 192 is -x. At
    // strength 50, 100 ms move a cloud by 12 units, well over an edge half a unit away. It lands
    // exactly on the opposite edge, without the excess.
    const SCase edges[] = {{8499.5f, 100.0f, 64, -500.0f, 100.0f},
                           {-499.5f, 100.0f, 192, 8500.0f, 100.0f},
                           {100.0f, 8499.5f, 0, 100.0f, -500.0f},
                           {100.0f, -499.5f, 128, 100.0f, 8500.0f}};
    // Starts after the last update above and grows by 100 ms per case, so each update has time to
    // move the cloud.
    std::uint32_t time = 6000;
    for (const SCase& edge : edges)
    {
        SCOPED_TRACE(int(edge.direction));
        BattleCloud& cloud = clouds.Clouds()[0];
        cloud.x = edge.x;
        cloud.y = edge.y;
        clouds.Update(time, edge.direction, 50);
        time += 100;
        EXPECT_NEAR(edge.wrappedX, cloud.x, 1e-2f);
        EXPECT_NEAR(edge.wrappedY, cloud.y, 1e-2f);
    }
}

TEST_F(SeaBattleWaterTest, CloudsAreDrawnTranslucentAndScaledByTheZoom)
{
    CSeaBattleClouds clouds;
    clouds.Init(8000, 8000);
    // Far outside the display, so that only cloud 0 is left to draw and the log lines below have
    // fixed places.
    for (BattleCloud& cloud : clouds.Clouds())
        cloud = {-100000.0f, -100000.0f, 300.0f, 300.0f, 0};
    clouds.Clouds()[0] = {1000.0f, 800.0f, 300.0f, 300.0f, 2};
    CRecRenderer2D recording(m_log);
    // Set before the log is cleared, so it is not among the lines checked, yet it is the value the
    // drawing has to put back.
    recording.SetTextureFilter(2);
    m_log.clear();
    clouds.Draw(&recording, 900, 600, 1024, 768, 2.0f);
    // Fatal, because the lines below index into the log.
    ASSERT_GE(m_log.size(), 6u);
    EXPECT_EQ("r2d.SetRenderMode 7.0000", m_log[0]);
    // The alpha B4 is 180, the value the pixel check further down expects.
    EXPECT_EQ("r2d.SetColor B4FFFFFF", m_log[1]);
    EXPECT_EQ("r2d.SetTextureFilter 1.0000", m_log[2]);
    EXPECT_EQ("r2d.SetSourceImage image", m_log[3]);
    // ((1000 - 900) / 2 + 384, (800 - 600) / 2 + 384), 150 wide.
    EXPECT_EQ("r2d.BlitRect 434 484 150 150 from 0 0 64 64", m_log[4]);
    // The drawables after the sky get the filter they had.
    EXPECT_EQ("r2d.SetTextureFilter 2.0000", m_log.back());

    // On the screen: white at alpha 180 over black.
    clouds.Clouds()[0] = {100.0f, 100.0f, 64.0f, 64.0f, 2};
    RenderDevice()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    m_renderer2D->Begin();
    // The camera at (0, 0) of a 320 × 240 display at zoom 1: the cloud's corner at (220, 220).
    clouds.Draw(m_renderer2D.get(), 0, 0, 320, 240, 1.0f);
    m_renderer2D->End();
    const std::vector<D3DCOLOR> frame = BackBufferPixels();
    bool failed = false;
    for (int y = 200; y < 240; y += 3)
        for (int x = 200; x < 320; x += 3)
        {
            // No lower bound in y is needed: the cloud would end at 220 + 64 = 284, below the
            // display's last row at 239.
            const bool inside = x >= 220 && x < 284 && y >= 220;
            const D3DCOLOR pixel = frame[static_cast<std::size_t>(y * 320 + x)] & 0xFFFFFF;
            // White at alpha 180 over black gives 180; one step either way is allowed for the
            // blend's rounding.
            const int expected = inside ? 180 : 0;
            for (int shift : {0, 8, 16})
                if (std::abs(int((pixel >> shift) & 255) - expected) > 1)
                    failed = true;
        }
    EXPECT_FALSE(failed);
    if (failed)
    {
        std::vector<std::uint8_t> rgba;
        for (D3DCOLOR p : frame)
            rgba.insert(rgba.end(), {std::uint8_t(p), std::uint8_t(p >> 8), std::uint8_t(p >> 16), 255});
        const auto png =
            std::filesystem::temp_directory_path() / ("vendral-clouds-" + std::to_string(::getpid()) + ".png");
        NPngWriter::Write(png.string(), 320, 240, rgba);
        ADD_FAILURE() << "the frame is in " << png;
    }
}
// ---------------------------------------------------------------------------------------------------------------
// The ships' arrows over the sea

TEST_F(SeaBattleWaterTest, TheOrderArrowAndTheMarkerAreDrawnOverTheSea)
{
    WriteSampleWorldSea();
    CWater sea;
    m_facade.sea = &sea;
    Options::Get().detailLevel = 1;
    ASSERT_TRUE(Show(5));
    SetZoomLevel(2);
    // The player's ship, selected and steered, follows the camera; the other is out of sight.
    m_battle->firstParty = 0;
    m_battle->choice = {1, 0};
    BattleShip& own = *m_battle->GetShip(0);
    own.side = 0;
    own.selectedLocal = 1;
    // Far to the side of the camera, which is what makes the view draw the marker for it.
    m_battle->GetShip(1)->SetPosition(3000, 1000, 0);
    // Each ship a white square of 6 pixels at its scene point, drawn with the ships; the frame is read there,
    // before the clouds come over it.
    std::vector<D3DCOLOR> seen;
    // Called while the scene is being drawn. The lambda writes to the local vector by reference,
    // so it must be taken off the facade before the test ends.
    m_facade.ships.onRender = [&]
    {
        for (std::uint32_t slot = 0; slot < 2; ++slot)
        {
            const BattleShip& ship = *m_battle->GetShip(slot);
            // Ship positions are fixed-point numbers with 16 fraction bits, hence the 65536; y is
            // stretched for the scene as well.
            DrawSquareAt(RenderDevice(), static_cast<float>(ship.x) / 65536.0f,
                         static_cast<float>(ship.y) / 65536.0f * 1.3888888f, 3.0f);
        }
        seen = BackBufferPixels();
    };
    // The lines add their colour to the sea: each frame against the same frame without them.
    m_battle->GetShip(1)->SetPosition(1100, 1000, 0);
    RenderDevice()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    Draw();
    const std::vector<D3DCOLOR> plain = seen;
    m_battle->GetShip(1)->SetPosition(3000, 1000, 0);
    // Gives the arrow its end point; the shaft is expected on the line from the ship to (40, 40).
    m_view->OnMouse(NK2dLib::CScreenPoint(40, 40), 2);
    RenderDevice()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    Draw();
    const std::vector<D3DCOLOR> frame = seen;
    // Tells whether a pixel is the plain one plus the colour, within 3 per channel. A sum past the
    // range is cut off: 200 + 100 ends at 255, a gain of only 55, so a channel that reached 255 is
    // accepted.
    const auto added = [&](std::size_t at, D3DCOLOR colour)
    {
        for (int shift : {0, 8, 16})
        {
            const int more = int((frame[at] >> shift) & 255) - int((plain[at] >> shift) & 255);
            const int expected = int((colour >> shift) & 255);
            // Clamped at white.
            if (std::abs(more - expected) > 3 && ((frame[at] >> shift) & 255) != 255)
                return false;
        }
        return true;
    };
    // Looks at the surrounding pixels too, as a thin line may be rasterised one pixel beside the
    // computed point. Positions off the display are skipped before the frame is indexed.
    const auto near = [&](int x, int y, D3DCOLOR colour, int reach)
    {
        for (int dy = -reach; dy <= reach; ++dy)
            for (int dx = -reach; dx <= reach; ++dx)
            {
                const int px = x + dx;
                const int py = y + dy;
                if (px >= 0 && py >= 0 && px < 320 && py < 240 && added(static_cast<std::size_t>(py * 320 + px), colour))
                    return true;
            }
        return false;
    };
    float ox = 0.0f;
    float oy = 0.0f;
    m_view->BattleToScreen(own, ox, oy);
    // The ship's white square proves that the scene point and BattleToScreen agree, which the
    // arrow positions below depend on.
    bool failed = (frame[static_cast<std::size_t>(static_cast<int>(oy) * 320 + static_cast<int>(ox))] & 0xFFFFFF) !=
                  0xFFFFFF;
    EXPECT_FALSE(failed) << "the ship at (" << ox << ", " << oy << ")";
    // Both sides of the shaft, 15 pixels either side of the line from the ship to the mouse.
    const float length = std::hypot(40.0f - ox, 40.0f - oy);
    // The unit vector along the shaft. (-uy, ux) is at right angles to it: for a shaft pointing
    // straight left, side = 15 lies 15 pixels above the line.
    const float ux = (40.0f - ox) / length;
    const float uy = (40.0f - oy) / length;
    for (float t : {10.0f, 20.0f, 30.0f})
        for (float side : {-15.0f, 15.0f})
        {
            const bool grey = near(static_cast<int>(ox + t * ux - side * uy), static_cast<int>(oy + t * uy + side * ux),
                                   0x646464, 1);
            EXPECT_TRUE(grey) << "the shaft at " << t << ", " << side;
            failed = failed || !grey;
        }
    // Pixels that are white in both frames would pass as clamped, so only those that changed are
    // counted.
    int red = 0;
    for (std::size_t at = 0; at < frame.size(); ++at)
        red += frame[at] != plain[at] && added(at, 0xC41010) ? 1 : 0;
    EXPECT_GT(red, 20) << "the marker of the ship out of sight";
    failed = failed || red <= 20;
    if (failed || std::getenv("SEABATTLE_VIEW_PNG"))
    {
        std::vector<std::uint8_t> bgra;
        for (D3DCOLOR p : frame)
            bgra.insert(bgra.end(), {std::uint8_t(p), std::uint8_t(p >> 8), std::uint8_t(p >> 16), 255});
        const auto folder = std::filesystem::temp_directory_path() / ("seabattle_arrows_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        NPngWriter::Write((folder / "arrows.png").string(), 320, 240, bgra);
        if (failed)
            ADD_FAILURE() << "the frame is in " << folder;
    }
    // The callback refers to locals of the test and the facade outlives them, so both it and the
    // sea are removed here, after the view.
    m_view.reset();
    m_facade.ships.onRender = nullptr;
    m_facade.sea = nullptr;
}
} // namespace
