// The battle view's camera on the screen: the ships' stand-in draws a 4 × 4 quad at the followed ship's scene point
// through the device's transforms, and the quad lands where BattleToScreen puts the ship. A failed comparison (or
// the SEABATTLE_VIEW_PNG variable) writes the frame as a PNG into a folder of this process's.

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "Application.h"
#include "BattleShip.h"
#include "BattleViewRig.h"
#include "BattleViewWorld.h"
#include "Konvoi.h"
#include "NetGame.h"
#include "PngWriter.h"
#include "RenderData.h"
#include "Schiff.h"
#include "SeaBattle.h"
#include "World.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>

namespace
{
constexpr int kWidth = 1024;
constexpr int kHeight = 768;
// The sea scene's depth per battle unit of y.
constexpr float kSceneDepth = 1.3888888f;

class CPictureApplication : public NK2dLib::CApplication
{
public:
    std::int32_t GetScreenWidth() override { return kWidth; }
    std::int32_t GetScreenHeight() override { return kHeight; }
};

class SeaBattleViewPictureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        World::Reset();
        SetNetGame(&m_net);
        m_net.SetLocalTraderIndex(0);
        m_savedApplication = std::exchange(NK2dLib::g_pApplication, &m_application);
        m_rig = std::make_unique<NBattleViewRig::CBattleViewRig>(kWidth, kHeight);
        ASSERT_TRUE(ND3D8Test::KeepPresentedImage(m_rig->Device(), true));
    }
    void TearDown() override
    {
        m_view.reset();
        m_rig.reset();
        NK2dLib::g_pApplication = m_savedApplication;
        SetNetGame(nullptr);
        World::Reset();
        ShipSelectionOverlays::Get().Activate(ShipSelectionOverlays::Off, 0, 0, 0, 0);
    }

    // An open-sea battle with one ship of the local trader at (x, y).
    static SeaBattle& MakeBattle(std::int32_t x, std::int32_t y)
    {
        SeaBattle& battle = NBattleViewRig::MakeSeaBattle(1);
        battle.GetShip(0)->SetPosition(x, y, 0);
        return battle;
    }

    // The quad at the ship's scene point, 4 × 4 pixels at the view's zoom.
    void DrawQuadAt(const BattleShip& ship)
    {
        IDirect3DDevice8* device = m_rig->Device();
        const float x = static_cast<float>(ship.x) / 65536.0f;
        const float z = static_cast<float>(ship.y) / 65536.0f * kSceneDepth;
        NBattleViewRig::DrawSquareAt(device, x, z, 2.0f * m_view->GetZoom());
    }

    // One frame of the view, presented; the lit pixels' centre.
    bool Frame(float& cx, float& cy, const std::string& name)
    {
        IDirect3DDevice8* device = m_rig->Device();
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        device->BeginScene();
        NK2dLib::CRenderData context(&m_rig->renderer2D, m_rig->renderer3D.get(), nullptr, 0, 0);
        m_view->DrawScene(&context);
        device->EndScene();
        device->Present(nullptr, nullptr, nullptr, nullptr);
        int left = kWidth, right = -1, top = kHeight, bottom = -1;
        std::vector<std::uint8_t> bgra(static_cast<std::size_t>(kWidth) * kHeight * 4);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
            {
                const D3DCOLOR pixel = ND3D8Test::PresentedPixel(device, x, y) | 0xFF000000;
                std::memcpy(&bgra[(static_cast<std::size_t>(y) * kWidth + x) * 4], &pixel, 4);
                if ((pixel & 0x00FFFFFF) != 0x00FFFFFF)
                    continue;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        if (std::getenv("SEABATTLE_VIEW_PNG"))
            WritePng(name, bgra);
        if (right < 0)
            return false;
        cx = (static_cast<float>(left) + static_cast<float>(right) + 1.0f) / 2.0f;
        cy = (static_cast<float>(top) + static_cast<float>(bottom) + 1.0f) / 2.0f;
        m_bgra = std::move(bgra);
        return true;
    }

    static std::string WritePng(const std::string& name, const std::vector<std::uint8_t>& bgra)
    {
        const std::filesystem::path folder =
            std::filesystem::temp_directory_path() / ("seabattle_view_" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        const std::string path = (folder / (name + ".png")).string();
        NPngWriter::Write(path, kWidth, kHeight, bgra);
        return path;
    }

    NetGame m_net;
    CPictureApplication m_application;
    NK2dLib::CApplication* m_savedApplication = nullptr;
    std::unique_ptr<NBattleViewRig::CBattleViewRig> m_rig;
    std::unique_ptr<CSeaBattleView> m_view;
    std::vector<std::uint8_t> m_bgra;
};

TEST_F(SeaBattleViewPictureTest, TheFollowedShipIsDrawnWhereBattleToScreenPutsIt)
{
    struct SCase
    {
        int level;
        std::int32_t x, y;
    };
    // From the foot of the area to its top, where a mapping by any other factor of depth than the tilt's misses by
    // several pixels.
    const SCase cases[] = {{2, 500, 420},   {2, 3000, 500},  {4, 1500, 800},  {4, 6000, 820},
                           {0, 2500, 7500}, {2, 4000, 6000}, {4, 7000, 7100}, {3, 1200, 3900}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.level) + " at " + std::to_string(c.x) + ", " + std::to_string(c.y));
        m_view.reset();
        World::Reset();
        SeaBattle& battle = MakeBattle(c.x, c.y);
        m_view = std::make_unique<CSeaBattleView>("SeaBattleView", nullptr, -1);
        m_view->SetVisible(true);
        ASSERT_TRUE(m_view->SetBattle(battle.battleIndex));
        while (m_view->GetTargetZoomLevel() != c.level)
        {
            if (m_view->GetTargetZoomLevel() < c.level)
                m_view->ZoomOut();
            else
                m_view->ZoomIn();
            while (m_view->AnimateZoom())
            {
            }
        }
        ASSERT_FLOAT_EQ(CSeaBattleView::kZoomLevels[static_cast<std::size_t>(c.level)], m_view->GetZoom());
        m_rig->facade.ships.onRender = [&] { DrawQuadAt(*battle.GetShip(0)); };
        const std::string name = "level" + std::to_string(c.level) + "_" + std::to_string(c.x);
        float cx = 0.0f;
        float cy = 0.0f;
        ASSERT_TRUE(Frame(cx, cy, name)) << "no quad drawn";
        float sx = 0.0f;
        float sy = 0.0f;
        m_view->BattleToScreen(*battle.GetShip(0), sx, sy);
        const bool near = std::abs(cx - sx) <= 1.0f && std::abs(cy - sy) <= 1.0f;
        EXPECT_TRUE(near) << "quad at (" << cx << ", " << cy << "), BattleToScreen (" << sx << ", " << sy
                          << "); frame written to " << (near ? std::string() : WritePng(name, m_bgra));
        m_rig->facade.ships.onRender = nullptr;
    }
}
} // namespace
