#include "HeadlessGame.h"

#include "Archiver.h"
#include "Clock.h"
#include "CommandRecord.h"
#include "CommandTable.h"
#include "CommandType.h"
#include "GameCommands.h"
#include "GameSetup.h"
#include "GameTime.h"
#include "Haendler.h"
#include "InGameController.h"
#include "LibraryGlobals.h"
#include "NamedObjectRegistry.h"
#include "NavData.h"
#include "NetGame.h"
#include "NetSettings.h"
#include "Options.h"
#include "Paths.h"
#include "Rand.h"
#include "SaveGameInfo.h"
#include "SeaWorld.h"
#include "Stadt.h"
#include "StartWorld.h"
#include "Text.h"
#include "TextFormatting.h"
#include "Verstecke.h"
#include "World.h"
#include "platform/win32/Messages.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <thread>
#include <vector>

namespace
{
// One game-start frame per pre-run step is enough; this is many times that.
constexpr std::uint32_t MaxStartFrames = 10000;
// Frames in which the clock may stand still (a battle of the player's house being fought) before the run gives up.
constexpr std::uint32_t MaxStillFrames = 200000;

CHeadlessGame* g_pRunning = nullptr;

const char* const Program = "VendralHeadless";

// A LAN game's frame that found nothing to do waits this long for the other machines.
constexpr std::chrono::milliseconds LanWait{1};
// The host's frames wait less while a step is on its way: the first state report of each kind becomes the
// reference, and the host's own should be in the stream before a client's answer can come back.
constexpr std::chrono::microseconds HostStepWait{100};
// The stock a test hook adds to the first town, far more than a day's trade takes away again.
constexpr std::int32_t TestHookStock = 50000;

void TraceLine(const std::string& line)
{
    OutputDebugStringA((std::string(Program) + ": " + line + "\n").c_str());
}
} // namespace

void CHeadlessGame::CFrameClock::Sleep(DWORD milliseconds)
{
    if (m_realWaits)
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    else
        Advance(milliseconds);
}

CHeadlessGame::CHeadlessGame(const SHeadlessOptions& options) : m_options(options) {}

CHeadlessGame::~CHeadlessGame()
{
    Uninstall();
}

bool CHeadlessGame::Fail(Result result, const std::string& line)
{
    m_result = result;
    m_error = std::string(Program) + ": " + line;
    return false;
}

void CHeadlessGame::CountNewGame(CommandRecord& record)
{
    if (g_pRunning)
    {
        ++g_pRunning->m_newGames;
        if (g_pRunning->m_newGame)
            g_pRunning->m_newGame(record);
    }
}

void CHeadlessGame::CountComputerBattle(CommandRecord& record)
{
    if (g_pRunning)
    {
        ++g_pRunning->m_battles.computer;
        if (g_pRunning->m_scheduleComputerBattle)
            g_pRunning->m_scheduleComputerBattle(record);
    }
}

CHeadlessGame::Result CHeadlessGame::Run()
{
    m_result = Played;
    m_summary.clear();
    m_savedAs.clear();
    m_error.clear();
    m_role = m_options.hostPlayers != 0 ? ERole::Host : !m_options.joinAddress.empty() ? ERole::Client : ERole::Single;
    m_lastProgress = std::chrono::steady_clock::now();
    m_progressMark = 0;
    m_runningClients = 0;
    m_checking = false;
    m_checksStarted = 0;
    m_testHookApplied = false;
    m_newGames = 0;
    if (!Mount())
        return m_result;
    Install();
    if (!m_application.HasStringTable(m_application.TableKey("Global")))
    {
        Fail(Stopped, "the game texts \"Scripts\\Global.res\" are missing from \"" + m_options.dataFolder +
                          "\" or cannot be read");
        Uninstall();
        return m_result;
    }
    try
    {
        const bool ready = m_role == ERole::Host        ? HostLanGame()
                           : m_role == ERole::Client    ? JoinLanGame()
                           : m_options.loadName.empty() ? StartNewGame()
                                                        : LoadSavedGame();
        if (ready)
        {
            // However the days end, played or cut short, the world that exists is reported and saved.
            PlayDays();
            m_battles.player = m_responder.GetBattlesFought();
            m_summary = CRunSummary::Format(m_battles, GetNetGame().GetLocalTraderIndex());
            if (!m_options.saveName.empty())
                Save();
        }
    }
    catch (const std::exception& error)
    {
        Fail(Stopped, std::string("the game stopped: ") + error.what());
    }
    Uninstall();
    return m_result;
}

bool CHeadlessGame::Mount()
{
    namespace fs = std::filesystem;
    const fs::path folder = m_options.dataFolder;
    std::error_code ec;
    const char* const archives[] = {"smain.cpr", "sloca.cpr"};
    std::vector<std::string> missing;
    for (const char* name : archives)
        if (!fs::is_regular_file(folder / name, ec))
            missing.push_back(name);
    if (missing.size() == 2)
        return Fail(Refused, "no game data in \"" + m_options.dataFolder + "\": give --data the folder that holds " +
                                 "smain.cpr and sloca.cpr (the build writes the sample world to build/sampleworld)");
    if (!missing.empty())
        return Fail(Refused, "\"" + missing.front() + "\" is missing from \"" + m_options.dataFolder +
                                 "\": give --data a folder that holds both smain.cpr and sloca.cpr");
    // The main archive first, then the localisation one, as the program's start-up mounts them.
    m_archive = arc_CreateContainerEx("Sarnoth", 4);
    for (const char* name : archives)
        if (arc_AppendArchive(m_archive, (folder / name).string().c_str()) != 1)
        {
            arc_ReleaseContainer(m_archive);
            m_archive = nullptr;
            return Fail(Refused, "\"" + (folder / name).string() + "\" is not a game archive: give --data the folder " +
                                     "that holds the game's smain.cpr and sloca.cpr");
        }
    return true;
}

void CHeadlessGame::Install()
{
    m_application.SetArchive(m_archive);
    m_registry = std::make_unique<NK2dLib::NamedObjectRegistry>();
    NK2dLib::g_pNamedObjectRegistry = m_registry.get();
    NK2dLib::g_pApplication = &m_application;
    m_application.Startup();
    m_clock.SetRealWaits(m_role != ERole::Single);
    NWin32::SetClock(&m_clock);
    NWin32::SRand(m_options.seed);

    CCommandTable& table = CCommandTable::Instance();
    RegisterGameCommands(table);
    // The world keeps no tally of its encounters without the player; the run counts them on their way.
    m_scheduleComputerBattle = table.Get(CmdScheduleDummyBattle);
    table.Set(CmdScheduleDummyBattle, &CountComputerBattle);
    // A LAN game's new world comes when the host's command reaches this machine, frames after the start.
    m_newGame = table.Get(CmdNewGame);
    table.Set(CmdNewGame, &CountNewGame);
    g_pRunning = this;

    NetGame& session = GetNetGame();
    session.SetMessageTexts(&m_texts);
    session.SetWorldManagerTiming(nullptr);
    g_pInGameController = &m_controller;
    Options::Get().SetGameSpeed(m_options.speed, session);
    m_installed = true;
}

void CHeadlessGame::Uninstall()
{
    if (m_installed)
    {
        NetGame& session = GetNetGame();
        session.CloseSession();
        session.SetMessageTexts(nullptr);
        g_pInGameController = nullptr;
        CCommandTable::Instance().Set(CmdScheduleDummyBattle, m_scheduleComputerBattle);
        CCommandTable::Instance().Set(CmdNewGame, m_newGame);
        g_pRunning = nullptr;
        NWin32::SetClock(nullptr);
        m_application.Shutdown();
        NK2dLib::g_pApplication = nullptr;
        NK2dLib::g_pNamedObjectRegistry = nullptr;
        m_registry.reset();
        m_application.SetArchive(nullptr);
        m_installed = false;
    }
    if (m_archive)
    {
        arc_ReleaseContainer(m_archive);
        m_archive = nullptr;
    }
}

void CHeadlessGame::Issue(std::uint32_t type, std::uint32_t a1)
{
    CommandRecord record;
    record.Reset();
    record.type = type;
    record.a1 = a1;
    IssueCommand(record);
}

void CHeadlessGame::Frame(std::uint32_t milliseconds)
{
    NetGame& session = GetNetGame();
    m_clock.Advance(milliseconds);
    session.PumpCommands();
    // What this frame issued goes to the network thread at once rather than with the next frame, so that the
    // host's own state reports are in the stream before the clients' can be.
    if (m_role == ERole::Host)
        session.HandOnCommands();
    m_responder.Answer(session.GetLocalTraderIndex());
    m_controller.EndFrame(session);
}

void CHeadlessGame::ChooseSetup()
{
    // The new-game screens' choices: the set-up, and the player's names of --name (none without it).
    g_SaveGameInfo.setupRecord = m_options.setup;
    g_SaveGameInfo.firstName = NText::Utf8ToUtf16(m_options.firstName);
    g_SaveGameInfo.houseName = NText::Utf8ToUtf16(m_options.houseName);
}

bool CHeadlessGame::StartNewGame()
{
    NetGame& session = GetNetGame();
    if (HostGame(1, u"SinglePlayerGame") != 1)
        return Fail(Stopped, "the single-player game could not be opened");
    ChooseSetup();
    const std::uint32_t starts = session.GetGameStartCount();
    Issue(SysCmdStartGame);
    return BuildNewWorld(starts);
}

bool CHeadlessGame::WaitFrame(std::uint32_t& frames)
{
    if (m_role == ERole::Single)
    {
        if (frames++ == MaxStartFrames)
            return false;
        Frame(StartFrameLength);
        return true;
    }
    if (Stalled() || !GetNetGame().IsNetworkSession())
        return false;
    // Only the host's clock runs; a client executes the time that the host streams.
    Frame(m_role == ERole::Host ? StartFrameLength : 0);
    std::this_thread::sleep_for(LanWait);
    return true;
}

bool CHeadlessGame::LanFailure(const std::string& waitedFor)
{
    // A client's connection that went ends its session in the network thread's next pass.
    const NetGame& session = GetNetGame();
    if (!session.IsNetworkSession() || (m_role == ERole::Client && session.GetOwnNumber() == NetGame::OwnNumberNone))
        return Fail(Stopped, "the LAN game ended " + waitedFor +
                                 (m_role == ERole::Host ? std::string(": the network session failed")
                                                        : std::string(": the host closed the connection or is gone "
                                                                      "(its game is full, over or stopped)")));
    return Fail(Stopped, "the LAN game stood still for " + std::to_string(m_stallLimit.count()) + " seconds " +
                             waitedFor + ": another machine is stopped or gone");
}

bool CHeadlessGame::Stalled()
{
    // Progress is anything the game moves by: its clock, a battle's clock, the pre-run, the start, players joining or
    // leaving.
    NetGame& session = GetNetGame();
    const std::uint64_t mark = static_cast<std::uint64_t>(World::GetGameTime()) << 24 ^
                               static_cast<std::uint64_t>(session.GetBattleStepTime()) << 32 ^
                               static_cast<std::uint64_t>(session.PrerunProgress()) << 16 ^
                               static_cast<std::uint64_t>(session.GetGameStartCount()) << 8 ^
                               session.GetRunningClientCount() ^ static_cast<std::uint64_t>(m_newGames) << 40 ^
                               static_cast<std::uint64_t>(session.GetOwnNumber()) << 4;
    const auto now = std::chrono::steady_clock::now();
    if (mark != m_progressMark)
    {
        m_progressMark = mark;
        m_lastProgress = now;
        return false;
    }
    return now - m_lastProgress >= m_stallLimit;
}

void CHeadlessGame::ReportLeavers()
{
    // The network thread frees a client's place when its connection is lost; the host plays on without it.
    const NetGame& session = GetNetGame();
    std::uint32_t running = 0;
    for (std::size_t c = 1; c < session.GetConnectionCount(); ++c)
        if (session.GetConnection(c).state == NetGame::ConnectionRecord::Running)
            running |= 1u << c;
    const std::uint32_t gone = m_runningClients & ~running;
    for (std::size_t c = 1; c < 32; ++c)
        if (gone & 1u << c)
        {
            std::printf("%s: player %zu left the game: its machine stopped answering or was closed; the game goes "
                        "on without it\n",
                        Program, c + 1);
            std::fflush(stdout);
        }
    m_runningClients = running;
}

bool CHeadlessGame::BuildNewWorld(std::uint32_t startsBefore)
{
    NetGame& session = GetNetGame();
    std::uint32_t frames = 0;
    // One more frame; false, with the error set, once this machine cannot wait any longer.
    const auto waitFrame = [&](const char* single, const char* lan)
    {
        if (WaitFrame(frames))
            return true;
        if (m_role == ERole::Single)
            Fail(Stopped, single);
        else
            LanFailure(lan);
        return false;
    };
    while (session.GetGameStartCount() == startsBefore)
        if (!waitFrame("the game did not start", "while this machine waited for the host to start it"))
            return false;
    if (!session.GetStartWorld())
        return Fail(Stopped, std::string("the start world \"") +
                                 StartWorld::FileName(GameSetupTable::Get(g_SaveGameInfo.setupRecord).era) +
                                 "\" is missing from \"" + m_options.dataFolder + "\" or cannot be read");
    // The new world is made when the host's new-game command comes, from the start world and the navigation data.
    while (m_newGames == 0)
        if (!waitFrame("the new world did not come", "while this machine waited for the host's new world"))
            return false;
    if (!NSeaWorld::Nav().IsLoaded())
    {
        const std::string& why = NSeaWorld::Nav().LastError();
        return Fail(Stopped, "the navigation data could not be read" +
                                 (why.empty() ? std::string() : " (" + why + ")") +
                                 ": give --data a folder whose smain.cpr holds the \"NavData/\" files");
    }
    ReportMissingWorldData();
    // The game-start screen asks for the pre-run's progress once a frame until the player's house exists; a
    // host waits for every player's house, so that all of them start on the same day.
    const std::uint32_t houses = m_role == ERole::Host ? m_options.hostPlayers : 1;
    for (;;)
    {
        if (session.PrerunProgress() == 50 && session.GetPlayerTrader() != nullptr && PlayerHouseCount() >= houses)
            break;
        if (!waitFrame("the new world did not get ready: the pre-run or the player's house did not come",
                       "during the pre-run"))
            return false;
    }
    return true;
}

void CHeadlessGame::ReportMissingWorldData()
{
    // The game goes on without these files, with computed distances and without hideouts, but it is another
    // world than the one the data describes: the player is told once.
    const std::size_t towns = World::GetTownCount();
    const void* data = nullptr;
    std::uint32_t size = 0;
    const char* mapped = arc_CreateMemMapped(m_archive, "data/TownDistances.ini", &data, &size);
    if (mapped)
        arc_ReleaseMemMapped(m_archive, mapped);
    if (!mapped || size != towns * towns * 2)
        std::fprintf(stderr,
                     "%s: \"data/TownDistances.ini\" is %s: the distances between the %zu towns are computed "
                     "instead\n",
                     Program, mapped ? "not a distance table of the game's towns" : "missing from the game data",
                     towns);
    if (g_Verstecke.count == 0)
        std::fprintf(stderr,
                     "%s: \"Data/verstecke.ini\" is missing from the game data or names no hideout: the game "
                     "has no hideouts for pirates and their treasure\n",
                     Program);
}

std::uint32_t CHeadlessGame::PlayerHouseCount() const
{
    std::uint32_t count = 0;
    for (std::uint16_t t = 0; t < World::GetHaendlerCount(); ++t)
        if (const CHaendler* trader = World::GetHaendler(t); trader && trader->IsPlayerHouse())
            ++count;
    return count;
}

bool CHeadlessGame::HostLanGame()
{
    NetGame& session = GetNetGame();
    // A setting the network library cannot use fails the hosting too; it is named, not guessed at.
    std::string error;
    const std::optional<NNet::SNetSettings> settings = NNet::ReadNetSettings(error);
    if (!settings)
        return Fail(Refused, error);
    const std::uint32_t opened = HostGame(m_options.hostPlayers, u"VendralHeadless");
    if (opened != 1)
        return Fail(Stopped, "the LAN game could not be hosted (the network library answered " +
                                 std::to_string(opened) + "): is the game port taken by another program?");
    const unsigned port = settings->gamePort ? *settings->gamePort : 18592u;
    std::printf("%s: hosting a game for %u players on port %u; join it with --join <this address>:%u\n", Program,
                static_cast<unsigned>(m_options.hostPlayers), port, port);
    std::fflush(stdout);

    // A client's first message is what makes the host send it the stream; the game starts once all are here.
    std::uint32_t frames = 0;
    while (session.GetRunningClientCount() + 1 < m_options.hostPlayers)
        if (!WaitFrame(frames))
            return LanFailure("while the host waited for its players");
    ChooseSetup();
    const std::uint32_t starts = session.GetGameStartCount();
    session.IssueStartGame();
    return BuildNewWorld(starts);
}

bool CHeadlessGame::JoinLanGame()
{
    NetGame& session = GetNetGame();
    const std::optional<std::uint32_t> address = NNet::ParseDottedAddress(m_options.joinAddress);
    if (!address)
        return Fail(Refused, "\"" + m_options.joinAddress + "\" is not an address to join");
    // The names travel to the other machines when the host starts the game.
    ChooseSetup();
    const std::uint32_t starts = session.GetGameStartCount();
    const std::string where = m_options.joinAddress + ":" + std::to_string(m_options.joinPort);
    std::string error;
    if (!NNet::ReadNetSettings(error))
        return Fail(Refused, error);
    const std::uint32_t opened = session.JoinGame(*address, m_options.joinPort);
    if (opened != 1)
        return Fail(Stopped, "the network library could not be opened to join " + where + " (it answered " +
                                 std::to_string(opened) + ")");
    std::uint32_t frames = 0;
    while (session.GetOwnNumber() == NetGame::OwnNumberJoinPending)
        if (!WaitFrame(frames))
            break;
    if (session.GetOwnNumber() != NetGame::OwnNumberJoined)
        return Fail(Stopped, "no game answered at " + where +
                                 ": start the host first, and give --join its address and game port");
    // The console's "#players": the first message a client sends, which lets the host send it the stream.
    CommandRecord hello;
    hello.Reset();
    hello.type = SysCmdPlayerInfoRequest;
    hello.SetU8(4, static_cast<std::uint8_t>(session.GetOwnNumber()));
    IssueCommand(hello);
    while (session.GetOwnNumber() == NetGame::OwnNumberJoined)
        if (!WaitFrame(frames))
            break;
    if (!session.IsNetworkSession() || session.GetOwnNumber() >= NetGame::HostConnectionCount)
        return LanFailure("while this machine waited for the host to take it in");
    return BuildNewWorld(starts);
}

bool CHeadlessGame::LoadSavedGame()
{
    NetGame& session = GetNetGame();
    if (HostGame(1, u"SinglePlayerGame") != 1)
        return Fail(Stopped, "the single-player game could not be opened");
    const std::string file = "Save/" + m_options.loadName + ".brq";
    if (!NWin32::FileExists(file))
        return Fail(Stopped, "there is no saved game \"" + m_options.loadName + "\": \"" + file +
                                 "\" does not exist (--save NAME writes one)");
    if (!LoadGame(m_options.loadName))
        return Fail(Stopped, "the saved game \"" + m_options.loadName + "\" (" + file +
                                 ") is damaged and cannot be loaded; --trace FILE says where");
    // The load screen hands the player's house back to the session from the game's information block; the
    // save brought its own game speed, and the one asked for now holds.
    session.SetLocalTraderIndex(g_SaveGameInfo.playerTrader);
    Options::Get().SetGameSpeed(m_options.speed, session);
    Frame(StartFrameLength);
    return true;
}

void CHeadlessGame::KeepRunning()
{
    // The player's convoy lies in its home town, where the session's resume rule keeps the clock still, and a
    // battle pauses the game; nobody here presses the key, so the clock is set running straight away.
    NetGame& session = GetNetGame();
    if (session.IsRunning())
    {
        m_runningAsked = false;
        return;
    }
    if (!m_runningAsked)
        Issue(SysCmdSetRunning, 1);
    m_runningAsked = true;
}

std::uint32_t CHeadlessGame::NextFrameLength(std::uint32_t endTick)
{
    NetGame& session = GetNetGame();
    // Time that passes while the clock stands, or while a LAN game's step is on its way, would come back as
    // ticks beyond the run's end.
    if (!session.IsRunning() || session.IsStepPending())
        return 0;
    if (session.GetTimeMode() == NetGame::TimeBattle)
        return 10 * session.GetBattleStepLength();
    // Exactly the ticks still wanted, with what the last frame carried over, so the run ends on its day.
    const std::uint32_t now = World::GetGameTime();
    const std::uint32_t ticks = std::min(TicksPerFrame, endTick - now);
    const std::uint32_t length = session.GetTimeMode() == NetGame::TimeFastForward ? session.GetFastForwardTickLength()
                                                                                   : session.GetNormalTickLength();
    const std::uint32_t clock = m_clock.Milliseconds();
    const std::uint32_t carried = clock > session.GetLastAdvance() ? clock - session.GetLastAdvance() : 0;
    return ticks * length > carried ? ticks * length - carried : 0;
}

namespace
{
// The progress line changes at most this often, so that it can be read and costs nothing.
constexpr std::chrono::milliseconds ProgressInterval{250};
} // namespace

void CHeadlessGame::ShowProgress(bool last)
{
    if (m_progressOut == nullptr)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (last)
    {
        if (m_progressOnScreen)
            std::fputs("\r\033[K", m_progressOut);
        std::fflush(m_progressOut);
        m_progressOnScreen = false;
        return;
    }
    if (!m_progressOnScreen && m_progressShown == std::chrono::steady_clock::time_point{})
    {
        m_progressShown = now;
        m_progressStart = now;
        m_progressStartTick = World::GetGameTime();
        return;
    }
    if (now - m_progressShown < ProgressInterval)
        return;
    m_progressShown = now;
    std::uint8_t day = 0, month = 0;
    std::uint16_t year = 0;
    GameTimeToDate(World::GetGameTime(), day, month, year);
    std::u16string date;
    FormatDateWithMonthName(date, day, month, year);
    const double seconds = std::chrono::duration<double>(now - m_progressStart).count();
    const double days = (World::GetGameTime() - m_progressStartTick) / static_cast<double>(TicksPerDay);
    std::fprintf(m_progressOut, "\r\033[K%s: %s, %.0f days a second", Program, NText::Utf16ToUtf8(date).c_str(),
                 seconds > 0 ? days / seconds : 0.0);
    std::fflush(m_progressOut);
    m_progressOnScreen = true;
}

bool CHeadlessGame::PlayDays()
{
    m_progressShown = {};
    const bool played = PlayDaysUntilEnd();
    ShowProgress(true);
    return played;
}

bool CHeadlessGame::PlayDaysUntilEnd()
{
    if (m_role == ERole::Client)
        return FollowHost();
    NetGame& session = GetNetGame();
    const std::uint32_t end = World::GetGameTime() + m_options.days * TicksPerDay;
    std::uint32_t still = 0;
    while (World::GetGameTime() < end)
    {
        const std::uint32_t before = World::GetGameTime();
        ShowProgress(false);
        KeepRunning();
        const std::uint32_t length = NextFrameLength(end);
        Frame(length);
        if (m_role == ERole::Host)
        {
            TraceStateChecks();
            ReportLeavers();
            if (Stalled() || !session.IsNetworkSession())
                return LanFailure("while the host played its days");
            // The step is on its way through the network thread: that is no standing clock.
            if (session.IsStepPending())
                std::this_thread::sleep_for(HostStepWait);
            else if (length == 0)
                std::this_thread::sleep_for(LanWait);
            if (session.IsStepPending())
                continue;
        }
        still = World::GetGameTime() == before ? still + 1 : 0;
        if (still == MaxStillFrames)
            return Fail(Stopped, "the game stood still: a battle of your house waits for an answer");
    }
    if (m_role == ERole::Host)
        EndLanGame();
    return true;
}

void CHeadlessGame::EndLanGame()
{
    // The host issues no step beyond the end. Closing the session ends the clients' sessions after the messages
    // already sent; what the network thread sent but this machine has not executed yet is executed now, so
    // that every machine has executed one and the same stream.
    NetGame& session = GetNetGame();
    session.CloseSession();
    Frame(0);
    TraceStateChecks();
    TraceLine("the LAN game ended at tick " + std::to_string(World::GetGameTime()));
}

bool CHeadlessGame::FollowHost()
{
    // The host decides the end: a client executes the host's stream, steps included, until the host closes.
    NetGame& session = GetNetGame();
    const std::uint32_t start = World::GetGameTime();
    // When the host's stream last moved the game on: the end of the connection is measured from there.
    auto streamed = std::chrono::steady_clock::now();
    std::uint64_t clocks = 0;
    while (session.IsNetworkSession())
    {
        const std::uint64_t now = static_cast<std::uint64_t>(World::GetGameTime()) << 32 | session.GetBattleStepTime();
        if (now != clocks)
        {
            clocks = now;
            streamed = std::chrono::steady_clock::now();
        }
        if (Stalled())
        {
            session.CloseSession();
            Frame(0);
            return LanFailure("while this machine followed the host's days");
        }
        ApplyTestHook(start);
        SendForgedCommands(start);
        ShowProgress(false);
        Frame(0);
        std::this_thread::sleep_for(LanWait);
    }
    const auto silence = std::chrono::steady_clock::now() - streamed;
    // The thread has taken every message the host sent before it closed; they are executed as the host did.
    session.CloseSession();
    Frame(0);
    TraceLine("the LAN game ended at tick " + std::to_string(World::GetGameTime()));
    if (silence >= HostSilenceLimit)
        return Fail(Stopped, "the host is gone: it stopped answering " +
                                 std::to_string(std::chrono::duration_cast<std::chrono::seconds>(silence).count()) +
                                 " seconds before the connection ended, so this game ends here");
    return true;
}

void CHeadlessGame::ApplyTestHook(std::uint32_t startTick)
{
    if (m_testStockChangeDays == 0 || m_testHookApplied ||
        World::GetGameTime() < startTick + m_testStockChangeDays * TicksPerDay || World::GetTownCount() == 0)
        return;
    World::GetStadt(0)->stock.amount[0] += TestHookStock;
    m_testHookApplied = true;
    TraceLine("test hook: the first town's stock changed on this machine alone at tick " +
              std::to_string(World::GetGameTime()));
}

void CHeadlessGame::SendForgedCommands(std::uint32_t startTick)
{
    if (m_testForgedCommands == 0 || m_forgeriesSent || World::GetGameTime() < startTick + ForgeryDay * TicksPerDay)
        return;
    m_forgeriesSent = true;
    NetGame& session = GetNetGame();
    const std::uint32_t own = session.GetOwnNumber();
    std::uint32_t victim = World::GetHaendlerCount();
    for (std::uint16_t t = 0; t < World::GetHaendlerCount(); ++t)
    {
        const CHaendler* h = World::GetHaendler(t);
        if (h->IsPlayerHouse() && h->clientNumber != own)
            victim = t;
    }
    const CHaendler* host = World::GetHaendler(static_cast<std::uint16_t>(victim));
    if (host == nullptr)
        return;
    for (std::uint32_t i = 0; i < m_testForgedCommands; ++i)
    {
        CommandRecord r;
        r.Reset();
        switch (i % 6)
        {
        case 0: // the other house's money
            r.type = CmdTraderAddMoney;
            r.a1 = victim;
            r.a2 = 1000;
            break;
        case 1: // the other house's convoy steered
            r.type = CmdConvoySetCourse;
            r.a1 = host->firstKonvoi;
            r.a2 = 0;
            break;
        case 2: // a second house for this machine
            r.type = CmdCreatePlayerTrader;
            r.SetU8(4, static_cast<std::uint8_t>(own));
            break;
        case 3: // the other house's statistics cleared
            r.type = CmdResetTraderStatistics;
            r.a1 = victim;
            break;
        case 4: // a trading-post right at a price of its own
            r.type = CmdBuyKontorRight;
            r.SetU8(4, static_cast<std::uint8_t>(session.GetLocalTraderIndex()));
            r.SetU8(5, 0);
            r.a2 = 1;
            break;
        default: // its own tavern dice, which every machine rolls: by turns a bet, and a doubled second roll
            r.type = CmdTraderAddMoney;
            r.a1 = session.GetLocalTraderIndex();
            r.a2 = i % 12 == 5 ? static_cast<std::uint32_t>(-100) : 0;
            r.a3 = i % 12 == 5 ? 0 : 0x100;
            break;
        }
        IssueCommand(r);
    }
    TraceLine("test hook: " + std::to_string(m_testForgedCommands) + " forged commands sent at tick " +
              std::to_string(World::GetGameTime()));
}

void CHeadlessGame::TraceStateChecks()
{
    // The state check itself traces only differences; this says when a check has run to its end.
    NetGame& session = GetNetGame();
    bool started = true;
    bool off = true;
    bool answered = true;
    for (std::size_t kind = 0; kind < NetGame::CheckKindCount; ++kind)
    {
        const std::uint32_t count = session.GetCheckAnswerCount(kind);
        started = started && count == 0;
        off = off && count >= 255;
        answered = answered && count >= m_options.hostPlayers && count < 255;
    }
    if (started)
    {
        if (!m_checking)
            ++m_checksStarted;
        m_checking = true;
        return;
    }
    if (!m_checking || (!off && !answered))
        return;
    m_checking = false;
    const std::string check =
        "state check " + std::to_string(m_checksStarted) + " at tick " + std::to_string(World::GetGameTime());
    if (answered)
        TraceLine(check + ": the reports of all " + std::to_string(m_options.hostPlayers) + " machines agree");
    else
        TraceLine(check + " found the machines apart; the checks are off");
}

bool CHeadlessGame::Save()
{
    g_SaveGameInfo.Fill();
    std::string why;
    if (!SaveGame(m_options.saveName, &why))
        return Fail(Stopped, "the game could not be saved as \"Save/" + m_options.saveName + ".brq\": " + why);
    m_savedAs = "Saved as: Save/" + m_options.saveName + ".brq\n";
    return true;
}
