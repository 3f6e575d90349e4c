// The sample world's map pictures on the real device: its minimap with the towns of its town file standing on
// the minimap's coasts, the battle maps, and a treasure map cut from its chart tiles around a town, with the land
// and the sea both toned. VENDRAL_KEEP_FRAMES keeps every frame as a PNG beside the test folder.
#include "k2d/Src/Messages.h"

#include "Minimap.h"
#include "PartMap.h"
#include "TreasureMapFixture.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

using namespace NK2dLib;

namespace
{
const std::filesystem::path kSampleMain = std::filesystem::path(VENDRAL_SAMPLE_WORLD) / "smain";

std::string SampleFile(const std::string& name)
{
    std::ifstream in(kSampleMain / name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct STownPlace
{
    std::string name;
    std::int32_t x;
    std::int32_t y;
};

// The towns' positions in map units: the town file keeps them in half units.
std::vector<STownPlace> SampleTowns()
{
    std::vector<STownPlace> towns;
    std::istringstream in(SampleFile("Data/StadtDaten.ini"));
    std::string line;
    while (std::getline(in, line))
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.rfind("Name=", 0) == 0)
            towns.push_back({line.substr(5), 0, 0});
        int x = 0;
        int y = 0;
        if (!towns.empty() && std::sscanf(line.c_str(), "Stadtposition=%d,%d", &x, &y) == 2)
        {
            towns.back().x = 2 * x;
            towns.back().y = 2 * y;
        }
    }
    return towns;
}

class SampleWorldMapsFrameTest : public TreasureMapFixture
{
protected:
    void SetUp() override
    {
        for (const char* name :
             {"images/sarnothMinimap.vyr", "images/sarnothSeabattleMap_BG.vyr", "images/Minimap/Town0.vyr",
              "images/Kreuz0004.vyr", "images/Wellentextur_Schatzkarte110x110.vyr", "images/Schatzkarte_Rand_oben.vyr",
              "images/Schatzkarte_Rand_unten.vyr", "images/Schatzkarte_Rand_links.vyr",
              "images/Schatzkarte_Rand_rechts.vyr", "scripts/menu/partmap.007", "scripts/menu/minimap.page",
              "imagesSD/menu/minimap_page.vyr", "game.ini"})
            m_entries[name] = SampleFile(name);
        m_towns = SampleTowns();
        ASSERT_EQ(m_towns.size(), 60u);
        // The tiles around the first town, whose treasure map the test builds.
        for (int column = m_towns[0].x / 256 - 1; column <= m_towns[0].x / 256 + 1; ++column)
            for (int row = m_towns[0].y / 256 - 1; row <= m_towns[0].y / 256 + 1; ++row)
                m_entries[TileName(column, row)] = SampleFile(TileName(column, row));
        TreasureMapFixture::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(g_pPartMap->LoadPartMap("scripts\\menu\\partmap.007"));
        WriteGameFonts();
    }
    void Shoot(const char* name)
    {
        Frame();
        m_frame = BackBuffer();
        KeepFrame(name, m_frame, kBackBufferWidth, kBackBufferWidth, kBackBufferHeight);
    }
    std::uint32_t At(int x, int y) const
    {
        return m_frame[static_cast<std::size_t>(y * kBackBufferWidth + x)] & 0xFFFFFFu;
    }
    static int Blue(std::uint32_t c) { return static_cast<int>(c & 0xFF); }
    static int Green(std::uint32_t c) { return static_cast<int>(c >> 8 & 0xFF); }
    static int Red(std::uint32_t c) { return static_cast<int>(c >> 16 & 0xFF); }

    std::vector<STownPlace> m_towns;
};

TEST_F(SampleWorldMapsFrameTest, TheTownsStandOnTheMinimapsCoasts)
{
    LoadScreen({Child("CMinimap", "Minimap", 10, 10, 194, 153)}, "SampleMinimap");
    auto* map = Find<CMinimap>("Minimap");
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(map->GetImageRect().Width(), 194);
    ASSERT_EQ(map->GetImageRect().Height(), 153);
    EXPECT_EQ(map->GetMarkerRect().Width(), 3) << "the sample's \"KonvoiSize\"";
    Shoot("sample_minimap_bare");
    // The sea is blue, the land green: every town has both within two pixels of its place.
    for (const STownPlace& town : m_towns)
    {
        const int x = 10 + 194 * town.x / 9728;
        const int y = 10 + 153 * town.y / 7680;
        bool sea = false;
        bool land = false;
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
            {
                const std::uint32_t c = At(x + dx, y + dy);
                sea = sea || Blue(c) > Green(c) + 20;
                land = land || Green(c) > Blue(c) + 20;
            }
        EXPECT_TRUE(sea && land) << town.name << " at " << x << ", " << y;
    }
    // The chart's north-east is open sea, its south-west land.
    EXPECT_GT(Blue(At(10 + 190, 12)), Green(At(10 + 190, 12)));
    EXPECT_GT(Green(At(12, 10 + 150)), Blue(At(12, 10 + 150)));

    for (std::size_t i = 0; i < m_towns.size(); ++i)
        map->AddTown(static_cast<std::uint32_t>(i), static_cast<std::int16_t>(m_towns[i].x),
                     static_cast<std::int16_t>(m_towns[i].y), static_cast<std::uint16_t>(1 + i % 4));
    map->SetTownState(3, CMinimap::kHighlight);
    map->AddMarker(1, static_cast<std::int16_t>(m_towns[0].x), static_cast<std::int16_t>(m_towns[0].y + 200), 1);
    map->AddMarker(2, 4000, 1000, 2);
    map->SetViewPosition(static_cast<std::int16_t>(m_towns[0].x - 1500),
                         static_cast<std::int16_t>(m_towns[0].y - 1500));
    map->SetDrawMode(1);
    Shoot("sample_minimap");
    // Town 1's symbol, of kind 2, at its place less half the symbol's 5 pixels: white with the store's dot.
    const int x1 = 10 + 194 * m_towns[1].x / 9728 - 2;
    const int y1 = 10 + 153 * m_towns[1].y / 7680 - 2;
    EXPECT_EQ(At(x1 + 1, y1 + 1), 0xF0E8D0u);
    EXPECT_EQ(At(x1 + 2, y1 + 2), 0xD0A020u);
    EXPECT_EQ(At(x1, y1), 0x302010u) << "the rim";
}

TEST_F(SampleWorldMapsFrameTest, TheBattleMapsAreSquareSea)
{
    LoadScreen({Child("CMinimap", "Minimap", 10, 10, 153, 153)}, "SampleBattleMap");
    auto* map = Find<CMinimap>("Minimap");
    ASSERT_NE(map, nullptr);
    for (const char* name : {"images\\sarnothSeabattleMap_BG.vyr", "images\\Minimap\\Town0.vyr"})
    {
        CBaseResrc* image = g_pResrcManager->GetResource(name, 5, nullptr, false);
        ASSERT_NE(image, nullptr) << name;
        map->SetImage(image);
        g_pResrcManager->Release(image);
        EXPECT_EQ(map->GetImageRect().Width(), 153) << name;
        EXPECT_EQ(map->GetImageRect().Height(), 153) << name;
        Shoot(std::string(name).find("Town") != std::string::npos ? "sample_town_battle_map" : "sample_sea_battle_map");
        EXPECT_GT(Blue(At(10 + 76, 10 + 76)), Green(At(10 + 76, 10 + 76))) << name << ": open water in the middle";
    }
    // Town 0 lies with its sea to the south: land along the top.
    EXPECT_GT(Green(At(10 + 76, 12)), Blue(At(10 + 76, 12)));
}

TEST_F(SampleWorldMapsFrameTest, ATreasureMapOfATownShowsItsCoast)
{
    LoadScreen({Child("CTreasureMap", "Schatzkarte", 100, 100, 330, 330)}, "SampleTreasureMap");
    auto* map = Find<CTreasureMap>("Schatzkarte");
    ASSERT_NE(map, nullptr);
    map->SetMessage(PointMessage(static_cast<std::int16_t>(m_towns[0].x), static_cast<std::int16_t>(m_towns[0].y)));
    Shoot("sample_treasure_map");
    // Around the cross: the toned land (brownish, red above blue) and the sea's wave ground showing through.
    int land = 0;
    int sea = 0;
    for (int dy = -40; dy <= 40; dy += 4)
        for (int dx = -40; dx <= 40; dx += 4)
        {
            if (std::abs(dx) < 12 && std::abs(dy) < 12)
                continue;
            const std::uint32_t c = At(100 + 165 + dx, 100 + 165 + dy);
            land += Red(c) - Blue(c) > 60 && Red(c) < 200;
            sea += Red(c) > 200;
        }
    EXPECT_GT(land, 20);
    EXPECT_GT(sea, 20);
    // The cross's red in the middle, the torn top edge's dark brown along the top.
    EXPECT_GT(Red(At(100 + 165, 100 + 165)), 150);
    EXPECT_LT(Green(At(100 + 165, 100 + 165)), 60);
    EXPECT_LT(Red(At(100 + 200, 101)), 0x60);
}
} // namespace
