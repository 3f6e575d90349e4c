#pragma once

// The screens' test kit, headless: the game widgets' world (the library's shared resources in a temporary current
// folder, the window manager, the factory with the game's classes, the recording 2D renderer, the test
// application of 800 x 600), the game's fonts 12, 13 and 16 of fixed metrics, a text table whose text n reads
// "n(%1,%2,...)", time on a manual clock, the debugger output and the message boxes in a recording sink, and a
// record of every message sent through the application. Layouts are written by the screen writer into the test's
// folder or a zipped archive; the layout check opens a screen through its own Init and names every control its
// layout lacks.
//
//     class CMyScreenTest : public ScreenTestKit {};
//     TEST_F(CMyScreenTest, TheSampleLayoutHoldsEveryControl) { ExpectCompleteLayout([] { return new CMyScreen; }); }
//
// Every global goes back to what it was afterwards.

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"
// The library's object base, through a header of its own folder: the sigc layer has an Object.h too.
#include "Application.h"

#include "Drawable.h"
#include "FrameCounter.h"
#include "GameWidgetFixture.h"
#include "ManualClock.h"
#include "MessageSink.h"
#include "SampleScreens.h"
#include "ScreenController.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

// The debugger output line by line, and the message boxes as "caption: text".
class CRecordingMessageSink : public NWin32::IMessageSink
{
public:
    int MessageBox(HWND owner, std::string_view text, std::string_view caption, UINT type) override;
    void DebugOutput(std::string_view text) override;

    // The lines that hold the text.
    std::vector<std::string> LinesWith(const std::string& part) const;
    // The control lines of the screens' bindings: "control ... missing" and "... is not a ...".
    std::vector<std::string> ControlLines() const;
    void Clear();

    std::vector<std::string> lines;
    std::vector<std::string> boxes;

private:
    std::string m_pending;
};

// Every message sent through the application, as "target:type" with the target's window name (its class name
// for an object that is no drawable). It watches as a filter of the application and consumes nothing.
class CMessageRecord : public NK2dLib::CObject
{
public:
    CMessageRecord();
    ~CMessageRecord() override;
    bool FilterMessage(NK2dLib::CObject* target, NK2dLib::CMessage& message) override;
    // The entries of the message type since the last Take.
    std::vector<std::string> Of(std::uint32_t type) const;
    std::vector<std::string> Take();

    std::vector<std::string> entries;

private:
    NK2dLib::CObject* m_watched = nullptr;
};

// Slots that write down each call as "name" or "name argument".
class CSlotRecord
{
public:
    SigC::Slot0<void> Slot(const std::string& name)
    {
        return [this, name] { calls.push_back(name); };
    }
    template <class A> SigC::Slot1<void, A> Slot1(const std::string& name)
    {
        return [this, name](A argument) { calls.push_back(name + " " + std::to_string(argument)); };
    }
    std::vector<std::string> Take();

    std::vector<std::string> calls;
};

// The texts of the table: each id with the number of its arguments.
struct STestText
{
    std::uint32_t id;
    int arguments = 0;
};
// The string table's image: the text of id n reads "n", or "n(%1,%2,...)" with its arguments.
std::vector<std::uint8_t> TestTextTable(const std::vector<STestText>& texts);

// How the layout check opens a screen.
struct SLayoutCheck
{
    NK2dLib::CDrawable* parent = nullptr;
    // A screen that binds another's controls (as the amount entry does) loads no layout of its own.
    bool ownLayout = true;
};

class ScreenTestKit : public GameWidgetFixture
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The texts' table, added to the application's under "ScreenTestKit".
    void LoadTexts(const std::vector<STestText>& texts);

    // A layout into the test's folder (folders of the name made) or, all at once, into a zipped archive mounted
    // as the application's; a drawable that is no screen is written as one.
    void WriteLayout(const std::string& file, SScreenDrawable root);
    void MountLayouts(const std::map<std::string, SScreenDrawable>& layouts);
    // The sample world of the build ("smain.cpr" and "sloca.cpr") as the application's archives, with the menu's
    // part map, and after them an archive of the files given, which win for a name they share.
    void MountSampleWorld(const std::map<std::string, std::string>& patch = {});
    // The sample data's writer step on a description's layouts, mounted over the sample world.
    void MountScreens(const std::vector<NSampleWorld::SScreenLayout>& screens);

    // The control lines of a screen made, initialised, closed and deleted again, and a line when a screen of its
    // own layout got none.
    std::vector<std::string> LayoutProblems(const std::function<ScreenController*()>& make,
                                            const SLayoutCheck& check = {});
    // The layout check on the sample world: fails once for every problem.
    void ExpectCompleteLayout(const std::function<ScreenController*()>& make, const SLayoutCheck& check = {});

    // Time on the manual clock: the application's frame with its timers and the window manager's deferred work.
    void Frame(std::uint32_t milliseconds = 16);
    // Input through the window manager, at display points.
    void MoveMouse(const NK2dLib::CScreenPoint& point);
    void Press(const NK2dLib::CScreenPoint& point);
    void Release(const NK2dLib::CScreenPoint& point);
    void Click(const NK2dLib::CScreenPoint& point);
    // The middle of a drawable on the display.
    static NK2dLib::CScreenPoint Middle(const NK2dLib::CDrawable& drawable);
    void ClickOn(const NK2dLib::CDrawable& drawable) { Click(Middle(drawable)); }
    void KeyUp(std::uint32_t key);
    // A press of each key to the focus: letters and digits by their keys (letters come lower case), '\n' Enter.
    void Type(const std::string& keys);

    NWin32::CManualClock m_clock;
    CRecordingMessageSink m_sink;
    std::unique_ptr<CMessageRecord> m_messages;
    CSlotRecord m_slots;

private:
    std::unique_ptr<NK2dLib::CFrameCounter> m_frames;
    int m_patches = 0;
};

// Layout pieces of the tests, as the sample data builds them.
namespace NScreenKit
{
using NSampleWorld::NLayout::SRect;
// A control of that class at the rectangle without a record of its own class.
SScreenDrawable Plain(const std::string& className, const std::string& name, const SRect& rect);
// A control's name from a printf format with one number.
std::string Numbered(const char* format, int number);
} // namespace NScreenKit
