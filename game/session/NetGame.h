#pragma once

#include "CommandPacket.h"
#include "CommandRecord.h"
#include "Network.h"
#include "PacketLock.h"
#include "TownMapEntry.h"

#include "SigC.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

class CByteReader;
class CByteWriter;
class CHaendler;
class IDeviceCapabilities;
class IMessageTexts;
class INetworkLibrary;
class ISessionWorld;
class IWorldManagerTiming;
class NotificationQueue;
class SimRandom;
class StartWorld;

// A session fault that would leave this machine out of step with the others (a command that could not
// be queued). The session cannot go on after it.
class CSessionFatalError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The one game-session object: the only road by which the game state changes. Commands issued anywhere
// are appended to the outgoing packet; the pump executes what has arrived in the incoming packet.
// The calls that the world makes of the session are virtual so that a recording session can stand in.
class NetGame
{
public:
    enum SessionMode : std::uint32_t
    {
        SessionNone = 0,
        SessionLocal = 1,
        SessionNetwork = 2,
    };

    enum TimeMode : std::uint32_t
    {
        TimeNormal = 0,
        TimeFastForward = 1,
        TimeBattle = 2,
    };

    static constexpr std::uint32_t OwnNumberNone = 0xFFFFFFFF;
    static constexpr std::uint32_t OwnNumberJoinPending = 0xFFFFFFFE;
    static constexpr std::uint32_t OwnNumberJoined = 0xFFFFFFFD;
    static constexpr std::uint32_t NoLocalTrader = 0xFFFF;
    static constexpr std::uint32_t PrerunLengthDefault = 30208;
    static constexpr std::uint32_t ReservedTimeDefault = 300000;
    static constexpr std::uint32_t HostOutOfMemory = 500;

    NetGame();
    virtual ~NetGame();
    NetGame(const NetGame&) = delete;
    NetGame& operator=(const NetGame&) = delete;

    // Commands and the pump
    virtual void EnqueueCommand(const CommandRecord& record);
    void PumpCommands();

    // Session
    std::uint32_t HostGame(std::uint32_t playerCount, const std::u16string& name);
    void CloseSession();
    std::uint32_t GetSessionMode() const { return m_sessionMode.load(); }
    bool IsNetworkSession() const { return (m_sessionMode.load() & 6) != 0; }
    bool IsLocalSession() const { return m_sessionMode.load() == SessionLocal; }
    std::uint32_t GetOwnNumber() const { return m_ownNumber.load(); }
    bool IsHost() const { return m_ownNumber.load() == 0; }
    bool HasThread() const { return m_threadRunning.load(); }
    virtual std::uint32_t GetOwnAddress();

    // Running, pause and resume
    bool IsRunning() const { return m_running != 0; }
    bool IsStepping() const { return m_stepping != 0; }
    bool IsStepPending() const { return m_stepPending != 0; }
    virtual void Pause();
    virtual void Resume();
    SigC::Connection ConnectPauseSignal(const SigC::Slot0<void>& slot);

    // Game time
    void AdvanceGameTime();
    void SetGameSpeeds(std::uint8_t gameSpeed, std::uint8_t battleSpeed, std::uint8_t fastForward);
    void SpeedUp();
    void SlowDown();
    std::uint32_t StartFastForward();
    void StopFastForward();
    float GetTimeScale() const;
    std::uint32_t PrerunProgress();
    void ResetPrerun();
    void BeginBattleTiming();
    virtual void EndBattleTiming();
    void UpdateRecordLevel() { EndBattleTiming(); }
    void ReportBattleTiming();
    std::uint32_t GetTimeMode() const { return m_timeMode; }
    void SetTimeMode(std::uint32_t mode) { m_timeMode = mode; }
    std::uint32_t GetPumpTime() const { return m_pumpTime; }
    std::uint32_t GetPrerunLength() const { return m_prerunLength; }
    void SetPrerunLength(std::uint32_t ticks) { m_prerunLength = ticks; }

    std::uint32_t GetNormalTickLength() const { return m_normalTickLength; }
    std::uint32_t GetFastForwardTickLength() const { return m_fastForwardTickLength; }
    std::uint32_t GetBattleWorldTickLength() const { return m_battleWorldTickLength; }
    std::uint32_t GetBattleStepsPerWorldTick() const { return m_battleStepsPerWorldTick; }
    std::uint32_t GetBattleStepLength() const { return m_battleStepLength; }
    std::uint32_t GetBaseBattleStepLength() const { return m_baseBattleStepLength; }
    std::uint32_t GetLastAdvance() const { return m_lastAdvance; }
    std::uint32_t GetBattleStepTime() const { return m_battleStepTime; }

    // Player messages and notifications
    virtual void PostMessage(std::uint8_t kind, std::uint8_t trader, std::uint32_t third, std::uint32_t w,
                             std::uint32_t v);
    virtual void PostNotification(std::uint8_t kind, std::uint32_t a, std::uint32_t b, std::uint32_t c);
    NotificationQueue& GetNotifications() { return *m_notifications; }

    // The local player
    std::uint32_t GetLocalTraderIndex() const { return m_localTrader; }
    void SetLocalTraderIndex(std::uint32_t trader) { m_localTrader = trader; }
    virtual CHaendler* GetPlayerTrader();
    CHaendler* GetLocalTrader() { return GetPlayerTrader(); }

    // The simulation's random generator: the world's one generator.
    SimRandom& GetRandom();

    // Town map entries
    virtual void GetTownPosition(std::uint32_t town, std::uint16_t& x, std::uint16_t& y);
    virtual bool GetTownApproach(std::uint32_t town, std::uint16_t& x, std::uint16_t& y);
    virtual std::uint8_t GetTownSeaSide(std::uint32_t town);
    std::uint8_t GetTownSeaDirection(std::uint32_t town) { return GetTownSeaSide(town); }

    // Reads the town map entries again (at most 64, up to the first town without a position).
    void LoadTownEntries();
    std::uint32_t GetTownEntryCount() const { return static_cast<std::uint32_t>(m_townEntries.size()); }

    // Writes the next of the three automatic saves while the options ask for them.
    virtual void AutoSave();
    virtual void IssueSyncCommand();
    // Empties every part of the game that a save game holds; the game is then paused in normal time.
    virtual void ResetGame();
    void PrepareStart();
    // Command 79: resets the game and generates the new world from the start world, from the command's seed.
    // False when it stopped with a reset world: no start world, or navigation data that did not load (then
    // NSeaWorld::Nav().LastError() names the missing file).
    bool StartNewGame(std::uint32_t seed);
    const StartWorld* GetStartWorld() const { return m_startWorld; }
    // Why the last new game stopped (the file that is missing or damaged), for the player; empty while none did.
    const std::string& GetStartFailure() const { return m_startFailure; }

    // Network mode: the network thread, the connection table and the join role.

    // A connection to one peer: the library's 16 bytes of connection data and what the session keeps of it.
    struct ConnectionRecord
    {
        enum State : std::uint32_t
        {
            Closed = 0, // beyond the hosted player count
            Free = 1,
            Connected = 2, // no message received yet
            Running = 3,
        };
        NetworkConnect library{};
        std::uint32_t peerAddress = 0;
        std::uint32_t sequence = 0;
        std::uint32_t state = Free;
        std::uint32_t reserved0 = 0;
        std::uint32_t reserved1 = 0;
        std::uint8_t reserved2 = 0;
        // Commands dropped since the connection opened because the client sent more than a frame takes.
        std::uint32_t floodDropped = 0;

        void Reset();
        NetworkConnect* Connect() { return &library; }
    };
    static constexpr std::size_t HostConnectionCount = 8;
    // What the host takes of one client in one frame; what comes beyond is dropped, and a client that goes on
    // sending so much is cut off, so that no client can make every machine's stream lag without end.
    static constexpr std::size_t ClientCommandsPerFrame = 128;
    static constexpr std::uint32_t ClientFloodBound = 8 * ClientCommandsPerFrame;
    static constexpr std::uint32_t JoinErrorNoMemory = 2;
    static constexpr std::uint32_t JoinErrorRecordRefused = 3;
    static constexpr std::uint32_t JoinErrorHostRefused = 4;

    // Joins the game hosted at the address and port (IPv4 as the library takes it): opens a library session
    // and leaves the joining to the network thread. 1, 500 when the thread cannot be started,
    // else the library's code. The outcome shows in the own number: a number once the host's first message
    // came, OwnNumberNone with the join error when the host refused.
    std::uint32_t JoinGame(std::uint32_t address, std::uint16_t port);
    std::uint32_t GetJoinAddress() const { return m_joinAddress; }
    std::uint16_t GetJoinPort() const { return m_joinPort; }
    std::uint32_t GetJoinError() const { return m_joinError.load(); }
    // True once after a client's session ended by the host's doing (it closed the game or stopped answering),
    // not by this machine's own close: the player is told, and the game is over.
    bool TakeLostHost() { return m_hostLost.exchange(false); }
    std::int32_t GetLanGameCount() const { return m_lanGameCount.load(); }
    bool IsListening() const { return m_listening != 0; }
    // Network host: the clients whose first message came, so that the host sends them the stream; any thread.
    std::uint32_t GetRunningClientCount() const { return m_runningClients.load(); }
    // The same clients by number (bit n for client n), so that a player who leaves can be named.
    std::uint32_t GetRunningClientMask() const { return m_runningMask.load(); }
    // The game starts this session object has executed; a driver that waits for the host's start counts them.
    std::uint32_t GetGameStartCount() const { return m_gameStarts; }

    // One pass of the network thread in this session's role; true when it did work. The thread runs it in a
    // loop; a test or benchmark that keeps the thread from starting drives the passes itself.
    bool NetworkPass();
    // The connection table (8 records on a host, 1 on a client, none otherwise) and the merged packet, for
    // the tests; read them only while no thread runs.
    std::size_t GetConnectionCount() const { return m_connections.size(); }
    const ConnectionRecord& GetConnection(std::size_t index) const { return m_connections.at(index); }
    const CommandPacket* GetMergedPacket() const { return m_merged.get(); }
    // Network host, main thread: hands the stream of this frame to the network thread, in merged order: the
    // commands that clients sent since the last call, by client number and checked against this machine's
    // world, then the host's own. The pump calls it first thing.
    void HandOnCommands();

    // The cross-machine state check.
    // Host only: keeps the first report of each kind as the reference and compares every later one with it.
    void CheckClientState(const CommandRecord& report);
    static constexpr std::size_t CheckKindCount = 6;
    // The answer count of report kind 0 to 5 (0x1000D + kind): 255 or more while that check is off.
    std::uint32_t GetCheckAnswerCount(std::size_t kind) const { return m_checkRecords.at(kind).answerCount; }

    // Start of a game: the host's set-up index travels in a1, so every machine builds the host's world.
    void IssueStartGame();
    // The names each machine sends as a network game starts, kept by client number (0 to 7) until the game
    // reset; which is 0 for the player's first name and 1 for the house name. Empty when none arrived.
    void KeepPlayerName(std::uint8_t client, std::uint8_t which, const std::u16string& piece);
    const std::u16string& GetPlayerName(std::uint8_t client, std::uint8_t which) const;
    // The names the player creation gives the house of that client: in a network session those its machine
    // sent, in a local one this machine's own.
    void GetNamesForClient(std::uint8_t client, std::u16string& first, std::u16string& house) const;

    // What the host takes from a client (main thread, against the host's world): false, with a trace line, for
    // a command it drops.
    bool AcceptClientCommand(const CommandRecord& record, std::uint32_t client);
    // Appends the accepted commands of a client's chain, in order, to the merged packet; false when the
    // merged packet could not grow.
    [[nodiscard]] bool MergeClientCommands(const CommandPacket& received, std::uint32_t client, CommandPacket& merged);
    // The stamp that makes the commands after it a client's (0: the host's) on every machine.
    static CommandRecord SenderStamp(std::uint32_t client);
    // The check again as a client's command runs, on this machine's world; false, with a trace line, for a
    // command that no longer holds. A stamp that names no client refuses all that follow it.
    bool ClientCommandHolds(const CommandRecord& record);
    static constexpr std::uint32_t NoCommandSender = 0xFFFFFFFF;

    // The save image: its size, its writer and its reader (into a reset game). The reader throws CExeptInfo
    // for an image it cannot take.
    std::uint32_t SaveGameSize();
    void SerializeGame(CByteWriter& out);
    void ParseGame(CByteReader& in, std::uint8_t pictureFlag);

    std::uint32_t PlayTime();
    std::uint16_t GetVersionNumber() const { return m_versionNumber; }
    void SetVersionNumber(std::uint16_t version) { m_versionNumber = version; }

    // Outside services, replaceable for tests; nullptr puts the program's own back. Real time is the
    // multimedia clock (timeGetTime), which tests set with NWin32::SetClock.
    void SetNetworkLibrary(INetworkLibrary* library);
    void SetWorld(ISessionWorld* world);
    void SetMessageTexts(IMessageTexts* texts); // none: nothing can be composed
    IMessageTexts* GetMessageTexts() const { return m_texts; }
    void SetWorldManagerTiming(IWorldManagerTiming* timing); // none: no engine world manager
    IWorldManagerTiming* GetWorldManagerTiming() const { return m_worldManager; }
    void SetDeviceCapabilities(IDeviceCapabilities* device) // none: no engine 3D device
    {
        m_device = device;
    }
    IDeviceCapabilities* GetDeviceCapabilities() const { return m_device; }

    // The packets, for the pump's tests and the network thread.
    CommandPacket& GetOutgoing() { return m_outgoing; }
    CommandPacket& GetIncoming() { return m_incoming; }
    CPacketLock& GetOutgoingLock() { return m_outgoingLock; }
    CPacketLock& GetIncomingLock() { return m_incomingLock; }
    // The 112-byte game announcement block of the hosted session (bytes 20 to 111 are announced).
    const std::vector<std::uint8_t>& GetInfoBlock() const { return m_infoBlock; }

protected:
    // The pump stores the time it read; a test drives the time advance with it directly.
    void SetPumpTime(std::uint32_t time) { m_pumpTime = time; }
    // This build opens no network session; a test stands in for one by setting the mode word.
    void SetSessionMode(std::uint32_t mode) { m_sessionMode = mode; }
    // Runs one session command; the pump calls it for types from 0x10000.
    void ExecuteSessionCommand(CommandRecord& record);
    // Takes a start world of its own into the session, which owns it from then on (nullptr: none).
    void SetStartWorld(StartWorld* world);
    // A command that could not be queued would desynchronise this machine: the session stops.
    [[noreturn]] void FatalSessionError(const char* what);
    // Starts the network thread; false when it cannot be started. A test that drives the passes itself
    // leaves it unstarted.
    virtual bool StartNetThread();

private:
    struct CheckRecord
    {
        std::uint32_t answerCount = 0;
        std::array<std::uint32_t, 4> reference{};
        // This round: the clients that answered (a bit by client number), and the client reports that came
        // before the host's own, which alone is the reference.
        std::uint32_t answered = 0;
        std::array<CommandRecord, HostConnectionCount> early{};
        std::uint32_t earlyMask = 0;
    };
    // Compares a client's report with the kind's reference; false when the check is switched off by it.
    bool CompareWithReference(std::size_t kind, const CommandRecord& report);

    std::uint32_t Now();
    IMessageTexts& Texts();
    void SetGameSpeedThroughOptions(std::uint8_t speed);
    void EmitPause() { m_pauseSignal.emit(); }
    void HandleSimulationStep(const CommandRecord& record);
    void HandlePlayerInfoRequest(const CommandRecord& record);
    void HandlePlayerInfo(const CommandRecord& record);
    void ParseTimingAndSections(CByteReader& in, std::uint32_t version);

    // Network mode (the network thread and its connection table).
    void NetThreadMain();
    void StopNetThread();
    INetworkLibrary& LibraryInUse();
    bool OpenLibrarySession(std::uint32_t& result);
    bool HostAccept();
    bool HostReceiveAndMerge();
    bool HostSend();
    bool ClientReceive();
    bool ClientSend();
    // A client whose host is gone is in no session any more.
    void EndClientSession();
    void Join();
    void LanSearch();
    // Adds to dropped what the frame's quota could not take.
    bool KeepReceived(const CommandPacket& received, std::uint32_t client, std::uint32_t& dropped);
    void EndSessionFromThread(const char* why);
    void StoreAnnouncement(std::uint16_t capacity, std::uint16_t present);
    ConnectionRecord* ClientRecord() { return m_connections.size() == 1 ? &m_connections[0] : nullptr; }

    std::vector<ConnectionRecord> m_connections;
    // What the clients sent, by client number, until the main thread has checked it.
    std::array<CommandPacket, HostConnectionCount> m_fromClients;
    CPacketLock m_fromClientsLock;
    // The stream that the main thread handed on, for the thread to merge and send.
    CommandPacket m_handedOn;
    CPacketLock m_handedOnLock;
    std::atomic<bool> m_hostStream{false}; // a network host whose thread merges the stream
    std::thread m_thread;
    std::mutex m_closeMutex;                  // the session's resources between the thread's end and the main thread
    std::atomic<std::uint32_t> m_wireTick{0}; // the world tick for the client's messages, stored by the pump
    std::atomic<std::uint32_t> m_runningClients{0};
    std::atomic<std::uint32_t> m_runningMask{0};
    std::uint32_t m_gameStarts = 0;
    // The client's send found the connection lost: the session ends once the host's last messages are taken.
    bool m_sendLost = false;

    // The state check.
    static constexpr std::size_t PlayerNameClients = 8;
    ISessionWorld& SessionWorld();
    void TakeHostSetup(const CommandRecord& record);
    void SendPlayerNames();
    void ClearPlayerNames();
    std::array<std::array<std::u16string, 2>, PlayerNameClients> m_playerNames;

    std::array<CheckRecord, CheckKindCount> m_checkRecords{};
    std::uint32_t m_normalTickLength = 0;
    std::uint32_t m_fastForwardTickLength = 0;
    std::uint32_t m_battleWorldTickLength = 0;
    std::uint32_t m_battleStepsPerWorldTick = 0;
    std::uint32_t m_battleStepLength = 0;
    std::uint32_t m_baseBattleStepLength = 0;
    std::uint32_t m_reservedTime = ReservedTimeDefault;
    std::uint32_t m_playTime = 0;
    StartWorld* m_startWorld = nullptr; // owned; made by the new-game set-up
    std::string m_startFailure;
    std::uint32_t m_playTimeStamp = 0;
    std::vector<TownMapEntry> m_townEntries;
    std::atomic<std::uint32_t> m_sessionMode{SessionNone};
    std::atomic<std::int32_t> m_lanGameCount{0};
    std::vector<std::uint8_t> m_infoBlock;
    bool m_hasInfoBlock = false;
    std::atomic<std::uint32_t> m_listening{0};
    std::uint32_t m_joinAddress = 0xFFFFFFFF;
    std::uint16_t m_joinPort = 0xFFFF;
    std::atomic<std::uint32_t> m_ownNumber{OwnNumberNone};
    std::atomic<std::uint32_t> m_joinError{0};
    std::atomic<bool> m_hostLost{false};
    std::atomic<bool> m_threadRunning{false};
    void* m_librarySession = nullptr;
    CommandPacket m_outgoing;
    CPacketLock m_outgoingLock;
    CommandPacket m_incoming;
    CPacketLock m_incomingLock;
    std::unique_ptr<CommandPacket> m_merged;
    std::atomic<std::uint32_t> m_threadId{0};
    std::uint16_t m_versionNumber = 1000;
    std::uint32_t m_localTrader = NoLocalTrader;
    SigC::Signal0<void> m_pauseSignal;
    std::uint32_t m_prerunLength = PrerunLengthDefault;
    std::uint32_t m_timeMode = TimeNormal;
    std::uint32_t m_lastAdvance = 0;
    std::uint32_t m_battleStepTime = 0;
    std::uint8_t m_running = 0;
    std::uint8_t m_stepping = 0;
    std::uint8_t m_stepPending = 0;
    std::unique_ptr<NotificationQueue> m_notifications;
    std::uint32_t m_pumpTime = 0;

    INetworkLibrary* m_library = nullptr;
    ISessionWorld* m_world = nullptr;
    IMessageTexts* m_texts = nullptr;
    IWorldManagerTiming* m_worldManager = nullptr;
    IDeviceCapabilities* m_device = nullptr;
};

// The program's one session object; tests may stand a recording one in for it (nullptr: the program's own).
NetGame& GetNetGame();
void SetNetGame(NetGame* replacement);

// Opens a session on the one session object: 1 success, 500 out of memory or no thread, else the library's code.
std::uint32_t HostGame(std::uint32_t playerCount, const std::u16string& name);

// Save games "Save\<name>.brq" of the one session object. A name that is empty, begins with '.', holds
// '\', '/', ':' or a control character, or is longer than MaxSaveNameLength bytes (with ".brq" and the
// temporary suffix of a safe write the most a file name may have) is refused (false) and no file is touched.
constexpr std::size_t MaxSaveNameLength = 244;
bool IsValidSaveName(const std::string& name);
// False with the cause in `why` (in the player's words) when the game could not be saved.
bool SaveGame(const std::string& name, std::string* why = nullptr);
// False with the game untouched when the file cannot be read or unpacked; false with the game reset when
// the image cannot be taken.
bool LoadGame(const std::string& name);
// Only the information block, for the load screen; false for any version but the current one.
bool ReadSaveGameInfo(const std::string& name, class SaveGameInfo& target, std::uint8_t pictureFlag);
