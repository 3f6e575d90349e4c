/*
 * Enters the extension with info blocks that must be refused: one with another version tag, a null
 * one, and a good one given a second time. The fixture has already entered once by then, so the
 * engine links are filled before the last test's own call.
 */
#include "VideoFixture.h"

#include "platform/win32/Messages.h"

TEST_F(VideoTest, WrongTagShowsItsBoxAndRegistersNothing)
{
    // A fresh manager, because the fixture's manager already knows types 251 and 252 and would
    // hide a wrong registration.
    CResrcManager other(1, 0x100000);
    m_sink.boxes.clear();
    SExtensionInfo info{0x312E3235, nullptr, nullptr, m_graphics, nullptr, nullptr, &other, nullptr, "", m_pad, m_vyr};
    EXPECT_FALSE(NQvm::EnterExtension(&info));
    ASSERT_EQ(1u, m_sink.boxes.size());
    EXPECT_EQ("GanQvm initialization failed\nEngineVersion: 1.24\nInputVersion: 1.25", m_sink.boxes[0].text);
    EXPECT_EQ("GanQvm", m_sink.boxes[0].caption);
    EXPECT_EQ(MB_OK, m_sink.boxes[0].type);
    // Error 13 for both types shows that the refused call registered neither with this manager.
    for (unsigned type : {251u, 252u})
        EXPECT_EQ(13, CatchEngineError([&] { other.GetResource("film.qvm", type, nullptr, false); }).id) << type;
}

TEST_F(VideoTest, NoInfoBlockIsRefusedQuietly)
{
    m_sink.boxes.clear();
    EXPECT_FALSE(NQvm::EnterExtension(nullptr));
    EXPECT_TRUE(m_sink.boxes.empty());
}

TEST_F(VideoTest, EnteringTwicePassesTheManagersError14On)
{
    EXPECT_EQ(m_graphics, NQvm::EngineLinks().graphics);
    EXPECT_EQ(m_manager, NQvm::EngineLinks().resrcManager);
    EXPECT_EQ(m_pad, NQvm::EngineLinks().scratchPad);
    SExtensionInfo info{NGantrova::kEngineVersionTag,
                        nullptr,
                        nullptr,
                        m_graphics,
                        nullptr,
                        nullptr,
                        m_manager,
                        nullptr,
                        "",
                        m_pad,
                        m_vyr};
    EXPECT_EQ(14, CatchEngineError([&] { NQvm::EnterExtension(&info); }).id);
}
