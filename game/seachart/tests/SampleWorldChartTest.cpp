// The chart's markers over the sample world on the real device of the offscreen driver and llvmpipe: every picture
// the two image sets and the markers name is in its archive, and a row of towns of every kind with their names in
// its font and a fleet of convoys of every type stand where their layouts put them, over the sea scene's map view
// drawing a generated map; a failed frame is kept as a PNG beside the test folder.
#include "k2d/Src/Messages.h"

#include "GameScreenRig.h"

#include "ChartPictures.h"
#include "ChartSceneStage.h"
#include "DebugLines.h"
#include "EngineLinks.h"
#include "EngineRenderers.h"
#include "GantrovaExtension.h"
#include "KView.h"
#include "MessageSink.h"
#include "Options.h"
#include "PartMap.h"
#include "Renderer2D.h"
#include "ResrcManager.h"
#include "SceneFacade.h"
#include "Seekarte.h"
#include "SeekarteSchiff.h"
#include "SeekarteShipIcons.h"
#include "SeekarteStadt.h"
#include "SeekarteTownIcons.h"
#include "TexturePage.h"

#include <filesystem>
#include <memory>

namespace
{
using namespace NK2dLib;

namespace M = NSeaSceneWriter::NFixtureMap;

// The map: sea, with island tiles at column 1, row 1 and column 2, row 0, written beside the test, as the sea
// scene's map view draws it at detail level 0.
constexpr std::uint32_t kSampleSea = M::kSea;

std::uint8_t SampleMapFlag(int column, int row)
{
    return std::uint8_t((column == 1 && row == 1) || (column == 2 && row == 0) ? 1 : 0);
}

class SampleWorldChartTest : public GameScreenRig
{
protected:
    void SetUp() override
    {
        GameScreenRig::SetUp();
        if (HasFatalFailure())
            return;
        MountArchiveFile("SampleWorldChart", VENDRAL_SAMPLE_WORLD "/smain.cpr");
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(g_pPartMap->LoadPartMap("scripts\\seekarte\\partmap.007"));
        // The font list is compiled beside itself, in the folder an installation has.
        std::filesystem::create_directory(m_folder.Path() / "scripts");
        NWin32::SetMessageSink(&m_lines);
        NChartPictures::WriteChartMap(m_folder.Path(), SampleMapFlag);
        m_stage = std::make_unique<CChartSceneStage>();
    }
    void TearDown() override
    {
        m_drawables.clear();
        m_stage.reset();
        GameScreenRig::TearDown();
    }
    template <class T> T* Make(const char* className, const std::string& name, std::int32_t x, std::int32_t y)
    {
        CDrawable* made = g_pDrawableFactory->CreateDrawable(className, name, nullptr);
        m_drawables.emplace_back(made);
        auto* drawable = dynamic_cast<T*>(made);
        EXPECT_NE(drawable, nullptr) << className;
        drawable->SetPosition(x, y);
        return drawable;
    }

    CDebugLines m_lines;
    std::unique_ptr<CChartSceneStage> m_stage;
    std::vector<std::unique_ptr<CDrawable>> m_drawables;
};

TEST_F(SampleWorldChartTest, EveryPictureOfTheMarkersIsInTheSampleWorld)
{
    EXPECT_TRUE(m_lines.lines.empty()) << m_lines.lines;
    for (std::int32_t group = 0; group < SeekarteTownIcons::kGroupCount; ++group)
        for (std::int32_t state = 0; state < SeekarteTownIcons::kStateCount; ++state)
            EXPECT_GT(g_pSeekarteTownIcons->TownPicture(group, state).Width(), 0) << group << " " << state;
    for (std::int32_t type = 0; type < SeekarteShipIcons::kTypeCount; ++type)
    {
        ASSERT_NE(g_pSeekarteShipIcons->PicturePage(type), nullptr) << type;
        EXPECT_EQ(g_pSeekarteShipIcons->PicturePage(type)->GetPartCount(), 33) << type;
        // The picture fits the height the marker lays the type out by.
        EXPECT_LT(g_pSeekarteShipIcons->Frame(type, 5).Height(), SeekarteShipIcons::LayoutHeight(type)) << type;
    }
    CSeekarteSchiff convoy("Convoy", nullptr, -1);
    convoy.SetFlag(8);
    convoy.SetShipIcon(10);
    EXPECT_GT(convoy.GetFlagPicture().Width(), 0);
    EXPECT_GT(convoy.GetIconPicture().Width(), 0);
    EXPECT_GT(convoy.GetArrowPosition().x, 0) << "the arrow has its size";
    EXPECT_TRUE(m_lines.lines.empty()) << m_lines.lines;
}

TEST_F(SampleWorldChartTest, TownsAndConvoysOverTheChart)
{
    auto* chart = Make<CSeekarte>("CSeekarte", "Seekarte", 0, 0);
    chart->SetSize(800, 600);
    chart->SetMapDir("maps\\");
    chart->CreateAndShow(true);
    const char16_t* names[7] = {u"Nassau",        u"Havanna",   u"Tortuga", u"Curacao",
                                u"Santo Domingo", u"Maracaibo", u"Panama"};
    const std::int32_t groups[7] = {0, 1, 2, 3, 4, 6, 7};
    std::vector<CSeekarteStadt*> towns;
    for (int i = 0; i < 7; ++i)
    {
        auto* town = Make<CSeekarteStadt>("CSeekarteStadt", "Seekarte_Stadt_" + std::to_string(i), 10 + 110 * (i % 4),
                                          10 + 140 * (i / 4));
        town->SetSize(130, 125);
        town->SetGroup(groups[i]);
        town->SetLayout(0);
        town->SetName(names[i]);
        town->SetNationFlag(static_cast<std::uint32_t>(i % 5));
        town->SetNumber(static_cast<std::uint8_t>(i));
        town->SetWare(static_cast<std::uint8_t>(i * 3));
        town->SetSettlers(i % 3 - 1);
        town->SetEvent(i % 2 ? i - 1 : -1);
        town->SetMissionMarker(i == 3);
        town->SetNameHighlight(i == 2);
        town->CreateAndShow(true);
        towns.push_back(town);
    }
    std::vector<CSeekarteSchiff*> convoys;
    for (int type = 0; type < 14; ++type)
    {
        auto* convoy = Make<CSeekarteSchiff>("CSeekarteSchiff", "Seekarte_Schiff_" + std::to_string(type),
                                             20 + 55 * (type % 7), 300 + 120 * (type / 7));
        convoy->SetShipType(type);
        convoy->SetColourIndex(type * 2);
        convoy->SetFlag(type % 9);
        convoy->SetShipIcon(1 + type % 10);
        convoy->SetSelected(type == 4);
        convoy->SetArrowShown(type == 9);
        convoy->CreateAndShow(true);
        convoys.push_back(convoy);
    }
    EXPECT_TRUE(m_lines.lines.empty()) << m_lines.lines;
    ASSERT_NE(towns[0]->GetFont(), nullptr);
    Frame(150);
    Frame(16);
    const std::vector<D3DCOLOR> frame = BackBuffer();
    KeepFrame("chart_sample_world", frame, kBackBufferWidth, 800, 600);
    const auto at = [&frame](int x, int y) { return frame[static_cast<std::size_t>(y * kBackBufferWidth + x)]; };
    EXPECT_EQ(at(799, 599), kSampleSea & 0xFFFFFFu) << "the map's sea";
    EXPECT_EQ(at(300, 300), M::IslandColour(1, 1) & 0xFFFFFFu) << "the island at column 1, row 1";
    EXPECT_EQ(at(700, 5), M::IslandColour(2, 0) & 0xFFFFFFu) << "the island at column 2, row 0";
    for (int i = 0; i < 7; ++i)
    {
        SCOPED_TRACE(i);
        const CScreenPoint centre = towns[static_cast<std::size_t>(i)]->GetPosition();
        EXPECT_NE(at(centre.x + 71, centre.y + 50), kSampleSea & 0xFFFFFFu) << "the town picture";
    }
    for (int type = 0; type < 14; ++type)
    {
        SCOPED_TRACE(type);
        // The hull along the bottom of the picture, drawn at the picture's place less the type's hotspot.
        const CSeekarteSchiff& convoy = *convoys[static_cast<std::size_t>(type)];
        const CScreenRect frame = g_pSeekarteShipIcons->Frame(type, convoy.GetColourIndex());
        const CScreenPoint hotspot = SeekarteShipIcons::PictureHotspot(type);
        const std::int32_t x = convoy.GetPosition().x + convoy.GetPicturePosition().x - hotspot.x + frame.Width() / 2;
        const std::int32_t y = convoy.GetPosition().y + convoy.GetPicturePosition().y - hotspot.y + frame.Height() - 3;
        EXPECT_NE(at(x, y), kSampleSea & 0xFFFFFFu) << "the ship";
    }
}
} // namespace
