/*
 * Checks that an exception thrown while a world loads ends in a message box and the result 0, and
 * that a run without one keeps its own result. A valid save image is written, one byte of it is
 * spoiled, and it is loaded inside RunShowingLoaderErrors while a recording sink catches the box.
 * The world and the sink are global, so the fixture resets both before and after a test.
 */
#include "LoaderErrorGuard.h"

#include "ByteReader.h"
#include "ByteWriter.h"
#include "MessageSink.h"
#include "Messages.h"
#include "Nation.h"
#include "Stadt.h"
#include "World.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
class CRecordingSink : public NWin32::IMessageSink
{
public:
    int MessageBox(HWND, std::string_view text, std::string_view caption, UINT type) override
    {
        boxes.push_back({std::string(text), std::string(caption), type});
        return IDOK;
    }
    void DebugOutput(std::string_view) override {}

    struct SBox
    {
        std::string text;
        std::string caption;
        UINT type;
    };
    std::vector<SBox> boxes;
};

class LoaderErrorGuardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        World::Reset();
        NWin32::SetMessageSink(&m_sink);
    }
    void TearDown() override
    {
        NWin32::SetMessageSink(nullptr);
        World::Reset();
    }

    CRecordingSink m_sink;
};

// A world with one town whose towns section is not closed by '{'.
std::vector<std::uint8_t> ImageWithBrokenTownsClosing()
{
    World::AddStadt(new CStadt());
    CByteWriter out;
    World::Save(out);
    std::vector<std::uint8_t> image = out.Take();
    // The position is summed from the saved sizes of the nations and the town, so a change in
    // those sizes moves it along. The check for '{' below must hold first, or the 'x' would spoil
    // some other byte.
    std::size_t at = 455;
    for (std::uint8_t n = 0; n < World::NationCount; ++n)
        at += World::GetNation(n)->GetSaveSize();
    at += 1 + World::GetStadt(0)->GetSaveSize();
    EXPECT_EQ(image.at(at), '{');
    image[at] = 'x';
    World::Reset();
    return image;
}
} // namespace

TEST_F(LoaderErrorGuardTest, LoaderExceptionIsShownAndTheProgramEndsNormally)
{
    const std::vector<std::uint8_t> image = ImageWithBrokenTownsClosing();
    const int result = RunShowingLoaderErrors(
        [&image]
        {
            CByteReader in(image);
            World::Load(in, 502);
            return 7;
        });
    EXPECT_EQ(result, 0);
    ASSERT_EQ(m_sink.boxes.size(), 1u);
    // The literal is split because a hex escape takes every hex digit that follows, and 'd' and
    // 'e' are hex digits.
    EXPECT_EQ(m_sink.boxes[0].text, "Exception in Simulation\\Welt : St\xE4"
                                    "dte");
    EXPECT_EQ(m_sink.boxes[0].caption, "Exception");
    EXPECT_EQ(m_sink.boxes[0].type, MB_ICONERROR);
}

TEST_F(LoaderErrorGuardTest, RunWithoutExceptionKeepsItsResultAndShowsNothing)
{
    EXPECT_EQ(RunShowingLoaderErrors([] { return 3; }), 3);
    EXPECT_TRUE(m_sink.boxes.empty());
}
