#pragma once

// The scripted run: the program's own loop (WinMain with its frame observer) in the test process, on the sample
// data copied into the test's working folder, driven by a script of steps between frames. Input goes in as
// pushed SDL events, so it takes the program's real road; time is a simulated clock of 20 ms a frame, or longer where the run
// sets it.
//
//     CPlayScript script;
//     script.WaitFor("Hauptmenu").Screenshot("title", {{"HM_Back", 200, 20, kPanel}}).Click("HM_BT_Quit");
//     EXPECT_EQ(run.Run(script), 0);

#include "Win32Types.h"
#include "CommandRecord.h"
#include "ManualClock.h"

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace NK2dLib
{
class CDrawable;
}

namespace NPlay
{
// A point of a stored picture that must hold the colour of the layout: the control's display position plus the
// offset. A wrong recording cannot pass unseen.
struct SColourProbe
{
    std::string control;
    int dx = 0;
    int dy = 0;
    std::uint32_t colour = 0; // 0xAARRGGBB, the alpha ignored
};

struct SStep
{
    enum class EKind
    {
        Wait,
        Click,
        Drag,
        Type,
        Key,
        Screenshot,
        Check,
        Do,
        Issue,
        // A block of steps run again and again until its condition holds: the condition is looked at before each
        // of its steps, and the block fails after its number of rounds.
        Repeat,
        EndRepeat,
    };
    EKind kind = EKind::Wait;
    std::string what;
    // Wait: true once the step is done; Check: the value that must hold.
    std::function<bool()> condition;
    int frameLimit = 0;
    // WaitFrames: the frames to wait, counted afresh each time the step runs (in a repeat block too).
    int frames = -1;
    // Click and drag: the display points, worked out when the step runs (a control's centre, or a sea or battle
    // point through the view's transform).
    std::function<bool(POINT&)> from;
    std::function<bool(POINT&)> to;
    std::uint8_t button = SDL_BUTTON_LEFT;
    // Type: the text; Key: the key and whether it goes down.
    std::string text;
    SDL_Scancode key = SDL_SCANCODE_UNKNOWN;
    bool down = true;
    std::vector<SColourProbe> probes;
    CommandRecord command{};
    std::function<void()> action;
    // Repeat: the index after its block's end; EndRepeat: the index of its block's start.
    std::size_t jump = 0;
};

class CPlayScript
{
public:
    // Until a screen (a registered drawable of that window name that is shown) or a dialog of the in-game
    // controller's register is open.
    CPlayScript& WaitFor(const std::string& name, int frameLimit = 60);
    CPlayScript& WaitGone(const std::string& name, int frameLimit = 60);
    CPlayScript& WaitUntil(const std::string& what, std::function<bool()> condition, int frameLimit);
    CPlayScript& WaitFrames(int frames);
    // The centre of the shown control of that window name.
    CPlayScript& Click(const std::string& control, std::uint8_t button = SDL_BUTTON_LEFT);
    CPlayScript& ClickAt(const std::string& what, std::function<bool(POINT&)> point,
                         std::uint8_t button = SDL_BUTTON_LEFT);
    CPlayScript& Drag(const std::string& what, std::function<bool(POINT&)> from, std::function<bool(POINT&)> to);
    // Text as the player types it: each character's key press with its text.
    CPlayScript& Type(const std::string& text);
    CPlayScript& Hold(SDL_Scancode key);
    CPlayScript& Release(SDL_Scancode key);
    CPlayScript& Press(SDL_Scancode key);
    CPlayScript& Screenshot(const std::string& name, std::vector<SColourProbe> probes);
    CPlayScript& Check(const std::string& what, std::function<bool()> condition);
    CPlayScript& Issue(const std::string& what, const CommandRecord& command);
    // What the player cannot do by input, such as opening a screen for an audit.
    CPlayScript& Do(const std::string& what, std::function<void()> action);
    // The round's steps again and again until the condition holds, at most that many rounds; the condition is
    // looked at before every step, so a round is left as soon as it holds. Blocks do not nest.
    CPlayScript& Repeat(const std::string& what, std::function<bool()> until, int rounds, const CPlayScript& round);

    const std::vector<SStep>& Steps() const { return m_steps; }

private:
    CPlayScript& Key(SDL_Scancode key, bool down);

    std::vector<SStep> m_steps;
};

// The frame's clock: 20 ms a frame, moved by the run alone, so that a sleep of the program (or of another thread)
// changes nothing of what the run sees.
class CFrameClock : public NWin32::CManualClock
{
public:
    CFrameClock() : CManualClock(100000) {}
    void Sleep(DWORD milliseconds) override;
};

// Input as the window layer takes it from SDL, into the program's main window; false when SDL refused it.
Uint32 WindowId();
bool PushEvent(SDL_Event& event);
bool PushMotion(const POINT& point, Uint32 buttons);
bool PushButton(const POINT& point, std::uint8_t button, bool down);
bool PushKey(SDL_Scancode scancode, bool down);
bool PushText(char character);
// Turns of the wheel over the point, away from the player for positive ones.
bool PushWheel(const POINT& point, int turns);
// The key a character is typed with, unknown for those without their own key.
SDL_Scancode ScancodeOf(char character);

// The display point of a shown control's centre, or false.
bool ControlCentre(const std::string& control, POINT& point);
// The display point of a drawable's centre, or false for none.
bool DrawableCentre(const NK2dLib::CDrawable* drawable, POINT& point);
// The centre of the one answer of an open parchment notice (its "Ok" row or its one-button row), or false.
bool ParchmentAnswerCentre(POINT& point);
// The way out of a running game: the in-game menu's options, leaving the game and its question, to the title.
void LeaveTheGame(CPlayScript& script);
// Whether a screen or dialog of that name is open now.
bool IsOpen(const std::string& name);

// A picture compared with a stored one: at most a difference of 2 in any channel, at most 0.1 % of the pixels
// beyond it.
struct SComparison
{
    bool sameSize = false;
    std::size_t differing = 0;
    std::size_t pixels = 0;
    bool Passes() const { return sameSize && differing * 1000 <= pixels; }
};
SComparison Compare(int width, int height, const std::vector<std::uint8_t>& actual,
                    const std::vector<std::uint8_t>& expected, std::vector<std::uint8_t>* difference);

struct SRunSettings
{
    // Folder of the stored pictures of this run, and where a failed comparison leaves its pictures.
    std::filesystem::path storedPictures;
    std::filesystem::path output;
    // Makes the stored pictures instead of comparing (VENDRAL_PLAY_RECORD=1).
    bool record = false;
    std::string commandLine = "/nointro";
    // The display the full-screen window covers; the game's picture is 800 × 600 whatever its size.
    int screenWidth = 1024;
    int screenHeight = 768;
    // The options' display mode of the game: 0 1024 x 768, 1 1280 x 1024.
    std::uint8_t displayMode = 0;
};

// One run of the program. The test's fixture owns the working folder, the window layer and the sinks; the run
// sets the clock, the generators, the time zone and the options file, and puts them back.
class CPlayRun
{
public:
    explicit CPlayRun(SRunSettings settings);
    ~CPlayRun();
    CPlayRun(const CPlayRun&) = delete;
    CPlayRun& operator=(const CPlayRun&) = delete;

    // The program's exit status; every failed step is a test failure and ends the program.
    int Run(const CPlayScript& script);
    // The pictures the run took, by name, as B, G, R, A bytes.
    struct SShot
    {
        int width = 0;
        int height = 0;
        std::vector<std::uint8_t> bgra;
    };
    const std::vector<std::pair<std::string, SShot>>& Shots() const { return m_shots; }
    int Frames() const { return m_frames; }
    // The simulated time a frame takes from the next frame on (20 ms from the start): a longer frame lets the
    // game's own fast-forward run at its full step each frame, so that weeks at sea take few frames.
    void SetFrameLength(DWORD milliseconds) { m_frameLength = milliseconds; }
    bool Finished() const { return m_next >= m_steps; }

private:
    class CState;
    void OnFrame(const CPlayScript& script);
    bool RunStep(const SStep& step);
    bool TakeScreenshot(const SStep& step);
    void Fail(const std::string& text);

    SRunSettings m_settings;
    std::unique_ptr<CState> m_state;
    std::vector<std::pair<std::string, SShot>> m_shots;
    std::size_t m_next = 0;
    std::size_t m_steps = 0;
    int m_frames = 0;
    DWORD m_frameLength = 20;
    int m_stepFrames = 0;
    bool m_failed = false;
    // The open repeat block: its start's index (none: SIZE_MAX) and its rounds so far.
    std::size_t m_repeat = SIZE_MAX;
    int m_rounds = 0;
};
} // namespace NPlay
