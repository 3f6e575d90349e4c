// The library's messages before its drawables, which name the header without its folder.
#include "k2d/Src/Messages.h"

#include "PlayDriver.h"

#include "CInGameController.h"
#include "Drawable.h"
#include "Gantrova.h"
#include "Graphics.h"
#include "LibraryGlobals.h"
#include "MainWindow.h"
#include "Modules.h"
#include "ManualClock.h"
#include "Modules.h"
#include "NetGame.h"
#include "Options.h"
#include "Paths.h"
#include "PngReader.h"
#include "PngWriter.h"
#include "ProgramEntry.h"
#include "Rand.h"
#include "ScreenGrabber.h"
#include "Win32Window.h"
#include "WindowManager.h"
#include "engine/Interfaces/ExtensionInfo.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>

namespace NPlay
{
namespace
{
// Finds a drawable by name and climbs its parents. One hidden or destroyed ancestor is enough to
// return null, since a control can be visible itself inside a closed window. Parents that are no
// drawables are passed over.
NK2dLib::CDrawable* ShownDrawable(const std::string& name)
{
    if (!NK2dLib::g_pWindowManager)
        return nullptr;
    NK2dLib::CDrawable* drawable = NK2dLib::g_pWindowManager->FindDrawable(name);
    for (NK2dLib::CObject* at = drawable; at; at = at->GetParent())
    {
        auto* shown = dynamic_cast<NK2dLib::CDrawable*>(at);
        if (shown && (!shown->IsVisible() || shown->IsDestroyed()))
            return nullptr;
    }
    return drawable;
}

// A 24-bit BMP of the screen grabber, bottom-up or top-down, as B, G, R, A bytes.
bool ReadBmp(const std::filesystem::path& path, CPlayRun::SShot& shot)
{
    std::ifstream in(path, std::ios::binary);
    // A file that can't be opened gives an empty vector, which the size check below refuses.
    const std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), {});
    const auto get32 = [&file](std::size_t at)
    {
        // Little-endian. The top byte is shifted as unsigned so that a negative value, such as a
        // top-down height, keeps its sign bit without overflow.
        return static_cast<std::int32_t>(file[at] | file[at + 1] << 8 | file[at + 2] << 16 |
                                         static_cast<std::uint32_t>(file[at + 3]) << 24);
    };
    // 54 bytes are the 14 of the file header and the 40 of the info header, so the header reads
    // that follow stay inside the file.
    if (file.size() < 54 || file[0] != 'B' || file[1] != 'M' || (file[28] | file[29] << 8) != 24)
        return false;
    const std::int32_t offset = get32(10);
    const std::int32_t width = get32(18);
    const std::int32_t rows = get32(22);
    const std::int32_t height = rows < 0 ? -rows : rows;
    // BMP rows are padded to four bytes: a width of 5 needs 15 bytes and takes 16.
    const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t(3);
    // With the data's end checked here, the copy loop can read without checks of its own.
    if (width <= 0 || height <= 0 || offset < 54 || file.size() < offset + stride * height)
        return false;
    shot.width = width;
    shot.height = height;
    shot.bgra.resize(static_cast<std::size_t>(width) * height * 4);
    for (std::int32_t y = 0; y < height; ++y)
    {
        // A positive height means the bottom row comes first: of 10 rows, y = 0 is read from row
        // 9.
        const std::size_t row = rows < 0 ? y : height - 1 - y;
        const std::uint8_t* source = &file[offset + row * stride];
        std::uint8_t* target = &shot.bgra[static_cast<std::size_t>(y) * width * 4];
        for (std::int32_t x = 0; x < width; ++x)
        {
            target[x * 4] = source[x * 3];
            target[x * 4 + 1] = source[x * 3 + 1];
            target[x * 4 + 2] = source[x * 3 + 2];
            // The file has no alpha, so the pixels are made opaque.
            target[x * 4 + 3] = 255;
        }
    }
    return true;
}

std::string Hex(std::uint32_t colour)
{
    char text[16];
    std::snprintf(text, sizeof text, "%06X", colour & 0xFFFFFFu);
    return text;
}
} // namespace

void CFrameClock::Sleep(DWORD milliseconds)
{
    // Gives up a sliver of real time whatever was asked for. The run's clock moves in OnFrame by a
    // fixed step per frame, so a long sleep of the program doesn't slow the test down.
    if (milliseconds)
        std::this_thread::sleep_for(std::chrono::microseconds(50));
}

Uint32 WindowId()
{
    return SDL_GetWindowID(NWin32::SdlWindowFromHwnd(g_hMainWindow));
}

bool PushEvent(SDL_Event& event)
{
    // SDL returns 0 for an event dropped by a filter and a negative value for an error. Both count
    // as not pushed.
    return SDL_PushEvent(&event) == 1;
}

bool PushMotion(const POINT& picture, Uint32 buttons)
{
    // Points come in the picture's coordinates, as ControlCentre gives them, while SDL's mouse
    // events carry window coordinates.
    const POINT point = NWin32::WindowPointOverPicture(g_hMainWindow, picture.x, picture.y);
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.windowID = WindowId();
    motion.motion.state = buttons;
    motion.motion.x = point.x;
    motion.motion.y = point.y;
    return PushEvent(motion);
}

bool PushButton(const POINT& picture, std::uint8_t button, bool down)
{
    const POINT point = NWin32::WindowPointOverPicture(g_hMainWindow, picture.x, picture.y);
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.windowID = WindowId();
    event.button.button = button;
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    // Set to one each time, so two clicks in quick succession don't arrive marked as a double
    // click.
    event.button.clicks = 1;
    event.button.x = point.x;
    event.button.y = point.y;
    return PushEvent(event);
}

bool PushKey(SDL_Scancode scancode, bool down)
{
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.windowID = WindowId();
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    // Both the physical key and the key code of the current layout are filled in, so a handler can
    // look at either.
    event.key.keysym.scancode = scancode;
    event.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
    return PushEvent(event);
}

bool PushText(char character)
{
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    event.text.windowID = WindowId();
    // The zeroed event supplies the terminator. SDL expects UTF-8 here, so a single char is valid
    // text just for ASCII.
    event.text.text[0] = character;
    return PushEvent(event);
}

SDL_Scancode ScancodeOf(char character)
{
    // Letters of both cases give the same key, 'c' and 'C' both A + 2. Type adds the shift key for
    // capitals.
    if (character >= 'a' && character <= 'z')
        return static_cast<SDL_Scancode>(SDL_SCANCODE_A + (character - 'a'));
    if (character >= 'A' && character <= 'Z')
        return static_cast<SDL_Scancode>(SDL_SCANCODE_A + (character - 'A'));
    if (character >= '1' && character <= '9')
        return static_cast<SDL_Scancode>(SDL_SCANCODE_1 + (character - '1'));
    // SDL numbers the zero key after the nine, so it can't be counted from the one like the other
    // digits.
    if (character == '0')
        return SDL_SCANCODE_0;
    if (character == ' ')
        return SDL_SCANCODE_SPACE;
    return SDL_SCANCODE_UNKNOWN;
}

bool PushWheel(const POINT& point, int turns)
{
    // The wheel event is given no position, so the pointer has to be over the target first.
    if (!PushMotion(point, 0))
        return false;
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.windowID = WindowId();
    event.wheel.y = turns;
    event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    return PushEvent(event);
}

// ---- The script

CPlayScript& CPlayScript::WaitUntil(const std::string& what, std::function<bool()> condition, int frameLimit)
{
    // Nothing runs while a script is built. The condition is called later, frame by frame during
    // Run, so what it refers to must still exist then.
    SStep step;
    step.kind = SStep::EKind::Wait;
    step.what = what;
    step.condition = std::move(condition);
    step.frameLimit = frameLimit;
    m_steps.push_back(std::move(step));
    return *this;
}

CPlayScript& CPlayScript::WaitFor(const std::string& name, int frameLimit)
{
    // The name is captured by value because the caller's string may be gone when the run gets to
    // this step.
    return WaitUntil(name + " open", [name] { return IsOpen(name); }, frameLimit);
}

CPlayScript& CPlayScript::WaitGone(const std::string& name, int frameLimit)
{
    // This also holds for something that never opened. Wait for it to open first if the closing is
    // what matters.
    return WaitUntil(name + " closed", [name] { return !IsOpen(name); }, frameLimit);
}

CPlayScript& CPlayScript::WaitFrames(int frames)
{
    // The condition is null because RunStep counts frames when the step has a frame number. The
    // limit is one higher than that number, so the count finishes before the limit can fail it.
    WaitUntil(std::to_string(frames) + " frames", nullptr, frames + 1);
    m_steps.back().frames = frames;
    return *this;
}

CPlayScript& CPlayScript::ClickAt(const std::string& what, std::function<bool(POINT&)> point, std::uint8_t button)
{
    SStep step;
    step.kind = SStep::EKind::Click;
    step.what = what;
    // The place is worked out when the step runs, so a control that moved or appeared meanwhile is
    // still hit. Returning false fails the run.
    step.from = std::move(point);
    step.button = button;
    m_steps.push_back(std::move(step));
    return *this;
}

CPlayScript& CPlayScript::Click(const std::string& control, std::uint8_t button)
{
    return ClickAt(control, [control](POINT& point) { return ControlCentre(control, point); }, button);
}

CPlayScript& CPlayScript::Drag(const std::string& what, std::function<bool(POINT&)> from,
                               std::function<bool(POINT&)> to)
{
    SStep step;
    step.kind = SStep::EKind::Drag;
    step.what = what;
    step.from = std::move(from);
    step.to = std::move(to);
    m_steps.push_back(std::move(step));
    return *this;
}

CPlayScript& CPlayScript::Type(const std::string& text)
{
    SStep step;
    step.kind = SStep::EKind::Type;
    step.what = "type \"" + text + "\"";
    step.text = text;
    m_steps.push_back(std::move(step));
    return *this;
}

CPlayScript& CPlayScript::Key(SDL_Scancode key, bool down)
{
    SStep step;
    step.kind = SStep::EKind::Key;
    step.what = std::string(down ? "hold " : "release ") + SDL_GetScancodeName(key);
    step.key = key;
    step.down = down;
    m_steps.push_back(std::move(step));
    return *this;
}

CPlayScript& CPlayScript::Hold(SDL_Scancode key)
{
    return Key(key, true);
}

CPlayScript& CPlayScript::Release(SDL_Scancode key)
{
    return Key(key, false);
}

CPlayScript& CPlayScript::Press(SDL_Scancode key)
{
    // Each key step ends its frame in OnFrame, so the press and the release reach the program in
    // different frames.
    Hold(key);
    return Release(key);
}

CPlayScript& CPlayScript::Screenshot(const std::string& name, std::vector<SColourProbe> probes)
{
    SStep step;
    step.kind = SStep::EKind::Screenshot;
    step.what = name;
    step.probes = std::move(probes);
    m_steps.push_back(std::move(step));
    return *this;
}

CPlayScript& CPlayScript::Check(const std::string& what, std::function<bool()> condition)
{
    // The condition is tried once and a false result ends the run. Use WaitUntil for a state that
    // takes frames to arrive.
    SStep step;
    step.kind = SStep::EKind::Check;
    step.what = what;
    step.condition = std::move(condition);
    m_steps.push_back(std::move(step));
    return *this;
}

CPlayScript& CPlayScript::Do(const std::string& what, std::function<void()> action)
{
    // The action runs inside the frame observer, and the next step follows in the same frame. Add
    // a wait if the program needs frames to react.
    SStep step;
    step.kind = SStep::EKind::Do;
    step.what = what;
    step.action = std::move(action);
    m_steps.push_back(std::move(step));
    return *this;
}

CPlayScript& CPlayScript::Issue(const std::string& what, const CommandRecord& command)
{
    SStep step;
    step.kind = SStep::EKind::Issue;
    step.what = what;
    step.command = command;
    m_steps.push_back(std::move(step));
    return *this;
}

CPlayScript& CPlayScript::Repeat(const std::string& what, std::function<bool()> until, int rounds,
                                 const CPlayScript& round)
{
    // The block is laid out flat in the step list. With start = 10 and three steps, Repeat is at
    // 10, the round at 11 to 13, EndRepeat at 14, and the jump out leads to 15.
    const std::size_t start = m_steps.size();
    SStep begin;
    begin.kind = SStep::EKind::Repeat;
    begin.what = what;
    begin.condition = std::move(until);
    // For a Repeat step the frame limit holds the number of rounds.
    begin.frameLimit = rounds;
    begin.jump = start + round.Steps().size() + 2;
    m_steps.push_back(std::move(begin));
    for (const SStep& step : round.Steps())
    {
        // The run remembers a single open block and its jumps are positions in this list, so a
        // nested block would carry wrong targets.
        EXPECT_TRUE(step.kind != SStep::EKind::Repeat && step.kind != SStep::EKind::EndRepeat) << what;
        m_steps.push_back(step);
    }
    SStep end;
    end.kind = SStep::EKind::EndRepeat;
    end.what = what;
    // The end points back at its Repeat step, where OnFrame finds the round limit.
    end.jump = start;
    m_steps.push_back(std::move(end));
    return *this;
}

// ---- Looking at the program

bool IsOpen(const std::string& name)
{
    // The controller's open dialogs are asked first, then the shown drawables. A name therefore
    // counts as closed when neither knows it.
    if (const CInGameController* controller = CInGameController::Get())
        for (const std::string& dialog : controller->GetOpenDialogs())
            if (dialog == name)
                return true;
    return ShownDrawable(name) != nullptr;
}

bool DrawableCentre(const NK2dLib::CDrawable* drawable, POINT& point)
{
    if (!drawable)
        return false;
    NK2dLib::CScreenPoint centre(drawable->GetRect().left + drawable->GetRect().Width() / 2,
                                 drawable->GetRect().top + drawable->GetRect().Height() / 2);
    drawable->LocalToScreen(centre);
    point = {centre.x, centre.y};
    return true;
}

bool ControlCentre(const std::string& control, POINT& point)
{
    // A control that is absent or hidden comes through as null, and DrawableCentre turns that into
    // false with the point untouched.
    return DrawableCentre(ShownDrawable(control), point);
}

bool ParchmentAnswerCentre(POINT& point)
{
    // The parchment's answer can sit in either of two layouts, and the first one shown is used.
    for (const char* button : {"S0000_Pergament_Allgemein_Sub_Ok_Btn_Ok", "S0000_Pergament_Allgemein_Sub_1Buttons_Btn"})
        if (ControlCentre(button, point))
            return true;
    return false;
}

void LeaveTheGame(CPlayScript& script)
{
    // Adds the steps to the script without running them. They expect a running game in which
    // Escape opens the options, and leave the script at the main menu.
    script.Press(SDL_SCANCODE_ESCAPE)
        .WaitFor("Optionen")
        .WaitFrames(3)
        .Click("OP_Beenden")
        .WaitFor("Pergament")
        .Click("S0000_Pergament_Allgemein_Sub_JaNein_Btn_Ja")
        .WaitFor("Hauptmenu", 300);
}

SComparison Compare(int width, int height, const std::vector<std::uint8_t>& actual,
                    const std::vector<std::uint8_t>& expected, std::vector<std::uint8_t>* difference)
{
    SComparison result;
    result.pixels = static_cast<std::size_t>(width) * height;
    // Both buffers must hold exactly width x height x 4 bytes. Otherwise the function returns
    // before any pixel is read and leaves the difference as it was.
    result.sameSize = actual.size() == result.pixels * 4 && expected.size() == actual.size();
    if (!result.sameSize)
        return result;
    if (difference)
        difference->assign(actual.size(), 0);
    for (std::size_t i = 0; i < result.pixels; ++i)
    {
        bool differs = false;
        // Alpha is left out. The values are widened to int so that 1 - 4 gives -3 and not a
        // wrapped byte.
        for (int c = 0; c < 3; ++c)
            differs = differs || std::abs(int(actual[i * 4 + c]) - int(expected[i * 4 + c])) > 2;
        result.differing += differs ? 1 : 0;
        if (difference)
        {
            // Red where the pixels differ, the expected picture dimmed elsewhere.
            std::uint8_t* d = &(*difference)[i * 4];
            d[0] = differs ? 0 : static_cast<std::uint8_t>(expected[i * 4] / 4);
            d[1] = differs ? 0 : static_cast<std::uint8_t>(expected[i * 4 + 1] / 4);
            d[2] = differs ? 255 : static_cast<std::uint8_t>(expected[i * 4 + 2] / 4);
            d[3] = 255;
        }
    }
    return result;
}

// ---- The run

class CPlayRun::CState
{
public:
    CFrameClock clock;
    // After 1970, so that the files the run writes can note it as their time.
    NWin32::CManualCalendarClock calendar{SYSTEMTIME{2026, 5, 0, 17, 12, 0, 0, 0}};
    // Stays empty if TZ was not set, so that the destructor can remove the variable again and not
    // leave an empty one.
    std::optional<std::string> oldTimeZone;
    Options optionsBefore;
};

CPlayRun::CPlayRun(SRunSettings settings) : m_settings(std::move(settings)), m_state(std::make_unique<CState>())
{
    // The clocks, time zone, random seed and screen size are shared by the whole process, so two
    // runs must not overlap. The destructor undoes these settings.
    NWin32::SetClock(&m_state->clock);
    NWin32::SetCalendarClock(&m_state->calendar);
    if (const char* zone = std::getenv("TZ"))
        m_state->oldTimeZone = zone;
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    // A fixed seed makes random draws repeat from run to run, which the comparison with stored
    // pictures depends on.
    NWin32::SRand(1);
    m_state->optionsBefore = Options::Get();
    // The run's display mode for the game, the defaults for the rest, as a player's first start leaves them.
    // Through the path layer: beside a "Save" of the run's own, no second folder.
    std::filesystem::create_directories(NWin32::ResolvePath("save"));
    // These options go to the file alone. Options::Get() is left as it is here, and its earlier
    // value is kept for the destructor because the program may change it.
    Options prepared;
    prepared.viewSwitch = m_settings.displayMode;
    EXPECT_TRUE(prepared.Save()) << "the prepared options file";
    NWin32::SetScreenSize(m_settings.screenWidth, m_settings.screenHeight);
}

CPlayRun::~CPlayRun()
{
    // The observer refers to this object, so it is taken away first, even if Run was left early.
    SetFrameObserver(nullptr);
    NWin32::SetScreenSize(0, 0);
    Options::Get() = m_state->optionsBefore;
    NWin32::SRand(1);
    if (m_state->oldTimeZone)
        ::setenv("TZ", m_state->oldTimeZone->c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
    // Both clocks live in m_state, which is freed after this body, so the layer must let go of
    // them here.
    NWin32::SetCalendarClock(nullptr);
    NWin32::SetClock(nullptr);
}

int CPlayRun::Run(const CPlayScript& script)
{
    // Everything counted during a run starts afresh, so one object can run several scripts in
    // turn.
    m_next = 0;
    m_steps = script.Steps().size();
    m_frames = 0;
    // Each frame moves the clock by this fixed amount, however long it really took.
    m_frameLength = 20;
    m_stepFrames = 0;
    m_failed = false;
    // SIZE_MAX stands for no open repeat block.
    m_repeat = SIZE_MAX;
    m_rounds = 0;
    m_shots.clear();
    // The script is captured by reference. That holds because the observer is removed before Run
    // returns.
    SetFrameObserver([this, &script] { OnFrame(script); });
    // WinMain takes a writable char pointer, so it gets a copy of the settings' string.
    std::string commandLine = m_settings.commandLine;
    // The whole program runs inside this call. The steps are worked off from its frame observer,
    // and the call returns when the program ends.
    const int status = WinMain(GetModuleHandleA(nullptr), nullptr, commandLine.data(), SW_SHOWNORMAL);
    SetFrameObserver(nullptr);
    SetEngineEntry(nullptr, nullptr);
    // A program that quits by itself before the last step is a failure too, unless Fail has
    // reported one already.
    EXPECT_TRUE(Finished() || m_failed) << "the program ended at step " << m_next << " of " << m_steps;
    return status;
}

void CPlayRun::Fail(const std::string& text)
{
    // Records the failure and asks the program to end, but doesn't stop the caller: after it, a
    // step has to return. The printed step counts from 1.
    ADD_FAILURE() << "frame " << m_frames << ", step " << m_next + 1 << ": " << text;
    m_failed = true;
    // Out of the program the way the player leaves it.
    if (CInGameController* controller = CInGameController::Get())
        controller->SetMenuMode(6);
    PostQuitMessage(0);
}

void CPlayRun::OnFrame(const CPlayScript& script)
{
    ++m_frames;
    // The clock goes on after a failure as well, so that anything in the program that waits for
    // time to pass can still finish.
    m_state->clock.Advance(m_frameLength);
    if (m_failed)
        return;
    const std::vector<SStep>& steps = script.Steps();
    // Several steps can run in one frame. The loop is left by an unfinished wait, an input step,
    // the end of a round or a failure.
    while (m_next < steps.size())
    {
        // Inside a repeat block whose condition holds, the rest of the block is left out.
        if (m_repeat != SIZE_MAX && steps[m_repeat].condition())
        {
            // The condition is tried before each step of the block, so a round can be left in the
            // middle.
            m_next = steps[m_repeat].jump;
            m_repeat = SIZE_MAX;
            m_stepFrames = 0;
            continue;
        }
        const SStep& step = steps[m_next];
        if (step.kind == SStep::EKind::Repeat)
        {
            // If the condition holds on arrival, the block is skipped without a single round.
            if (step.condition())
                m_next = step.jump;
            else
            {
                // Keeps the position of the Repeat step and moves on to the first step of the
                // round.
                m_repeat = m_next++;
                m_rounds = 0;
            }
            m_stepFrames = 0;
            continue;
        }
        if (step.kind == SStep::EKind::EndRepeat)
        {
            // The condition was tried just above, so a last round that brought it about has
            // already left the block. With a limit of 5, the end of the fifth round without it
            // fails.
            if (++m_rounds >= steps[step.jump].frameLimit)
            {
                Fail(step.what + " did not happen within " + std::to_string(m_rounds) + " rounds");
                return;
            }
            m_next = step.jump + 1;
            m_stepFrames = 0;
            // A round takes at least a frame.
            return;
        }
        // Counted before the step is tried, so the first try is frame 1.
        ++m_stepFrames;
        if (!RunStep(step))
        {
            if (m_failed)
                return;
            // RunStep was asked first: with a limit of 3 the fourth try can still succeed, and it
            // fails the run if it doesn't.
            if (step.kind == SStep::EKind::Wait && m_stepFrames > step.frameLimit)
            {
                Fail("waited " + std::to_string(step.frameLimit) + " frames for " + step.what);
                return;
            }
            return;
        }
        ++m_next;
        m_stepFrames = 0;
        // Input is handled in the next frame: the step after it starts there.
        if (step.kind == SStep::EKind::Click || step.kind == SStep::EKind::Drag || step.kind == SStep::EKind::Type ||
            step.kind == SStep::EKind::Key)
            return;
    }
}

// Returns true when the step is done. False means either a wait that goes on or a failure, which
// OnFrame tells apart by m_failed.
bool CPlayRun::RunStep(const SStep& step)
{
    switch (step.kind)
    {
    case SStep::EKind::Wait:
        // A wait of 30 frames is unfinished for counts 1 to 30 and passes at 31. A step without a
        // frame number asks its condition.
        return step.frames >= 0 ? m_stepFrames > step.frames : step.condition();
    case SStep::EKind::Check:
        if (!step.condition())
            Fail("check failed: " + step.what);
        return !m_failed;
    case SStep::EKind::Click:
    {
        POINT point{};
        if (!step.from(point))
        {
            Fail("nothing to click: " + step.what);
            return false;
        }
        // The pointer is moved first so that the control is under it when the button goes down.
        // All three events are queued in one frame, in this order.
        if (!PushMotion(point, 0) || !PushButton(point, step.button, true) || !PushButton(point, step.button, false))
            Fail(std::string("events not pushed: ") + SDL_GetError());
        return !m_failed;
    }
    case SStep::EKind::Drag:
    {
        POINT from{};
        POINT to{};
        if (!step.from(from) || !step.to(to))
        {
            Fail("nothing to drag: " + step.what);
            return false;
        }
        // Motion events carry a mask of held buttons, not a number: button 3 becomes 4.
        const Uint32 held = SDL_BUTTON(step.button);
        bool pushed = PushMotion(from, 0) && PushButton(from, step.button, true);
        // Four moves with the button held make it a drag and not a jump. From 100 to 200 they go
        // to 125, 150, 175 and 200; multiplying before dividing makes the last one hit the target
        // exactly.
        for (int i = 1; i <= 4 && pushed; ++i)
            pushed = PushMotion({from.x + (to.x - from.x) * i / 4, from.y + (to.y - from.y) * i / 4}, held);
        pushed = pushed && PushButton(to, step.button, false);
        if (!pushed)
            Fail(std::string("events not pushed: ") + SDL_GetError());
        return !m_failed;
    }
    case SStep::EKind::Type:
        for (char character : step.text)
        {
            const SDL_Scancode scancode = ScancodeOf(character);
            const bool shifted = character >= 'A' && character <= 'Z';
            bool pushed = !shifted || PushKey(SDL_SCANCODE_LSHIFT, true);
            // Follows a keyboard's order: key down, text, key up, with shift around them for
            // capitals. A character without a known key sends its text alone.
            pushed = pushed && (scancode == SDL_SCANCODE_UNKNOWN || PushKey(scancode, true)) && PushText(character) &&
                     (scancode == SDL_SCANCODE_UNKNOWN || PushKey(scancode, false));
            pushed = pushed && (!shifted || PushKey(SDL_SCANCODE_LSHIFT, false));
            if (!pushed)
            {
                Fail(std::string("events not pushed: ") + SDL_GetError());
                break;
            }
        }
        return !m_failed;
    case SStep::EKind::Key:
        if (!PushKey(step.key, step.down))
            Fail(std::string("events not pushed: ") + SDL_GetError());
        return !m_failed;
    case SStep::EKind::Issue:
        GetNetGame().EnqueueCommand(step.command);
        return true;
    case SStep::EKind::Do:
        step.action();
        return true;
    case SStep::EKind::Screenshot:
        return TakeScreenshot(step);
    // OnFrame deals with both kinds before it calls this method, so these cases do nothing.
    case SStep::EKind::Repeat:
    case SStep::EKind::EndRepeat:
        break;
    }
    return true;
}

bool CPlayRun::TakeScreenshot(const SStep& step)
{
    // Takes the frame, holds it against the stored picture and probes colours. A frame that can't
    // be grabbed ends the run, while a picture or colour that doesn't match is reported and the
    // script goes on.
    NGantrova::IScreenGrabber* grabber = NK2dLib::g_pGraphics ? NK2dLib::g_pGraphics->ScreenGrabber() : nullptr;
    if (!grabber)
    {
        Fail("no screen grabber");
        return false;
    }
    std::filesystem::create_directories(m_settings.output);
    const std::filesystem::path grabbed = m_settings.output / (step.what + ".bmp");
    SShot shot;
    if (!grabber->SaveBmp(0, 24, grabbed.string().c_str()) || !ReadBmp(grabbed, shot))
    {
        Fail("the screen of " + step.what + " was not grabbed");
        return false;
    }
    // The BMP is just a step on the way to the pixels in shot. Files that stay in the output
    // folder come from the comparison below.
    std::filesystem::remove(grabbed);

    const std::filesystem::path stored = m_settings.storedPictures / (step.what + ".png");
    NPngReader::SPicture expected;
    if (m_settings.record)
    {
        std::filesystem::create_directories(m_settings.storedPictures);
        EXPECT_TRUE(NPngWriter::Write(stored.string(), shot.width, shot.height, shot.bgra)) << stored;
        // When recording, the new frame also serves as the expected picture, so the colour probes
        // below still test what was just stored.
        expected.width = shot.width;
        expected.height = shot.height;
        expected.bgra = shot.bgra;
    }
    else
    {
        std::string reason;
        if (!NPngReader::Read(stored.string(), expected, reason))
        {
            // The frame is written out even without a readable stored picture to compare, so that
            // it can be looked at.
            NPngWriter::Write((m_settings.output / (step.what + ".actual.png")).string(), shot.width, shot.height,
                              shot.bgra);
            ADD_FAILURE() << "the stored picture " << stored << ": " << reason;
        }
        else
        {
            std::vector<std::uint8_t> difference;
            // Width and height are compared here because Compare sees just the number of bytes:
            // 200 x 100 and 100 x 200 both have 80000.
            const SComparison comparison = expected.width == shot.width && expected.height == shot.height
                                               ? Compare(shot.width, shot.height, shot.bgra, expected.bgra, &difference)
                                               : SComparison{};
            if (!comparison.Passes())
            {
                NPngWriter::Write((m_settings.output / (step.what + ".actual.png")).string(), shot.width,
                                  shot.height, shot.bgra);
                // With different sizes the difference was never filled, so there is nothing to
                // write.
                if (comparison.sameSize)
                    NPngWriter::Write((m_settings.output / (step.what + ".difference.png")).string(), shot.width,
                                      shot.height, difference);
                ADD_FAILURE() << step.what << ": " << comparison.differing << " of " << comparison.pixels
                              << " pixels differ (size " << shot.width << " x " << shot.height << ", stored "
                              << expected.width << " x " << expected.height << "); the frame is in "
                              << m_settings.output;
            }
        }
    }
    // The stored picture holds the layout's colours where the controls are now.
    for (const SColourProbe& probe : step.probes)
    {
        const NK2dLib::CDrawable* drawable = ShownDrawable(probe.control);
        if (!drawable)
        {
            ADD_FAILURE() << step.what << ": no control " << probe.control << " for its colour";
            continue;
        }
        // The probe's offsets count from the top left corner of the control's rectangle.
        // LocalToScreen then changes the point in place to a position in the picture.
        NK2dLib::CScreenPoint at(drawable->GetRect().left + probe.dx, drawable->GetRect().top + probe.dy);
        drawable->LocalToScreen(at);
        // Has to come before the index below, which would otherwise read outside the buffer.
        if (at.x < 0 || at.y < 0 || at.x >= expected.width || at.y >= expected.height)
        {
            ADD_FAILURE() << step.what << ": " << probe.control << " lies off the picture";
            continue;
        }
        const std::uint8_t* p = &expected.bgra[(static_cast<std::size_t>(at.y) * expected.width + at.x) * 4];
        // Turns the stored B, G, R bytes into 0xRRGGBB, the form of the probe's colour.
        const std::uint32_t seen = static_cast<std::uint32_t>(p[2]) << 16 | p[1] << 8 | p[0];
        bool close = true;
        // Each channel may be off by 2, the same tolerance as in Compare.
        for (int shift : {0, 8, 16})
            close = close && std::abs(int((seen >> shift) & 0xFF) - int((probe.colour >> shift) & 0xFF)) <= 2;
        EXPECT_TRUE(close) << step.what << ": " << probe.control << " at (" << at.x << ", " << at.y << ") is "
                           << Hex(seen) << " in the stored picture, the layout's colour is " << Hex(probe.colour);
    }
    // Moved last, since the shot's pixels are needed up to here. A frame that didn't match is kept
    // as well.
    m_shots.emplace_back(step.what, std::move(shot));
    return true;
}
} // namespace NPlay
