/*
 * Checks how CKeyMessage::ToUnicode turns a virtual key and its key data into UTF-16 text. The
 * fixture pushes SDL key events to a window and pumps them, so that the next conversion sees the
 * new keyboard state. That state carries over from step to step within a test, so the order of the
 * key events matters.
 */
#include "Win32Window.h"
#include "k2d/Src/Messages.h"

#include <SDL.h>
#include <gtest/gtest.h>

using namespace NK2dLib;

namespace
{
TEST(KeyMessageTextTest, ToUnicodeWithoutRoomWritesNothing)
{
    char16_t buffer[2] = {u'x', u'y'};
    // A buffer with size 0, and below it a null buffer with size 2: either one alone must give 0.
    EXPECT_EQ(CKeyMessage::ToUnicode('A', 0, 30, buffer, 0), 0);
    EXPECT_EQ(buffer[0], u'x');
    EXPECT_EQ(CKeyMessage::ToUnicode('A', 0, 30, nullptr, 2), 0);
}

// The window layer's key state decides the character, as the edit box asks on every key down.
class KeyMessageTextWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        NWin32::ResetWindowLayer();
        WNDCLASSEXA cls{};
        cls.cbSize = sizeof cls;
        cls.lpfnWndProc = DefWindowProcA;
        cls.lpszClassName = "K2dKeys";
        ASSERT_NE(0, RegisterClassExA(&cls));
        m_window = CreateWindowExA(0, "K2dKeys", "", WS_POPUP, 0, 0, 64, 64, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(nullptr, m_window);
    }
    void TearDown() override { NWin32::ResetWindowLayer(); }

    void Key(SDL_Scancode scancode, bool down)
    {
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.windowID = SDL_GetWindowID(NWin32::SdlWindowFromHwnd(m_window));
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.scancode = scancode;
        // SDL_PushEvent returns 1 when the event was queued, and 0 when a filter dropped it.
        ASSERT_EQ(1, SDL_PushEvent(&event));
        MSG msg;
        // Empties the queue, so that the event is taken in before the caller asks for text.
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        {
        }
    }

    std::u16string Text(std::uint32_t virtualKey, std::int32_t keyData = 30)
    {
        // Filled with marks, so that a conversion giving no text must be seen to clear the first
        // character.
        char16_t buffer[2] = {u'?', u'?'};
        const std::int32_t count = CKeyMessage::ToUnicode(virtualKey, 0, keyData, buffer, 2);
        EXPECT_GE(count, 0);
        EXPECT_TRUE(count > 0 || buffer[0] == u'\0') << "the first character is cleared";
        return std::u16string(buffer, static_cast<std::size_t>(count));
    }

    HWND m_window = nullptr;
};

TEST_F(KeyMessageTextWindowTest, TheKeyboardStateGivesTheCharacter)
{
    EXPECT_EQ(u"a", Text('A'));
    EXPECT_EQ(u"1", Text('1'));
    EXPECT_EQ(u"/", Text(VK_OEM_2));
    EXPECT_EQ(u"", Text(VK_LEFT));
    // 0xC01E is the usual 30 (0x1E) with the two top bits set; the highest marks the key as
    // released.
    EXPECT_EQ(u"", Text('A', static_cast<std::int16_t>(0xC01E))) << "a key going up gives nothing";
    Key(SDL_SCANCODE_LSHIFT, true);
    EXPECT_EQ(u"A", Text('A'));
    EXPECT_EQ(u"!", Text('1'));
    EXPECT_EQ(u"?", Text(VK_OEM_2));
    Key(SDL_SCANCODE_LSHIFT, false);
    Key(SDL_SCANCODE_CAPSLOCK, true);
    // Unlike shift, caps lock stays on after its release; it changes letters but not digits.
    Key(SDL_SCANCODE_CAPSLOCK, false);
    EXPECT_EQ(u"A", Text('A')) << "caps lock toggled";
    EXPECT_EQ(u"1", Text('1'));
    Key(SDL_SCANCODE_LCTRL, true);
    // Control with a letter gives its place in the alphabet, so A gives 1, even with caps lock
    // still on.
    EXPECT_EQ(u"\x01", Text('A'));
    Key(SDL_SCANCODE_LCTRL, false);
}
} // namespace
