/*
 * Replaces the session's surroundings with objects that answer from public fields and record calls
 * made to them. A test sets the fields, drives CTestNetGame and then compares the records. That
 * class owns its clock, world, library and texts and hands them to the session in its constructor,
 * whereas a controller or a recording sink is created by the test that needs one. Clock,
 * controller, sink and session each register themselves globally and clear that registration on
 * destruction, so keep only one of each alive at a time.
 */
#pragma once

#include "InGameController.h"
#include "ManualClock.h"
#include "MessageSink.h"
#include "MessageTexts.h"
#include "NetGame.h"
#include "NetworkLibrary.h"
#include "SessionWorld.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

// Small stand-ins for what the session talks to, made by each test.

// The multimedia clock in simulated time; `now` is what timeGetTime reads.
class CFakeClock
{
public:
    // The body runs after m_clock is constructed, so the registered address is that of a live
    // clock; the destructor withdraws it before the member goes.
    CFakeClock() { NWin32::SetClock(&m_clock); }
    ~CFakeClock() { NWin32::SetClock(nullptr); }
    // A copy's `now` would still refer to the first object's clock, and the copy's destructor
    // would unregister that clock early.
    CFakeClock(const CFakeClock&) = delete;

    // Lets a test write `clock.now = 11500` as if to a plain variable, while the assignment really
    // sets the manual clock.
    struct Now
    {
        NWin32::CManualClock& clock;
        Now& operator=(std::uint32_t t)
        {
            clock.Set(t);
            return *this;
        }
    } now{m_clock};

private:
    // `now` is declared earlier and binds to this member before it is constructed; that works
    // because nothing is read through the reference until an assignment.
    NWin32::CManualClock m_clock{0};
};

struct TickCall
{
    std::uint32_t target, mode, steps;
};

// Answers world queries from fields the test fills in. By default there are no traders, towns,
// convoys or battles, so a test sets up only what its case needs.
class CFakeWorld : public ISessionWorld
{
public:
    std::uint32_t clock = 5000;
    std::vector<TickCall> ticks;
    std::uint32_t traders = 0;
    std::uint32_t towns = 0;
    std::vector<std::uint8_t> convoyTowns; // 0xFF: at sea
    std::vector<std::uint16_t> firstConvoy;
    std::uint16_t battle = NoBattle;
    int battleState = -1;
    bool seaBattle = false;

    std::uint32_t GetClock() override { return clock; }
    // Keeps the arguments of each call, then jumps straight to the target. The clock never runs
    // backwards: from 5000, a target of 5045 gives 5045, while a target of 4000 is recorded but
    // leaves 5000.
    void Tick(std::uint32_t target, std::uint32_t mode, std::uint32_t steps) override
    {
        ticks.push_back({target, mode, steps});
        if (clock < target)
            clock = target;
    }
    std::uint32_t GetTraderCount() override { return traders; }
    // There is no trader object behind any index, even when `traders` is above zero; code under
    // test must cope with null here.
    CHaendler* GetHaendler(std::uint32_t) override { return nullptr; }
    std::uint16_t GetFirstConvoy(std::uint32_t trader) override
    {
        return trader < firstConvoy.size() ? firstConvoy[trader] : NoConvoy;
    }
    std::uint32_t GetTownCount() override { return towns; }
    std::uint32_t GetConvoyCount() override { return static_cast<std::uint32_t>(convoyTowns.size()); }
    // A convoy at sea still returns true, with 0xFF as its town. An index past the list makes at()
    // throw, so a wrong index fails the test instead of reading stray memory.
    bool GetConvoyTown(std::uint32_t convoy, std::uint8_t& town) override
    {
        town = convoyTowns.at(convoy);
        return true;
    }
    // One battle serves every caller, whatever the argument; with the default NoBattle nobody is
    // in one.
    std::uint16_t FindBattleFor(std::uint8_t) override { return battle; }
    // Only the configured battle has a state; any other index gives -1, which is also what
    // battleState starts with.
    int GetSeaBattleState(std::uint16_t index) override { return index == battle ? battleState : -1; }
    bool HoldsSeaBattle() override { return seaBattle; }

    // Owners: unlisted objects belong to no trader; traderClients[t] is trader t's client (NoClient: computer).
    std::map<std::pair<EOwned, std::uint32_t>, std::uint32_t> owners;
    std::vector<std::uint32_t> traderClients;
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> battleShipOwners; // (battle, slot)
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> battleParties;    // (battle, side)

    std::uint32_t GetOwner(EOwned kind, std::uint32_t index) override { return Find(owners, {kind, index}); }
    std::uint32_t GetTraderClient(std::uint32_t trader) override
    {
        return trader < traderClients.size() ? traderClients[trader] : NoClient;
    }
    std::uint32_t GetBattleShipOwner(std::uint32_t battle, std::uint32_t slot) override
    {
        return Find(battleShipOwners, {battle, slot});
    }
    std::uint32_t GetBattlePartyTrader(std::uint32_t battle, std::uint32_t side) override
    {
        return Find(battleParties, {battle, side});
    }

private:
    // Searches with find, since operator[] would insert a zero for a missing key, and 0 is a valid
    // index rather than NoOwner. With {0, 1} mapped to 3, looking up {0, 1} gives 3 and {0, 2}
    // gives NoOwner.
    template <typename Key> static std::uint32_t Find(const std::map<Key, std::uint32_t>& map, const Key& key)
    {
        const auto at = map.find(key);
        return at != map.end() ? at->second : NoOwner;
    }
};

struct ShownMessage
{
    std::uint32_t target, b, c, display;
    std::u16string text;
};

// Becomes the global controller for as long as it lives, so code that goes through
// g_pInGameController reaches the test's object. Calls are recorded in order and have no further
// effect.
class CFakeController : public InGameController
{
public:
    std::uint32_t mode = 1;
    std::uint32_t previousMode = 1;
    std::vector<ShownMessage> messages;
    std::vector<std::u16string> chatLines;
    std::vector<std::uint8_t> dispatched;
    std::vector<std::uint32_t> modesSet;
    std::uint32_t viewFlag = 0;
    std::uint32_t noMoneySounds = 0;

    CFakeController() { g_pInGameController = this; }
    ~CFakeController() override { g_pInGameController = nullptr; }

    std::uint32_t GetMode() const override { return mode; }
    std::uint32_t GetPreviousMode() const override { return previousMode; }
    void ShowMessage(std::uint32_t target, std::uint32_t b, std::uint32_t c, std::uint32_t display,
                     const std::u16string& text) override
    {
        messages.push_back({target, b, c, display, text});
    }
    void AddChatLine(const std::u16string& text, std::uint8_t) override { chatLines.push_back(text); }
    // Only the kind is kept; the three other values are dropped and cannot be checked through this
    // fake.
    void DispatchNotification(std::uint8_t kind, std::uint32_t, std::uint32_t, std::uint32_t) override
    {
        dispatched.push_back(kind);
    }
    // The dialogs closed, in order: 'P' the preparation dialog, 'E' the event parchment, 'K' the ship list, 'L' the
    // lost battle's screen.
    std::string closed;
    void ClosePrepareSeabattleControl() override { closed += 'P'; }
    void CloseSeabattleLostControl() override { closed += 'L'; }
    void CloseEreignisPergament() override { closed += 'E'; }
    void CloseKonvoiListe() override { closed += 'K'; }
    void SetStatusHint(std::uint32_t kind, std::uint8_t flag) override { statusHints.push_back({kind, flag}); }

    std::vector<std::pair<std::uint32_t, std::uint8_t>> statusHints;
    // Recorded only: GetMode goes on returning `mode`, so a test that needs the switch to take
    // effect sets that field itself.
    void SetMode(std::uint32_t m) override { modesSet.push_back(m); }
    std::uint32_t GetViewFlag() const override { return viewFlag; }
    void PlayNoMoneySound() override { ++noMoneySounds; }
    void RestartInterface(bool local) override { restarts.push_back(local); }
    std::vector<bool> restarts;
    void OpenTutorial() override {}
    void CloseTutorial() override {}
    void ShowTutorialElement(bool) override {}
    void EnableTutorialPrevButton(bool) override {}
    void EnableTutorialNextButton(bool) override {}
    void ShowPauseScreen() override {}
    // Writes both outputs, so the caller never reads uninitialised coordinates.
    void GetSeaChartScreenPos(std::uint32_t, std::int32_t& x, std::int32_t& y) override { x = y = 0; }
};

// Widens each char on its own without decoding anything, so it suits ASCII text only.
inline std::u16string U16(const std::string& s)
{
    return std::u16string(s.begin(), s.end());
}

// Texts that show how they were composed: "#id" for a plain text, "id(a,b)" for a formatted one.
class CFakeTexts : public IMessageTexts
{
public:
    std::u16string LoadText(std::uint32_t id) override { return U16("#" + std::to_string(id)); }
    std::u16string FormatText(std::uint32_t id, const std::vector<std::u16string>& args) override
    {
        std::u16string s = U16(std::to_string(id) + "(");
        // The comma goes before every argument but the first: id 12 with "a" and "b" gives
        // "12(a,b)", and with no arguments "12()".
        for (std::size_t i = 0; i < args.size(); ++i)
            s += (i ? u"," : u"") + args[i];
        return s + u")";
    }
    std::u16string TownName(std::uint32_t town) override { return U16("town" + std::to_string(town)); }
    std::u16string PersonName(std::uint32_t p) override { return U16("person" + std::to_string(p)); }
    std::u16string TraderFirstName(std::uint32_t t) override { return U16("first" + std::to_string(t)); }
    std::u16string TraderDisplayName(std::uint32_t t) override { return U16("house" + std::to_string(t)); }
};

// Logs the name of each call in order and returns a fixed or preset result. Tests compare the
// whole list, so an extra, missing or reordered call shows up as a failure.
class CFakeLibrary : public INetworkLibrary
{
public:
    std::vector<std::string> calls;
    // 1 stands for success; any other value makes InitializeCom fail with that code, as the
    // hosting failure test does with 901.
    std::uint32_t initializeComResult = 1;
    std::uint32_t startGameResult = 1;

    std::uint32_t Initialize() override { return Record("Initialize", 1); }
    // On success the fake's own address serves as the session handle, which is therefore never
    // null; on failure the handle is cleared before the code is returned.
    std::uint32_t InitializeCom(std::uint32_t, std::uint32_t, std::uint32_t, Session* session) override
    {
        *session = initializeComResult == 1 ? this : nullptr;
        return Record("InitializeCom", initializeComResult);
    }
    std::uint32_t StartGame(Session, const void*, std::uint32_t, std::uint32_t, std::uint32_t) override
    {
        return Record("StartGame", startGameResult);
    }
    std::uint32_t StartRequestListening(Session) override { return Record("StartRequestListening", 1); }
    std::uint32_t StopRequestListening(Session) override { return Record("StopRequestListening", 1); }
    // Not zero, so an own address of 0 in a local session shows that this answer was not used.
    std::uint32_t GetIPAddress(Session) override { return Record("GetIPAddress", 0x0100007F); }
    std::uint32_t ShutdownCom(Session) override { return Record("ShutdownCom", 1); }
    std::uint32_t Shutdown() override { return Record("Shutdown", 1); }
    // No peer: nothing connects, arrives or is sent.
    std::uint32_t InitConnect(Session, NetworkConnect*) override { return Record("InitConnect", 1); }
    // The count is left as the caller had it; only the returned 0 says that no client came.
    std::uint32_t CheckForNewClients(Session, NetworkConnect*, std::uint32_t*) override
    {
        return Record("CheckForNewClients", 0);
    }
    std::uint32_t ConnectSettings(Session, NetworkConnect*, std::uint32_t, std::uint32_t, std::uint32_t) override
    {
        return Record("ConnectSettings", 1);
    }
    std::uint32_t SendMessage(Session, const void*, std::uint32_t, NetworkConnect*, std::int32_t*) override
    {
        return Record("SendMessage", 0);
    }
    // Buffer and length stay untouched, so the returned 0 must be looked at before either is used.
    std::uint32_t ReceiveMessage(Session, void*, std::uint32_t, NetworkConnect*, std::int32_t*) override
    {
        return Record("ReceiveMessage", 0);
    }
    std::uint32_t CloseConnect(Session, NetworkConnect*) override { return Record("CloseConnect", 1); }
    std::uint32_t UpdateInfoBlock(Session, const void*, std::uint32_t) override
    {
        return Record("UpdateInfoBlock", 1);
    }
    std::uint32_t JoinServer(Session, NetworkConnect*, std::uint32_t, std::uint16_t) override
    {
        return Record("JoinServer", 0);
    }
    std::uint32_t SearchForLanGames(Session, void*, std::uint32_t, std::int32_t*, std::uint32_t) override
    {
        return Record("SearchForLanGames", 0);
    }

private:
    // The name is logged whatever the result, so failed calls appear in the list too.
    std::uint32_t Record(const char* name, std::uint32_t result)
    {
        calls.push_back(name);
        return result;
    }
};

// A session wired to the fakes above, with the time advance reachable directly.
class CTestNetGame : public NetGame
{
public:
    CFakeClock clock;
    CFakeWorld world;
    CFakeLibrary library;
    CFakeTexts texts;

    // The last step makes this object the one GetNetGame returns, so free functions such as
    // HostGame act on it.
    CTestNetGame()
    {
        SetWorld(&world);
        SetNetworkLibrary(&library);
        SetMessageTexts(&texts);
        SetNetGame(this);
    }
    // The fakes are members of this class and are gone by the time the NetGame destructor runs.
    // Closing here, while they still exist, lets the shutdown call reach a live library.
    ~CTestNetGame() override
    {
        CloseSession();
        SetNetGame(nullptr);
    }

    using NetGame::SetPumpTime;
    using NetGame::SetSessionMode;

    // What the network thread does for a lone machine: its outgoing commands arrive as its incoming ones.
    void Deliver()
    {
        // ASSERT_TRUE returns from this function alone, so a failed move skips the pump but the
        // calling test carries on. It also requires the function to return void.
        ASSERT_TRUE(GetOutgoing().MoveTo(GetIncoming()));
        PumpCommands();
    }

    // Sends the change as a command, with 1 or 0 in a1, and pumps at once, without a Deliver in
    // between.
    void SetRunning(bool on)
    {
        CommandRecord r;
        r.Reset();
        r.type = SysCmdSetRunning;
        r.a1 = on ? 1 : 0;
        EnqueueCommand(r);
        PumpCommands();
    }
};

// Keeps the debugger output of every thread while it lives.
class CRecordingSink : public NWin32::IMessageSink
{
public:
    CRecordingSink() { NWin32::SetMessageSink(this); }
    ~CRecordingSink() override { NWin32::SetMessageSink(nullptr); }
    CRecordingSink(const CRecordingSink&) = delete;

    // Answers 1, which is IDOK, so no test waits for a dialog; the box's text is not kept.
    int MessageBox(HWND, std::string_view, std::string_view, UINT) override { return 1; }
    // Output may come from several threads, hence the lock. The text is copied because a
    // string_view does not own its characters.
    void DebugOutput(std::string_view text) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.emplace_back(text);
    }
    // Counts lines, not occurrences: a line holding the part twice adds 1. An empty part matches
    // every line.
    std::size_t Count(const std::string& part)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::size_t n = 0;
        for (const std::string& line : m_lines)
            n += line.find(part) != std::string::npos ? 1 : 0;
        return n;
    }
    // Returns a copy made under the lock, so the caller can walk through it while other threads go
    // on writing.
    std::vector<std::string> Lines()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lines;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.clear();
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_lines;
};
