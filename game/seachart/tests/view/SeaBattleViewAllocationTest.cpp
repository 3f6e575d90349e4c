// The battle view's frame allocates nothing: 100 frames of a 20-ship battle over the quiet stand-ins, counted by
// the program's allocator while DrawScene runs.

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "Application.h"
#include "BattleViewRig.h"
#include "BattleViewWorld.h"
#include "NetGame.h"
#include "RenderData.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};
} // namespace

// Every plain form of new and delete goes through the counted malloc, so that no pair mixes two allocators.
namespace
{
void* Counted(std::size_t size) noexcept
{
    if (g_counting.load(std::memory_order_relaxed))
        g_allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size == 0 ? 1 : size);
}
} // namespace

void* operator new(std::size_t size)
{
    if (void* memory = Counted(size))
        return memory;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size)
{
    if (void* memory = Counted(size))
        return memory;
    throw std::bad_alloc();
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return Counted(size);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return Counted(size);
}

void operator delete(void* memory) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}

void operator delete[](void* memory) noexcept
{
    std::free(memory);
}

void operator delete[](void* memory, std::size_t) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, const std::nothrow_t&) noexcept
{
    std::free(memory);
}

void operator delete[](void* memory, const std::nothrow_t&) noexcept
{
    std::free(memory);
}

namespace
{
class CAllocationApplication : public NK2dLib::CApplication
{
public:
    std::int32_t GetScreenWidth() override { return 1024; }
    std::int32_t GetScreenHeight() override { return 768; }
};

TEST(SeaBattleViewAllocationTest, AFrameAllocatesNothing)
{
    World::Reset();
    NetGame net;
    SetNetGame(&net);
    net.SetLocalTraderIndex(0);
    CAllocationApplication application;
    NK2dLib::CApplication* saved = std::exchange(NK2dLib::g_pApplication, &application);
    {
        NBattleViewRig::CBattleViewRig rig;
        rig.log.quiet = true;
        SeaBattle& battle = NBattleViewRig::MakeSeaBattle(20);
        CSeaBattleView view("SeaBattleView", nullptr, -1);
        view.SetVisible(true);
        ASSERT_TRUE(view.SetBattle(battle.battleIndex));
        NK2dLib::CRenderData context(&rig.renderer2D, rig.renderer3D.get(), nullptr, 0, 0);
        // The first frame may still make the device's own programs; the view's frames after it make nothing.
        view.DrawScene(&context);
        long frames = 0;
        for (int frame = 0; frame < 100; ++frame)
        {
            g_counting = true;
            view.DrawScene(&context);
            g_counting = false;
            frames += g_allocations.exchange(0);
        }
        EXPECT_EQ(0, frames);
        EXPECT_NE(0, battle.listenerX) << "the frames ran";
    }
    NK2dLib::g_pApplication = saved;
    SetNetGame(nullptr);
    World::Reset();
    ShipSelectionOverlays::Get().Activate(ShipSelectionOverlays::Off, 0, 0, 0, 0);
}
} // namespace
