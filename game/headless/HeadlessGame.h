#pragma once

#include "BattleResponder.h"
#include "HeadlessApplication.h"
#include "HeadlessController.h"
#include "HeadlessOptions.h"
#include "HeadlessTexts.h"
#include "ManualClock.h"
#include "RunSummary.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

struct ArcContainer;
struct CommandRecord;

namespace NK2dLib
{
class NamedObjectRegistry;
}

// The game without screens: hosts the local session, starts a new game from the chosen set-up's start world (or
// loads a saved one), runs the pre-run and then the given number of game days on a simulated clock, answers the
// battles of the player's house so that the computer fights them, and reports the world. In a LAN game it hosts
// the game and starts it once every player has joined, or joins one and plays its own house in the host's
// stream until the host ends the game. One at a time: while it runs it is the program's application, controller
// and clock.
class CHeadlessGame
{
public:
    enum Result : int
    {
        Played = 0,
        Stopped = 1, // a data file is missing or the game could not go on
        Refused = 2, // no game data where the options point
    };

    // The longest real time a LAN game may stand still (no game time, no pre-run step, no player joining)
    // before this machine gives up on the others: one of them may be stopped or gone. A long game is no stall.
    static constexpr std::chrono::seconds LanStallLimit{120};
    // A host that ends the game closes its connection straight after its last step; one that is gone falls
    // silent first, for the network layer's timeout. A client whose session ends after this much silence
    // takes the host for gone.
    static constexpr std::chrono::seconds HostSilenceLimit{3};

    explicit CHeadlessGame(const SHeadlessOptions& options);
    ~CHeadlessGame();
    CHeadlessGame(const CHeadlessGame&) = delete;
    CHeadlessGame& operator=(const CHeadlessGame&) = delete;

    Result Run();

    // The summary of a played run, and the one line saying why a run did not end as played.
    const std::string& GetSummary() const { return m_summary; }
    // The line naming the save written at the end; empty when none was.
    const std::string& GetSavedAs() const { return m_savedAs; }
    const std::string& GetError() const { return m_error; }

    // For tests only: a joined game adds to the first town's stock after this many days, outside the command
    // stream, so that the machines part and the host's state check has a difference to find. 0: never.
    void SetTestHookStockChangeDays(std::uint32_t days) { m_testStockChangeDays = days; }
    // Where a line of progress (the date reached, the days a second) is kept up to date while the days run,
    // written over itself; nullptr: none. For a terminal only.
    void SetProgressOutput(std::FILE* out) { m_progressOut = out; }
    // For tests only: a shorter stall limit than LanStallLimit.
    void SetTestHookStallLimit(std::chrono::seconds limit) { m_stallLimit = limit; }
    // For tests only: a joined game sends this many forged commands in one frame after ForgeryDay days, each
    // naming the host's house, what no client may send, or winnings its own house never staked, as a lying
    // client would. 0: never.
    void SetTestHookForgedCommands(std::uint32_t count) { m_testForgedCommands = count; }
    static constexpr std::uint32_t ForgeryDay = 5;

private:
    enum class ERole
    {
        Single,
        Host,
        Client,
    };

    // The game's clock moves only by frames. In a LAN game a wait (the network thread's idle pass, a packet
    // lock) is a real one instead, since the other machines live in real time.
    class CFrameClock : public NWin32::CManualClock
    {
    public:
        void SetRealWaits(bool on) { m_realWaits = on; }
        void Sleep(DWORD milliseconds) override;

    private:
        std::atomic<bool> m_realWaits{false};
    };

    // Game time a frame runs in the game's normal mode: the most the session turns into ticks at once.
    static constexpr std::uint32_t TicksPerFrame = 16;
    // Simulated milliseconds of a frame of the game-start screen.
    static constexpr std::uint32_t StartFrameLength = 20;

    bool Mount();
    void Install();
    void Uninstall();
    bool StartNewGame();
    bool LoadSavedGame();
    bool HostLanGame();
    bool JoinLanGame();
    void ChooseSetup();
    bool BuildNewWorld(std::uint32_t startsBefore);
    bool PlayDays();
    bool PlayDaysUntilEnd();
    bool FollowHost();
    void EndLanGame();
    bool Save();

    void Frame(std::uint32_t milliseconds);
    bool WaitFrame(std::uint32_t& frames);
    bool LanFailure(const std::string& waitedFor);
    bool Stalled();
    void ReportLeavers();
    void ShowProgress(bool last);
    std::uint32_t PlayerHouseCount() const;
    void ReportMissingWorldData();
    void TraceStateChecks();
    void ApplyTestHook(std::uint32_t startTick);
    void SendForgedCommands(std::uint32_t startTick);
    static void CountNewGame(CommandRecord& record);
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
    CFrameClock m_clock;
    bool m_installed = false;

    SBattleCounts m_battles;
    void (*m_scheduleComputerBattle)(CommandRecord&) = nullptr;
    CBattleResponder m_responder;
    bool m_runningAsked = false;
    void (*m_newGame)(CommandRecord&) = nullptr;
    std::uint32_t m_newGames = 0;

    ERole m_role = ERole::Single;
    std::chrono::seconds m_stallLimit = LanStallLimit;
    std::chrono::steady_clock::time_point m_lastProgress{};
    std::uint64_t m_progressMark = 0;
    std::uint32_t m_runningClients = 0;
    std::FILE* m_progressOut = nullptr;
    std::chrono::steady_clock::time_point m_progressShown{};
    std::chrono::steady_clock::time_point m_progressStart{};
    std::uint32_t m_progressStartTick = 0;
    bool m_progressOnScreen = false;
    bool m_checking = false;
    std::uint32_t m_checksStarted = 0;
    std::uint32_t m_testStockChangeDays = 0;
    bool m_testHookApplied = false;
    std::uint32_t m_testForgedCommands = 0;
    bool m_forgeriesSent = false;

    Result m_result = Played;
    std::string m_summary;
    std::string m_savedAs;
    std::string m_error;
};
