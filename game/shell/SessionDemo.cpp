/*
 * Runs a single-player session for a fixed stretch of simulated time and prints how far the world
 * clock gets. A trial tick first finds out whether the world's daily work can run, and puts empty
 * work in its place if not. Each frame then moves the manual clock on and pumps the session, which
 * is what advances the world. The clock and the work object are locals installed globally, so both
 * are taken out again at the end.
 */
#include "SessionDemo.h"

#include "GameTime.h"
#include "ManualClock.h"
#include "NetGame.h"
#include "NotBuiltYet.h"
#include "World.h"

#include <cstdio>
#include <exception>

namespace
{
constexpr std::uint32_t FrameLength = 20; // ms of simulated time a frame
constexpr std::uint32_t FramesPerSpeed = 3000;
constexpr std::uint32_t FramesPerLine = 750;

// Work for a world whose parts are not all built: the clock and date advance, nothing else happens.
class CClockOnlyTickWork : public IWorldTickWork
{
public:
    void StepBattle(BattleTableEntry&, std::uint32_t) override {}
    void TraderDailyUpdate(CHaendler&, std::uint8_t) override {}
    void StatisticsDailyStep() override {}
    void NationRecalcTotals(CNation&) override {}
    void TownStep(CStadt&) override {}
    void HarbourListTick() override {}
    void SeaListMove() override {}
    void DispatchEvents(GameTime) override {}
    void UpdateVisibility() override {}
};

// Shows the simulated time beside the world's tick and date; the last figure is the tick's place
// within its day.
void PrintClock(std::uint32_t ms)
{
    const GameTime now = World::GetGameTime();
    std::uint8_t day = 0, month = 0;
    std::uint16_t year = 0;
    GameTimeToDate(now, day, month, year);
    std::printf("    %7.2f s  tick %10u  %02u.%02u.%u %03u/512\n", ms / 1000.0, now, day, month, year,
                now % TicksPerDay);
}

void Issue(std::uint32_t type, std::uint32_t a1)
{
    // Reset clears the fields that are not set here, so that no leftover value travels with the
    // command.
    CommandRecord record;
    record.Reset();
    record.type = type;
    record.a1 = a1;
    IssueCommand(record);
}
} // namespace

int RunSessionDemo()
{
    CClockOnlyTickWork clockOnly;
    World::Reset();
    const GameTime start = FirstTickOfYear(1570);
    World::SetGameTime(start);
    try
    {
        // A trial step of one tick: CNotBuiltYet here means that the world's real work would also
        // stop the session later. Other exceptions are not caught here.
        World::Tick(start + 1, 0, 0);
    }
    catch (const CNotBuiltYet& e)
    {
        std::printf("Session: %s; the world steps its clock without that work.\n", e.what());
        World::SetTickWork(&clockOnly);
    }
    // The trial may have changed the world, so the session starts from a fresh one at the same
    // date.
    World::Reset();
    World::SetGameTime(start);

    NWin32::CManualClock clock(0);
    // Set before hosting, so the session already starts on simulated time.
    NWin32::SetClock(&clock);
    NetGame& session = GetNetGame();
    int result = 0;
    try
    {
        const std::uint32_t hosted = HostGame(1, u"SinglePlayerGame");
        if (hosted != 1)
            throw std::runtime_error("HostGame failed with " + std::to_string(hosted));
        std::printf("Session \"SinglePlayerGame\": local, client number %u, %s\n", session.GetOwnNumber(),
                    session.HasThread() ? "network thread" : "no thread");
        Issue(SysCmdSetRunning, 1);
        // Pumps the command before the first frame, while the clock still stands at 0.
        session.PumpCommands();

        std::uint32_t ms = 0;
        struct
        {
            const char* name;
            std::uint8_t speed;
            bool fastForward;
        } const runs[] = {{"game speed 0", 0, false},
                          {"game speed 1", 1, false},
                          {"game speed 2", 2, false},
                          {"fast-forward", 1, true}};
        // Each run takes 3000 frames of 20 ms, 60 simulated seconds, with a clock line every 750
        // frames or 15 seconds. The milliseconds carry on from run to run, so the clock does not
        // jump back.
        for (const auto& run : runs)
        {
            session.SetGameSpeeds(run.speed, 0, 0);
            if (run.fastForward)
                session.StartFastForward();
            const GameTime before = World::GetGameTime();
            std::printf("  %s: %u ms a tick, %u frames of %u ms\n", run.name,
                        run.fastForward ? session.GetFastForwardTickLength() : session.GetNormalTickLength(),
                        FramesPerSpeed, FrameLength);
            PrintClock(ms);
            for (std::uint32_t frame = 1; frame <= FramesPerSpeed; ++frame)
            {
                ms += FrameLength;
                clock.Set(ms);
                session.PumpCommands();
                if (frame % FramesPerLine == 0)
                    PrintClock(ms);
            }
            std::printf("    %u ticks\n", World::GetGameTime() - before);
            session.StopFastForward();
        }
        session.CloseSession();
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "Vendral: the session stopped: %s\n", e.what());
        // The failure path closes the session as well, while the manual clock is still installed.
        session.CloseSession();
        result = 1;
    }
    NWin32::SetClock(nullptr);
    World::SetTickWork(nullptr);
    return result;
}
