// The library's messages before its drawables, which name the header without its folder.
#include "k2d/Src/Messages.h"

#include "SoakRun.h"

#include "SoakLan.h"

#include "CInGameController.h"
#include "CommandTable.h"
#include "Drawable.h"
#include "Graphics.h"
#include "Haendler.h"
#include "HallOfFame.h"
#include "Konvoi.h"
#include "ListBox.h"
#include "Launcher.h"
#include "LibraryGlobals.h"
#include "MainWindow.h"
#include "MenuNavigator.h"
#include "MessageSink.h"
#include "Modules.h"
#include "NetGame.h"
#include "Options.h"
#include "Paths.h"
#include "PlayDriver.h"
#include "ProgramEntry.h"
#include "Rand.h"
#include "SafeWrite.h"
#include "ScreenGrabber.h"
#include "SpielstandLadenMenuScreen.h"
#include "SystemSettings.h"
#include "Win32Window.h"
#include "WindowManager.h"
#include "World.h"
#include "platform/win32/Messages.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <utility>

#include <csignal>
#include <unistd.h>

namespace NSoak
{
namespace
{
using SoakClock = std::chrono::steady_clock;

// ---- Commands counted as they run, so that a change of money or ships can be told from one without a cause.

std::atomic<std::uint64_t> g_commandsRun{0};
// The handlers that the command table held before counting, indexed by the command type's number.
// CountCommand fills a slot and CountedCommand calls through it, so a slot must be filled before
// its counter enters the table.
std::array<CCommandTable::Handler, GameCommandTypeCount> g_soakHandlers{};

template <std::size_t I> void CountedCommand(CommandRecord& record)
{
    ++g_commandsRun;
    g_soakHandlers[I](record);
}

template <std::size_t I> void CountCommand()
{
    CCommandTable& table = CCommandTable::Instance();
    const auto type = static_cast<CommandType>(I);
    const CCommandTable::Handler handler = table.Get(type);
    // The counters go in on the first frame of each start, and the table may still hold them from
    // the start before. Without the second test a counter would be stored as its own original and
    // call itself without end. A type without a handler keeps none.
    if (handler && handler != &CountedCommand<I>)
    {
        g_soakHandlers[I] = handler;
        table.Set(type, &CountedCommand<I>);
    }
}

// The fold runs CountCommand once for each index of the sequence, from 0 to GameCommandTypeCount -
// 1.
template <std::size_t... I> void CountCommands(std::index_sequence<I...>)
{
    (CountCommand<I>(), ...);
}

// ---- What the program says

class CSoakSink : public NWin32::IMessageSink
{
public:
    explicit CSoakSink(const std::filesystem::path& trace) : m_trace(trace, std::ios::app) {}
    // Answers at once with IDOK, so a box cannot hold up the run. The text is kept as "caption:
    // text" until Check, or Run after the program's end, takes it and decides whether it is a
    // failure.
    int MessageBox(HWND, std::string_view text, std::string_view caption, UINT) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        boxes.push_back(std::string(caption) + ": " + std::string(text));
        return IDOK;
    }
    // The debugger's lines are no terminal's: they go to the trace.
    void DebugOutput(std::string_view text) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_trace << text;
        // Flushed with each text, because KillInsideTheWrite and the watchdog end the process
        // without closing streams.
        m_trace.flush();
    }
    std::vector<std::string> TakeBoxes()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Hands the boxes over and leaves an empty list, so that a box is judged once.
        return std::exchange(boxes, {});
    }

private:
    std::mutex m_lock;
    std::ofstream m_trace;
    std::vector<std::string> boxes;
};

// The crash reporter would start: the report is the failure.
class CSoakLauncher : public NWin32::ILauncher
{
public:
    NWin32::CProcessResult Start(const NWin32::CProcessStart& start) override;
};

// Works byte by byte. The cast to unsigned char is needed because tolower is undefined for the
// negative values a plain char may have.
std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// A box that names the damaged file, or tells the player to reinstall where the damage may lie in any file.
bool NamesTheDamage(const std::string& box, const std::string& damaged)
{
    // An empty name would be found in any text and so excuse every box. With no damage named, no
    // box is excused.
    if (damaged.empty())
        return false;
    if (damaged == kAnyFileNamed)
        return Lower(box).find("reinstall") != std::string::npos;
    return Lower(box).find(Lower(damaged)) != std::string::npos;
}

// ---- The run

class CSoak
{
public:
    // The script must be open and the seed stored before the body runs: StartLan reads the
    // settings and writes its own line into the script below the header.
    explicit CSoak(const SSoakSettings& settings)
        : m_settings(settings), m_random(settings.seed), m_sink(settings.folder / "trace.txt"),
          m_script(settings.folder / "run.soak", std::ios::trunc)
    {
        m_script << "# vendral_soak seed " << settings.seed << "\n";
        if (!settings.damagedName.empty())
            m_script << "# damaged " << settings.damagedName << "\n";
        if (!settings.damagedKind.empty())
            m_script << "# damaged kind " << settings.damagedKind << "\n";
        if (settings.lan)
            StartLan();
        m_script.flush();
        // Whether the first start is steered into a new game. Without a kill, seeds not divisible
        // by three take the road, and a run that damages a save takes it whatever its seed: seed 7
        // goes (7 % 3 is 1), seed 9 goes just with damageSave. With a kill, just "save" needs a
        // running game. A replay has its own steps.
        m_road = !settings.replaying && (settings.kill.empty() ? settings.seed % 3 != 0 || settings.damageSave
                                                               : settings.kill == "save");
        // A LAN run takes the road whatever its seed. This comes after StartLan because m_lan
        // stays null when the LAN settings could not be written.
        m_road = m_road || (m_lan && !settings.replaying);
    }

    std::string Run();
    void Failed(const std::string& what);
    std::string Report() const;
    void Watch();
    void CrashReport(const std::string& text) { Failed("the crash reporter was started: " + text); }

private:
    void OnFrame();
    bool Check();
    void NextStep();
    void RandomStep(SSoakStep& step);
    bool RoadStep(SSoakStep& step);
    void Push(const SSoakStep& step);
    void Record(const SSoakStep& step);
    bool ScreenIsBlank();
    void KillStep();
    void DamageSaveStep();
    bool LoadStep(SSoakStep& step);
    void CheckGoodSave();
    std::int64_t PlayerMoney(int& ships) const;
    void Quit();
    // The LAN game of the first start (SoakLan.h).
    void StartLan();
    bool LanFrame();
    std::string FinishLan();

    // Held by reference: the settings must outlive the run, as RunSoak's parameter does.
    const SSoakSettings& m_settings;
    std::mt19937 m_random;
    CSoakSink m_sink;
    std::ofstream m_script;
    NPlay::CFrameClock m_clock;
    NWin32::CManualCalendarClock m_calendar{SYSTEMTIME{2026, 5, 0, 17, 12, 0, 0, 0}};
    // The last 12 recorded lines at most, for the failure report.
    std::deque<std::string> m_lastSteps;
    // The next replay step. It is not reset between starts: each start goes on behind the next
    // start line.
    std::size_t m_replayAt = 0;
    // Counted from 1. The road, the LAN game and the damaging of the save belong to start 1, the
    // load of the damaged save to start 2.
    int m_starts = 0;
    // Frames of the current start, which recorded steps are stamped with; m_totalFrames runs on
    // over all starts and is what the frame limit is held against.
    int m_frame = 0;
    int m_totalFrames = 0;
    bool m_road = false;
    // The step of the road: 0 to 6 index kRoad, 7 waits for the game to come in, and 9 means that
    // the road is over or given up.
    std::size_t m_roadAt = 0;
    // Frames since the road's last click. Typing a name does not reset it.
    int m_roadFrames = 0;
    // Grows in steps of 50, since the screen is looked at on every fiftieth frame.
    int m_blankFrames = 0;
    int m_idleFrames = 0;
    // How much of terminal.txt has been read already, so that the next look counts just the new
    // lines.
    std::uintmax_t m_terminalBytes = 0;
    std::size_t m_terminalLines = 0;
    bool m_quitting = false;
    // The damaged save: made and damaged in the first start, loaded by the road of the second.
    bool m_saveDamaged = false;
    // The step of the load: 0 the title's load button, 1 the save's row, 2 the button that loads,
    // 3 waiting for the outcome, 9 over or given up.
    std::size_t m_loadAt = 0;
    int m_loadFrames = 0;
    bool m_goodSaveChecked = false;
    // Held while a failure is stored, since both the run's thread and the watchdog can store one;
    // the first one stays.
    std::mutex m_failureLock;
    std::string m_failure;
    SoakClock::time_point m_lastFrameAt = SoakClock::now();
    double m_longestFrame = 0;
    // The steady clock's ticks at the last frame, atomic because the watchdog reads them from its
    // own thread. Zero means that no frame is due, and the watchdog then reports nothing.
    std::atomic<std::int64_t> m_lastFrameTicks{0};
    std::atomic<bool> m_running{false};
    // What the last frame saw of the player.
    bool m_seen = false;
    std::int64_t m_money = 0;
    std::uint32_t m_trader = 0;
    int m_ships = 0;
    std::uint64_t m_commands = 0;
    GameTime m_time{};
    std::unique_ptr<CSoakLan> m_lan;
};

// The way from the launcher, which the program calls, to the running CSoak. Run sets it at its
// beginning and clears it at its end.
CSoak* g_soak = nullptr;

NWin32::CProcessResult CSoakLauncher::Start(const NWin32::CProcessStart& start)
{
    std::string arguments;
    for (const std::string& argument : start.arguments)
        arguments += argument + " ";
    std::string report;
    // Read from the working directory. When the file is not there the report is empty, and the
    // failure still carries the arguments.
    std::ifstream in("crash.xml");
    report.assign(std::istreambuf_iterator<char>(in), {});
    if (g_soak)
        g_soak->CrashReport(arguments + "\n" + report);
    // No process is started, yet the caller is told that one was, so that it goes on as after a
    // real start.
    NWin32::CProcessResult result;
    result.started = true;
    return result;
}

// Keeps the first failure, writes it out and asks the program to end. It returns to its caller
// while the program still runs, so callers inside a frame return straight after it.
void CSoak::Failed(const std::string& what)
{
    {
        // The braces release the lock before the report is written. A later failure leaves here:
        // it is often a consequence of the first and would replace the useful text.
        std::lock_guard<std::mutex> lock(m_failureLock);
        if (!m_failure.empty())
            return;
        m_failure = "start " + std::to_string(m_starts) + ", frame " + std::to_string(m_frame) + " (" +
                    std::to_string(m_totalFrames) + " in all): " + what;
    }
    std::ofstream(m_settings.folder / "failure.txt") << Report();
    m_script.flush();
    Quit();
}

std::string CSoak::Report() const
{
    std::string text = "seed " + std::to_string(m_settings.seed) + ": " + m_failure + "\nlast steps:\n";
    for (const std::string& line : m_lastSteps)
        text += "  " + line + "\n";
    if (m_lan)
        text += m_lan->PeerTail();
    return text;
}

void CSoak::Quit()
{
    // From here on OnFrame just keeps time: no more checks and no more input while the program
    // winds down.
    m_quitting = true;
    if (CInGameController* controller = CInGameController::Get())
        controller->SetMenuMode(6);
    PostQuitMessage(0);
}

// A frame that never comes is a hang: the thread reports it and ends the process, since the program cannot.
void CSoak::Watch()
{
    while (m_running)
    {
        // Five looks a second, so a hang is noticed about a fifth of a second after hangSeconds at
        // the latest.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const std::int64_t last = m_lastFrameTicks.load();
        const double idle =
            std::chrono::duration<double>(SoakClock::now().time_since_epoch() - SoakClock::duration(last)).count();
        // m_running is asked again because the run may have ended during the sleep. A zero tick
        // count marks the time between two starts, when no frame is expected.
        if (m_running && last != 0 && idle > m_settings.hangSeconds)
        {
            {
                std::lock_guard<std::mutex> lock(m_failureLock);
                // A failure stored before the hang, such as one whose shutdown then stalled, stays
                // the reported one.
                if (m_failure.empty())
                    m_failure = "start " + std::to_string(m_starts) + ", frame " + std::to_string(m_frame) +
                                ": no frame for " + std::to_string(static_cast<int>(idle)) + " s (a hang)";
            }
            std::ofstream(m_settings.folder / "failure.txt") << Report();
            m_script.flush();
            std::fprintf(stderr, "%s", Report().c_str());
            std::fflush(stderr);
            ::_exit(3);
        }
    }
}

// Starts the program again and again in this one process, each time through WinMain, until a
// failure, the frame limit or the last allowed start. The clocks, the sink and the launcher are
// put in before the first start and taken out at the end, because they are members and a local
// that die with the run.
std::string CSoak::Run()
{
    g_soak = this;
    NWin32::SetClock(&m_clock);
    NWin32::SetCalendarClock(&m_calendar);
    NWin32::SetMessageSink(&m_sink);
    CSoakLauncher launcher;
    NWin32::SetLauncher(&launcher);
    // The same value for every run: the run's seed drives just m_random, which draws the input.
    NWin32::SRand(1);
    std::filesystem::create_directories(NWin32::ResolvePath("save"));
    if (!std::filesystem::exists(NWin32::ResolvePath(Options::FileName)))
    {
        // Display mode 0 for the game and the defaults for the rest, as a player's first start leaves them.
        Options prepared;
        prepared.viewSwitch = 0;
        prepared.Save();
    }
    NWin32::SetScreenSize(1024, 768);
    m_running = true;
    std::thread watchdog([this] { Watch(); });
    // A replay is bounded by its number of start lines instead, counted below.
    const int startsAllowed = m_settings.replaying ? 0 : 50;
    int replayStarts = 0;
    for (const SSoakStep& step : m_settings.replay)
        replayStarts += step.kind == SSoakStep::EKind::Start ? 1 : 0;
    while (m_failure.empty() && m_totalFrames < m_settings.frames)
    {
        // A replay with two start lines thus runs the program twice, and any other run at most 50
        // times.
        if (m_settings.replaying ? m_starts >= replayStarts : m_starts >= startsAllowed)
            break;
        ++m_starts;
        m_frame = 0;
        m_quitting = false;
        m_seen = false;
        // Taken anew for each start, so that the time between two starts is not measured as a
        // frame. The tick count also arms the watchdog for the start-up, before the first frame.
        m_lastFrameAt = SoakClock::now();
        m_lastFrameTicks = m_lastFrameAt.time_since_epoch().count();
        if (m_settings.replaying)
        {
            // The replay's steps of this start follow its start line.
            while (m_replayAt < m_settings.replay.size() &&
                   m_settings.replay[m_replayAt].kind != SSoakStep::EKind::Start)
                ++m_replayAt;
            ++m_replayAt;
        }
        Record(SSoakStep{});
        SetFrameObserver([this] { OnFrame(); });
        // A string of its own, since WinMain takes a pointer to characters it may change.
        std::string commandLine = "/nointro";
        WinMain(GetModuleHandleA(nullptr), nullptr, commandLine.data(), SW_SHOWNORMAL);
        SetFrameObserver(nullptr);
        SetEngineEntry(nullptr, nullptr);
        // Disarms the watchdog: the clearing up below draws no frames.
        m_lastFrameTicks = 0;
        // What the program leaves of its window, as a player's next start finds it: a new one.
        if (g_hMainWindow)
            DestroyWindow(g_hMainWindow);
        MSG message{};
        // Empties the queue of what this start left, the quit message among it, which would
        // otherwise end the next start's message loop.
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
        {
        }
        // The next start runs in the same process, where these globals would still hold the values
        // of the last one.
        ResetSystemSettingsGlobals();
        ResetMainWindowGlobals();
        if (const std::string lan = FinishLan(); !lan.empty())
            Failed(lan);
        // The boxes since the last Check: OnFrame no longer checks once the run is quitting, so
        // those of the shutdown are judged here.
        for (const std::string& box : m_sink.TakeBoxes())
            if (!NamesTheDamage(box, m_settings.damagedName))
                Failed("a message box: " + box);
        // A replay does not know when its load was over (the player may delete the good save later on).
        if (m_saveDamaged && m_starts == 2 && !m_settings.replaying)
            CheckGoodSave();
        // The player quit before the run was done: the next start goes on with the same seed's draws. A program
        // that ends before its first frame (a file it cannot start without) would do so again.
        if (!m_failure.empty() || m_frame == 0)
            break;
    }
    // All frames of the run and its longest frame in seconds, the first frame of each start left
    // out.
    std::ofstream(m_settings.folder / "frames.txt") << m_totalFrames << " " << m_longestFrame << "\n";
    // Cleared before the join, which then waits for the end of the watchdog's current sleep at
    // most.
    m_running = false;
    watchdog.join();
    NWin32::SetLauncher(nullptr);
    NWin32::SetMessageSink(nullptr);
    NWin32::SetCalendarClock(nullptr);
    NWin32::SetClock(nullptr);
    g_soak = nullptr;
    return m_failure.empty() ? std::string() : Report();
}

// Called for every frame of the program. The clock moves first, then come the checks, then the
// special steps and last the new input, so that a check sees what the earlier input did before
// more is added.
void CSoak::OnFrame()
{
    ++m_frame;
    ++m_totalFrames;
    // Every frame is 20 ms of game time, however long it really took: 50 frames make a second, and
    // the game does not depend on the machine's speed.
    m_clock.Advance(20);
    const SoakClock::time_point now = SoakClock::now();
    const double seconds = std::chrono::duration<double>(now - m_lastFrameAt).count();
    m_lastFrameAt = now;
    // Set even while quitting, so that a shutdown that still draws frames is not taken for a hang.
    m_lastFrameTicks = now.time_since_epoch().count();
    if (m_quitting)
        return;
    // The first frame's time holds the whole start-up and says nothing about the speed of drawing.
    if (m_frame > 1)
        m_longestFrame = std::max(m_longestFrame, seconds);
    if (m_frame > 1 && seconds > m_settings.frameSeconds)
    {
        Failed("a frame took " + std::to_string(seconds) + " s of wall time");
        return;
    }
    // Done once the program draws, when its own start-up has run. Commands before that are not
    // counted, which does no harm as Check has nothing to compare with yet.
    if (m_frame == 1)
        CountCommands(std::make_index_sequence<GameCommandTypeCount>());
    if (!Check())
        return;
    if (m_lan && m_starts == 1 && !LanFrame())
        return;
    if (!m_settings.kill.empty())
        KillStep();
    if (m_settings.damageSave)
        DamageSaveStep();
    // A kill that failed or a damaged save has asked for the end; input after that would be
    // recorded for nothing.
    if (m_quitting)
        return;
    if (m_totalFrames >= m_settings.frames)
    {
        Quit();
        return;
    }
    NextStep();
}

bool CSoak::Check()
{
    for (const std::string& box : m_sink.TakeBoxes())
    {
        // A box is excused when it names the damage or when the LAN game expects it at this point.
        if (!NamesTheDamage(box, m_settings.damagedName) && !(m_lan && m_lan->ExpectsBox(box)))
        {
            Failed("a message box: " + box);
            return false;
        }
    }
    // Money and ships change by commands and by the world's time; with neither, a change has no cause.
    int ships = 0;
    const std::int64_t money = PlayerMoney(ships);
    // Compared with the count of the last frame: any command in between, of whatever type, is
    // cause enough for a change.
    const std::uint64_t commands = g_commandsRun.load();
    const GameTime time = World::GetGameTime();
    // INT64_MIN is PlayerMoney's sign for no player, so an amount of zero or below still counts as
    // money.
    if (money != INT64_MIN)
    {
        // Another house as the player's (the title's reset makes it house 0) is no change of the player's money.
        const std::uint32_t trader = GetNetGame().GetLocalTraderIndex();
        // All of this must hold for a failure. With 37 commands and the same game time in two
        // frames, money going from 5000 to 4900 fails; with a 38th command, or with the time moved
        // on, it passes.
        if (m_seen && trader == m_trader && commands == m_commands && time == m_time &&
            (money != m_money || ships != m_ships))
        {
            Failed("the player's (house " + std::to_string(trader) + ") money went from " + std::to_string(m_money) +
                   " to " + std::to_string(money) + " and the ships from " + std::to_string(m_ships) + " to " +
                   std::to_string(ships) + " with no command and no time passing");
            return false;
        }
        m_seen = true;
        m_trader = trader;
        m_money = money;
        m_ships = ships;
    }
    else
        m_seen = false;
    m_commands = commands;
    m_time = time;
    // Once a second of game time, as these looks read a file and grab the screen.
    if (m_frame % 50 == 0)
    {
        // The terminal is the player's: errors once each, never a stream of lines.
        std::error_code error;
        const std::filesystem::path terminal = m_settings.folder / "terminal.txt";
        const std::uintmax_t size = std::filesystem::file_size(terminal, error);
        // Just the growth is read. If the file had 600 bytes at the last look and has 900 now, the
        // newlines of the last 300 are counted. A file that cannot be measured is passed over.
        if (!error && size > m_terminalBytes)
        {
            std::ifstream in(terminal, std::ios::binary);
            in.seekg(static_cast<std::streamoff>(m_terminalBytes));
            std::size_t lines = 0;
            for (char c; in.get(c);)
                lines += c == '\n' ? 1 : 0;
            m_terminalBytes = size;
            if (lines > static_cast<std::size_t>(m_settings.terminalLines))
            {
                Failed(std::to_string(lines) + " lines on the terminal in one second of game time");
                return false;
            }
        }
        if (ScreenIsBlank())
            m_blankFrames += 50;
        else
            m_blankFrames = 0;
        // With a limit of 120, blank looks make 50, 100 and 150, and the third one fails. One look
        // with a second colour starts the count anew.
        if (m_blankFrames > m_settings.blankFrames)
        {
            Failed("the screen drew one colour for " + std::to_string(m_blankFrames) + " frames");
            return false;
        }
    }
    return true;
}

std::int64_t CSoak::PlayerMoney(int& ships) const
{
    ships = 0;
    const CHaendler* player = GetNetGame().GetPlayerTrader();
    if (!player)
        return INT64_MIN;
    const std::uint32_t trader = GetNetGame().GetLocalTraderIndex();
    // Counts the ships of live convoys whose owner is the local trader; ships outside convoys are
    // not in the number.
    for (std::uint16_t i = 0; i < World::GetKonvoiTableSize(); ++i)
        if (const CKonvoi* convoy = World::GetLiveKonvoi(i); convoy && convoy->owner == trader)
            ships += convoy->shipCount;
    return player->money;
}

// Grabs the screen into a file and compares its pixels. Whatever keeps it from seeing the picture,
// such as no graphics yet or a file too short, counts as not blank, so that it cannot fail a run.
bool CSoak::ScreenIsBlank()
{
    NGantrova::IScreenGrabber* grabber = NK2dLib::g_pGraphics ? NK2dLib::g_pGraphics->ScreenGrabber() : nullptr;
    if (!grabber)
        return false;
    const std::filesystem::path grabbed = m_settings.folder / "screen.bmp";
    if (!grabber->SaveBmp(0, 24, grabbed.string().c_str()))
        return false;
    std::ifstream in(grabbed, std::ios::binary);
    const std::vector<char> file((std::istreambuf_iterator<char>(in)), {});
    if (file.size() < 60)
        return false;
    // The low two bytes of the place where a BMP's pixels begin, low byte first: 54 and 0 give 54.
    // Without the casts a byte from 128 up could become negative and spoil the sum.
    const std::size_t offset = static_cast<unsigned char>(file[10]) | static_cast<unsigned char>(file[11]) << 8;
    if (offset + 3 > file.size())
        return false;
    // Each pixel of three bytes is compared with the first. Going straight on over the row ends
    // works because 1024 pixels take 3072 bytes, a multiple of four, so BMP rows of that width
    // have no padding.
    for (std::size_t at = offset + 3; at + 3 <= file.size(); at += 3)
        if (file[at] != file[offset] || file[at + 1] != file[offset + 1] || file[at + 2] != file[offset + 2])
            return false;
    return true;
}

void CSoak::Record(const SSoakStep& step)
{
    const std::string line = SoakStepLine(step);
    m_script << line << "\n";
    // Flushed before Push sends the step, so that the script holds the very step that kills or
    // hangs the program.
    m_script.flush();
    m_lastSteps.push_back(line);
    while (m_lastSteps.size() > 12)
        m_lastSteps.pop_front();
}

// Gives at most one step per frame. A replay comes first, then the road of start 1, then the load
// of start 2, then random input. While the road or the load waits for its control, nothing random
// is mixed in.
void CSoak::NextStep()
{
    SSoakStep step;
    if (m_settings.replaying)
    {
        if (m_replayAt >= m_settings.replay.size() || m_settings.replay[m_replayAt].kind == SSoakStep::EKind::Start)
        {
            // The replay's steps of this start are done: a few frames more show what they left, then the end.
            // The save that the run damages is made once the game has started, which takes longer.
            const bool savePending = m_settings.damageSave && !m_saveDamaged && m_starts == 1;
            // Counted from the last step. The longer wait gives DamageSaveStep time to find the
            // running game, after which it quits by itself.
            if (++m_idleFrames > (savePending ? 3000 : 200))
                Quit();
            return;
        }
        // The step is not due yet. Steps that share a frame number are sent in successive frames,
        // one each.
        if (m_settings.replay[m_replayAt].frame > m_frame)
            return;
        step = m_settings.replay[m_replayAt++];
        m_idleFrames = 0;
    }
    else if (m_road && m_starts == 1 && RoadStep(step))
    {
    }
    else if (m_road && m_starts == 1 && m_roadAt < 9)
        return;
    else if (m_saveDamaged && m_starts == 2 && !m_settings.replaying && m_loadAt < 9)
    {
        if (!LoadStep(step))
            return;
    }
    else
    {
        // About one input every four frames: the program handles each in the frame after it.
        if (std::uniform_int_distribution<int>(0, 3)(m_random) != 0)
            return;
        RandomStep(step);
    }
    // The frame in which the step really goes out, for a replay's steps too.
    step.frame = m_frame;
    Record(step);
    Push(step);
}

// Only the write of the killed file dies: any other safe write goes on.
std::string g_killedTarget;

void KillInsideTheWrite(const std::string& target)
{
    // Compared in lower case, as g_killedTarget is stored, so "HallOfFame.dat" matches. SIGKILL
    // cannot be caught: no destructor, exit handler or flush runs after it.
    const std::string name = Lower(std::filesystem::path(target).filename().string());
    if (name == g_killedTarget)
        ::raise(SIGKILL);
}

// Writes a file twice and has the process killed inside the second write. What is left is the file
// as that moment left it, and beside it the ".earlier" copy of the first write to compare it with.
void CSoak::KillStep()
{
    const bool save = m_settings.kill == "save";
    if (save)
    {
        // Saving needs a running game, so this waits for the first frame from 20 on with a player
        // and no menu. The other two files need no game and are written in frame 40.
        const CInGameController* controller = CInGameController::Get();
        if (!controller || controller->GetMenuNavigator() || !GetNetGame().GetPlayerTrader() || m_frame < 20)
            return;
    }
    else if (m_frame != 40)
        return;
    const std::filesystem::path file = NWin32::ResolvePath(KilledFileName(m_settings.kill));
    const auto write = [this, save]
    {
        if (m_settings.kill == "options")
        {
            // Flipped on each call, so that the second write differs from the first: 0 becomes 1
            // in the earlier file, then 0 again in the write that is cut short.
            Options::Get().viewSwitch = Options::Get().viewSwitch == 1 ? 0 : 1;
            return Options::Get().Save();
        }
        if (m_settings.kill == "halloffame")
            return HallOfFame::Get().AddEntry({u"Soak", static_cast<std::int32_t>(m_settings.seed), 1, 1}) >= -1;
        return save && SaveGame("soak", nullptr);
    };
    // The earlier file, whole, then a write of the same file that the kill cuts short.
    std::error_code error;
    if (!write() || !std::filesystem::copy_file(file, file.string() + ".earlier",
                                                std::filesystem::copy_options::overwrite_existing, error))
    {
        Failed("the earlier " + file.string() + " was not written");
        return;
    }
    // Set together with the interruption only now: the first write had to go through whole.
    g_killedTarget = Lower(file.filename().string());
    NWin32::SetSafeWriteInterruption(&KillInsideTheWrite);
    write();
    NWin32::SetSafeWriteInterruption(nullptr);
    // Reached just when the second write came to its end without the kill.
    Failed("the program lived through the write of " + file.string());
}

// Waits in start 1 for a running game without a menu, saves it twice and damages one of the two.
// It works in a replay as well, since a script does not hold the damage.
void CSoak::DamageSaveStep()
{
    if (m_saveDamaged || m_starts != 1 || m_frame < 20)
        return;
    const CInGameController* controller = CInGameController::Get();
    if (!controller || controller->GetMenuNavigator() || !GetNetGame().GetPlayerTrader())
        return;
    // Set before the saving, so that a failure here is not tried again in the next frame. It also
    // tells NextStep to load the save in start 2.
    m_saveDamaged = true;
    const std::filesystem::path good = NWin32::ResolvePath("save/good.brq");
    std::error_code error;
    // The copy of the good save is made before the damage is done, so CheckGoodSave can tell
    // whether "good" was touched by it or by the load.
    if (!SaveGame("good", nullptr) || !SaveGame("soak", nullptr) ||
        !std::filesystem::copy_file(good, good.string() + ".earlier", std::filesystem::copy_options::overwrite_existing,
                                    error))
    {
        Failed("the game was not saved as \"good\" and \"soak\"");
        return;
    }
    m_settings.damageSave(NWin32::ResolvePath("save/soak.brq"));
    // The title's load menu is where the damaged save is met: the next start goes there.
    Quit();
}

// From the title to the load menu, the damaged save's row when the menu lists it, and the load.
bool CSoak::LoadStep(SSoakStep& step)
{
    POINT point{};
    // Frames since the last click, as each click sets it back to 0.
    ++m_loadFrames;
    // The load over (the game in, or the title back) or given up: the good save is looked at before the random
    // input, which may delete it from the load menu as a player may.
    const CInGameController* inGame = CInGameController::Get();
    // After the last click, either a player is in a game without a menu, or the title's load
    // button can be found again. The second counts after 30 frames only, as the title may still be
    // there right after the click.
    const bool over = m_loadAt == 3 && ((inGame && !inGame->GetMenuNavigator() && GetNetGame().GetPlayerTrader()) ||
                                        (m_loadFrames > 30 && NPlay::ControlCentre("HM_BT_LADEN", point)));
    // No step may take more than 600 frames: a control that does not come ends the steering, and
    // random input takes over from the next frame.
    if (over || m_loadFrames > 600)
    {
        CheckGoodSave();
        m_loadAt = 9;
        return false;
    }
    if (m_loadAt == 3)
        return false;
    if (m_loadFrames % 5 != 0)
        return false;
    if (m_loadAt == 1)
    {
        const CInGameController* controller = CInGameController::Get();
        const MenuNavigator* navigator = controller ? controller->GetMenuNavigator() : nullptr;
        const CSpielstandLadenMenuScreen* menu = navigator ? navigator->GetLoadSave() : nullptr;
        // Any other menu, the same menu in its saving form, or one opened less than 20 frames ago
        // is waited for.
        if (!menu || menu->IsSaving() || m_loadFrames < 20)
            return false;
        const std::vector<SaveGameEntry>& entries = menu->GetEntries();
        const auto found = std::find_if(entries.begin(), entries.end(),
                                        [](const SaveGameEntry& entry) { return entry.fileName == "soak"; });
        const NK2dLib::CListBox* list = menu->GetList();
        // When the save is not listed this is the number of entries; the test of found below then
        // leaves the cell null.
        const auto row = static_cast<std::int32_t>(found - entries.begin());
        const NK2dLib::CDrawable* cell =
            found != entries.end() && list && row < list->GetRowCount() ? list->GetEntry(0, row) : nullptr;
        // Left out of the list: the sound answer for a save that no longer reads.
        if (!cell || !cell->IsVisible() || !NPlay::DrawableCentre(cell, point))
        {
            CheckGoodSave();
            m_loadAt = 9;
            return false;
        }
    }
    else if (!NPlay::ControlCentre(m_loadAt == 0 ? "HM_BT_LADEN" : "LM_Bereit", point))
        return false;
    step.kind = SSoakStep::EKind::Click;
    step.x = point.x;
    step.y = point.y;
    step.value = 1;
    ++m_loadAt;
    m_loadFrames = 0;
    return true;
}

// Whatever became of the damaged save, the good one beside it is as it was written.
void CSoak::CheckGoodSave()
{
    // Looked at once. LoadStep comes first as a rule; Run's call after start 2 covers a program
    // that ended before the load was over.
    if (m_goodSaveChecked)
        return;
    m_goodSaveChecked = true;
    const std::filesystem::path good = NWin32::ResolvePath("save/good.brq");
    std::ifstream now(good, std::ios::binary);
    std::ifstream earlier(good.string() + ".earlier", std::ios::binary);
    if (std::string(std::istreambuf_iterator<char>(now), {}) !=
        std::string(std::istreambuf_iterator<char>(earlier), {}))
        Failed("the good save beside the damaged one changed");
}

// The road into a new game, taken by two seeds of three so that the random input reaches the running game.
bool CSoak::RoadStep(SSoakStep& step)
{
    // The controls in the order they are clicked. An empty entry stands for typing into the field
    // clicked before it: "Anna" at index 3, "Berg" at index 5.
    static const char* const kRoad[] = {"HM_BT_SinglePlayer", "EM_Weiter", "PM_VornameEdit", "",
                                        "PM_NachnameEdit",    "",          "PM_Weiter"};
    ++m_roadFrames;
    if (m_roadAt >= std::size(kRoad))
    {
        // In the game, or given up: the random input starts.
        const CInGameController* controller = CInGameController::Get();
        const bool inGame = controller && !controller->GetMenuNavigator() && GetNetGame().GetPlayerTrader();
        // The new game has up to 3000 frames to come in, where a single control has 600.
        if (inGame || m_roadFrames > 3000)
            m_roadAt = 9;
        return false;
    }
    if (m_roadFrames > 600)
    {
        m_roadAt = 9;
        return false;
    }
    // A step every few frames, so that the screen it clicks on has settled.
    if (m_roadFrames % 5 != 0)
        return false;
    const char* control = kRoad[m_roadAt];
    if (*control == '\0')
    {
        step.kind = SSoakStep::EKind::Text;
        step.text = m_roadAt == 3 ? "Anna" : "Berg";
        ++m_roadAt;
        return true;
    }
    POINT point{};
    // Not on the screen yet: tried again five frames later.
    if (!NPlay::ControlCentre(control, point))
        return false;
    step.kind = SSoakStep::EKind::Click;
    step.x = point.x;
    step.y = point.y;
    step.value = 1;
    ++m_roadAt;
    m_roadFrames = 0;
    return true;
}

// The shown and enabled drawables without shown children of their own: what a player can click.
void CollectControls(NK2dLib::CObject* object, std::vector<NK2dLib::CDrawable*>& controls)
{
    // Null for an object that is no drawable. Such an object is still searched for children, while
    // a hidden or destroyed drawable ends its whole branch.
    auto* drawable = dynamic_cast<NK2dLib::CDrawable*>(object);
    if (drawable && (!drawable->IsVisible() || drawable->IsDestroyed()))
        return;
    bool leaf = true;
    if (const std::list<NK2dLib::CObject*>* children = object->GetChildren())
        for (NK2dLib::CObject* child : *children)
        {
            const auto* shown = dynamic_cast<NK2dLib::CDrawable*>(child);
            if (shown && shown->IsVisible() && !shown->IsDestroyed())
            {
                // Set for any shown child, even a disabled one, so a parent is not offered in
                // place of a child that cannot be clicked.
                leaf = false;
                CollectControls(child, controls);
            }
        }
    if (drawable && leaf && drawable->IsEnabled() && drawable->GetRect().Width() > 0 &&
        drawable->GetRect().Height() > 0)
        controls.push_back(drawable);
}

void CSoak::RandomStep(SSoakStep& step)
{
    std::uniform_int_distribution<int> percent(0, 99);
    std::uniform_int_distribution<int> screenX(0, 1023);
    std::uniform_int_distribution<int> screenY(0, 767);
    // One draw shares out the kinds: 0 to 59 click, 60 to 67 drag, 68 to 72 wheel, 73 to 89 key
    // and 90 to 99 text, which is 60, 8, 5, 17 and 10 in a hundred.
    const int kind = percent(m_random);
    if (kind < 60)
    {
        step.kind = SSoakStep::EKind::Click;
        step.value = percent(m_random) < 88 ? 1 : 3;
        step.x = screenX(m_random);
        step.y = screenY(m_random);
        std::vector<NK2dLib::CDrawable*> controls;
        // Three clicks of four (0 to 44 of 0 to 59) aim at a control. The rest, and those that
        // find none, keep the point drawn above.
        if (NK2dLib::g_pWindowManager && kind < 45)
            for (NK2dLib::CDrawable* top : NK2dLib::g_pWindowManager->GetZOrder())
                CollectControls(top, controls);
        if (!controls.empty())
        {
            // Biased to what is shown and enabled, so that the run goes deep; the point anywhere inside it.
            const NK2dLib::CDrawable* control =
                controls[std::uniform_int_distribution<std::size_t>(0, controls.size() - 1)(m_random)];
            const NK2dLib::CScreenRect& rect = control->GetRect();
            NK2dLib::CScreenPoint point(
                rect.left + std::uniform_int_distribution<int>(0, std::max(0, rect.Width() - 1))(m_random),
                rect.top + std::uniform_int_distribution<int>(0, std::max(0, rect.Height() - 1))(m_random));
            // Push takes screen coordinates. The clamp after it keeps a control that reaches over
            // the edge from giving a point outside 1024 by 768.
            control->LocalToScreen(point);
            step.x = std::clamp(point.x, 0, 1023);
            step.y = std::clamp(point.y, 0, 767);
        }
        return;
    }
    if (kind < 68)
    {
        step.kind = SSoakStep::EKind::Drag;
        step.value = percent(m_random) < 80 ? 1 : 3;
        step.x = screenX(m_random);
        step.y = screenY(m_random);
        // At most 300 pixels each way and kept on the screen: from 900 with a draw of 200, the end
        // is 1023 and not 1100.
        step.toX = std::clamp(step.x + std::uniform_int_distribution<int>(-300, 300)(m_random), 0, 1023);
        step.toY = std::clamp(step.y + std::uniform_int_distribution<int>(-300, 300)(m_random), 0, 767);
        return;
    }
    if (kind < 73)
    {
        step.kind = SSoakStep::EKind::Wheel;
        step.x = screenX(m_random);
        step.y = screenY(m_random);
        step.value = percent(m_random) < 50 ? -1 : 1;
        return;
    }
    if (kind < 90)
    {
        static const SDL_Scancode kKeys[] = {
            SDL_SCANCODE_ESCAPE, SDL_SCANCODE_RETURN,  SDL_SCANCODE_SPACE,    SDL_SCANCODE_BACKSPACE, SDL_SCANCODE_TAB,
            SDL_SCANCODE_DELETE, SDL_SCANCODE_LEFT,    SDL_SCANCODE_RIGHT,    SDL_SCANCODE_UP,        SDL_SCANCODE_DOWN,
            SDL_SCANCODE_HOME,   SDL_SCANCODE_END,     SDL_SCANCODE_PAGEUP,   SDL_SCANCODE_PAGEDOWN,  SDL_SCANCODE_F1,
            SDL_SCANCODE_F5,     SDL_SCANCODE_KP_PLUS, SDL_SCANCODE_KP_MINUS,
        };
        // The letters lie in a row in SDL's scancodes, and so do the digits, from 1 to 9 with 0
        // last: an offset of 9 from SDL_SCANCODE_1 is the 0 key.
        step.kind = SSoakStep::EKind::Key;
        // A letter or a digit (the game's keys among them) half of the time.
        if (percent(m_random) < 50)
            step.value = percent(m_random) < 80 ? SDL_SCANCODE_A + std::uniform_int_distribution<int>(0, 25)(m_random)
                                                : SDL_SCANCODE_1 + std::uniform_int_distribution<int>(0, 9)(m_random);
        else
            step.value = kKeys[std::uniform_int_distribution<std::size_t>(0, std::size(kKeys) - 1)(m_random)];
        return;
    }
    static const char kTyped[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    step.kind = SSoakStep::EKind::Text;
    const int length = std::uniform_int_distribution<int>(1, 12)(m_random);
    // sizeof counts the closing zero: 62 characters give 63, and 63 - 2 is 61, the index of the
    // last one.
    for (int i = 0; i < length; ++i)
        step.text += kTyped[std::uniform_int_distribution<std::size_t>(0, sizeof kTyped - 2)(m_random)];
}

// Turns a step into SDL events, all queued within this frame. The pushes are chained with &&, so
// after one that fails the rest of the step is left out.
void CSoak::Push(const SSoakStep& step)
{
    bool pushed = true;
    // A value of 3 is the right button and 2 the middle one; any other is the left.
    const auto button = static_cast<std::uint8_t>(step.value == 3   ? SDL_BUTTON_RIGHT
                                                  : step.value == 2 ? SDL_BUTTON_MIDDLE
                                                                    : SDL_BUTTON_LEFT);
    const POINT from{step.x, step.y};
    switch (step.kind)
    {
    case SSoakStep::EKind::Start:
        break;
    case SSoakStep::EKind::Click:
        pushed = NPlay::PushMotion(from, 0) && NPlay::PushButton(from, button, true) &&
                 NPlay::PushButton(from, button, false);
        break;
    case SSoakStep::EKind::Drag:
    {
        pushed = NPlay::PushMotion(from, 0) && NPlay::PushButton(from, button, true);
        // Four moves with the button held. From 100 to 300 they go to 150, 200, 250 and 300;
        // multiplying before dividing makes the last one land exactly on the end.
        for (int i = 1; i <= 4 && pushed; ++i)
            pushed = NPlay::PushMotion({step.x + (step.toX - step.x) * i / 4, step.y + (step.toY - step.y) * i / 4},
                                       SDL_BUTTON(button));
        pushed = pushed && NPlay::PushButton({step.toX, step.toY}, button, false);
        break;
    }
    case SSoakStep::EKind::Wheel:
        pushed = NPlay::PushWheel(from, step.value);
        break;
    case SSoakStep::EKind::Key:
        pushed = NPlay::PushKey(static_cast<SDL_Scancode>(step.value), true) &&
                 NPlay::PushKey(static_cast<SDL_Scancode>(step.value), false);
        break;
    case SSoakStep::EKind::Text:
        for (char character : step.text)
        {
            // A character with a known key goes as key down, text, key up, as from a keyboard. One
            // without a key goes as text alone.
            const SDL_Scancode scancode = NPlay::ScancodeOf(character);
            pushed = pushed && (scancode == SDL_SCANCODE_UNKNOWN || NPlay::PushKey(scancode, true)) &&
                     NPlay::PushText(character) &&
                     (scancode == SDL_SCANCODE_UNKNOWN || NPlay::PushKey(scancode, false));
        }
        break;
    }
    if (!pushed)
        Failed(std::string("events not pushed: ") + SDL_GetError());
}

// ---- The LAN game

void CSoak::StartLan()
{
    // The plan follows from the seed and the number of frames, so the same settings plan the same
    // LAN game.
    SLanPlan plan = PlanLan(m_settings.seed, m_settings.frames);
    // A replay's frames come from its script: its own frame count is no bound.
    if (m_settings.replaying)
    {
        // A negative setting becomes 0, which stands for no such event, as the header lines below
        // treat it.
        plan.vanishFrame = std::max(0, m_settings.lanVanishFrame);
        plan.nonsenseFrame = std::max(0, m_settings.lanNonsenseFrame);
    }
    // m_lan stays null then, and the run goes on without a LAN game.
    if (!WriteLanSettings(plan, m_settings.folder))
        return;
    m_lan = std::make_unique<CSoakLan>(plan, m_settings.folder, m_settings.seed);
    m_script << (plan.join ? "# lan join" : "# lan host");
    if (plan.vanishFrame)
        m_script << ", the " << (plan.join ? "host" : "client") << " vanishes at frame " << plan.vanishFrame;
    if (plan.nonsenseFrame)
        m_script << ", nonsense at frame " << plan.nonsenseFrame;
    m_script << "\n";
}

// Hosts the session when its moment comes, then lets the LAN game look at this frame. Returns
// false once it has reported a failure, so that OnFrame stops there.
bool CSoak::LanFrame()
{
    POINT point{};
    // The title's set-up is open: its local session becomes the LAN host before the player goes on.
    if (!m_lan->Hosted() && NPlay::ControlCentre("EM_Weiter", point))
    {
        const std::string failure = m_lan->Host();
        // The frame stood while the client started: that is no long frame of the program's.
        m_lastFrameAt = SoakClock::now();
        m_lastFrameTicks = m_lastFrameAt.time_since_epoch().count();
        if (!failure.empty())
        {
            Failed(failure);
            return false;
        }
    }
    const CInGameController* controller = CInGameController::Get();
    const bool inGame = controller && !controller->GetMenuNavigator() && GetNetGame().GetPlayerTrader();
    const std::string failure = m_lan->OnFrame(m_frame, inGame);
    if (failure.empty())
        return true;
    Failed(failure);
    return false;
}

// Does nothing but after start 1, since later starts play without the LAN. The session is closed
// before Finish, whose text is empty when all went well.
std::string CSoak::FinishLan()
{
    if (!m_lan || m_starts != 1)
        return {};
    // What the end of the program's process does (the session object's end): the other machines are told.
    GetNetGame().CloseSession();
    return m_lan->Finish();
}
} // namespace

// Any other kind, "save" among them, means the save that KillStep writes under the name "soak".
// The path is relative and goes through ResolvePath before use.
std::string KilledFileName(const std::string& kill)
{
    if (kill == "options")
        return "save/options.sav";
    if (kill == "halloffame")
        return "save/HallOfFame.dat";
    return "save/soak.brq";
}

// Returns an empty string for a run without a failure, and otherwise the report with the seed and
// the last steps.
std::string RunSoak(const SSoakSettings& settings)
{
    CSoak soak(settings);
    return soak.Run();
}

bool PrepareSoakFolder(const std::filesystem::path& sampleWorld, const std::filesystem::path& folder)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // Copies, so that the run works in its own folder and leaves the sample world alone. Existing
    // files are overwritten, which lets the same folder be prepared again.
    for (const char* archive : {"smain.cpr", "sloca.cpr"})
        std::filesystem::copy_file(sampleWorld / archive, folder / archive,
                                   std::filesystem::copy_options::overwrite_existing, error);
    if (error)
        return false;
    std::filesystem::copy(sampleWorld / "logos", folder / "logos",
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing,
                          error);
    return !error;
}
} // namespace NSoak
