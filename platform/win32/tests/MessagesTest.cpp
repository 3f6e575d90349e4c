/*
 * Sends message boxes and debugger lines through the Windows calls and looks at what arrives at
 * the sink behind them. The sink is a setting of the whole process: the fixture installs a
 * recording one for its tests and removes it afterwards. The tests without the fixture rely on
 * that removal, as they check the standard sink, which writes to stderr and answers with the
 * default button.
 */
#include "platform/win32/Messages.h"
#include "StderrMessageSink.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
class CRecordingSink : public NWin32::IMessageSink
{
public:
    // Owns its strings, because the views handed to the sink need not outlive the call.
    struct SBox
    {
        HWND owner;
        std::string text;
        std::string caption;
        UINT type;
    };

    int MessageBox(HWND owner, std::string_view text, std::string_view caption, UINT type) override
    {
        boxes.push_back({owner, std::string(text), std::string(caption), type});
        return answer;
    }
    void DebugOutput(std::string_view text) override { debug.emplace_back(text); }

    int answer = IDOK;
    std::vector<SBox> boxes;
    std::vector<std::string> debug;
};

class MessagesTest : public ::testing::Test
{
protected:
    // Registers the address of a member, which is already constructed when this body runs. The
    // destructor body runs before the member is destroyed, so the layer is never left with a dead
    // sink.
    MessagesTest() { NWin32::SetMessageSink(&m_sink); }
    ~MessagesTest() override { NWin32::SetMessageSink(nullptr); }

    CRecordingSink m_sink;
};
} // namespace

TEST(MessageConstants, HaveSdkValues)
{
    // Callers combine these with | and compare the answers as plain numbers, so the values have to
    // be those of the Windows headers.
    EXPECT_EQ(MB_OK, 0x0u);
    EXPECT_EQ(MB_YESNO, 0x4u);
    EXPECT_EQ(MB_ICONERROR, 0x10u);
    EXPECT_EQ(MB_ICONWARNING, 0x30u);
    EXPECT_EQ(MB_ICONINFORMATION, 0x40u);
    EXPECT_EQ(MB_DEFBUTTON2, 0x100u);
    EXPECT_EQ(IDOK, 1);
    EXPECT_EQ(IDCANCEL, 2);
    EXPECT_EQ(IDYES, 6);
    EXPECT_EQ(IDNO, 7);
}

TEST_F(MessagesTest, BoxesReachTheSinkAndReturnItsAnswer)
{
    // Cancel is a button of neither box below, which shows that the sink's answer is passed on
    // unchecked.
    m_sink.answer = IDCANCEL;
    EXPECT_EQ(MessageBoxA(nullptr, "processorprobe.dll missing", "Critical error!", MB_OK | MB_ICONERROR), IDCANCEL);
    // Null texts must reach the sink as empty ones, since a string_view can't be made from a null
    // pointer.
    EXPECT_EQ(MessageBoxA(nullptr, nullptr, nullptr, MB_YESNO), IDCANCEL);
    ASSERT_EQ(m_sink.boxes.size(), 2u);
    EXPECT_EQ(m_sink.boxes[0].owner, nullptr);
    EXPECT_EQ(m_sink.boxes[0].text, "processorprobe.dll missing");
    EXPECT_EQ(m_sink.boxes[0].caption, "Critical error!");
    EXPECT_EQ(m_sink.boxes[0].type, MB_OK | MB_ICONERROR);
    EXPECT_EQ(m_sink.boxes[1].text, "");
    EXPECT_EQ(m_sink.boxes[1].caption, "");
}

TEST_F(MessagesTest, DebugOutputReachesTheSink)
{
    OutputDebugStringA("\n#Crashes Prevented: 1");
    OutputDebugStringA(nullptr);
    // Two calls but one line: the null text is dropped before it gets to the sink.
    ASSERT_EQ(m_sink.debug.size(), 1u);
    EXPECT_EQ(m_sink.debug[0], "\n#Crashes Prevented: 1");
    EXPECT_TRUE(m_sink.boxes.empty());
}

TEST(StderrMessageSink, AnswersWithTheDefaultButton)
{
    struct SCase
    {
        UINT type;
        int button;
    };
    // The default flag picks by position, not by meaning: the second button of a yes/no box is No,
    // the third of yes/no/cancel is Cancel.
    const SCase cases[] = {
        {MB_OK | MB_ICONERROR, IDOK},
        {MB_OKCANCEL, IDOK},
        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {MB_YESNO, IDYES},
        {MB_YESNO | MB_DEFBUTTON2, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, IDIGNORE},
        {MB_RETRYCANCEL, IDRETRY},
        // A default button past the buttons of the box falls back to the first.
        {MB_OK | MB_DEFBUTTON3, IDOK},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(NWin32::CStderrMessageSink::DefaultButton(c.type), c.button) << std::hex << c.type;
}

TEST(StderrMessageSink, WritesWindows1252AsUtf8)
{
    testing::internal::CaptureStderr();
    // The byte DF is the sharp s in Windows-1252 and becomes C3 9F in UTF-8. The literal is split
    // because the following "e" would otherwise be read as another hex digit.
    EXPECT_EQ(MessageBoxA(nullptr,
                          "Stra\xDF"
                          "e",
                          "Fehler", MB_OK),
              IDOK);
    OutputDebugStringA("\xE4\n");
    const std::string written = testing::internal::GetCapturedStderr();
    // A box ends with a newline added by the sink, while debugger text is written as it came, with
    // just its own newline.
    EXPECT_EQ(written, "[MessageBox] Fehler: Stra\xC3\x9F"
                       "e\n\xC3\xA4\n");
}
