// A battle drawn by the sea-battle view every step and the same battle on a machine that shows nothing, fed the
// one command stream: their obstacle grids stay byte for byte the same at every tick, since only the battle
// itself fills its grid.

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "Application.h"
#include "BattleDeterminism.h"
#include "BattleViewRig.h"
#include "RenderData.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

namespace
{
using namespace NBattleDeterminism;
using Grid = std::array<std::uint8_t, SeaBattleBase::GridSide * SeaBattleBase::GridSide>;

constexpr int kFrames = 200;

class CGridApplication : public NK2dLib::CApplication
{
public:
    std::int32_t GetScreenWidth() override { return 1024; }
    std::int32_t GetScreenHeight() override { return 768; }
};

// The view over the rig's stand-ins: made and given the battle before the fight, one frame drawn then and
// before every step, destroyed after the run.
class CDrawnView : public IBattleView
{
public:
    explicit CDrawnView(NBattleViewRig::CBattleViewRig& rig) : m_rig(rig) {}
    void Show(SeaBattle& battle) override
    {
        m_view = std::make_unique<CSeaBattleView>("SeaBattleView", nullptr, -1);
        m_view->SetVisible(true);
        EXPECT_TRUE(m_view->SetBattle(battle.battleIndex));
        Draw();
    }
    void BeforeStep(SeaBattle&, int) override { Draw(); }
    void Hide() override { m_view.reset(); }
    int frames = 0;

private:
    void Draw()
    {
        NK2dLib::CRenderData context(&m_rig.renderer2D, m_rig.renderer3D.get(), nullptr, 0, 0);
        const std::size_t before = m_rig.log.size();
        m_view->DrawScene(&context);
        if (std::find(m_rig.log.begin() + static_cast<std::ptrdiff_t>(before), m_rig.log.end(), "water.Render") !=
            m_rig.log.end())
            ++frames;
        m_rig.log.clear();
    }

    NBattleViewRig::CBattleViewRig& m_rig;
    std::unique_ptr<CSeaBattleView> m_view;
};

class SeaBattleViewGridTest : public CBattleRuns
{
protected:
    void SetUp() override
    {
        CBattleRuns::SetUp();
        m_saved = std::exchange(NK2dLib::g_pApplication, &m_application);
        m_rig = std::make_unique<NBattleViewRig::CBattleViewRig>();
        m_old = std::filesystem::current_path();
        m_dir = std::filesystem::temp_directory_path() / ("battle_view_grid_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_dir / "Collisionmaps");
        std::filesystem::current_path(m_dir);
        // The town's coast: land from map row 40 on, with a bay cut into it.
        std::vector<char> map(4096, 0);
        for (int row = 40; row < 64; ++row)
            for (int column = 0; column < 64; ++column)
                map[row * 64 + column] = row < 50 && column > 20 && column < 30 ? 0 : 1;
        std::ofstream(m_dir / "Collisionmaps" / "Town0.raw", std::ios::binary).write(map.data(), 4096);
    }
    void TearDown() override
    {
        std::filesystem::current_path(m_old);
        std::filesystem::remove_all(m_dir);
        m_rig.reset();
        NK2dLib::g_pApplication = m_saved;
        CBattleRuns::TearDown();
    }

    CGridApplication m_application;
    NK2dLib::CApplication* m_saved = nullptr;
    std::unique_ptr<NBattleViewRig::CBattleViewRig> m_rig;
    std::filesystem::path m_old, m_dir;
};

TEST_F(SeaBattleViewGridTest, AShownAndAnUnshownBattleKeepTheSameGridAtEveryTick)
{
    for (const bool town : {true, false})
    {
        SCOPED_TRACE(town ? "town battle" : "open sea");
        std::vector<Grid> shownGrids;
        std::vector<Grid> unshownGrids;
        CDrawnView view(*m_rig);
        const Outcome shown = Run(town, nullptr, &view, kFrames, false,
                                  [&](const SeaBattle& b, int) { shownGrids.push_back(b.obstacleGrid); });
        const Outcome unshown = Run(town, &shown.issued, nullptr, kFrames, false,
                                    [&](const SeaBattle& b, int) { unshownGrids.push_back(b.obstacleGrid); });
        ASSERT_EQ(kFrames, shown.steps) << "the fight lasts the frames";
        EXPECT_EQ(kFrames + 1, view.frames) << "the view drew before the fight and before every step";
        ASSERT_EQ(shownGrids.size(), unshownGrids.size());
        ASSERT_EQ(static_cast<std::size_t>(kFrames + 1), shownGrids.size());
        for (std::size_t tick = 0; tick < shownGrids.size(); ++tick)
            ASSERT_TRUE(shownGrids[tick] == unshownGrids[tick]) << "tick " << tick;
        const auto land = std::count(shownGrids.back().begin(), shownGrids.back().end(), 1);
        if (town)
        {
            EXPECT_GT(land, 10000) << "the town's coast is in the grid";
        }
        else
        {
            for (const Grid& grid : shownGrids)
                ASSERT_EQ(0, std::count_if(grid.begin(), grid.end(), [](std::uint8_t cell) { return cell != 0; }))
                    << "the open sea stays water";
        }
        ExpectSameWorld(shown, unshown);
    }
}
} // namespace
