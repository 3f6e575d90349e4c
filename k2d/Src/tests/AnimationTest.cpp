/*
 * Follows an animation from its ini description to the screen. BuildAnimationData() turns the
 * description, its timers and the texture pages into one binary block, EnsureAnimationFile() keeps
 * that block as a file, and Load() or ParseData() reads it back into a timeline and frames of nine
 * cells. Tests then size, draw, copy and play the result against a recording renderer and
 * hand-driven timers. The texture page is shared through the registry, so its reference count
 * shows whether cells were acquired and released in balance.
 */
#include "Animation.h"
#include "ExceptionTexIdxOOB.h"
#include "ExceptionTimeScale.h"
#include "FakeRenderer2D.h"
#include "PartMapperException.h"
#include "RenderData.h"
#include "ResourceFixture.h"
#include "SafeWrite.h"
#include "TexturePage.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace NK2dLib;
namespace fs = std::filesystem;

namespace
{
// Nine 10 x 10 parts of one page, laid out as a nine-patch of 30 x 30.
const char kPages[] = "[TEX1]\nTextureFile=pics\\nine.tga\nCount=9\n"
                      "OffsetNSize0=0 0 10 10\nOffsetNSize1=10 0 10 10\nOffsetNSize2=20 0 10 10\n"
                      "OffsetNSize3=0 10 10 10\nOffsetNSize4=10 10 10 10\nOffsetNSize5=20 10 10 10\n"
                      "OffsetNSize6=0 20 10 10\nOffsetNSize7=10 20 10 10\nOffsetNSize8=20 20 10 10\n";

// Cells are separated by commas and numbered row by row, three to a row. Cell 5 gets column 5 % 3
// = 2 and row 5 / 3 = 1, so it sits at 20, 10 and reads "1 5 20 10 0 10 10 0".
std::string NineCells()
{
    std::string frame;
    for (int c = 0; c < 9; ++c)
    {
        const int x = (c % 3) * 10;
        const int y = (c / 3) * 10;
        frame += (c ? "," : "") + std::string("1 ") + std::to_string(c) + " " + std::to_string(x) + " " +
                 std::to_string(y) + " 0 10 10 0";
    }
    return frame;
}

// Sections 1 and 2 are usable; the others each have an obstacle. Section 3 asks for part 9 of a
// page with parts 0 to 8, 4 uses two zero times, 5 has no Count and 6 names a timer that does not
// exist. Tests refer to these by id, so a change here reaches several of them.
std::string AnimationIni()
{
    return "[ANIM1]\nTimers=timers.ini\nTimerIDs=1\nCount=2\nFrame0=1 0 0 0 0 10 10 0\nFrame1=" + NineCells() +
           "\n[ANIM2]\nTimers=\"timers.ini\" other\nTimerIDs=2\nCount=1\nFrame0=" + NineCells() +
           "\n[ANIM3]\nTimers=timers.ini\nTimerIDs=1\nCount=1\nFrame0=1 9 0 0 0 10 10 0\n"
           "[ANIM4]\nTimers=timers.ini\nTimerIDs=3\nCount=2\n"
           "[ANIM5]\nTimers=timers.ini\nTimerIDs=1\n"
           "[ANIM6]\nTimers=timers.ini\nTimerIDs=9\nCount=1\n";
}

// One cell record as the format lays it out.
void PutCell(CByteWriter& out, const std::string& name, std::int32_t index, std::uint32_t sequence, std::int32_t x,
             std::int32_t y, std::int32_t w, std::int32_t h)
{
    // Padding the name with zeros to 260 bytes keeps the fields after it at fixed places. The
    // index lies at 4 + 260 + 36 = 300, the sequence number at 304 and the two flag words at 324
    // and 328, offsets that later tests patch directly. The whole record is 344 bytes.
    std::string field = name;
    field.resize(260, '\0');
    out.U32(344);
    out.Bytes(field.data(), 260);
    out.Zeros(36);
    out.I32(index);
    out.U32(sequence);
    out.I32(x);
    out.I32(y);
    out.I32(w);
    out.I32(h);
    out.U32(0);
    out.U32(0);
    out.U8(1);
    out.Zeros(11);
}

class AnimationTest : public CResourceFixture
{
protected:
    // The page and timer files have to exist before a test builds an animation.
    // BuildAnimationData() is given just the animation file, so the page description has to be
    // announced through m_names.
    void SetUp() override
    {
        CResourceFixture::SetUp();
        WriteFile("pics/nine.tga", ImageStub());
        WriteFile("scripts/pages.ini", kPages);
        WriteFile("scripts/anim.ini", AnimationIni());
        WriteFile("timers.ini", "[TIMER1]\nCount=2\nTimes=100 250\n[TIMER2]\nCount=1\nTimes=0\n"
                                "[TIMER3]\nCount=2\nTimes=0 0\n");
        m_names.SetTextureBaseName("scripts/pages.ini");
    }

    // Takes ownership of the returned block and copies it into a vector. A null block becomes an
    // empty vector, so callers test empty().
    std::vector<std::uint8_t> Build(std::int32_t id)
    {
        std::uint32_t size = 0;
        const std::unique_ptr<std::uint8_t[]> block(CAnimation::BuildAnimationData("scripts/anim.ini", id, size));
        if (!block)
            return {};
        return std::vector<std::uint8_t>(block.get(), block.get() + size);
    }
    // The page the animation's cells come from, with its registry count as it stands.
    CTexturePage* Page()
    {
        // Acquire and release cancel out, so the count a test reads is that of the other holders.
        // The returned pointer is not owned: callers keep a loaded animation alive while they use
        // it.
        CResource* page = m_registry->Acquire(nullptr, "scripts/pages.ini.00000001", 0);
        if (page)
            m_registry->Release(page);
        return static_cast<CTexturePage*>(page);
    }
    // Goes through the compiled file as a caller would, not through Build(). It uses EXPECT_TRUE
    // because the ASSERT macros need a function that returns void.
    std::unique_ptr<CAnimation> Loaded(std::int32_t id)
    {
        char path[260] = {};
        EXPECT_TRUE(CResourceFileNames::EnsureAnimationFile("scripts/anim.ini", id, path));
        auto animation = std::make_unique<CAnimation>("anim", nullptr);
        EXPECT_TRUE(animation->Load(path));
        return animation;
    }
};

// Spells out the whole format byte by byte, so that a change of layout shows up here even if the
// reader and the writer change together.
TEST_F(AnimationTest, TheBlockHoldsOneCellRecordPerCellOfEveryFrame)
{
    const std::vector<std::uint8_t> block = Build(1);
    CByteWriter expected;
    // Eight bytes take in the terminating zero of the seven-letter tag. With the size, the frame
    // count and 16 zeros the header comes to 32 bytes.
    expected.Bytes("SH_ANIM", 8);
    expected.U32(32);
    expected.I32(2);
    expected.Zeros(16);
    // Timeline: two steps of 100 and 150 ms showing frames 0 and 1, forward, no loop.
    expected.U32(24);
    expected.U32(2);
    expected.U32(1);
    expected.U32(0);
    expected.Zeros(8);
    for (std::uint32_t s = 0; s < 2; ++s)
    {
        expected.U32(32);
        // TIMER1 lists the times 100 and 250, so the second frame lasts 150.
        expected.U32(s == 0 ? 100 : 150);
        expected.U32(s);
        expected.U32(0);
        expected.U32(0);
        expected.I32(-1);
        expected.Zeros(8);
    }
    expected.U32(12);
    expected.Zeros(8);
    PutCell(expected, "pics\\nine.tga.00000000", 0, 0, 0, 0, 10, 10);
    // A frame takes nine records whatever it uses. Frame 0 has one cell, so eight blank records
    // follow to keep the start of frame 1 computable.
    expected.Zeros(8 * 344);
    // The sequence number runs on across frames and counts present cells: frame 0 used 0, so frame
    // 1 has 1 to 9.
    for (int c = 0; c < 9; ++c)
        PutCell(expected, "pics\\nine.tga.0000000" + std::to_string(c), c, static_cast<std::uint32_t>(c + 1),
                (c % 3) * 10, (c / 3) * 10, 10, 10);
    expected.U32(12);
    expected.Zeros(8);
    // After a second separator comes one 12-byte record per frame.
    for (int s = 0; s < 2; ++s)
    {
        expected.U32(12);
        expected.Zeros(8);
    }
    EXPECT_EQ(block, expected.Data());
}

// Covers the two ways a build can fail: a null block, which also makes EnsureAnimationFile()
// return false, and an exception for steps that cannot form a timeline.
TEST_F(AnimationTest, DescriptionsThatCannotBeBuiltGiveNoBlockAndNoFile)
{
    // A timer id without its section, a missing count, a negative id.
    for (std::int32_t id : {6, 5, -1})
    {
        SCOPED_TRACE(id);
        EXPECT_TRUE(Build(id).empty());
        char path[260] = {};
        EXPECT_FALSE(CResourceFileNames::EnsureAnimationFile("scripts/anim.ini", id, path));
        EXPECT_FALSE(fs::exists(path));
    }
    // Frames of zero duration are endless: the second one cannot follow the first.
    EXPECT_THROW(Build(4), CExceptionTimeScale);
}

// The Timers value holds a quoted name followed by another word, and the quoted part is what gets
// opened. The time 0 becomes kEndless, so 100 seconds later the animation is still playing frame
// 0.
TEST_F(AnimationTest, AQuotedTimerFileAndAZeroDurationGiveAnEndlessStep)
{
    std::unique_ptr<CAnimation> animation = Loaded(2);
    const SAnimationStep* step = animation->GetController().GetFirstStep();
    EXPECT_EQ(step->duration, SAnimationStep::kEndless);
    animation->Play(true);
    m_timers.Update(100000);
    EXPECT_EQ(animation->GetCurrentFrame(), 0);
    EXPECT_TRUE(animation->IsPlaying());
}

// Corners keep their size and the middle column and row take the rest: at 100 x 50 that is 100 -
// 20 = 80 across and 50 - 20 = 30 down.
TEST_F(AnimationTest, SetSizeLaysEveryCellOutByTheNinePatchTable)
{
    std::unique_ptr<CAnimation> animation = Loaded(1);
    ASSERT_EQ(animation->GetFrameCount(), 2);
    CScreenRect minimum;
    animation->GetMinimumSize(minimum);
    EXPECT_EQ(minimum.right, 10); // frame 0 is one cell wide
    EXPECT_EQ(minimum.bottom, 10);
    ASSERT_TRUE(animation->SetSize(100, 50));
    struct SCell
    {
        std::int32_t x, y, w, h;
    } table[9] = {{0, 0, 10, 10},   {10, 0, 80, 10}, {90, 0, 10, 10},  {0, 10, 10, 30}, {10, 10, 80, 30},
                  {90, 10, 10, 30}, {0, 40, 10, 10}, {10, 40, 80, 10}, {90, 40, 10, 10}};
    const CAnimation::SFrameLayout& layout = animation->GetLayout()[1];
    for (int c = 0; c < 9; ++c)
    {
        SCOPED_TRACE(c);
        EXPECT_EQ(layout.present[c], 1);
        EXPECT_EQ(layout.x[c], table[c].x);
        EXPECT_EQ(layout.y[c], table[c].y);
        EXPECT_EQ(layout.w[c], table[c].w);
        EXPECT_EQ(layout.h[c], table[c].h);
    }
    EXPECT_EQ(animation->GetLayout()[0].present[1], 0);
    // The size can shrink again to what the cells need, not below.
    EXPECT_TRUE(animation->SetSize(30, 30));
    // The width of 9 is below the minimum of 10, which refuses the call although the height would
    // do. A valid size is still accepted afterwards.
    EXPECT_FALSE(animation->SetSize(9, 40));
    EXPECT_TRUE(animation->SetSize(30, 30));

    CRecordingRenderer2D renderer;
    CRenderData renderData(&renderer, nullptr, nullptr, 5, 7);
    animation->SetSize(100, 50);
    animation->SetCurrentFrame(1);
    animation->Draw(renderData, CScreenPoint(1, 2));
    const std::vector<std::string> blits = renderer.Calls("BlitRect");
    ASSERT_EQ(blits.size(), 9u);
    // The render offset 5, 7 and the draw point 1, 2 add up to 6, 9, which moves cell 4 from 10,
    // 10 to 16, 19. Its layout is 80 x 30, but with neither flag set it is drawn at its own 10 x
    // 10.
    EXPECT_EQ(blits[4], "BlitRect 16 19 10 10 10 10 10 10");
    EXPECT_EQ(blits[8], "BlitRect 96 49 10 10 20 20 10 10");
}

// With no frames the reported minimum is 2048 each way, and even a larger size is refused.
// Choosing frame 0 and drawing must also cope with there being no such frame.
TEST_F(AnimationTest, AnUnloadedAnimationNeedsTheLargestSizeAndDrawsNothing)
{
    CAnimation animation("empty", nullptr);
    CScreenRect minimum;
    animation.GetMinimumSize(minimum);
    EXPECT_EQ(minimum.right, 2048);
    EXPECT_EQ(minimum.bottom, 2048);
    EXPECT_EQ(animation.GetFrameCount(), 0);
    EXPECT_FALSE(animation.SetSize(3000, 3000));
    CRecordingRenderer2D renderer;
    CRenderData renderData(&renderer, nullptr, nullptr, 0, 0);
    animation.SetCurrentFrame(0);
    animation.Draw(renderData, CScreenPoint(0, 0));
    EXPECT_TRUE(renderer.calls.empty());
}

// Patches the flags into a built block, since the descriptions used here yield cells without any.
TEST_F(AnimationTest, TileAndStretchFlagsLeaveTheMinimumAndChooseTheDrawingMode)
{
    std::vector<std::uint8_t> block = Build(2);
    ASSERT_FALSE(block.empty());
    // Start of the first cell record: file header, timeline header, the single step of animation 2
    // and the separator, 100 bytes in all.
    const std::size_t cells = 32 + 24 + 32 + 12;
    // Copies the value with memcpy because the target is a plain byte buffer. The offset counts
    // from the start of the cell's record.
    const auto flag = [&](int cell, std::size_t offset, std::uint32_t value)
    { std::memcpy(block.data() + cells + static_cast<std::size_t>(cell) * 344 + offset, &value, 4); };
    for (int c : {1, 4, 7})
        flag(c, 324, 1); // tiled across
    for (int c : {3, 5})
        flag(c, 328, 8); // stretched down
    flag(4, 328, 8);
    ASSERT_TRUE(NWin32::WriteFileSafely("flags.anim", block.data(), block.size()));
    CAnimation animation("flags", nullptr);
    ASSERT_TRUE(animation.Load("flags.anim"));
    CScreenRect minimum;
    animation.GetMinimumSize(minimum);
    // A tiled or stretched cell can shrink to nothing in its direction, so just the two 10-pixel
    // borders count on each axis.
    EXPECT_EQ(minimum.right, 20);
    EXPECT_EQ(minimum.bottom, 20);
    // Leaves 40 - 20 = 20 across and 25 - 20 = 5 down for the middle cells.
    ASSERT_TRUE(animation.SetSize(40, 25));

    CRecordingRenderer2D renderer;
    CRenderData renderData(&renderer, nullptr, nullptr, 0, 0);
    animation.SetCurrentFrame(0);
    animation.Draw(renderData, CScreenPoint(0, 0));
    // Cell 1 tiles 20 x 10 with its 10 x 10 part; cell 3 stretches to 10 x 5.
    const std::vector<std::string> calls = renderer.Calls("Blit");
    EXPECT_EQ(calls[1], "Blit 10 0 10 0 10 10");
    EXPECT_EQ(calls[2], "Blit 20 0 10 0 10 10");
    EXPECT_EQ(calls[4], "BlitRect 0 10 10 5 0 10 10 10");
}

// A copy acquires the page anew for its cells and has its own timeline, so playing or destroying
// it must not disturb the original.
TEST_F(AnimationTest, ACopyHoldsItsOwnPageCountsAndPlaysOnItsOwn)
{
    std::unique_ptr<CAnimation> original = Loaded(1);
    CTexturePage* page = Page();
    ASSERT_NE(page, nullptr);
    const std::uint32_t before = page->GetRefCount();
    std::unique_ptr<CAnimation> copy = std::make_unique<CAnimation>("copy", nullptr);
    copy->CopyFrom(*original);
    // One reference per present cell: one in frame 0 and nine in frame 1.
    EXPECT_EQ(page->GetRefCount(), before + 10);
    EXPECT_EQ(copy->GetFrameCount(), 2);
    EXPECT_EQ(copy->GetCurrentFrame(), 0);

    std::vector<std::int32_t> frames;
    copy->ConnectFrameChanged([&](std::int32_t f) { frames.push_back(f); });
    copy->Play(true);
    m_timers.Update(100);
    // Play() reports frame 0 at once, and the 100 ms timer adds frame 1.
    EXPECT_EQ(frames, (std::vector<std::int32_t>{0, 1}));
    EXPECT_EQ(copy->GetCurrentFrame(), 1);
    // The original was not played, so it still has no current frame, while the copy already stood
    // at 0 before playing.
    EXPECT_EQ(original->GetCurrentFrame(), -1);
    EXPECT_FALSE(original->IsPlaying());

    copy.reset();
    EXPECT_EQ(page->GetRefCount(), before);
}

// The 500 ms spent paused would cover both frames, yet the first one still needs its 100 ms
// afterwards. The second ends 150 ms later and raises the finished event; Stop() then goes back to
// frame 0.
TEST_F(AnimationTest, PlayingPausingAndStopping)
{
    std::unique_ptr<CAnimation> animation = Loaded(1);
    bool finished = false;
    animation->ConnectFinished([&] { finished = true; });
    animation->Play(true);
    EXPECT_EQ(animation->GetCurrentFrame(), 0);
    animation->SetPaused(true);
    m_timers.Update(500);
    EXPECT_EQ(animation->GetCurrentFrame(), 0);
    animation->SetPaused(false);
    m_timers.Update(100);
    EXPECT_EQ(animation->GetCurrentFrame(), 1);
    m_timers.Update(150);
    EXPECT_TRUE(finished);
    animation->Stop();
    EXPECT_EQ(animation->GetCurrentFrame(), 0);
    EXPECT_FALSE(animation->IsPlaying());
}

// A derived class's frame handler is the one the timeline reaches.
class CCountingAnimation : public CAnimation
{
public:
    using CAnimation::CAnimation;
    // Counts the call and passes it on, so the base class still updates the current frame.
    void OnFrame(std::int32_t frame, bool hidden) override
    {
        ++calls;
        CAnimation::OnFrame(frame, hidden);
    }
    int calls = 0;
};

TEST_F(AnimationTest, TheTimelineReachesADerivedFrameHandler)
{
    CCountingAnimation animation("derived", nullptr);
    char path[260] = {};
    ASSERT_TRUE(CResourceFileNames::EnsureAnimationFile("scripts/anim.ini", 1, path));
    ASSERT_TRUE(animation.Load(path));
    animation.Play(true);
    m_timers.Update(100);
    // One call comes from Play() for frame 0 and one from the timer for frame 1.
    EXPECT_EQ(animation.calls, 2);
}

// A compiled animation was taken as it stood once it existed, so a changed description never reached the game.
TEST_F(AnimationTest, ACompiledAnimationFollowsItsDescription)
{
    // The bytes built directly serve as the reference that the file must match in the end.
    const std::vector<std::uint8_t> built = Build(1);
    ASSERT_FALSE(built.empty());
    WriteFile("scripts/anim.ini_anim.00000001", "an animation of an older description");
    char path[260] = {};
    EXPECT_TRUE(CResourceFileNames::EnsureAnimationFile("scripts/anim.ini", 1, path));
    EXPECT_STREQ(path, "scripts/anim.ini_anim.00000001");
    EXPECT_EQ(ReadFile(path), std::string(built.begin(), built.end()));

    // A file that holds the build already is left alone.
    const fs::file_time_type written = fs::last_write_time(path);
    // Time and inode are compared together: a rewrite within the resolution of the clock could
    // keep the time, but replacing the file by a new one would normally change the inode.
    const auto inode = [&]
    {
        // The struct keyword is needed because the function stat hides the type of the same name.
        struct stat s
        {
        };
        ::stat(path, &s);
        return s.st_ino;
    };
    const auto before = inode();
    EXPECT_TRUE(CResourceFileNames::EnsureAnimationFile("scripts/anim.ini", 1, path));
    EXPECT_EQ(inode(), before);
    EXPECT_EQ(fs::last_write_time(path), written);

    // An animation that no description builds, shipped compiled, is taken as it is.
    WriteFile("scripts/anim.ini_anim.00000009", "shipped");
    // The description has no section for 9, so there is nothing to build, and the existing file
    // decides the result.
    char shipped[260] = {};
    EXPECT_TRUE(CResourceFileNames::EnsureAnimationFile("scripts/anim.ini", 9, shipped));
    EXPECT_STREQ(shipped, "scripts/anim.ini_anim.00000009");
    EXPECT_EQ(ReadFile(shipped), "shipped");
    char negative[260] = {};
    EXPECT_FALSE(CResourceFileNames::EnsureAnimationFile("scripts/anim.ini", -3, negative));
    // The path is filled in even though the call fails. The minus sign takes one of the eight
    // places of the number.
    EXPECT_STREQ(negative, "scripts/anim.ini_anim.-0000003");
}

// A loaded-again animation kept the size it had been given but not the layout made for it, so the same size
// asked again answered at once and the cells drew at their natural size.
TEST_F(AnimationTest, AnAnimationLoadedAgainIsLaidOutForTheSizeAskedAgain)
{
    std::unique_ptr<CAnimation> animation = Loaded(1);
    ASSERT_TRUE(animation->SetSize(100, 50));
    // The first layout is checked so that the 10 after the reload is known to be a change and not
    // a size that was never applied.
    ASSERT_EQ(animation->GetLayout()[1].w[1], 80);
    char path[260] = {};
    ASSERT_TRUE(CResourceFileNames::EnsureAnimationFile("scripts/anim.ini", 1, path));
    ASSERT_TRUE(animation->Load(path));
    EXPECT_EQ(animation->GetLayout()[1].w[1], 10) << "the new data is laid out at its natural size";
    // The same size as before has to trigger a new layout: cell 1 is 100 - 20 = 80 wide again,
    // which pushes cell 2 to 90.
    ASSERT_TRUE(animation->SetSize(100, 50));
    const CAnimation::SFrameLayout& layout = animation->GetLayout()[1];
    EXPECT_EQ(layout.w[1], 80);
    EXPECT_EQ(layout.x[2], 90);
    EXPECT_EQ(layout.h[4], 30);
    EXPECT_EQ(layout.y[8], 40);
}

// Counts of the description sized gigabytes before a single frame was read.
TEST_F(AnimationTest, AFrameCountPastWhatTheDescriptionHoldsIsRefused)
{
    WriteFile("scripts/big.ini", "[ANIM1]\nTimers=timers.ini\nTimerIDs=1\nCount=2000000000\n"
                                 "[ANIM2]\nTimers=timers.ini\nTimerIDs=1\nCount=16385\n"
                                 "[ANIM3]\nTimers=timers.ini\nTimerIDs=1\nCount=2\nFrame0=1 0 0 0 0 10 10 0\n");
    for (const std::int32_t id : {1, 2})
    {
        std::uint32_t size = 7;
        // The unique_ptr frees the block if one is returned against expectation.
        EXPECT_EQ(std::unique_ptr<std::uint8_t[]>(CAnimation::BuildAnimationData("scripts/big.ini", id, size)), nullptr)
            << id;
        char path[260] = {};
        EXPECT_FALSE(CResourceFileNames::EnsureAnimationFile("scripts/big.ini", id, path)) << id;
        EXPECT_FALSE(fs::exists(path)) << id;
    }
    std::uint32_t size = 0;
    // A count of 2 with just Frame0 described still builds, so a missing frame entry alone is no
    // reason to refuse.
    EXPECT_NE(std::unique_ptr<std::uint8_t[]>(CAnimation::BuildAnimationData("scripts/big.ini", 3, size)), nullptr);
}

// The file was created before its block was built: a failed build left a file every later request accepted.
TEST_F(AnimationTest, ABuildThatThrowsLeavesNoFileAndTheExceptionGoesOn)
{
    char path[260] = {};
    // Part 9 does not exist on the page. The exception passes through EnsureAnimationFile() to the
    // caller, and no file may remain that a later request would take as compiled.
    EXPECT_THROW(CResourceFileNames::EnsureAnimationFile("scripts/anim.ini", 3, path), CExceptionTexIdxOOB);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_THROW(CResourceFileNames::EnsureAnimationFile("scripts/anim.ini", 4, path), CExceptionTimeScale);
    EXPECT_FALSE(fs::exists(path));
}

// The file was trusted: counts, indices and names reached past it.
TEST_F(AnimationTest, AFileThatDoesNotHoldWhatItClaimsLoadsNothing)
{
    const std::vector<std::uint8_t> good = Build(1);
    ASSERT_FALSE(good.empty());
    std::unique_ptr<CAnimation> loaded = Loaded(1); // registers the page and its parts
    CTexturePage* page = Page();
    const std::uint32_t pageCount = page->GetRefCount();
    const std::size_t timeline = 32;
    // Animation 1 has two steps, so the cells begin at 32 + 24 + 64 + 12 = 132.
    const std::size_t cells = 32 + 24 + 64 + 12;
    const auto word = [](std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value)
    { std::memcpy(bytes.data() + offset, &value, 4); };
    struct SCase
    {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<SCase> cases;
    // Works on a fresh copy of the good block, so a case differs from a loadable one by a single
    // change.
    const auto mutated = [&](const char* what, auto change)
    {
        std::vector<std::uint8_t> bytes = good;
        change(bytes);
        cases.push_back({what, bytes});
    };
    mutated("a huge frame count", [&](auto& b) { word(b, 12, 0x7FFFFFFF); });
    mutated("one frame too many", [&](auto& b) { word(b, 12, 3); });
    mutated("a negative frame count", [&](auto& b) { word(b, 12, 0xFFFFFFFF); });
    mutated("another header size", [&](auto& b) { word(b, 8, 28); });
    mutated("another tag", [&](auto& b) { b[2] = 'X'; });
    // 0x08000000 records of 32 bytes come to 2^32, which wraps to 0 in 32-bit arithmetic, so a
    // size check must not be computed that way.
    mutated("a huge step count", [&](auto& b) { word(b, timeline + 4, 0x08000000); });
    // Offset 20 of the first step record is its jump. With two steps, index 2 is the first one
    // outside.
    mutated("a jump past the steps", [&](auto& b) { word(b, timeline + 24 + 20, 2); });
    mutated("no separator", [&](auto& b) { word(b, cells - 12, 11); });
    // This is the sequence number of the first cell in frame 1. Ten cells are present, numbered 0
    // to 9, so 10 is just past them.
    mutated("a sequence number past the present cells", [&](auto& b) { word(b, cells + 9 * 344 + 304, 10); });
    // Cuts into the last of the 12-byte records at the end, with everything before it intact.
    mutated("no room for the set records", [&](auto& b) { b.resize(b.size() - 4); });
    mutated("no room for the cells", [&](auto& b) { b.resize(cells + 100); });
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        CAnimation animation("bad", nullptr);
        EXPECT_FALSE(animation.ParseData(c.bytes.data(), c.bytes.size()));
        EXPECT_EQ(animation.GetFrameCount(), 0);
        EXPECT_EQ(animation.GetCellPartCount(), 0u);
        EXPECT_FALSE(animation.IsLoaded());
        // A refused block must give back any page reference taken on the way; the count shows one
        // left behind even though the animation reports no parts.
        EXPECT_EQ(page->GetRefCount(), pageCount);
    }

    // A part name without its zero byte ends at its field's end.
    std::vector<std::uint8_t> unterminated = good;
    // Skips the record's 4-byte size and fills the whole name field, leaving no zero byte in it.
    std::memset(unterminated.data() + cells + 4, 'n', 260);
    CAnimation animation("unterminated", nullptr);
    try
    {
        animation.ParseData(unterminated.data(), unterminated.size());
        ADD_FAILURE() << "no exception";
    }
    catch (const CPartMapperException& e)
    {
        // The name in the exception is exactly 260 characters, so reading stopped at the field's
        // end and did not run into the bytes behind it.
        EXPECT_EQ(e.partName, std::string(260, 'n'));
    }
    EXPECT_EQ(animation.GetCellPartCount(), 0u);
    EXPECT_EQ(page->GetRefCount(), pageCount);
}
} // namespace
