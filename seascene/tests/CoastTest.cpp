// The coast's surf over the fixture writer's shapes and data blobs on the real Direct3D layer, headless: what it
// stores, fills and draws, seen through the recording device and in a top-down frame.
#include "Coast.h"

#include "3DObject.h"
#include "D3D8Testing.h"
#include "MessageSink.h"
#include "Rand.h"
#include "ShipSceneFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
using NSeaSceneWriter::SPoint;
using CoastTriangle = std::array<SPoint, 3>;

struct SCoastTestVertex
{
    float x, y, z;
    DWORD colour;
    float u, v;
};

// Quads of two triangles side by side along x, one unit wide, each as the index order 0, 1, 2 then 3, 4, 5 of a
// pair lists them.
std::vector<CoastTriangle> CoastStrip(int triangles, float x0 = 0.0f, float width = 10.0f)
{
    std::vector<CoastTriangle> out;
    for (int t = 0; t < triangles; ++t)
    {
        const float x = x0 + width * float(t / 2);
        if (t % 2 == 0)
            out.push_back({SPoint{x, 0, 0}, SPoint{x + width, 0, 0}, SPoint{x, 0, width}});
        else
            out.push_back({SPoint{x + width, 0, 0}, SPoint{x + width, 0, width}, SPoint{x, 0, width}});
    }
    return out;
}

// The generator's draws as the layer makes them.
int CoastReferenceRand(std::uint32_t& state)
{
    state = state * 214013u + 2531011u;
    return int((state >> 16) & 0x7FFF);
}

// Four shapes of these many triangles, each at its own place along x.
std::array<NSeaSceneWriter::SCoastShape, 4> CoastShapes(int terr1, int terr2, int terr3, int terr4)
{
    std::array<NSeaSceneWriter::SCoastShape, 4> shapes;
    const int counts[4] = {terr1, terr2, terr3, terr4};
    for (int k = 0; k < 4; ++k)
    {
        shapes[std::size_t(k)].at = {1000.0f * float(k + 1), 0.0f, 0.0f};
        shapes[std::size_t(k)].triangles = CoastStrip(counts[k]);
    }
    return shapes;
}

class CCoastLineSink : public NWin32::IMessageSink
{
public:
    int MessageBox(HWND, std::string_view, std::string_view, UINT) override { return 1; }
    void DebugOutput(std::string_view text) override { lines.emplace_back(text); }
    std::vector<std::string> lines;
};

class CoastTest : public ShipSceneTest
{
protected:
    void SetUp() override
    {
        ShipSceneTest::SetUp();
        // Eight by eight tiles, each of its own colour.
        NSeaSceneWriter::WriteTexture(Folder(), "terrain\\Brandung.vyr", 64, 64,
                                      [](unsigned x, unsigned y)
                                      { return 0xFF000000u | (x / 8 * 32) << 16 | (y / 8 * 32) << 8 | 0x40; });
        m_coast = std::make_unique<CCoast>();
        m_coast->SetDevice(m_recorder);
        NWin32::SetMessageSink(&m_sink);
    }
    void TearDown() override
    {
        NWin32::SetMessageSink(nullptr);
        // The coast gives its texture back while the resource manager lives.
        m_coast.reset();
        ShipSceneTest::TearDown();
    }

    void BuildShapes(const std::array<NSeaSceneWriter::SCoastShape, 4>& shapes)
    {
        NSeaSceneWriter::WriteCoastShapes(Folder(), "terrain\\Kueste.xml", shapes);
        World().LoadScene("terrain\\Kueste.xml", Root());
        m_coast->Build("terrain\\Brandung.vyr");
    }
    void LoadData(const std::vector<CoastTriangle>& triangles, std::int64_t count = -1, const char* name = "Kueste.dat")
    {
        const std::vector<std::uint8_t> bytes = NSeaSceneWriter::CoastData(triangles, count);
        NSeaSceneWriter::WriteText(Folder(), name, std::string(bytes.begin(), bytes.end()));
        m_coast->LoadTriangles(name, "terrain\\Brandung.vyr");
    }

    // One frame of the surf at the clock, inside a scene.
    void Draw(int clock)
    {
        m_coast->SetClock(clock);
        m_coast->Render();
    }

    std::vector<SCoastTestVertex> Filled()
    {
        std::vector<SCoastTestVertex> vertices(std::size_t(m_coast->TriangleCount()) * 3);
        BYTE* data = nullptr;
        IDirect3DVertexBuffer8* buffer = m_coast->VertexBuffer();
        if (!buffer || buffer->Lock(0, 0, &data, D3DLOCK_READONLY) != D3D_OK)
        {
            ADD_FAILURE() << "the coast's buffer cannot be read";
            return vertices;
        }
        std::memcpy(vertices.data(), data, vertices.size() * sizeof(SCoastTestVertex));
        buffer->Unlock();
        return vertices;
    }

    // The layer's own device under the decorators, which the loss hooks want.
    IDirect3DDevice8* LayerDevice()
    {
        IDirect3DDevice8* device = nullptr;
        m_coast->VertexBuffer()->GetDevice(&device);
        device->Release();
        return device;
    }

    std::unique_ptr<CCoast> m_coast;
    CCoastLineSink m_sink;
};
} // namespace

TEST_F(CoastTest, TileNumbersPickColumnAndRowOfTheEightByEightTexture)
{
    EXPECT_EQ(0.125f, CCoast::TileU(9));
    EXPECT_EQ(0.125f, CCoast::TileV(9));
    EXPECT_EQ(0.875f, CCoast::TileU(63));
    EXPECT_EQ(0.875f, CCoast::TileV(63));
    EXPECT_EQ(0.0f, CCoast::TileU(64));
    EXPECT_EQ(0.25f, CCoast::TileV(64 + 16));
}

TEST_F(CoastTest, TheTileTableStartsAsTheLimitedDriftWhateverTheSeedAfter1023Draws)
{
    for (std::uint32_t seed : {1u, 77u, 123456u})
    {
        NWin32::SRand(seed);
        LoadData(CoastStrip(4));
        const int* tiles = m_coast->TileTable();
        EXPECT_EQ((std::vector<int>{0, 2, 4, 6, 8, 10, 12, 14}), std::vector<int>(tiles, tiles + 8)) << seed;
        // Every later entry moves at most 2 from the one before it, by the sine's pull.
        for (int j = 1; j < 1024; ++j)
        {
            const int want = std::clamp(int(std::trunc(15.0 * std::sin(0.15 * j) + tiles[j - 1])), tiles[j - 1] - 2,
                                        tiles[j - 1] + 2);
            ASSERT_EQ(want, tiles[j]) << j;
        }
        std::uint32_t state = seed;
        for (int i = 0; i < 1023; ++i)
            CoastReferenceRand(state);
        EXPECT_EQ(CoastReferenceRand(state), NWin32::Rand()) << "the set-up takes 1,023 draws";
    }
    NWin32::SRand(1);
}

TEST_F(CoastTest, AQuadWhoseFarCornerLiesLowerIsMirroredInZ)
{
    // The corner at the lowest x and highest z lies below the one at the lowest x and z.
    CCoast::SPoint quad[6] = {{0, 5, 0}, {4, 5, 0}, {0, 1, 3}, {4, 5, 0}, {4, 1, 3}, {0, 1, 3}};
    CCoast::NormalizeQuad(quad);
    const CCoast::SPoint mirrored[6] = {{0, 1, 3}, {0, 5, 0}, {4, 1, 3}, {0, 5, 0}, {4, 5, 0}, {4, 1, 3}};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(mirrored[i], quad[i]) << i;
    // Rising toward high z: kept, the corners in their order.
    CCoast::SPoint rising[6] = {{4, 5, 3}, {0, 1, 0}, {0, 5, 3}, {4, 1, 0}, {4, 5, 3}, {0, 1, 0}};
    CCoast::NormalizeQuad(rising);
    const CCoast::SPoint ordered[6] = {{0, 1, 0}, {0, 5, 3}, {4, 1, 0}, {0, 5, 3}, {4, 5, 3}, {4, 1, 0}};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(ordered[i], rising[i]) << i;
}

TEST_F(CoastTest, ATriangleCountOfNoneGivesMinusTwoParts)
{
    EXPECT_EQ(-2, m_coast->PartCount());
    LoadData(CoastStrip(6));
    EXPECT_EQ(4, m_coast->PartCount());
}

TEST_F(CoastTest, ADataBlobLoadsOnlyWhenItsSizeMatchesItsHeader)
{
    LoadData(
        {{SPoint{1, 2, 3}, SPoint{4, 5, 6}, SPoint{7, 8, 9}}, {SPoint{-1, 0, 1}, SPoint{2, 0, 2}, SPoint{0, 1, 0}}});
    ASSERT_EQ(2, m_coast->TriangleCount());
    const std::vector<CCoast::SPoint> stored = m_coast->Stored();
    EXPECT_EQ((CCoast::SPoint{17, 2, 39}), stored[0]);
    EXPECT_EQ((CCoast::SPoint{119, 8, 117}), stored[2]);
    EXPECT_EQ((CCoast::SPoint{-17, 0, 13}), stored[3]);
    IDirect3DVertexBuffer8* buffer = m_coast->VertexBuffer();
    ASSERT_NE(nullptr, buffer);

    // A header of 3 over two triangles, of 1 over two, and a blob too short for a header: nothing changes.
    LoadData(CoastStrip(2), 3, "Falsch1.dat");
    LoadData(CoastStrip(2), 1, "Falsch2.dat");
    NSeaSceneWriter::WriteText(Folder(), "Kurz.dat", "abc");
    m_coast->LoadTriangles("Kurz.dat", "terrain\\Brandung.vyr");
    EXPECT_EQ(2, m_coast->TriangleCount());
    EXPECT_EQ(stored, m_coast->Stored());
    EXPECT_EQ(buffer, m_coast->VertexBuffer());
}

TEST_F(CoastTest, TheBufferIsFilledOnlyAfterMoreThan100AndThenEvery100)
{
    LoadData(CoastStrip(4));
    const int before[2] = {m_coast->TileTable()[0], m_coast->TileTable()[1]};
    m_recorder->draws.clear();
    Draw(50);
    Draw(100);
    EXPECT_TRUE(m_recorder->draws.empty()) << "nothing filled, nothing drawn";
    Draw(101);
    ASSERT_EQ(1u, m_recorder->draws.size());
    EXPECT_EQ(4u, m_recorder->draws[0].primitives);
    const std::vector<SCoastTestVertex> filled = Filled();
    // Pair k takes the tile its entry held before the fill: corners A, B, C and B, D, C.
    for (int k = 0; k < 2; ++k)
    {
        const float tu = CCoast::TileU(before[k]), tv = CCoast::TileV(before[k]);
        const float corners[6][2] = {{tu + 0.01f, tv + 0.01f},       {tu + 0.12375f, tv + 0.01f},
                                     {tu + 0.01f, tv + 0.12375f},    {tu + 0.12375f, tv + 0.01f},
                                     {tu + 0.12375f, tv + 0.12375f}, {tu + 0.01f, tv + 0.12375f}};
        for (int i = 0; i < 6; ++i)
        {
            const SCoastTestVertex& v = filled[std::size_t(6 * k + i)];
            EXPECT_EQ(corners[i][0], v.u) << k << " " << i;
            EXPECT_EQ(corners[i][1], v.v) << k << " " << i;
            EXPECT_EQ(0x00FFFFFFu, v.colour);
            EXPECT_EQ(m_coast->Stored()[std::size_t(6 * k + i)][0], v.x);
        }
    }
    EXPECT_EQ(before[1] + 1, m_coast->TileTable()[1]);
    Draw(201);
    EXPECT_EQ(before[1] + 1, m_coast->TileTable()[1]) << "201 is not past 101 by more than 100";
    Draw(202);
    EXPECT_EQ(before[1] + 2, m_coast->TileTable()[1]);
    const CStateMap& state = m_recorder->atDraw.back().state;
    EXPECT_EQ(DWORD(D3DTOP_MODULATE), (state.at({0, D3DTSS_COLOROP})));
    EXPECT_EQ(DWORD(TRUE), (state.at({kRenderStateStage, D3DRS_ALPHABLENDENABLE})));
    EXPECT_EQ(DWORD(FALSE), (state.at({kRenderStateStage, D3DRS_ZENABLE})));
    EXPECT_EQ(DWORD(FALSE), (state.at({kRenderStateStage, D3DRS_LIGHTING})));
    EXPECT_EQ(DWORD(TRUE), (m_recorder->State().at({kRenderStateStage, D3DRS_LIGHTING}))) << "lighting on after";
}

TEST_F(CoastTest, After1024AdvancesTheTileNumbersRepeat)
{
    LoadData(CoastStrip(2));
    // The tile numbers modulo the table's 1,024: an entry below 0 comes back as its positive remainder.
    const auto tiles = [&]
    {
        std::vector<int> numbers;
        for (int k = 0; k < 1024; ++k)
            numbers.push_back((m_coast->TileTable()[k] % 1024 + 1024) % 1024);
        return numbers;
    };
    const auto start = tiles();
    for (int fill = 1; fill <= 1024; ++fill)
    {
        Draw(101 * fill);
        if (fill == 1 || fill == 500 || fill == 1023)
        {
            ASSERT_NE(start, tiles()) << fill;
        }
    }
    EXPECT_EQ(start, tiles());
}

TEST_F(CoastTest, ShapesAreAppendedTerr4FirstSortedByXAndAllAreDrawn)
{
    std::array<NSeaSceneWriter::SCoastShape, 4> shapes = CoastShapes(40, 30, 20, 10);
    // Terr4's pairs listed from the right: the sort puts them from the left.
    std::reverse(shapes[3].triangles.begin(), shapes[3].triangles.end());
    BuildShapes(shapes);
    EXPECT_EQ(100, m_coast->TriangleCount());
    const std::vector<CCoast::SPoint>& stored = m_coast->Stored();
    ASSERT_EQ(300u, stored.size());
    // Terr4 at x 4,000 comes first, its leftmost quad first; Terr1 at 1,000 last.
    EXPECT_EQ(4000.0f, stored[0][0]);
    EXPECT_EQ(4040.0f, stored[6 * 4][0] + 0.0f) << "the fifth pair of Terr4";
    EXPECT_EQ(1000.0f, stored[3 * 60][0]);
    for (std::size_t t = 0; t + 1 < 10; ++t)
        EXPECT_LE(stored[3 * t][0], stored[3 * (t + 1)][0]);
    Draw(101);
    ASSERT_EQ(1u, m_recorder->draws.size());
    EXPECT_EQ(100u, m_recorder->draws[0].primitives);
    // The shapes are gone from the scene.
    EXPECT_EQ(nullptr, GanAutoPtr<C3DObject>::Find("KuesteShape", nullptr));
}

TEST_F(CoastTest, AStoreBeyondTheOldSizeIsDrawnWholeAndAnUnpairedTriangleIsLeftOut)
{
    const struct
    {
        int terr1, terr4, stored;
    } cases[] = {{300, 2, 306}, {11, 2, 16}, {11, 7, 20}, {2000, 100, 2048}};
    int clock = 0;
    for (const auto& c : cases)
    {
        // Terr2 and Terr3 hold one pair each.
        std::array<NSeaSceneWriter::SCoastShape, 4> shapes = CoastShapes(c.terr1, 2, 2, c.terr4);
        m_sink.lines.clear();
        BuildShapes(shapes);
        EXPECT_EQ(c.stored, m_coast->TriangleCount()) << c.terr1;
        EXPECT_EQ(std::size_t(c.stored) * 3, m_coast->Stored().size());
        EXPECT_EQ(c.terr1 + c.terr4 + 4 > 2048 ? 1u : 0u, m_sink.lines.size()) << "a cut coast says so once";
        m_recorder->draws.clear();
        clock += 101;
        Draw(clock);
        ASSERT_EQ(1u, m_recorder->draws.size());
        EXPECT_EQ(UINT(c.stored), m_recorder->draws[0].primitives);
        m_coast->Release();
        World().DeleteObject(GanAutoPtr<CTransformationNode>::Find("Terr1", nullptr));
        World().DeleteObject(GanAutoPtr<CTransformationNode>::Find("Terr2", nullptr));
        World().DeleteObject(GanAutoPtr<CTransformationNode>::Find("Terr3", nullptr));
        World().DeleteObject(GanAutoPtr<CTransformationNode>::Find("Terr4", nullptr));
    }
}

TEST_F(CoastTest, AMissingTerr2IsTheLookupsFailureAfterTerr1AndItsShapeWereFound)
{
    NSeaSceneWriter::WriteCoastShapes(Folder(), "terrain\\Kueste.xml", CoastShapes(4, 2, 2, 2));
    World().LoadScene("terrain\\Kueste.xml", Root());
    World().DeleteObject(GanAutoPtr<CTransformationNode>("Terr2", nullptr));
    const SShipCaught caught = CatchShipException([&] { m_coast->Build("terrain\\Brandung.vyr"); });
    EXPECT_TRUE(caught.thrown);
    EXPECT_EQ(10u, caught.id);
    EXPECT_NE(std::string::npos, caught.info.find("Searchname: Terr2")) << caught.info;
    EXPECT_NE(nullptr, GanAutoPtr<C3DObject>::Find("KuesteShape", nullptr)) << "nothing deleted";
    EXPECT_EQ(0, m_coast->TriangleCount());
}

TEST_F(CoastTest, AShapeOfTwoLevelsAddsNothing)
{
    std::array<NSeaSceneWriter::SCoastShape, 4> shapes = CoastShapes(4, 6, 2, 2);
    shapes[1].levels = 2;
    BuildShapes(shapes);
    EXPECT_EQ(8, m_coast->TriangleCount());
}

TEST_F(CoastTest, ALostDeviceGetsTheBufferBackAtTheFirstRenderAfter)
{
    LoadData(CoastStrip(8));
    Draw(101);
    IDirect3DVertexBuffer8* held = m_coast->VertexBuffer();
    ASSERT_NE(nullptr, held);
    IDirect3DDevice8* layer = LayerDevice();
    // Someone else holds the buffer too; the coast gives back only its own reference.
    held->AddRef();
    RenderDevice()->SetStreamSource(0, nullptr, 0);
    const std::vector<SCoastTestVertex> before = Filled();

    ASSERT_TRUE(ND3D8Test::InjectDeviceLost(layer));
    m_recorder->draws.clear();
    m_recorder->vertexBufferCreations.clear();
    Draw(150);
    EXPECT_TRUE(m_recorder->draws.empty());
    EXPECT_EQ(nullptr, m_coast->VertexBuffer());
    EXPECT_EQ(0u, held->Release()) << "the coast kept or over-released its reference";
    ASSERT_TRUE(ND3D8Test::EndDeviceLoss(layer));
    Draw(160);
    EXPECT_TRUE(m_recorder->vertexBufferCreations.empty()) << "not yet reset";

    RenderDevice()->EndScene();
    const SCaught resetCaught = Catch([&] { m_graphics->Reset(Windowed()); });
    EXPECT_FALSE(resetCaught.thrown) << "a default-pool buffer outlived the loss";
    RenderDevice()->BeginScene();
    Draw(170);
    EXPECT_EQ(1u, m_recorder->vertexBufferCreations.size());
    ASSERT_EQ(1u, m_recorder->draws.size());
    EXPECT_EQ(8u, m_recorder->draws[0].primitives);
    const std::vector<SCoastTestVertex> after = Filled();
    ASSERT_EQ(before.size(), after.size());
    EXPECT_EQ(0, std::memcmp(before.data(), after.data(), before.size() * sizeof(SCoastTestVertex)))
        << "the surf stands as it was";
}

TEST_F(CoastTest, TheSurfShowsItsTilesAlongTheShore)
{
    // Seen from above, one unit a pixel, x to the right and z upwards.
    IDirect3DDevice8* device = RenderDevice();
    D3DMATRIX identity{};
    identity._11 = identity._22 = identity._33 = identity._44 = 1.0f;
    D3DMATRIX projection{};
    projection._11 = 2.0f / 320.0f;
    projection._32 = 2.0f / 240.0f;
    projection._23 = -0.05f;
    projection._41 = -1.0f;
    projection._42 = -1.0f;
    projection._43 = 0.5f;
    projection._44 = 1.0f;
    device->SetTransform(D3DTS_VIEW, &identity);
    device->SetTransform(D3DTS_PROJECTION, &projection);
    // A shore of eight quads of 40 by 40 from (0, 0); the data's x and z are stretched by 17 and 13.
    std::vector<CoastTriangle> shore;
    for (int q = 0; q < 8; ++q)
    {
        const float x = 40.0f * float(q) / 17.0f, w = 40.0f / 17.0f, h = 40.0f / 13.0f, z = 100.0f / 13.0f;
        shore.push_back({SPoint{x, 0, z}, SPoint{x + w, 0, z}, SPoint{x, 0, z + h}});
        shore.push_back({SPoint{x + w, 0, z}, SPoint{x + w, 0, z + h}, SPoint{x, 0, z + h}});
    }
    LoadData(shore);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    Draw(101);
    const std::vector<D3DCOLOR> pixels = BackBufferPixels();
    // Quad k shows tile t_k = 2k of the drift: column t_k & 7 in red, row t_k >> 3 in green.
    bool good = true;
    for (int k = 0; k < 8; ++k)
    {
        const int tile = 2 * k;
        const D3DCOLOR pixel = pixels[std::size_t(240 - 1 - 120) * 320 + std::size_t(40 * k + 20)];
        const int red = int((pixel >> 16) & 0xFF), green = int((pixel >> 8) & 0xFF);
        EXPECT_NEAR((tile & 7) * 32, red, 4) << k;
        EXPECT_NEAR((tile >> 3) * 32, green, 4) << k;
        good = good && std::abs((tile & 7) * 32 - red) <= 4 && std::abs((tile >> 3) * 32 - green) <= 4;
    }
    EXPECT_EQ(0u, pixels[std::size_t(240 - 1 - 60) * 320 + 20] & 0xFFFFFF) << "nothing below the shore";
    if (!good)
    {
        std::vector<std::uint8_t> bgra(pixels.size() * 4);
        for (std::size_t i = 0; i < pixels.size(); ++i)
        {
            const D3DCOLOR p = pixels[i] | 0xFF000000;
            std::memcpy(&bgra[4 * i], &p, 4);
        }
        NObjectsFiles::KeepFrame("CoastSurf.png", bgra);
    }
}
