/*
 * Checks the life of a session: hosting, closing, failing to host and being destroyed, along with
 * the state of a new NetGame, the announcement block and the packet lock. Most tests use
 * CTestNetGame and compare the fake library's call list, which shows that a local session touches
 * the library only when it closes. Plain NetGame objects appear where the defaults, the real
 * library or the base destructor are the point.
 */
#include "NotificationQueue.h"
#include "SessionFakes.h"

#include <gtest/gtest.h>

TEST(LocalSession, HostAndCloseTwiceInARow)
{
    CTestNetGame session;
    for (int round = 0; round < 2; ++round)
    {
        // Drops the first round's "Shutdown", so the comparisons below see this round's calls
        // only.
        session.library.calls.clear();
        EXPECT_EQ(session.HostGame(1, u"SinglePlayerGame"), 1u);
        EXPECT_EQ(session.GetSessionMode(), NetGame::SessionLocal);
        EXPECT_TRUE(session.IsLocalSession());
        EXPECT_FALSE(session.IsNetworkSession());
        EXPECT_EQ(session.GetOwnNumber(), 0u);
        EXPECT_FALSE(session.HasThread());
        EXPECT_TRUE(session.library.calls.empty()); // a local session makes no library call
        EXPECT_EQ(session.GetOwnAddress(), 0u);

        session.CloseSession();
        EXPECT_EQ(session.GetSessionMode(), NetGame::SessionNone);
        EXPECT_EQ(session.GetOwnNumber(), NetGame::OwnNumberNone);
        EXPECT_FALSE(session.HasThread());
        // Closing releases the library although this session never initialised it, so Shutdown has
        // to accept that.
        EXPECT_EQ(session.library.calls, std::vector<std::string>{"Shutdown"});
    }
}

TEST(LocalSession, TheProgramsOwnLibraryAcceptsCloseWithoutInitialisation)
{
    NetGame session; // the real network library underneath
    ASSERT_EQ(session.HostGame(1, u"SinglePlayerGame"), 1u);
    EXPECT_FALSE(session.HasThread());
    session.CloseSession();
    ASSERT_EQ(session.HostGame(1, u"SinglePlayerGame"), 1u);
    session.CloseSession();
    EXPECT_EQ(session.GetSessionMode(), NetGame::SessionNone);
}

TEST(LocalSession, HostGameOnTheProgramsSessionObject)
{
    CTestNetGame session; // stands in for the program's object
    // The free function takes no session; it finds this one because the CTestNetGame constructor
    // registered it.
    EXPECT_EQ(HostGame(0, u"SinglePlayerGame"), 1u);
    EXPECT_EQ(GetNetGame().GetSessionMode(), NetGame::SessionLocal);
    EXPECT_EQ(&GetNetGame(), &session);
}

// A library that cannot open a session: hosting fails with its code and releases the library again.
TEST(NetworkSession, HostingFailsWithTheLibrarysCodeAndLeavesNoSession)
{
    CTestNetGame session;
    session.library.initializeComResult = 901;
    EXPECT_EQ(session.HostGame(4, u"Game"), 901u);
    EXPECT_EQ(session.library.calls, (std::vector<std::string>{"Initialize", "InitializeCom", "Shutdown"}));
    EXPECT_EQ(session.GetSessionMode(), NetGame::SessionNone);
    EXPECT_FALSE(session.HasThread());
}

TEST(NetGameDefaults, ConstructedState)
{
    NetGame session;
    EXPECT_EQ(session.GetSessionMode(), NetGame::SessionNone);
    EXPECT_EQ(session.GetOwnNumber(), 0xFFFFFFFFu);
    EXPECT_EQ(session.GetLocalTraderIndex(), 0xFFFFu);
    EXPECT_EQ(session.GetPrerunLength(), 30208u);
    EXPECT_EQ(session.GetVersionNumber(), 1000);
    EXPECT_FALSE(session.IsRunning());
    EXPECT_FALSE(session.IsStepping());
    EXPECT_FALSE(session.IsStepPending());
    EXPECT_EQ(session.GetNormalTickLength(), 45u);
    EXPECT_EQ(session.GetBaseBattleStepLength(), 18u);
    EXPECT_TRUE(session.GetNotifications().IsEmpty());
    // Starting at 1 proves that GetTownPosition writes both outputs; the unsigned values can only
    // add up to 0 if each is 0.
    std::uint16_t x = 1, y = 1;
    session.GetTownPosition(3, x, y);
    EXPECT_EQ(x + y, 0);
    EXPECT_FALSE(session.GetTownApproach(70, x, y));
    EXPECT_EQ(session.GetTownSeaSide(70), 255);
}

TEST(NetGameDefaults, PlayTimeCountsWholeSecondsFromTheFirstCall)
{
    CTestNetGame session;
    session.clock.now = 10000;
    // The first call fixes the starting point, so it gives 0 whatever the clock says. At 11500
    // there are 1500 ms behind it, which counts as 1 second, the rest being cut off.
    EXPECT_EQ(session.PlayTime(), 0u);
    session.clock.now = 11500;
    EXPECT_EQ(session.PlayTime(), 1u);
    session.clock.now = 12000;
    EXPECT_EQ(session.PlayTime(), 2u);
}

TEST(LocalSession, AnnouncementBlock)
{
    CTestNetGame session;
    session.SetVersionNumber(0x1234);
    ASSERT_EQ(session.HostGame(1, u"SinglePlayerGame"), 1u);
    const std::vector<std::uint8_t>& block = session.GetInfoBlock();
    // 20 bytes in front plus the 92 announced ones.
    ASSERT_EQ(block.size(), 112u);
    const std::uint8_t* a = block.data() + 20; // the 92 announced bytes
    // Words are stored low byte first: 0x34 in a[0] and 0x12 in a[1] give 0x1234. The shift binds
    // tighter than the bitwise or, so no brackets are needed.
    EXPECT_EQ(a[0] | a[1] << 8, 0x1234);
    EXPECT_EQ(a[2] | a[3] << 8, 8); // capacity
    EXPECT_EQ(a[4] | a[5] << 8, 1); // present
    for (int i = 6; i < 26; ++i)
        EXPECT_EQ(a[i], 0) << i;
    const std::u16string name = u"SinglePlayerGame";
    for (std::size_t i = 0; i < name.size(); ++i)
        EXPECT_EQ(a[26 + 2 * i] | a[27 + 2 * i] << 8, name[i]);
    // The 16 characters fill offsets 26 to 57, so the terminating zero is the word at 58.
    EXPECT_EQ(a[26 + 2 * name.size()] | a[27 + 2 * name.size()] << 8, 0);
}

TEST(LocalSession, LongGameNameIsCutTo31Characters)
{
    CTestNetGame session;
    const std::u16string name(40, u'x');
    ASSERT_EQ(session.HostGame(1, name), 1u);
    const std::uint8_t* a = session.GetInfoBlock().data() + 20;
    // Index 30 is the last of the 31 characters kept, at offset 86; the word at 88 must be the
    // terminator.
    EXPECT_EQ(a[26 + 2 * 30], 'x');
    EXPECT_EQ(a[26 + 2 * 31] | a[27 + 2 * 31] << 8, 0);
    // `a` points into the info block, which closing empties, so it must not be read after this.
    session.CloseSession();
    EXPECT_TRUE(session.GetInfoBlock().empty());
}

TEST(LocalSession, DestroyingTheSessionObjectClosesItsSession)
{
    CFakeLibrary library;
    {
        // A plain NetGame, because CTestNetGame's destructor closes the session itself and would
        // hide whether the base class does. The library is declared outside the block so that it
        // outlives the session and its calls can be read afterwards.
        NetGame session;
        session.SetNetworkLibrary(&library);
        ASSERT_EQ(session.HostGame(1, u"SinglePlayerGame"), 1u);
    }
    EXPECT_EQ(library.calls, std::vector<std::string>{"Shutdown"});
}

TEST(PacketLock, GuardTakesTheLockOnlyWhenTold)
{
    CPacketLock lock;
    {
        CPacketLock::CGuard none(lock, false);
        EXPECT_FALSE(lock.IsHeld());
    }
    {
        CPacketLock::CGuard held(lock, true);
        EXPECT_TRUE(lock.IsHeld());
        // The lock is not recursive: even the thread that holds it gets false instead of a second
        // hold.
        EXPECT_FALSE(lock.TryAcquire());
    }
    EXPECT_FALSE(lock.IsHeld());
    // Shows that the guard really gave the lock back at the end of its block; this hold has no
    // guard, so it is released by hand.
    EXPECT_TRUE(lock.TryAcquire());
    lock.Release();
}
