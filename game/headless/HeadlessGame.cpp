#include "HeadlessGame.h"

#include "Archiver.h"
#include "Clock.h"
#include "CommandRecord.h"
#include "CommandTable.h"
#include "CommandType.h"
#include "GameCommands.h"
#include "GameSetup.h"
#include "GameTime.h"
#include "InGameController.h"
#include "LibraryGlobals.h"
#include "NamedObjectRegistry.h"
#include "NavData.h"
#include "NetGame.h"
#include "Options.h"
#include "Rand.h"
#include "SaveGameInfo.h"
#include "SeaWorld.h"
#include "StartWorld.h"
#include "Text.h"
#include "World.h"

#include <exception>
#include <filesystem>

namespace
{
// One game-start frame per pre-run step is enough; this is many times that.
constexpr std::uint32_t MaxStartFrames = 10000;
// Frames in which the clock may stand still (a battle of the player's house being fought) before the run gives up.
constexpr std::uint32_t MaxStillFrames = 200000;

CHeadlessGame* g_pRunning = nullptr;

const char* const Program = "VendralHeadless";
} // namespace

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
    m_error.clear();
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
        const bool ready = m_options.loadName.empty() ? StartNewGame() : LoadSavedGame();
        if (ready && PlayDays())
        {
            m_battles.player = m_responder.GetBattlesSeen();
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
    for (const char* name : archives)
        if (!fs::is_regular_file(folder / name, ec))
            return Fail(Refused,
                        "no game data in \"" + m_options.dataFolder + "\": give --data the folder that holds " +
                            "smain.cpr and sloca.cpr (the build writes the sample world to build/sampleworld)");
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
    NWin32::SetClock(&m_clock);
    NWin32::SRand(m_options.seed);

    CCommandTable& table = CCommandTable::Instance();
    RegisterGameCommands(table);
    // The world keeps no tally of its encounters without the player; the run counts them on their way.
    m_scheduleComputerBattle = table.Get(CmdScheduleDummyBattle);
    table.Set(CmdScheduleDummyBattle, &CountComputerBattle);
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
    m_responder.Answer(session.GetLocalTraderIndex());
    m_controller.EndFrame(session);
}

bool CHeadlessGame::StartNewGame()
{
    NetGame& session = GetNetGame();
    if (HostGame(1, u"SinglePlayerGame") != 1)
        return Fail(Stopped, "the single-player game could not be opened");
    // The new-game screens' choices: the set-up, and the player's names of --name (none without it).
    g_SaveGameInfo.setupRecord = m_options.setup;
    g_SaveGameInfo.firstName = NText::Utf8ToUtf16(m_options.firstName);
    g_SaveGameInfo.houseName = NText::Utf8ToUtf16(m_options.houseName);

    Issue(SysCmdStartGame);
    Frame(StartFrameLength);
    if (!session.GetStartWorld())
        return Fail(Stopped, std::string("the start world \"") +
                                 StartWorld::FileName(GameSetupTable::Get(m_options.setup).era) +
                                 "\" is missing from \"" + m_options.dataFolder + "\" or cannot be read");
    // The new world is made in the next frame, from the start world and the navigation data.
    Frame(StartFrameLength);
    if (!NSeaWorld::Nav().IsLoaded())
    {
        const std::string& why = NSeaWorld::Nav().LastError();
        return Fail(Stopped, "the navigation data could not be read" +
                                 (why.empty() ? std::string() : " (" + why + ")") +
                                 ": give --data a folder whose smain.cpr holds the \"NavData/\" files");
    }
    // The game-start screen asks for the pre-run's progress once a frame until the player's house exists.
    for (std::uint32_t frame = 0;; ++frame)
    {
        if (session.PrerunProgress() == 50 && session.GetPlayerTrader() != nullptr)
            break;
        if (frame == MaxStartFrames)
            return Fail(Stopped, "the new world did not get ready: the pre-run or the player's house did not come");
        Frame(StartFrameLength);
    }
    return true;
}

bool CHeadlessGame::LoadSavedGame()
{
    NetGame& session = GetNetGame();
    if (HostGame(1, u"SinglePlayerGame") != 1)
        return Fail(Stopped, "the single-player game could not be opened");
    if (!LoadGame(m_options.loadName))
        return Fail(Stopped, "the saved game \"" + m_options.loadName + "\" (Save/" + m_options.loadName +
                                 ".brq) is missing or cannot be read");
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
    // Time that passes while the clock stands would come back as ticks beyond the run's end.
    if (!session.IsRunning())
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

bool CHeadlessGame::PlayDays()
{
    const std::uint32_t end = World::GetGameTime() + m_options.days * TicksPerDay;
    std::uint32_t still = 0;
    while (World::GetGameTime() < end)
    {
        const std::uint32_t before = World::GetGameTime();
        KeepRunning();
        Frame(NextFrameLength(end));
        still = World::GetGameTime() == before ? still + 1 : 0;
        if (still == MaxStillFrames)
            return Fail(Stopped, "the game stood still: a battle of your house waits for an answer");
    }
    return true;
}

bool CHeadlessGame::Save()
{
    g_SaveGameInfo.Fill();
    if (!SaveGame(m_options.saveName))
        return Fail(Stopped, "the game could not be saved as \"Save/" + m_options.saveName +
                                 ".brq\": the folder is not writable or your house is in a battle");
    return true;
}
