/*
 * Checks a building button that draws up to two extra animations, signals the mouse leaving it and
 * can take a hit mask. SetUp writes a page of solid parts and the animation texts, and
 * OwnAnimation compiles those and patches the resulting bytes. Building loads an 80 by 60 button
 * from an in-memory record; the tests send it mouse and draw messages and compare the recorded
 * blits as text, with ExtraBlits keeping those from the extras page. The building is drawn at 100,
 * 50 throughout, so an expected position is that corner plus the animation's offset plus the
 * cell's own.
 */
#include "k2d/Src/Messages.h"

#include "TownBuilding.h"

#include "Animation.h"
#include "ButtonFixture.h"
#include "ByteWriter.h"
#include "NamedObjectRegistry.h"
#include "PartMapperException.h"
#include "ResourceFileNames.h"

#include <memory>

using namespace NK2dLib;

namespace
{
class TownBuildingTest : public ButtonFixture
{
protected:
    void SetUp() override
    {
        ButtonFixture::SetUp();
        // Smoke of two cells, its second stretched along the top, and a flag of one.
        m_extras = WriteSolidPage(
            "extras",
            {{"smoke_left", 8, 6, 0xFF404040u}, {"smoke_top", 8, 6, 0xFF808080u}, {"flag", 6, 4, 0xFFFF0000u}});
        // In each cell the second number is the part's place on the page and the next two its
        // position in the frame. The smoke's second cell is part 1 at x = 8, the flag is part 2 at
        // 0, 0.
        WriteFile("extras_own.ini", "[ANIM1]\nTimers=extras_timers.ini\nTimerIDs=1\nCount=1\n"
                                    "Frame0=1 0 0 0 0 8 6 0,1 1 8 0 0 8 6 0\n"
                                    "[ANIM2]\nTimers=extras_timers.ini\nTimerIDs=1\nCount=1\nFrame0=1 2 0 0 0 6 4 0\n");
        WriteFile("extras_timers.ini", "[TIMER1]\nCount=1\nTimes=100\n");
        m_names.SetTextureBaseName("extras.ini");
        m_smoke = std::make_unique<CAnimation>("Smoke", nullptr);
        m_flag = std::make_unique<CAnimation>("Flag", nullptr);
        // A fatal failure in SetUp keeps the test body from running, so no test works with an
        // animation that did not load.
        ASSERT_TRUE(m_smoke->Load(OwnAnimation(1, 30, 6).c_str()));
        ASSERT_TRUE(m_flag->Load(OwnAnimation(2, 6, 4).c_str()));
    }
    // The screen's animations go before the engine's manager does.
    void TearDown() override
    {
        m_smoke.reset();
        m_flag.reset();
        ButtonFixture::TearDown();
    }
    // The compiled animation with the frame size (30 x 6 for the smoke) in its header and every cell but the
    // first stretched across, as the game's own animation files have them.
    std::string OwnAnimation(std::int32_t id, std::int32_t width, std::int32_t height)
    {
        char path[CResourceFileNames::kPathSize] = {};
        // Compiles the numbered animation of the text file if needed and puts the path of the
        // result into the buffer.
        EXPECT_TRUE(CResourceFileNames::EnsureAnimationFile("extras_own.ini", id, path));
        std::string bytes = ReadFile(path);
        // Overwrites four bytes in place, lowest first whatever the host's byte order: 30 becomes
        // 1E 00 00 00. It checks no bounds, so the offset must lie at least four bytes before the
        // end.
        const auto put = [&bytes](std::size_t at, std::int32_t value)
        {
            for (int i = 0; i < 4; ++i)
                bytes[at + static_cast<std::size_t>(i)] =
                    static_cast<char>(static_cast<std::uint32_t>(value) >> (8 * i));
        };
        put(16, width);
        put(20, height);
        // One frame: nine cell records of 344 bytes, then a separator and one set record of 12 bytes each.
        const std::size_t cells = bytes.size() - 12 - 12 - 9 * CAnimation::kCellRecordSize;
        // Counted back from the end of the file, the first cell starts 24 + 9 * 344 = 3120 bytes
        // before it, and the second 344 bytes further on. This holds only for a file of one frame.
        // The flag uses a single cell, so there the value lands in a record that is not drawn.
        put(cells + CAnimation::kCellRecordSize + 324, 2);
        // The id keeps the smoke and the flag in separate files, extra1.anim and extra2.anim.
        const std::string name = "extra" + std::to_string(id) + ".anim";
        WriteFile(name, bytes);
        return name;
    }
    std::unique_ptr<CTownBuilding> Building()
    {
        auto building = std::make_unique<CTownBuilding>("TV_SPA_Handel", nullptr, -1);
        CMemoryChunkStream in(Record(WriteButtonRecord(StateRecord(), 13), 80, 60));
        // A failed load is reported but does not end the test: the fatal form cannot be used in a
        // function that returns a value.
        EXPECT_TRUE(building->Load(in));
        return building;
    }
    // The blits of the extra animations' page.
    static std::vector<std::string> ExtraBlits(const std::vector<std::string>& calls)
    {
        std::vector<std::string> blits;
        // A source image stays in force until the next one is set, so a blit belongs to the latest
        // SourceImage call, even several blits back. Blits before the first such call are dropped.
        bool extra = false;
        for (const std::string& call : calls)
        {
            if (call.rfind("SourceImage ", 0) == 0)
                extra = call == "SourceImage extras.vyr";
            else if (extra && call.rfind("Blit", 0) == 0)
                blits.push_back(call);
        }
        return blits;
    }

    SSolidPage m_extras;
    std::unique_ptr<CAnimation> m_smoke;
    std::unique_ptr<CAnimation> m_flag;
};

TEST_F(TownBuildingTest, ExtraAnimationsShowAlwaysOrWhileThePointerIsOver)
{
    std::unique_ptr<CTownBuilding> building = Building();
    EXPECT_EQ(building->GetClassName(), "CTownBuilding");
    // The last argument is false for an animation shown only under the pointer and true for one
    // shown all the time. The building gets plain pointers; the fixture keeps ownership and
    // outlives it.
    building->SetExtraAnimation(0, m_smoke.get(), CScreenPoint(30, 5), false);
    building->SetExtraAnimation(1, m_flag.get(), CScreenPoint(2, 40), true);
    // A size set elsewhere goes back to the frame's: 30 wide, the stretched cell 30 - 8 = 22.
    ASSERT_TRUE(m_smoke->SetSize(70, 6));
    // The flag lands at 100 + 2 and 50 + 40. Its source starts at x = 16, behind the two smoke
    // parts of 8 pixels each.
    const std::string flag = "BlitRect 102 90 6 4 16 0 6 4";
    // The smoke's corner is 100 + 30 and 50 + 5. The stretched cell starts 8 further right and
    // fills 22 pixels from a source 8 wide.
    const std::vector<std::string> smoke = {"BlitRect 130 55 8 6 0 0 8 6", "BlitRect 138 55 22 6 8 0 8 6"};

    EXPECT_EQ(ExtraBlits(Draw(*building, 100, 50)), std::vector<std::string>{flag});
    EXPECT_FALSE(m_smoke->IsPlaying());
    EXPECT_TRUE(m_flag->IsPlaying());
    Enter(*building);
    // The smoke is expected before the flag because record 0 is drawn before record 1.
    std::vector<std::string> over = smoke;
    over.push_back(flag);
    EXPECT_EQ(ExtraBlits(Draw(*building, 100, 50)), over);
    EXPECT_TRUE(m_smoke->IsPlaying());
    Press(*building);
    EXPECT_EQ(ExtraBlits(Draw(*building, 100, 50)), std::vector<std::string>{flag}) << "pressed is not hover";
    Release(*building);
    EXPECT_EQ(ExtraBlits(Draw(*building, 100, 50)), over);
    Leave(*building);
    EXPECT_EQ(ExtraBlits(Draw(*building, 100, 50)), std::vector<std::string>{flag});
    // Disabling hides nothing that is always shown: the flag must still be drawn.
    building->SetEnabled(false);
    EXPECT_EQ(building->GetButtonState(), CButton::STATE_DISABLED);
    EXPECT_EQ(ExtraBlits(Draw(*building, 100, 50)), std::vector<std::string>{flag});

    // The state's own picture comes first, at the building's corner.
    building->SetEnabled(true);
    const std::vector<std::string> calls = Draw(*building, 100, 50);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(Only(calls, {"SourceImage", "BlitRect"}).front(), "SourceImage states.vyr");
    // The picture keeps its own 20 by 10 pixels although the building's rectangle is 80 by 60.
    EXPECT_EQ(Only(calls, {"BlitRect"}).front(), "BlitRect 100 50 20 10 0 0 20 10");
}

TEST_F(TownBuildingTest, OnlyTheTwoRecordsCanBeFilled)
{
    std::unique_ptr<CTownBuilding> building = Building();
    building->SetExtraAnimation(1, m_flag.get(), CScreenPoint(2, 40), true);
    // One past the last record and one before the first. Both calls must be ignored: record 0
    // stays empty and record 1 keeps the flag.
    for (std::int32_t index : {2, -1})
        building->SetExtraAnimation(index, m_smoke.get(), CScreenPoint(0, 0), true);
    EXPECT_EQ(building->GetExtraAnimation(0), nullptr);
    EXPECT_EQ(building->GetExtraAnimation(1), m_flag.get());
    EXPECT_EQ(ExtraBlits(Draw(*building, 100, 50)), std::vector<std::string>{"BlitRect 102 90 6 4 16 0 6 4"});
}

TEST_F(TownBuildingTest, MouseLeftFollowsTheButtonsOwnLeave)
{
    std::unique_ptr<CTownBuilding> building = Building();
    std::vector<std::int32_t> states;
    // The handler notes the state at the moment of the signal, which shows whether the button had
    // already changed by then.
    const SigC::ScopedConnection left =
        building->MouseLeft.connect([&] { states.push_back(building->GetButtonState()); });
    Enter(*building);
    EXPECT_TRUE(states.empty());
    Leave(*building);
    EXPECT_EQ(states, std::vector<std::int32_t>{CButton::STATE_NEUTRAL}) << "raised once the button is neutral again";
}

TEST_F(TownBuildingTest, WithoutAMaskTheWholeRectangleTakesTheMouse)
{
    std::unique_ptr<CTownBuilding> building = Building();
    EXPECT_FALSE(building->HasMask());
    // Points are relative to the building, so in 80 by 60 pixels 79, 59 is the last one inside.
    for (const CScreenPoint& point : {CScreenPoint(0, 0), CScreenPoint(79, 59), CScreenPoint(40, 30)})
    {
        CHitTestMessage hit(point);
        building->HandleMessage(hit);
        EXPECT_EQ(hit.hit, 1) << point.x << " " << point.y;
    }
}

// A page held as an engine texture has no picture to read the mask from; the building used to read one anyway.
TEST_F(TownBuildingTest, AMaskOnATexturePageLeavesTheBuildingWithoutOne)
{
    const SSolidPage held = WriteSolidPage("held", {{"house", 4, 4, 0xFFFFFFFFu}}, {.asTexture = true});
    std::unique_ptr<CTownBuilding> building = Building();
    building->SetHitMask("house");
    EXPECT_FALSE(building->HasMask());
    EXPECT_EQ(building->GetMaskSize(), CScreenPoint(0, 0));
    EXPECT_NE(m_sink.lines.find("CTownBuilding::SetHitMask: house"), std::string::npos) << m_sink.lines;
    EXPECT_EQ(g_pNamedObjectRegistry->Acquire(nullptr, held.file.c_str(), 0), nullptr) << "the page went back";
    // This point is inside the building but far outside the 4 by 4 part, so a hit shows that the
    // whole rectangle counts again.
    CHitTestMessage hit(CScreenPoint(70, 50));
    building->HandleMessage(hit);
    EXPECT_EQ(hit.hit, 1);

    // An unknown part name is an exception for the caller, whereas a page without a readable
    // picture is only logged.
    EXPECT_THROW(building->SetHitMask("no such part"), CPartMapperException);
}
} // namespace
