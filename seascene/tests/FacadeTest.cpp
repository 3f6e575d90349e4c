// The scene facade and its parts in this process, without an engine.
#include "EngineBinding.h"
#include "EngineLinks.h"
#include "GanAutoPtr.h"
#include "GantrovaExtension.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace
{
// True only when all seven pointers are null, so a single link left set makes it false. A pointer
// added to SEngineLinks must be added here too, or the tests below would miss it.
bool LinksNull(const SEngineLinks& links)
{
    return !links.errorTable && !links.graphics && !links.renderer2D && !links.renderer3D && !links.resrcManager &&
           !links.worldManager && !links.soundManager;
}

std::uintptr_t AddressOf(const void* address)
{
    // As integers the addresses can be ordered with less and greater, which the language leaves
    // unspecified for pointers to unrelated objects.
    return reinterpret_cast<std::uintptr_t>(address);
}
} // namespace

TEST(GantrovaExtensionFacadeTest, EachGetterKeepsItsAddress)
{
    CGantrovaExtension facade;
    CClouds* clouds = facade.Clouds();
    CCoast* coast = facade.Coast();
    CFlagger* flagger = facade.Flagger();
    CKView* kView = facade.KView();
    CShips* ships = facade.Ships();
    CWater* water = facade.Water();
    for (int call = 0; call < 3; ++call)
    {
        EXPECT_EQ(clouds, facade.Clouds());
        EXPECT_EQ(coast, facade.Coast());
        EXPECT_EQ(flagger, facade.Flagger());
        EXPECT_EQ(kView, facade.KView());
        EXPECT_EQ(ships, facade.Ships());
        EXPECT_EQ(water, facade.Water());
    }
    // The parts live inside the facade, in the order clouds, coast, flagger, map view, ships, water.
    const std::uintptr_t begin = AddressOf(&facade);
    // One past the facade's last byte, hence the strict comparison against it below.
    const std::uintptr_t end = begin + sizeof facade;
    const std::uintptr_t order[] = {AddressOf(clouds), AddressOf(coast), AddressOf(flagger),
                                    AddressOf(kView),  AddressOf(ships), AddressOf(water)};
    for (std::size_t i = 0; i < std::size(order); ++i)
    {
        // Strictly greater, so even the clouds may not sit at offset 0 of the facade.
        EXPECT_GT(order[i], begin) << i;
        EXPECT_LT(order[i], end) << i;
        // The first entry has no predecessor to compare with.
        if (i > 0)
        {
            EXPECT_GT(order[i], order[i - 1]) << i;
        }
    }
}

TEST(GantrovaExtensionFacadeTest, TheShipsKnowTheFlaggerFromTheStart)
{
    auto facade = std::make_unique<CGantrovaExtension>();
    EXPECT_EQ(facade->Flagger(), facade->Ships()->Flagger());
    // Each facade's own.
    auto other = std::make_unique<CGantrovaExtension>();
    // Both facades are alive at once here, so their flaggers must differ in address; had the first
    // been destroyed, its memory could be reused and the inequality below would mean nothing.
    EXPECT_EQ(other->Flagger(), other->Ships()->Flagger());
    EXPECT_NE(facade->Ships()->Flagger(), other->Ships()->Flagger());
}

TEST(GantrovaExtensionFacadeTest, AFacadeLivesWithoutAnEngine)
{
    // The links are shared by the whole process, so a test that left one set would spoil this one;
    // the assertion stops here instead of reporting misleading failures later.
    ASSERT_TRUE(LinksNull(NGantrovaExtension::EngineLinks()));
    ASSERT_EQ(nullptr, NGantrovaExtension::CurrentFacade());
    {
        // The inner scope runs the destructor before the last two checks, which cover the links
        // after destruction.
        CGantrovaExtension facade;
        EXPECT_TRUE(LinksNull(NGantrovaExtension::EngineLinks()));
    }
    EXPECT_TRUE(LinksNull(NGantrovaExtension::EngineLinks()));
    EXPECT_EQ(nullptr, NGantrovaExtension::CurrentFacade());
}

// Without an engine the parts that need one say so before they touch anything; the rest keep their values,
// and drawing before anything is loaded or handed over draws nothing.
TEST(GantrovaExtensionFacadeTest, PartsWithoutAnEngineSaySo)
{
    ASSERT_TRUE(LinksNull(NGantrovaExtension::EngineLinks()));
    CGantrovaExtension facade;
    // Each lambda holds the facade by reference and runs only when the loop calls it, so building
    // the table throws nothing.
    const std::pair<const char*, std::function<void()>> needing[] = {
        {"CCoast::Build", [&] { facade.Coast()->Build("Run\\Kueste.vyr"); }},
        {"CCoast::LoadTriangles", [&] { facade.Coast()->LoadTriangles("a", "b"); }},
        {"CKView::Load", [&] { facade.KView()->Load("map\\", 640, 480, 20); }},
        {"CKView::RenderTreasureMap", [&] { facade.KView()->RenderTreasureMap(0, 0); }},
        {"CKView::CreateArrow", [&] { facade.KView()->CreateArrow(0, 0, 0, 0); }},
    };
    for (const auto& [name, call] : needing)
        EXPECT_THROW(call(), std::logic_error) << name;
    EXPECT_EQ(0, facade.KView()->CacheSize());
    // Six triangles give 4 parts in the coast's own test, two fewer than the triangles, so an
    // empty coast gives 0 - 2 = -2.
    EXPECT_EQ(-2, facade.Coast()->PartCount());
    EXPECT_NO_THROW(facade.Coast()->SetClock(1));
    EXPECT_NO_THROW(facade.Coast()->Render());
    EXPECT_NO_THROW(facade.Coast()->Release());
    EXPECT_NO_THROW(facade.KView()->Render(0, 0));
    facade.KView()->SetMode(1);
    facade.KView()->SetPosition(3, 4);
    EXPECT_EQ(3.0f, facade.KView()->LightPosition()[0]);
    std::uint32_t pixels[CClouds::kPixels] = {};
    EXPECT_FALSE(facade.Clouds()->Update(pixels, 0)) << "no map before Create";
    EXPECT_NO_THROW(facade.Flagger()->Reserved1());
    // Nothing is held before the first sail is drawn, so there is nothing to give back.
    EXPECT_NO_THROW(facade.Flagger()->RebuildTextures());
    EXPECT_NO_THROW(facade.Coast()->Unused(1, 2));
}

TEST(GantrovaExtensionFacadeTest, TheLastReleaseTakesTheLinksAway)
{
    // A copy, so the later calls cannot change it and the last line can put the former links back.
    const NGantrova::SGanAutoPtrLinks saved = NGantrova::GanAutoPtrLinks();
    int marker = 0;
    // A reference, not a copy: the null check after the release must see the shared links
    // themselves.
    SEngineLinks& links = NGantrovaExtension::EngineLinks();
    // The address of a local int is merely non-null here; nothing may be called through these
    // pointers.
    links.errorTable = reinterpret_cast<CErrorDataBase*>(&marker);
    links.worldManager = reinterpret_cast<CWorldManager*>(&marker);
    links.soundManager = reinterpret_cast<CSoundManager*>(&marker);
    // The smart pointer's links are stored separately, so they are set as well to show that the
    // release clears both.
    NGantrova::SetGanAutoPtrLinks(links.worldManager, links.errorTable);
    // Unmatched, as after a failed start: nothing is bound and everything is cleared.
    NGantrovaExtension::ReleaseEngine();
    EXPECT_TRUE(LinksNull(links));
    EXPECT_EQ(nullptr, NGantrova::GanAutoPtrLinks().worldManager);
    // A failed EXPECT carries on, so the links are still restored below; an ASSERT would return
    // first.
    EXPECT_EQ(nullptr, NGantrova::GanAutoPtrLinks().errorTable);
    NGantrova::SetGanAutoPtrLinks(saved.worldManager, saved.errorTable);
}
