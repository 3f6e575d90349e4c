#pragma once

#include "BattleResponder.h"
#include "HeadlessApplication.h"
#include "HeadlessController.h"
#include "HeadlessOptions.h"
#include "HeadlessTexts.h"
#include "ManualClock.h"
#include "RunSummary.h"

#include <cstdint>
#include <memory>
#include <string>

struct ArcContainer;
struct CommandRecord;

namespace NK2dLib
{
class NamedObjectRegistry;
}

// The single-player game without screens: hosts the local session, starts a new game from the chosen set-up's
// start world (or loads a saved one), runs the pre-run and then the given number of game days on a simulated
// clock, answers the battles of the player's house so that the computer fights them, and reports the world.
// One at a time: while it runs it is the program's application, controller and clock.
class CHeadlessGame
{
public:
    enum Result : int
    {
        Played = 0,
        Stopped = 1, // a data file is missing or the game could not go on
        Refused = 2, // no game data where the options point
    };

    explicit CHeadlessGame(const SHeadlessOptions& options);
    ~CHeadlessGame();
    CHeadlessGame(const CHeadlessGame&) = delete;
    CHeadlessGame& operator=(const CHeadlessGame&) = delete;

    Result Run();

    // The summary of a played run, and the one line saying why a run did not end as played.
    const std::string& GetSummary() const { return m_summary; }
    const std::string& GetError() const { return m_error; }

private:
    // Game time a frame runs in the game's normal mode: the most the session turns into ticks at once.
    static constexpr std::uint32_t TicksPerFrame = 16;
    // Simulated milliseconds of a frame of the game-start screen.
    static constexpr std::uint32_t StartFrameLength = 20;

    bool Mount();
    void Install();
    void Uninstall();
    bool StartNewGame();
    bool LoadSavedGame();
    bool PlayDays();
    bool Save();

    void Frame(std::uint32_t milliseconds);
    std::uint32_t NextFrameLength(std::uint32_t endTick);
    void KeepRunning();
    void Issue(std::uint32_t type, std::uint32_t a1 = 0);
    bool Fail(Result result, const std::string& line);

    static void CountComputerBattle(CommandRecord& record);

    SHeadlessOptions m_options;
    ArcContainer* m_archive = nullptr;
    CHeadlessApplication m_application;
    std::unique_ptr<NK2dLib::NamedObjectRegistry> m_registry;
    CHeadlessTexts m_texts{m_application};
    CHeadlessController m_controller;
    NWin32::CManualClock m_clock{0};
    bool m_installed = false;

    SBattleCounts m_battles;
    void (*m_scheduleComputerBattle)(CommandRecord&) = nullptr;
    CBattleResponder m_responder;
    bool m_runningAsked = false;

    Result m_result = Played;
    std::string m_summary;
    std::string m_error;
};
