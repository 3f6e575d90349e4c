#include "NetGame.h"

#include "ByteWriter.h"
#include "CommandTable.h"
#include "EreignisListe.h"
#include "EventHandlers.h"
#include "GameSetup.h"
#include "HarbourListHead.h"
#include "InGameController.h"
#include "MessageTexts.h"
#include "MissionHandler.h"
#include "NachrichtenListe.h"
#include "Namensregister.h"
#include "NationStatistics.h"
#include "NavData.h"
#include "NetworkLibrary.h"
#include "NotificationQueue.h"
#include "Options.h"
#include "SeaListHead.h"
#include "SeaWorld.h"
#include "SessionWorld.h"
#include "SimRandom.h"
#include "StartWorld.h"
#include "TextIds.h"
#include "Timer.h"
#include "Verstecke.h"
#include "World.h"
#include "WorldManagerTiming.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <stdexcept>

namespace
{
CNetworkLibrary g_networkLibrary;
CSessionWorld g_sessionWorld;

NetGame* g_pReplacement = nullptr;

constexpr std::uint32_t NormalTickLengths[3] = {120, 45, 15};
constexpr std::uint32_t BattleStepLengths[3] = {25, 18, 12};
constexpr std::uint32_t FastForwardTickLengths[3] = {7, 7, 7};
constexpr std::uint32_t FastForwardFactors[3] = {10, 3, 1};

constexpr std::uint32_t NormalTickCap = 16;
constexpr std::uint32_t FastForwardTickCap = 64;
constexpr std::uint32_t BattleStepCap = 10;
constexpr std::uint8_t SeaBattleRunning = 5;

constexpr std::size_t InfoBlockSize = 112;
constexpr std::size_t AnnouncedOffset = 20;
constexpr std::size_t GameNameChars = 31;

std::uint8_t SpeedIndex(std::uint8_t speed)
{
    return speed > 2 ? 1 : speed;
}

std::u16string FormatAddress(std::uint32_t address)
{
    char text[32];
    std::snprintf(text, sizeof text, "%u:%u:%u:%u", address & 0xFF, (address >> 8) & 0xFF, (address >> 16) & 0xFF,
                  address >> 24);
    return std::u16string(text, text + std::char_traits<char>::length(text));
}

std::u16string FormatUnsigned(std::uint32_t value)
{
    const std::string text = std::to_string(value);
    return std::u16string(text.begin(), text.end());
}
} // namespace

NetGame::NetGame() : m_notifications(std::make_unique<NotificationQueue>(*this))
{
    // State checks stay off until a check starts.
    for (CheckRecord& record : m_checkRecords)
        record.answerCount = 0x0FFFFFFF;
    SetGameSpeeds(1, 1, 1);
}

NetGame::~NetGame()
{
    if (m_sessionMode != SessionNone || m_thread.joinable())
        CloseSession();
    delete m_startWorld;
}

// ---------------------------------------------------------------------------------------------------------
// Outside services

void NetGame::SetNetworkLibrary(INetworkLibrary* library)
{
    m_library = library;
}

void NetGame::SetWorld(ISessionWorld* world)
{
    m_world = world;
}

void NetGame::SetMessageTexts(IMessageTexts* texts)
{
    m_texts = texts;
}

void NetGame::SetWorldManagerTiming(IWorldManagerTiming* timing)
{
    m_worldManager = timing;
}

std::uint32_t NetGame::Now()
{
    return timeGetTime();
}

namespace
{
INetworkLibrary& Library(INetworkLibrary* library)
{
    return library ? *library : g_networkLibrary;
}

ISessionWorld& SessionWorldOf(ISessionWorld* world)
{
    return world ? *world : g_sessionWorld;
}
} // namespace

ISessionWorld& NetGame::SessionWorld()
{
    return SessionWorldOf(m_world);
}

IMessageTexts& NetGame::Texts()
{
    if (!m_texts)
        throw std::logic_error("NetGame: no game text table to compose a message with");
    return *m_texts;
}

void NetGame::FatalSessionError(const char* what)
{
    throw CSessionFatalError(what);
}

// ---------------------------------------------------------------------------------------------------------
// Commands and the pump

void NetGame::EnqueueCommand(const CommandRecord& record)
{
    bool queued = false;
    {
        CPacketLock::CGuard guard(m_outgoingLock, IsNetworkSession());
        queued = m_outgoing.Append(record);
    }
    if (!queued)
        FatalSessionError("NetGame: no memory for an overflow packet; a command could not be queued");
}

void NetGame::PumpCommands()
{
    m_pumpTime = Now();

    // On a network host the clients' commands of this frame go ahead of the host's own.
    HandOnCommands();
    if (m_ownNumber == 0 && m_running)
        AdvanceGameTime();
    // The network thread stamps a client's messages with the world tick but never reads the world itself.
    if (IsNetworkSession())
        m_wireTick = SessionWorldOf(m_world).GetClock();

    // A network session leaves the outgoing packet to the network thread and holds the incoming packet
    // until it is cleared; a local session moves its own commands straight across and takes no lock.
    CPacketLock::CGuard guard(m_incomingLock, IsNetworkSession());
    if (m_sessionMode == SessionLocal && !m_outgoing.MoveTo(m_incoming))
        FatalSessionError("NetGame: no memory for an overflow packet; commands could not be moved");

    // The packet is emptied even when a command throws, so that no command of it runs twice.
    // The sender stamps of the stream hold within this pump only.
    struct CClearOnExit
    {
        CommandPacket& packet;
        ~CClearOnExit()
        {
            packet.Clear();
            SetCommandSender(0);
        }
    } clearOnExit{m_incoming};
    SetCommandSender(0);

    // Commands that the handlers issue land in the outgoing packet and run in a later pump.
    for (CommandPacket* packet = &m_incoming; packet; packet = packet->Overflow())
    {
        for (std::size_t i = 0; i < packet->Count(); ++i)
        {
            CommandRecord& record = packet->Slot(i);
            if (record.type < SessionCommandBase)
            {
                if (ClientCommandHolds(record))
                    ExecuteCommand(record);
            }
            else
                ExecuteSessionCommand(record);
        }
    }
}

void NetGame::ExecuteSessionCommand(CommandRecord& record)
{
    switch (record.type)
    {
    case SysCmdSimulationStep:
        HandleSimulationStep(record);
        break;
    case SysCmdStartGame:
        ++m_gameStarts;
        TakeHostSetup(record);
        PrepareStart();
        if (m_startWorld != nullptr && IsHost())
            SetupNewGame();
        SendPlayerNames();
        break;
    case SysCmdSetRunning:
        m_running = record.a1 != 0 ? 1 : 0;
        break;
    case SysCmdCommandSender:
        SetCommandSender(record.a1 < HostConnectionCount ? record.a1 : NoCommandSender);
        break;
    case SysCmdPlayerInfoRequest:
        HandlePlayerInfoRequest(record);
        break;
    case SysCmdPlayerInfo:
        HandlePlayerInfo(record);
        break;
    default:
        if (record.type >= SysCmdSyncStepA && record.type < SysCmdSyncStepB)
            CheckClientState(record);
        break;
    }
}

void NetGame::HandleSimulationStep(const CommandRecord& record)
{
    // A tick that throws must not wedge the clock: the step is over on every way out, so the next frame may
    // issue the next one.
    struct CStepEnd
    {
        NetGame& session;
        ~CStepEnd()
        {
            session.m_stepping = 0;
            session.m_stepPending = 0;
        }
    } stepEnd{*this};
    m_stepping = 1;
    // No frame asks for more than its caps, so a step from a broken or hostile peer is cut to them rather than
    // holding the game for billions of ticks; every machine cuts it alike, from the same clock.
    ISessionWorld& world = SessionWorldOf(m_world);
    const std::uint32_t clock = world.GetClock();
    const std::uint32_t target =
        record.a2 > clock && record.a2 - clock > FastForwardTickCap ? clock + FastForwardTickCap : record.a2;
    const std::uint32_t battleSteps = std::min(record.a3, BattleStepCap);
    world.Tick(target, record.a4, battleSteps);
    // The world tick only notes that no battle was left to step; without this the battle mode would hold the
    // clock for ever. Every machine runs the same step on the same world, so all of them leave it together.
    if (battleSteps != 0 && !world.HoldsSeaBattle())
        m_timeMode = TimeNormal;
}

void NetGame::HandlePlayerInfoRequest(const CommandRecord& record)
{
    // A client asks only for itself: a request in another's name would have every machine answer the victim.
    const std::uint32_t sender = CommandSender();
    if (sender != 0 && record.GetU8(4) != sender)
        return;
    CommandRecord answer;
    answer.Reset();
    answer.type = SysCmdPlayerInfo;
    answer.SetU8(4, static_cast<std::uint8_t>(m_ownNumber));
    answer.a2 = GetOwnAddress();
    answer.SetU8(12, static_cast<std::uint8_t>(m_localTrader));
    answer.SetU8(13, record.GetU8(4));
    EnqueueCommand(answer);
}

void NetGame::HandlePlayerInfo(const CommandRecord& record)
{
    if (m_ownNumber != record.GetU8(13) || !g_pInGameController)
        return;
    const std::uint8_t trader = record.GetU8(12);
    // A client answers only for itself and its own house: a chat line never shows a sender it made up.
    const std::uint32_t sender = CommandSender();
    if (sender != 0 && (record.GetU8(4) != sender || SessionWorldOf(m_world).GetTraderClient(trader) != sender))
        return;
    IMessageTexts& texts = Texts();
    const std::u16string name =
        trader < SessionWorldOf(m_world).GetTraderCount() ? texts.TraderDisplayName(trader) : u"";
    g_pInGameController->AddChatLine(texts.FormatText(NTextIds::PlayerInfo, {name, FormatAddress(record.a2)}), 0);
}

// ---------------------------------------------------------------------------------------------------------
// Session

std::uint32_t NetGame::HostGame(std::uint32_t playerCount, const std::u16string& name)
{
    m_sessionMode = SessionNone;
    // A previous network thread sees the cleared mode and ends within its pass.
    StopNetThread();
    m_hostLost = false;

    m_hasInfoBlock = false;
    try
    {
        CByteWriter block;
        block.Zeros(AnnouncedOffset);
        block.U16(m_versionNumber);
        block.U16(8); // capacity
        block.U16(1); // players present
        block.U16(0);
        block.U16(0);
        block.Zeros(16);
        const std::size_t length = std::min(name.size(), GameNameChars);
        for (std::size_t i = 0; i < length; ++i)
            block.U16(name[i]);
        block.Zeros(2 * (32 - length)); // the terminating 0 and the unused rest of the name
        block.Zeros(2);                 // reserved
        m_infoBlock = block.Take();
        m_hasInfoBlock = true;
    }
    catch (const std::bad_alloc&)
    {
        return HostOutOfMemory;
    }

    if (playerCount <= 1)
    {
        m_ownNumber = 0;
        m_sessionMode = SessionLocal;
        return 1;
    }

    try
    {
        m_connections.assign(HostConnectionCount, ConnectionRecord{});
    }
    catch (const std::bad_alloc&)
    {
        m_connections.clear();
        m_infoBlock.clear();
        m_hasInfoBlock = false;
        return HostOutOfMemory;
    }
    for (std::size_t i = 0; i < m_connections.size(); ++i)
        m_connections[i].state = i < playerCount ? ConnectionRecord::Free : ConnectionRecord::Closed;

    std::uint32_t result = 0;
    if (!OpenLibrarySession(result))
        return result;
    INetworkLibrary& library = LibraryInUse();
    result = library.StartGame(m_librarySession, m_infoBlock.data() + AnnouncedOffset,
                               static_cast<std::uint32_t>(InfoBlockSize - AnnouncedOffset), 18592, 18595);
    if (result != 1)
    {
        library.ShutdownCom(m_librarySession);
        m_librarySession = nullptr;
        library.Shutdown();
        return result;
    }
    m_ownNumber = 0;
    m_listening = 1;
    library.StartRequestListening(m_librarySession);
    m_sessionMode = SessionNetwork;
    m_hostStream = true;
    if (!StartNetThread())
    {
        // The library session goes, and listening with it.
        m_hostStream = false;
        m_sessionMode = SessionNone;
        m_ownNumber = OwnNumberNone;
        m_listening = 0;
        library.ShutdownCom(m_librarySession);
        m_librarySession = nullptr;
        library.Shutdown();
        return HostOutOfMemory;
    }
    return 1;
}

void NetGame::CloseSession()
{
    m_sessionMode = SessionNone;
    m_hostStream = false;
    // Only once the thread has ended are its resources released; its own call at its end waits for nobody.
    StopNetThread();
    std::lock_guard<std::mutex> closing(m_closeMutex);
    INetworkLibrary& library = LibraryInUse();
    if (m_listening)
    {
        library.StopRequestListening(m_librarySession);
        m_listening = 0;
    }
    m_merged.reset();
    {
        // The main thread may be handing on a frame while the thread closes at its end.
        CPacketLock::CGuard guard(m_fromClientsLock, true);
        for (CommandPacket& packet : m_fromClients)
            packet.Clear();
    }
    {
        CPacketLock::CGuard guard(m_handedOnLock, true);
        m_handedOn.Clear();
    }
    {
        // Commands still queued belong to the closed game; the next game must not carry them out.
        CPacketLock::CGuard guard(m_outgoingLock, true);
        m_outgoing.Clear();
    }
    m_lanGameCount = 0;
    m_runningClients = 0;
    m_runningMask = 0;
    m_infoBlock.clear();
    m_hasInfoBlock = false;
    if (!m_connections.empty())
    {
        const bool host = m_connections.size() == HostConnectionCount;
        for (ConnectionRecord& record : m_connections)
            if (!host || record.peerAddress != 0)
                library.CloseConnect(m_librarySession, record.Connect());
        m_connections.clear();
        m_connections.shrink_to_fit();
    }
    if (m_librarySession)
    {
        library.ShutdownCom(m_librarySession);
        m_librarySession = nullptr;
    }
    library.Shutdown();
    m_ownNumber = OwnNumberNone;
    m_sessionMode = SessionNone;
}

INetworkLibrary& NetGame::LibraryInUse()
{
    return Library(m_library);
}

std::uint32_t NetGame::GetOwnAddress()
{
    // Not while the thread at its end closes the library session.
    std::lock_guard<std::mutex> closing(m_closeMutex);
    if (IsNetworkSession() && m_librarySession)
        return Library(m_library).GetIPAddress(m_librarySession);
    return 0;
}

// ---------------------------------------------------------------------------------------------------------
// Running, pause and resume

void NetGame::Pause()
{
    if (!m_running)
        return;
    m_running = 0;
    EmitPause();
}

void NetGame::Resume()
{
    if (m_running)
        return;
    if (IsNetworkSession())
    {
        m_running = 1;
        EmitPause();
        return;
    }
    if (m_sessionMode != SessionLocal)
        return;

    ISessionWorld& world = SessionWorldOf(m_world);
    const std::uint32_t traders = world.GetTraderCount();
    if (m_localTrader < traders)
    {
        // Not while the player's convoy lies in a town: the town's screens run paused.
        std::uint8_t town = 0xFF;
        const std::uint16_t convoy = world.GetFirstConvoy(m_localTrader);
        if (convoy < world.GetConvoyCount() && world.GetConvoyTown(convoy, town) && town < world.GetTownCount())
            return;
    }
    if (!m_notifications->IsEmpty())
        return;
    const std::uint16_t battle = world.FindBattleFor(static_cast<std::uint8_t>(m_localTrader));
    if (battle != ISessionWorld::NoBattle)
    {
        const int state = world.GetSeaBattleState(battle);
        if (state >= 0 && state != SeaBattleRunning)
            return;
    }
    m_running = 1;
    EmitPause();
}

SigC::Connection NetGame::ConnectPauseSignal(const SigC::Slot0<void>& slot)
{
    return m_pauseSignal.connect(slot);
}

SimRandom& NetGame::GetRandom()
{
    return SimRandom::GetWorld();
}

CHaendler* NetGame::GetPlayerTrader()
{
    ISessionWorld& world = SessionWorldOf(m_world);
    if (m_localTrader >= world.GetTraderCount())
        return nullptr;
    return world.GetHaendler(m_localTrader);
}

std::uint32_t NetGame::PlayTime()
{
    const std::uint32_t now = Now();
    if (m_playTimeStamp != 0)
        m_playTime += now - m_playTimeStamp;
    m_playTimeStamp = now;
    return m_playTime / 1000;
}

// ---------------------------------------------------------------------------------------------------------
// Game time

void NetGame::AdvanceGameTime()
{
    // Never more than one step in flight.
    if (m_stepPending)
        return;

    const std::uint32_t now = m_pumpTime;
    CommandRecord step;
    step.Reset();
    step.type = SysCmdSimulationStep;
    step.a1 = SessionWorldOf(m_world).GetClock();
    step.a3 = 0;
    step.a4 = m_timeMode;

    const std::uint32_t elapsed = now > m_lastAdvance ? now - m_lastAdvance : 0;
    std::uint32_t ticks = 0;
    std::uint32_t remainder = 0;
    switch (m_timeMode)
    {
    case TimeNormal:
        ticks = elapsed / m_normalTickLength;
        remainder = elapsed - ticks * m_normalTickLength;
        ticks = std::min(ticks, NormalTickCap);
        m_battleStepTime = now;
        break;
    case TimeFastForward:
        ticks = elapsed / m_fastForwardTickLength;
        remainder = elapsed - ticks * m_fastForwardTickLength;
        ticks = std::min(ticks, FastForwardTickCap);
        m_battleStepTime = now;
        break;
    default:
        ticks = elapsed / m_battleWorldTickLength;
        remainder = elapsed - ticks * m_battleWorldTickLength;
        ticks = IsNetworkSession() ? std::min(ticks, 1u) : 0;
        if (m_battleStepTime < now)
        {
            const std::uint32_t steps = (now - m_battleStepTime) / m_battleStepLength;
            if (steps > 0)
            {
                m_battleStepTime += steps * m_battleStepLength;
                step.a3 = std::min(steps, BattleStepCap);
            }
        }
        break;
    }
    // The remainder carries over; ticks cut off by the cap are dropped.
    m_lastAdvance = now - remainder;

    if (ticks == 0 && step.a3 == 0)
        return;
    step.a2 = step.a1 + ticks;
    EnqueueCommand(step);
    m_stepPending = 1;
}

void NetGame::SetGameSpeeds(std::uint8_t gameSpeed, std::uint8_t battleSpeed, std::uint8_t fastForward)
{
    const std::uint8_t g = SpeedIndex(gameSpeed);
    const std::uint8_t b = SpeedIndex(battleSpeed);
    const std::uint8_t f = SpeedIndex(fastForward);

    m_normalTickLength = NormalTickLengths[g];
    if (g_pInGameController && g_pInGameController->GetMode() != 4 && m_running)
        g_pInGameController->AddChatLine(Texts().LoadText(NTextIds::GameSpeeds + g), 0);
    m_baseBattleStepLength = m_battleStepLength = BattleStepLengths[b];
    m_fastForwardTickLength = FastForwardTickLengths[f];
    // The battle's world tick is a whole number of battle steps, rounded up.
    const std::int32_t base = static_cast<std::int32_t>(m_baseBattleStepLength);
    const std::int32_t q = (static_cast<std::int32_t>(FastForwardFactors[f] * m_normalTickLength) + base - 1) / base;
    m_battleStepsPerWorldTick = static_cast<std::uint32_t>(q);
    m_battleWorldTickLength = static_cast<std::uint32_t>(q) * m_baseBattleStepLength;
}

void NetGame::SetGameSpeedThroughOptions(std::uint8_t speed)
{
    Options::Get().SetGameSpeed(speed, *this);
}

void NetGame::SpeedUp()
{
    if (m_normalTickLength == 120)
        SetGameSpeedThroughOptions(1);
    else if (m_normalTickLength == 45)
        SetGameSpeedThroughOptions(2);
}

void NetGame::SlowDown()
{
    if (m_normalTickLength == 45)
        SetGameSpeedThroughOptions(0);
    else if (m_normalTickLength == 15)
        SetGameSpeedThroughOptions(1);
}

std::uint32_t NetGame::StartFastForward()
{
    const std::uint32_t found = m_timeMode;
    if (found == TimeNormal)
    {
        m_timeMode = TimeFastForward;
        m_running = 1;
    }
    return found;
}

void NetGame::StopFastForward()
{
    if (m_timeMode == TimeFastForward)
        m_timeMode = TimeNormal;
}

float NetGame::GetTimeScale() const
{
    switch (m_timeMode)
    {
    case TimeNormal:
        return 45.0f / static_cast<float>(m_normalTickLength);
    case TimeFastForward:
        return 45.0f / static_cast<float>(m_fastForwardTickLength);
    default:
        return 1.0f;
    }
}

std::uint32_t NetGame::PrerunProgress()
{
    ISessionWorld& world = SessionWorldOf(m_world);
    if (world.GetTraderCount() < 60)
        return 0;
    const std::uint32_t base = GameSetupTable::StartTick(GameSetupTable::Chosen().era);
    const std::uint32_t elapsed = world.GetClock() - base;
    if (m_prerunLength <= elapsed)
        return 50;
    if (IsHost())
    {
        CommandRecord prerun;
        prerun.Reset();
        prerun.type = CmdPrerunWorld;
        prerun.a1 = elapsed + m_prerunLength / 49;
        prerun.a2 = m_prerunLength;
        EnqueueCommand(prerun);
    }
    const std::uint64_t progress = std::uint64_t(elapsed) * 50 / m_prerunLength;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(progress, 49));
}

void NetGame::ResetPrerun()
{
    m_prerunLength = PrerunLengthDefault;
    m_stepPending = 0;
}

void NetGame::BeginBattleTiming()
{
    if (m_sessionMode != SessionLocal || m_timeMode != TimeBattle || m_battleStepLength != m_baseBattleStepLength)
        return;
    m_battleStepsPerWorldTick *= 5;
    m_battleStepLength = m_baseBattleStepLength / 5;
    if (m_worldManager)
        m_worldManager->SetFixedTiming(m_baseBattleStepLength, 10);
}

void NetGame::EndBattleTiming()
{
    if (m_baseBattleStepLength <= m_battleStepLength)
        return;
    m_battleStepLength = m_baseBattleStepLength;
    m_battleStepsPerWorldTick /= 5;
    if (m_worldManager)
        m_worldManager->SetTiming(m_baseBattleStepLength, 1, 1000);
}

void NetGame::ReportBattleTiming()
{
    if (m_worldManager)
        m_worldManager->SetTiming(m_baseBattleStepLength, 1, 1000);
}

// ---------------------------------------------------------------------------------------------------------
// Player messages and notifications

void NetGame::PostNotification(std::uint8_t kind, std::uint32_t a, std::uint32_t b, std::uint32_t c)
{
    m_notifications->Push(kind, a, b, c);
}

void NetGame::PostMessage(std::uint8_t kind, std::uint8_t trader, std::uint32_t third, std::uint32_t w, std::uint32_t v)
{
    (void)third; // no kind reads it
    // Every message ends fast-forward, on every machine, shown or not: that is what stops a running
    // fast-forward step after its tick.
    const bool wasFastForward = m_timeMode == TimeFastForward;
    if (wasFastForward)
        m_timeMode = TimeNormal;

    if (!g_pInGameController || trader != static_cast<std::uint8_t>(m_localTrader))
        return;

    ISessionWorld& world = SessionWorldOf(m_world);
    auto ff = [wasFastForward](std::uint32_t target) { return wasFastForward ? target : 0xFFFFu; };
    const std::uint32_t low = v & 0xFF;
    const std::uint32_t high = (v >> 8) & 0xFF;

    std::u16string text;
    std::uint32_t display = 255;
    std::uint32_t target = v;
    switch (kind)
    {
    case 0:
    {
        std::uint8_t town = 0xFF;
        if (v >= world.GetConvoyCount() || !world.GetConvoyTown(v, town))
            return;
        text = Texts().FormatText(NTextIds::MessageKind0, {Texts().TownName(town)});
        display = 0;
        target = ff(town);
        break;
    }
    case 1:
        display = v < 4 ? 1 + v : 5;
        target = 0xFFFF;
        break;
    case 2:
        text = Texts().LoadText(NTextIds::MessageKind2);
        display = 7;
        break;
    case 3:
        text = Texts().LoadText(NTextIds::MessageKind3);
        display = 8;
        break;
    case 4:
        text = Texts().FormatText(NTextIds::MessageKind4, {Texts().PersonName(v)});
        display = 9;
        target = 0xFFFF;
        break;
    case 5:
        text = Texts().FormatText(NTextIds::MessageKind5, {Texts().TownName(v)});
        display = 10;
        target = ff(v);
        break;
    case 6:
        text = Texts().FormatText(NTextIds::MessageKind6, {Texts().TownName(low)});
        display = 11 + high;
        target = ff(low);
        break;
    case 7:
        text = Texts().FormatText(NTextIds::MessageKind7,
                                  {Texts().TownName(low), Texts().LoadText(NTextIds::MessageKind7Reasons + high)});
        display = 26;
        target = ff(low);
        break;
    case 8:
        text = Texts().FormatText(NTextIds::MessageKind8, {Texts().PersonName(v)});
        display = 28;
        target = 0xFFFF;
        break;
    case 9:
        text = Texts().FormatText(NTextIds::MessageKind9, {Texts().PersonName(v)});
        display = 29;
        target = 0xFFFF;
        break;
    case 10:
        text = Texts().FormatText(NTextIds::MessageKind10, {Texts().TownName(v), Texts().PersonName(w)});
        target = ff(v);
        break;
    case 11:
        text = Texts().FormatText(NTextIds::MessageKind11, {Texts().TownName(v)});
        target = ff(v);
        break;
    case 12:
        text = Texts().FormatText(NTextIds::MessageKind12, {Texts().TraderFirstName(trader), Texts().TownName(v)});
        display = 32;
        break;
    case 14:
        text = Texts().FormatText(NTextIds::MessageKind14, {Texts().TownName(high)});
        display = 30;
        target = ff(v);
        break;
    case 15:
        text = Texts().FormatText(NTextIds::MessageKind15, {Texts().TownName(high)});
        display = 31;
        target = ff(v);
        break;
    case 16:
    case 17:
    case 22:
        target = 0xFFFF;
        break;
    case 18:
        text = Texts().FormatText((v & 0x8000) ? NTextIds::MessageKind18Known : NTextIds::MessageKind18,
                                  {Texts().TownName(low)});
        display = 27;
        target = 0xFFFF;
        break;
    case 21:
        if (v >= 1 && v <= 4)
            text = Texts().FormatText(NTextIds::MessageKind21, {Texts().LoadText(NTextIds::RankNames + v)});
        else if (v >= 5 && v <= 9)
        {
            static constexpr std::uint32_t Plain[5] = {NTextIds::MessageKind21Rank5, NTextIds::MessageKind21Rank6,
                                                       NTextIds::MessageKind21Rank7, NTextIds::MessageKind21Rank8,
                                                       NTextIds::MessageKind21Rank9};
            text = Texts().LoadText(Plain[v - 5]);
        }
        else if (v > 9)
            text = Texts().FormatText(NTextIds::MessageKind21,
                                      {Texts().FormatText(NTextIds::LevelNumber, {FormatUnsigned(v - 9)})});
        display = v < 9 ? 33 + v : 42;
        target = 255;
        break;
    case 24:
        text = Texts().LoadText(NTextIds::MessageKind24);
        display = 43;
        target = 0xFFFF;
        break;
    default: // 13, 19, 20, 23 and every kind above 24
        break;
    }

    // Outside the sea chart a town target would move the view; the message is shown without one.
    if (g_pInGameController->GetMode() != 1 && g_pInGameController->GetPreviousMode() == 0 &&
        (target & 0xFF) < world.GetTownCount())
        target = 0xFFFF;
    g_pInGameController->ShowMessage(target, 0xFFFFFFFF, 0xFFFFFFFF, display, text);
}

// ---------------------------------------------------------------------------------------------------------
// Town map entries

void NetGame::GetTownPosition(std::uint32_t town, std::uint16_t& x, std::uint16_t& y)
{
    x = y = 0;
    if (town < m_townEntries.size())
    {
        x = m_townEntries[town].position[0];
        y = m_townEntries[town].position[1];
    }
}

bool NetGame::GetTownApproach(std::uint32_t town, std::uint16_t& x, std::uint16_t& y)
{
    x = y = 0;
    if (town >= m_townEntries.size())
        return false;
    x = m_townEntries[town].approach[0];
    y = m_townEntries[town].approach[1];
    return true;
}

std::uint8_t NetGame::GetTownSeaSide(std::uint32_t town)
{
    return town < m_townEntries.size() ? m_townEntries[town].seaSide : 255;
}

// ---------------------------------------------------------------------------------------------------------
// The game reset and the town map entries.

void NetGame::ResetGame()
{
    World::Reset();
    g_SeaList.Reset();
    g_HarbourList.Reset();
    CEreignisListe::Get().Clear();
    RegisterWorldEventHandlers(CEreignisListe::Get());
    CNachrichtenListe::Get().Reset();
    g_Verstecke.ResetUsed();
    NationStatistics::Get().Reset();
    // A save holds the registry's names: a new game or a load that kept the last game's would run out of the
    // players' name slots and number the names apart from a machine that played nothing before.
    CNamensregister::Get().Clear();
    MissionHandler::Get().Clear();
    if (m_townEntries.empty())
        LoadTownEntries();
    NSeaWorld::Nav().Clear();
    m_playTimeStamp = 0;
    m_playTime = 0;
    // The sea scene rebuilds its flag textures here once the game has one.
    for (CheckRecord& record : m_checkRecords)
        record.answerCount = 0x0FFFFFFF;
    ClearPlayerNames();
    Pause();
    m_timeMode = TimeNormal;
    ResetPrerun();
}

void NetGame::LoadTownEntries()
{
    m_townEntries.clear();
    for (unsigned town = 0; town < 64; ++town)
    {
        TownMapEntry entry;
        if (!TownMapEntry::Read(entry, static_cast<std::uint8_t>(town)))
            break;
        m_townEntries.push_back(entry);
    }
}

void NetGame::PrepareStart()
{
    m_startFailure.clear();
    m_running = 0;
    ResetGame();
    delete m_startWorld;
    m_startWorld = new (std::nothrow) StartWorld;
    if (m_startWorld != nullptr && !m_startWorld->Load())
    {
        delete m_startWorld;
        m_startWorld = nullptr;
    }
    // Without it no new game comes: the player hears which file it was.
    if (m_startWorld == nullptr)
        m_startFailure = std::string("the start world ") + StartWorld::FileName(GameSetupTable::Chosen().era) +
                         " is missing or damaged";
}

// ---------------------------------------------------------------------------------------------------------

NetGame& GetNetGame()
{
    static NetGame program;
    return g_pReplacement ? *g_pReplacement : program;
}

void SetNetGame(NetGame* replacement)
{
    g_pReplacement = replacement;
}

std::uint32_t HostGame(std::uint32_t playerCount, const std::u16string& name)
{
    return GetNetGame().HostGame(playerCount, name);
}
