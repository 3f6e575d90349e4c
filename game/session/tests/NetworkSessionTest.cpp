/*
 * Runs sessions on a fake wire and checks what the host and client send, drop and execute, and how
 * a session ends. A client's command needs one host pass to be taken in, HandOnCommands to be
 * checked and merged, and a further pass to go out, so that order of calls recurs in the host
 * tests. The merged stream reaches the clients and the host's own incoming packet, from which
 * DrainIncoming takes it. The first two groups call NetworkPass themselves and can look at the
 * state between passes; the last group starts real threads and polls with WaitFor.
 */
#include "NetworkSessionSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

namespace
{
using Bytes = CFakeWire::Bytes;
using State = NetGame::ConnectionRecord;

// Compares whole names, so counting "Shutdown" does not pick up "ShutdownCom".
std::size_t CountOf(const std::vector<std::string>& calls, const std::string& name)
{
    return static_cast<std::size_t>(std::count(calls.begin(), calls.end(), name));
}

// A host for n players with the raw joiners given, each accepted in its own pass and, when told, past its
// first message (so that the host sends to it).
struct CHostWithPeers
{
    // Declared before the host so that it is destroyed after it: the host's destructor closes the
    // session through a library that refers to this wire.
    CFakeWire wire;
    CWireNetGame host{wire};
    std::vector<std::uint32_t> peers;

    // Joiners take the records from 1 upwards, so peers[0] is client 1 and peers[2] is client 3.
    // They are left Connected; a record becomes Running, and is sent to, only when a valid first
    // message from that peer has been taken in. EXPECT is used because an ASSERT returns from its
    // function with a value, which a constructor does not allow.
    CHostWithPeers(std::uint32_t players, std::size_t joiners)
    {
        EXPECT_EQ(host.HostGame(players, u"Game"), 1u);
        for (std::size_t i = 0; i < joiners; ++i)
        {
            peers.push_back(wire.JoinRaw());
            host.NetworkPass();
        }
    }
};
} // namespace

TEST(HostSession, OpensTheLibrarySessionAndListensForTwoToEightPlayers)
{
    CFakeWire wire;
    CWireNetGame host(wire);
    ASSERT_EQ(host.HostGame(4, u"Game"), 1u);
    EXPECT_EQ(host.library.Calls(),
              (std::vector<std::string>{"Initialize", "InitializeCom", "StartGame", "StartRequestListening"}));
    EXPECT_EQ(host.library.announced, 92u);
    EXPECT_EQ(host.GetSessionMode(), NetGame::SessionNetwork);
    EXPECT_TRUE(host.IsHost());
    EXPECT_TRUE(host.IsListening());
    ASSERT_EQ(host.GetConnectionCount(), 8u);
    // The table has eight records even for a game of four: 0 to 3 are open for use and 4 to 7 are
    // Closed. Hosting alone connects nobody, so the peer addresses are still 0.
    for (std::size_t i = 0; i < 8; ++i)
    {
        EXPECT_EQ(host.GetConnection(i).state, i < 4 ? State::Free : State::Closed) << i;
        EXPECT_EQ(host.GetConnection(i).peerAddress, 0u);
    }
}

// The thread is started last, after the library is already listening. A failed start therefore has
// to undo the whole opening: the two shutdown calls follow in reverse order of the two
// initialising ones, and mode, own number and listening flag go back to their values without a
// session.
TEST(HostSession, AThreadThatCannotStartLeavesNoSession)
{
    CFakeWire wire;
    CWireNetGame host(wire);
    host.threadStarts = false;
    EXPECT_EQ(host.HostGame(4, u"Game"), 500u);
    EXPECT_EQ(host.library.Calls(), (std::vector<std::string>{"Initialize", "InitializeCom", "StartGame",
                                                              "StartRequestListening", "ShutdownCom", "Shutdown"}));
    EXPECT_EQ(host.GetSessionMode(), NetGame::SessionNone);
    EXPECT_EQ(host.GetOwnNumber(), NetGame::OwnNumberNone);
    EXPECT_FALSE(host.IsListening());
    EXPECT_FALSE(host.HasThread());
}

TEST(HostSession, AnnouncesCapacityAndPresentPlayersAfterEachAcceptPass)
{
    CFakeWire wire;
    CWireNetGame host(wire);
    ASSERT_EQ(host.HostGame(4, u"Game"), 1u);
    // The announcement is made by the pass, not by HostGame, so the block is read after one pass.
    // The host counts as present, hence 1 before anybody has joined.
    host.NetworkPass();
    EXPECT_EQ(AnnouncedU16(host, 2), 4u); // capacity
    EXPECT_EQ(AnnouncedU16(host, 4), 1u); // present
    EXPECT_EQ(CountOf(host.library.Calls(), "UpdateInfoBlock"), 1u);

    // The number present includes the host in record 0, so with present = 2 the new joiner sits in
    // record 1, and with 4 in record 3.
    for (std::uint16_t present = 2; present <= 4; ++present)
    {
        wire.JoinRaw();
        host.NetworkPass();
        EXPECT_EQ(AnnouncedU16(host, 4), present);
        const State& record = host.GetConnection(present - 1);
        EXPECT_EQ(record.state, State::Connected);
        EXPECT_EQ(record.peerAddress, CFakeWire::LoopbackAddress);
        EXPECT_EQ(record.reserved1, 4u);
        EXPECT_EQ(host.library.lastSettings, (std::vector<std::uint32_t>{0x20000, 0x10000, 4096}));
    }
    // An unchanged announcement is not sent again.
    host.NetworkPass();
    // One update from the first pass and one for each of the three joiners make 4; the extra pass
    // without a change must not add a fifth.
    EXPECT_EQ(CountOf(host.library.Calls(), "UpdateInfoBlock"), 4u);
}

TEST(HostSession, MergesClientsInNumberOrderThenItsOwnCommands)
{
    // Four players with three joiners fill the records 1 to 3. Client 2 stays silent on purpose,
    // to show that a joiner who has not spoken is neither sent to nor waited for.
    CHostWithPeers game(4, 3);
    // Client 3 sends before client 1; the merged stream still goes by client number.
    game.wire.SendToHost(game.peers[2], ClientMessage({31, 32}));
    game.wire.SendToHost(game.peers[0], ClientMessage({11}));
    game.host.EnqueueCommand(Numbered(1));
    game.host.NetworkPass();                                            // takes the clients' messages
    EXPECT_FALSE(game.wire.ReceiveFromHost(game.peers[0]).has_value()); // nothing goes out unchecked
    game.host.HandOnCommands(); // the frame: the clients' commands checked, then the host's
    game.host.NetworkPass();

    // Arrival order was 31, 32, 11, and the host queued its 1 before the pass. Going by client
    // number gives 11 from client 1, then 31 and 32 from client 3, then the host's 1.
    const std::vector<std::uint32_t> merged{11, 31, 32, 1};
    for (std::size_t peer : {0u, 2u})
    {
        const auto received = game.wire.ReceiveFromHost(game.peers[peer]);
        ASSERT_TRUE(received.has_value()) << peer;
        const DecodedMessage message = Decode(*received);
        EXPECT_EQ(message.word0, 0u);
        EXPECT_EQ(message.word2, 1u); // the first message on that connection
        EXPECT_EQ(message.client, peer + 1);
        EXPECT_EQ(message.numbers, merged);
        EXPECT_EQ(message.stamps, (std::vector<std::uint32_t>{1, 3, 0})) << "each client's commands, then the host's";
        // A message is a header of 16 bytes and 20 bytes for each command, and the sender stamps
        // take command slots too: 4 commands and 3 stamps make 16 + 20 * 7 = 156 bytes.
        EXPECT_EQ(received->size(), 16u + 20u * (merged.size() + message.stamps.size()));
    }
    // Client 2 has sent nothing yet, so nothing is sent to it.
    EXPECT_FALSE(game.wire.ReceiveFromHost(game.peers[1]).has_value());
    EXPECT_EQ(game.host.GetConnection(2).state, State::Connected);
    // The host executes the same merged order as its clients; its own command does not jump ahead
    // just because it was made locally.
    EXPECT_EQ(DrainIncoming(game.host), merged);
}

TEST(HostSession, TheNinthJoinerIsTurnedAwayWithTheGameFullMessage)
{
    // The host and seven joiners make a full game of eight. The next joiner has no player's record
    // left and is put into record 0, which serves to tell it so and is then freed.
    CHostWithPeers game(8, 7);
    ASSERT_EQ(AnnouncedU16(game.host, 4), 8u);
    const std::uint32_t ninth = game.wire.JoinRaw();
    game.host.NetworkPass();
    EXPECT_EQ(game.host.GetConnection(0).state, State::Connected);
    EXPECT_EQ(AnnouncedU16(game.host, 4), 8u); // record 0 carries no player

    // Even a joiner who is to be turned away must send first, because the host sends to Running
    // records only. The pass that takes this message makes record 0 Running; the following pass
    // sends the answer and closes the connection.
    game.wire.SendToHost(ninth, ClientMessage({99}));
    game.host.NetworkPass();
    EXPECT_EQ(game.host.GetConnection(0).state, State::Running);
    game.host.NetworkPass();

    const auto full = game.wire.ReceiveFromHost(ninth);
    ASSERT_TRUE(full.has_value());
    // The 56 bytes are the header of 16 and 40 bytes of 0xFF. A count of 0 says that no commands
    // follow, so the filler is not to be read as two of them.
    ASSERT_EQ(full->size(), 56u);
    const DecodedMessage message = Decode(*full);
    EXPECT_EQ(message.count, 0u);
    EXPECT_EQ(message.word2, 1u);
    EXPECT_EQ(message.client, 1u);
    EXPECT_TRUE(std::all_of(full->begin() + 16, full->end(), [](std::uint8_t b) { return b == 0xFF; }));
    EXPECT_TRUE(game.wire.ClosedByHost(ninth));
    EXPECT_EQ(game.host.GetConnection(0).state, State::Free);
    EXPECT_EQ(game.host.GetConnection(0).peerAddress, 0u);
    // The turned-away joiner's command reached nobody.
    EXPECT_TRUE(DrainIncoming(game.host).empty());
}

// A send that returns 0 is tried up to five times within one pass, so four failures are survived
// and a fifth costs the client its place. The results 800 and 999 are final: a single one of
// either frees the record.
TEST(HostSession, AClientWhoseSendsFailLosesItsPlace)
{
    struct Case
    {
        const char* name;
        std::vector<std::uint32_t> results;
        bool freed;
    };
    const Case cases[] = {
        {"five times not sent", {0, 0, 0, 0, 0}, true},
        {"session failed", {800}, true},
        {"connection lost", {999}, true},
        {"sent at the fifth attempt", {0, 0, 0, 0}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CHostWithPeers game(2, 1);
        game.wire.SendToHost(game.peers[0], ClientMessage({5}));
        // The failures can be lined up this early because the first pass sends nothing to this
        // client; they are used up in the pass after HandOnCommands.
        game.wire.FailHostSends(game.peers[0], c.results);
        EXPECT_EQ(game.host.GetRunningClientCount(), 0u) << "no message from it yet";
        game.host.NetworkPass();
        EXPECT_EQ(game.host.GetRunningClientCount(), 1u);
        // Bit n of the mask stands for client n, so client 1 alone gives 1 << 1 = 2 and bit 0
        // stays clear for the host.
        EXPECT_EQ(game.host.GetRunningClientMask(), 1u << 1);
        game.host.HandOnCommands();
        game.host.NetworkPass();
        EXPECT_EQ(game.host.GetConnection(1).state, c.freed ? State::Free : State::Running);
        EXPECT_EQ(game.host.GetRunningClientCount(), c.freed ? 0u : 1u);
        // The player who left is named by its number.
        EXPECT_EQ(game.host.GetRunningClientMask(), c.freed ? 0u : 1u << 1);
        EXPECT_EQ(game.wire.ClosedByHost(game.peers[0]), c.freed);
        EXPECT_EQ(game.wire.ReceiveFromHost(game.peers[0]).has_value(), !c.freed);
        // The place was lost in the sending half of the previous pass; one more pass is run before
        // the announcement is read, so that it counts 1 present instead of 2.
        game.host.NetworkPass();
        EXPECT_EQ(AnnouncedU16(game.host, 4), c.freed ? 1u : 2u);
        // The host itself goes on with the stream.
        EXPECT_EQ(DrainIncoming(game.host), std::vector<std::uint32_t>{5});
    }
}

TEST(HostSession, ABusyClientDoesNotHoldBackAnotherClientsMessage)
{
    CHostWithPeers game(3, 2);
    // More messages than one pass takes from a connection. If the host emptied the first
    // connection before looking at the second, the 7 would come behind a hundred commands.
    for (std::uint32_t i = 0; i < 100; ++i)
        game.wire.SendToHost(game.peers[0], ClientMessage({1000 + i}));
    game.wire.SendToHost(game.peers[1], ClientMessage({7}));
    game.host.NetworkPass();
    EXPECT_EQ(game.wire.PendingToHost(game.peers[0]), 90u); // ten a pass
    game.host.HandOnCommands();
    game.host.NetworkPass();

    const auto received = game.wire.ReceiveFromHost(game.peers[1]);
    ASSERT_TRUE(received.has_value());
    // The one HandOnCommands saw what the first pass had taken: ten commands of client 1, 1000 to
    // 1009, and the 7 of client 2. What the second pass takes in waits for the next hand-on.
    std::vector<std::uint32_t> expected = Range(1000, 10);
    expected.push_back(7);
    EXPECT_EQ(Decode(*received).numbers, expected);
}

// Types that no client sends count towards the bound as well: a client that sends nothing else is cut off once
// it is past it, however few commands each frame holds.
TEST(HostSession, AClientSendingOnlyHostTypesIsCutOffPastTheBound)
{
    CRecordingSink sink;
    CHostWithPeers game(3, 2);
    CByteWriter out;
    out.U32(0);
    out.U32(0);
    out.U32(0);
    out.U16(0xFFFF);
    // Fifty commands make a message of 16 + 50 * 20 = 1016 bytes, below the limit of 1056. The
    // message itself is therefore accepted, and it is the commands in it that are refused one by
    // one.
    out.U16(50);
    for (std::uint32_t i = 0; i < 50; ++i)
        CommandRecord{CmdTakeLoan, 1000000, 1000000, 0, 0}.Write(out);
    const CFakeWire::Bytes loans = out.Take();
    // 20 messages of 50: 1,000 refused types, within the bound.
    for (std::uint32_t m = 0; m < 20; ++m)
        game.wire.SendToHost(game.peers[0], loans);
    // At ten messages a pass the first two frames take all 20. The two frames after that show that
    // a client standing exactly at 1,000 is not cut off later without sending more.
    for (int frame = 0; frame < 4; ++frame)
    {
        game.host.NetworkPass();
        game.host.HandOnCommands();
    }
    EXPECT_EQ(game.host.GetConnection(1).state, State::Running);
    EXPECT_EQ(sink.Count("Typ nur vom Host"), 1000u);
    // One more message takes it past.
    game.wire.SendToHost(game.peers[0], loans);
    // 1,000 and 50 more make 1,050. The cut-off happens in the network pass that takes the
    // message; no HandOnCommands is needed for it.
    game.host.NetworkPass();
    EXPECT_EQ(game.host.GetConnection(1).state, State::Free);
    EXPECT_TRUE(game.wire.ClosedByHost(game.peers[0]));
    EXPECT_EQ(sink.Count("zu viele Kommandos"), 1u);
}

// A frame takes a bounded number of a client's commands; a client that goes on flooding is cut off with one line
// in the trace, and the others play on.
TEST(HostSession, AFloodingClientIsCutOffAndTheOthersPlayOn)
{
    CRecordingSink sink;
    CHostWithPeers game(3, 2);
    // Fifty commands fit into one message, whose limit is 52, so that this test meets the limit on
    // commands per frame and not the check on message size.
    std::vector<std::uint32_t> burst;
    for (std::uint32_t i = 0; i < 50; ++i)
        burst.push_back(2000 + i);
    for (std::uint32_t m = 0; m < 3; ++m)
        game.wire.SendToHost(game.peers[0], ClientMessage(burst));
    game.wire.SendToHost(game.peers[1], ClientMessage({7}));

    game.host.NetworkPass(); // three messages of fifty: the frame takes its quota
    game.host.HandOnCommands();
    game.host.NetworkPass();
    std::vector<std::uint32_t> numbers;
    // The merged commands are more than one message holds and the host sends one message a pass,
    // so several passes are needed to collect them. HandOnCommands is not called here, which keeps
    // later input out of the count.
    for (int pass = 0; pass < 4; ++pass)
    {
        while (const auto message = game.wire.ReceiveFromHost(game.peers[1]))
        {
            const std::vector<std::uint32_t> part = Decode(*message).numbers;
            numbers.insert(numbers.end(), part.begin(), part.end());
        }
        game.host.NetworkPass();
    }
    // The quota of client 1 plus the single command of client 2. The 7 comes last because clients
    // are merged by number, and it shows that the excess of one client does not use up the share
    // of another.
    ASSERT_EQ(numbers.size(), NetGame::ClientCommandsPerFrame + 1);
    EXPECT_EQ(numbers.back(), 7u);
    EXPECT_EQ(game.host.GetConnection(1).state, State::Running) << "one frame's excess is only dropped";

    for (std::uint32_t m = 0; m < 40; ++m)
        game.wire.SendToHost(game.peers[0], ClientMessage(burst));
    // 40 messages of 50 are 2,000 commands. Ten messages a pass bring up to 500 in a frame, so
    // four frames are enough to take them all; the loop stops as soon as the record is no longer
    // Running.
    for (int frame = 0; frame < 4 && game.host.GetConnection(1).state == State::Running; ++frame)
    {
        game.host.HandOnCommands();
        game.host.NetworkPass();
    }
    EXPECT_EQ(game.host.GetConnection(1).state, State::Free);
    EXPECT_TRUE(game.wire.ClosedByHost(game.peers[0]));
    EXPECT_EQ(sink.Count("zu viele Kommandos"), 1u);

    // The other client plays on: once what was merged before has gone out, its own command comes back alone.
    const auto collect = [&game]
    {
        std::vector<std::uint32_t> all;
        for (int pass = 0; pass < 8; ++pass)
        {
            game.host.NetworkPass();
            while (const auto message = game.wire.ReceiveFromHost(game.peers[1]))
            {
                const std::vector<std::uint32_t> part = Decode(*message).numbers;
                all.insert(all.end(), part.begin(), part.end());
            }
        }
        return all;
    };
    // Commands of client 1 that were accepted before the cut-off are still in the stream. They are
    // handed on and collected first, and the result is thrown away, so that the last check sees
    // nothing but the 8.
    game.host.HandOnCommands();
    collect();
    game.wire.SendToHost(game.peers[1], ClientMessage({8}));
    game.host.NetworkPass();
    game.host.HandOnCommands();
    EXPECT_EQ(collect(), std::vector<std::uint32_t>{8});
}

TEST(HostSession, TheThreadDropsTypesThatNoClientMaySend)
{
    CRecordingSink sink;
    CHostWithPeers game(2, 1);
    CByteWriter out;
    out.U32(0);
    out.U32(0);
    out.U32(0);
    out.U16(0xFFFF);
    // Two refused types and one permitted one in the same message. Refusal goes by command: the
    // message still counts as the client's first, and the 5 behind the two refused commands still
    // arrives, with one trace line for each refused one.
    out.U16(3);
    CommandRecord{SysCmdSimulationStep, 0, 99999, 0, 0}.Write(out); // only the host steps the world
    CommandRecord{CmdSyncStateA, 0, 0, 0, 0}.Write(out);            // only the host starts a check
    Numbered(5).Write(out);
    game.wire.SendToHost(game.peers[0], out.Take());
    game.host.NetworkPass();
    game.host.HandOnCommands();
    game.host.NetworkPass();
    const auto received = game.wire.ReceiveFromHost(game.peers[0]);
    ASSERT_TRUE(received.has_value());
    EXPECT_EQ(Decode(*received).numbers, std::vector<std::uint32_t>{5});
    EXPECT_EQ(sink.Count("verworfen"), 2u);
}

TEST(HostSession, AChainOf120CommandsTravelsAsThreeMessagesInOrder)
{
    CHostWithPeers game(2, 1);
    game.wire.SendToHost(game.peers[0], ClientMessage({500}));
    game.host.NetworkPass(); // the client's first message: it is now sent to
    game.host.HandOnCommands();
    game.host.NetworkPass();
    ASSERT_TRUE(game.wire.ReceiveFromHost(game.peers[0]).has_value());
    ASSERT_EQ(DrainIncoming(game.host), std::vector<std::uint32_t>{500});
    // A message holds (1056 - 16) / 20 = 52 commands, so 120 go out as 52, 52 and 16, with lengths
    // of 1056, 1056 and 16 + 16 * 20 = 336. These lengths leave no room for a further stamp: the
    // host's stamp from the first message still applies.
    for (std::uint32_t n : Range(1, 120))
        game.host.EnqueueCommand(Numbered(n));
    game.host.HandOnCommands();
    for (int pass = 0; pass < 3; ++pass)
        EXPECT_TRUE(game.host.NetworkPass()) << pass; // no pause while more is to send

    std::vector<std::uint32_t> arrived;
    std::vector<std::uint32_t> sequences;
    while (const auto message = game.wire.ReceiveFromHost(game.peers[0]))
    {
        const DecodedMessage m = Decode(*message);
        sequences.push_back(m.word2);
        arrived.insert(arrived.end(), m.numbers.begin(), m.numbers.end());
    }
    // The first message holds the client's command behind its stamp and the host's stamp after it.
    EXPECT_EQ(game.wire.HostSentLengths(game.peers[0]), (std::vector<std::uint32_t>{76, 1056, 1056, 336}));
    // Sequence 1 went with the answer to the client's first command, which was taken off the wire
    // above, so the three parts continue with 2, 3 and 4.
    EXPECT_EQ(sequences, (std::vector<std::uint32_t>{2, 3, 4}));
    EXPECT_EQ(arrived, Range(1, 120));
    EXPECT_EQ(DrainIncoming(game.host), Range(1, 120));
    EXPECT_FALSE(game.host.NetworkPass()); // nothing left: an idle pass
}

TEST(HostSession, MessagesThatAreNotWhatAClientSendsAreDropped)
{
    // The cases lie just beyond the limits: a count of 2 with bytes for one command, 1057 bytes
    // where 1056 are allowed, 53 commands where 52 fit, and 10 bytes, which is less than the
    // header of 16.
    Bytes shortOne = ClientMessage({1, 2});
    shortOne.resize(16 + 20);
    Bytes longOne = ClientMessage({3});
    longOne.resize(1057);
    Bytes tooMany = ClientMessage(Range(1, 53));
    const Bytes cases[] = {shortOne, longOne, tooMany, Bytes(10, 0)};
    for (const Bytes& bad : cases)
    {
        SCOPED_TRACE(bad.size());
        CRecordingSink sink;
        CHostWithPeers game(2, 1);
        game.wire.SendToHost(game.peers[0], bad);
        game.host.NetworkPass();
        game.host.HandOnCommands();
        game.host.NetworkPass();
        // A dropped message must not count as the first one. Otherwise a joiner could become
        // Running, and be sent the game, by bytes that were never a valid message.
        EXPECT_EQ(game.host.GetConnection(1).state, State::Connected); // no first message yet
        EXPECT_TRUE(DrainIncoming(game.host).empty());
        EXPECT_EQ(sink.Count("verworfen"), 1u);
    }
}

TEST(HostSession, AMergedPacketThatCannotBeMadeEndsTheSession)
{
    // The allocator is set for the class and not for one session, so it has to be reset however
    // the test ends, or later tests would run with it. Being declared first, the guard is
    // destroyed last, after the session is gone.
    struct AllocatorGuard
    {
        ~AllocatorGuard() { CommandPacket::SetAllocator(nullptr); }
    } restore;
    CRecordingSink sink;
    CHostWithPeers game(2, 1);
    game.wire.SendToHost(game.peers[0], ClientMessage({1}));
    game.host.NetworkPass();
    game.host.HandOnCommands();
    // Replaced only after the hand-on, so that the failure falls into the network pass that makes
    // the merged packet. A host that cannot make it ends the session before sending, instead of
    // letting the machines execute different streams.
    CommandPacket::SetAllocator([]() -> CommandPacket* { return nullptr; });
    game.host.NetworkPass();
    EXPECT_EQ(game.host.GetSessionMode(), NetGame::SessionNone);
    EXPECT_EQ(sink.Count("Sitzung beendet"), 1u);
    EXPECT_FALSE(game.wire.ReceiveFromHost(game.peers[0]).has_value());
}

// ---------------------------------------------------------------------------------------------------------
// The client and the join

struct CJoinedClient
{
    CFakeWire wire;
    CWireNetGame client{wire};
    std::uint32_t link = 0;

    // No NetGame hosts here: the wire is told to accept the join, and the test writes the host's
    // messages by hand. The connection is made in the first pass, so the link can be asked for
    // only after it.
    CJoinedClient()
    {
        wire.SetHostListening(true);
        EXPECT_EQ(client.JoinGame(0x0100007F, 18592), 1u);
        client.NetworkPass();
        link = wire.LastLink();
    }
};

// A host of two and a client that joined it, each through its first pass.
struct CHostAndClient
{
    CFakeWire wire;
    CWireNetGame host{wire};
    CWireNetGame client{wire};

    // The order matters: the client's pass makes the connection and the host's pass then accepts
    // it into record 1. The client is Connected at this point, not Running, since it has sent
    // nothing.
    CHostAndClient()
    {
        EXPECT_EQ(host.HostGame(2, u"Game"), 1u);
        EXPECT_EQ(client.JoinGame(0x0100007F, 18592), 1u);
        client.NetworkPass();
        host.NetworkPass();
    }
};

TEST(ClientSession, JoiningOpensALibrarySessionAndConnectsInTheThread)
{
    CFakeWire wire;
    wire.SetHostListening(true);
    CWireNetGame client(wire);
    // JoinGame returns 1 before anything has been connected; its success means only that the
    // library session is open. The port differs from the one in the other tests, so a fixed port
    // in place of the argument would show up below.
    ASSERT_EQ(client.JoinGame(0x0100007F, 18600), 1u);
    EXPECT_EQ(client.GetOwnNumber(), NetGame::OwnNumberJoinPending);
    EXPECT_EQ(client.GetSessionMode(), NetGame::SessionNetwork);
    EXPECT_EQ(client.library.Calls(), (std::vector<std::string>{"Initialize", "InitializeCom"}));

    EXPECT_FALSE(client.NetworkPass());
    EXPECT_EQ(client.GetOwnNumber(), NetGame::OwnNumberJoined);
    EXPECT_EQ(client.library.joinedAddress, 0x0100007Fu);
    EXPECT_EQ(client.library.joinedPort, 18600u);
    ASSERT_EQ(client.GetConnectionCount(), 1u);
    EXPECT_EQ(client.GetConnection(0).reserved1, 4u);
    EXPECT_EQ(client.library.lastSettings, (std::vector<std::uint32_t>{0x20000, 0x10000, 4096}));

    client.CloseSession();
    const auto calls = client.library.Calls();
    EXPECT_EQ(CountOf(calls, "CloseConnect"), 1u);
    EXPECT_EQ(CountOf(calls, "ShutdownCom"), 1u);
    EXPECT_EQ(client.GetConnectionCount(), 0u);
}

TEST(ClientSession, ARefusedJoinEndsTheSessionWithItsReason)
{
    struct Case
    {
        const char* name;
        // The results the library is made to give: 1 is success for both calls. With an
        // InitConnect of 0 the join's result does not matter, and a join of 4 is the host saying
        // no.
        std::uint32_t initConnect, join;
        std::uint32_t error;
    };
    const Case cases[] = {
        {"record refused", 0, 1, NetGame::JoinErrorRecordRefused},
        {"host refused", 1, 4, NetGame::JoinErrorHostRefused},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CFakeWire wire;
        wire.SetHostListening(true);
        CWireNetGame client(wire);
        client.library.initConnectResult = c.initConnect;
        client.library.joinResult = c.join;
        // The join still reports success here, because the refusal comes up only in the pass. The
        // caller learns of it through GetJoinError.
        ASSERT_EQ(client.JoinGame(0x0100007F, 18592), 1u);
        client.NetworkPass();
        EXPECT_EQ(client.GetJoinError(), c.error);
        EXPECT_EQ(client.GetOwnNumber(), NetGame::OwnNumberNone);
        // A session that only joined has no search buffer: it ends rather than search the network.
        client.NetworkPass();
        EXPECT_EQ(client.GetSessionMode(), NetGame::SessionNone);
        EXPECT_EQ(CountOf(client.library.Calls(), "SearchForLanGames"), 0u);
    }
}

TEST(ClientSession, TakesItsNumberFromTheHostsFirstMessage)
{
    CFakeWire wire;
    CWireNetGame host(wire);
    ASSERT_EQ(host.HostGame(4, u"Game"), 1u);
    wire.JoinRaw(); // takes record 1
    host.NetworkPass();
    CWireNetGame client(wire);
    ASSERT_EQ(client.JoinGame(0x0100007F, 18592), 1u);
    client.NetworkPass();
    host.NetworkPass();
    EXPECT_EQ(host.GetConnection(2).state, State::Connected);

    // The host sends to a client only after hearing from it, so without this command the client
    // would not learn its number.
    client.EnqueueCommand(Numbered(42));
    client.NetworkPass();
    host.NetworkPass();
    host.HandOnCommands();
    host.NetworkPass();
    // The answer is on the wire, but the number changes only when the client's own pass reads it.
    // It becomes 2 because the raw joiner holds record 1.
    EXPECT_EQ(client.GetOwnNumber(), NetGame::OwnNumberJoined);
    client.NetworkPass();
    EXPECT_EQ(client.GetOwnNumber(), 2u);
    EXPECT_EQ(client.GetConnection(0).sequence, 1u);
    // A client does not execute its own command when it queues it. The 42 runs on both machines
    // once it has come back in the host's stream.
    EXPECT_EQ(DrainIncoming(client), std::vector<std::uint32_t>{42});
    EXPECT_EQ(DrainIncoming(host), std::vector<std::uint32_t>{42});
}

TEST(ClientSession, SendsALongChainAsOneMessageAPacketInOrder)
{
    CJoinedClient joined;
    joined.client.world.clock = 777;
    joined.client.PumpCommands(); // stamps the world tick for the thread
    for (std::uint32_t n : Range(1, 120))
        joined.client.EnqueueCommand(Numbered(n));
    // Unlike the host, which sends one message a pass, the client sends its whole chain in a
    // single pass, one message for each packet: 52, 52 and 16 commands.
    EXPECT_TRUE(joined.client.NetworkPass());
    EXPECT_EQ(joined.wire.ClientSentLengths(joined.link), (std::vector<std::uint32_t>{1056, 1056, 336}));
    EXPECT_TRUE(joined.client.GetOutgoing().ChainEmpty());
    // The overflow packets are given back after sending; the first packet stays as the empty head
    // for the next commands.
    EXPECT_EQ(joined.client.GetOutgoing().ChainLength(), 1u);
    std::vector<std::uint32_t> sent;
    while (const auto message = joined.wire.TakeSentToHost(joined.link))
    {
        const DecodedMessage m = Decode(*message);
        EXPECT_EQ(m.word2, 777u); // the world tick at sending
        EXPECT_EQ(m.client, 0xFFFFu);
        sent.insert(sent.end(), m.numbers.begin(), m.numbers.end());
    }
    EXPECT_EQ(sent, Range(1, 120));
}

TEST(ClientSession, ASendThatDoesNotGoKeepsTheCommandsOrEndsTheSession)
{
    struct Case
    {
        const char* name;
        std::vector<std::uint32_t> results;
        // The length the library reports with the failed send. In the first case 36 is the header
        // and one command, 16 + 20, while the whole message is 56.
        std::int32_t length;
        std::vector<std::uint32_t> sentLengths;
        bool kept;
        std::uint32_t mode;
    };
    const Case cases[] = {
        // Never cut to the length the library names: the second command would be lost.
        {"sent whole at the second attempt", {0}, 36, {56}, false, NetGame::SessionNetwork},
        {"not sent twice", {0, 0}, 56, {}, true, NetGame::SessionNetwork},
        // Ended only once nothing more comes from the host (below).
        {"connection lost", {999}, 0, {}, true, NetGame::SessionNetwork},
        {"session failed", {800}, 0, {}, true, NetGame::SessionNone},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CJoinedClient joined;
        joined.client.EnqueueCommand(Numbered(1));
        joined.client.EnqueueCommand(Numbered(2));
        joined.wire.FailClientSends(joined.link, c.results, c.length);
        joined.client.NetworkPass();
        EXPECT_EQ(joined.wire.ClientSentLengths(joined.link), c.sentLengths);
        // Commands leave the outgoing chain only when their message has gone out whole. After two
        // failed attempts both are still there for a later pass, in their old order.
        EXPECT_EQ(joined.client.GetOutgoing().ChainCount(), c.kept ? 2u : 0u);
        EXPECT_EQ(joined.client.GetSessionMode(), c.mode);
    }
}

TEST(ClientSession, TheHostsLastMessagesAreTakenWhenItsConnectionGoesWhileTheClientSends)
{
    CHostAndClient game;
    CWireNetGame& host = game.host;
    CWireNetGame& client = game.client;
    client.EnqueueCommand(Numbered(1));
    client.NetworkPass();
    host.NetworkPass();
    host.HandOnCommands();
    host.NetworkPass();
    client.NetworkPass();
    ASSERT_EQ(client.GetOwnNumber(), 1u);
    ASSERT_EQ(DrainIncoming(client), std::vector<std::uint32_t>{1});

    // The host executed these and then closed: every one of them must run on the client as well, although the
    // client's own send finds the connection gone in the first pass.
    for (std::uint32_t n : {2u, 3u})
    {
        host.EnqueueCommand(Numbered(n));
        host.HandOnCommands();
        host.NetworkPass();
    }
    host.CloseSession();
    // This makes the client send in the very pass in which the host's messages 2 and 3 are still
    // waiting. The failed send must not end the session before they are read.
    client.EnqueueCommand(Numbered(4));
    for (int pass = 0; pass < 10 && client.GetSessionMode() != NetGame::SessionNone; ++pass)
        client.NetworkPass();
    EXPECT_EQ(client.GetSessionMode(), NetGame::SessionNone);
    EXPECT_EQ(client.GetOwnNumber(), NetGame::OwnNumberNone);
    // The 4 is missing because it never reached the host: a client's command counts only once it
    // comes back in the stream. The packet can still be drained although the session is over.
    EXPECT_EQ(DrainIncoming(client), (std::vector<std::uint32_t>{2, 3}));
}

TEST(ClientSession, MessagesThatTheHostDidNotSendAreDropped)
{
    // The bad messages carry sequence 2, the one that would follow the valid first message. Their
    // sequence is thus no reason for refusing them, and a client that took one over would show 2
    // instead of 1.
    Bytes shortOne = HostMessage(1, 2, {1, 2});
    shortOne.resize(16 + 20);
    Bytes shortFull = HostMessage(1, 2, {});
    shortFull.resize(40);
    Bytes longOne = HostMessage(1, 2, {1});
    longOne.resize(1057);
    struct Case
    {
        const char* name;
        Bytes message;
    };
    const Case cases[] = {
        {"shorter than its count", shortOne},     {"game-full message shorter than 56 bytes", shortFull},
        {"longer than 1056 bytes", longOne},      {"for another client", HostMessage(2, 2, {1})},
        {"for client 0", HostMessage(0, 2, {1})}, {"as a client sends it", HostMessage(0xFFFF, 2, {1})},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CRecordingSink sink;
        CJoinedClient joined;
        // A valid message first, so that the client has its number 1. Only then can a message for
        // client 2, 0 or 0xFFFF be told from one meant for it.
        joined.wire.SendToClient(joined.link, HostMessage(1, 1, {7}));
        joined.client.NetworkPass();
        ASSERT_EQ(joined.client.GetOwnNumber(), 1u);
        ASSERT_EQ(DrainIncoming(joined.client), std::vector<std::uint32_t>{7});

        joined.wire.SendToClient(joined.link, c.message);
        joined.client.NetworkPass();
        EXPECT_EQ(joined.client.GetOwnNumber(), 1u);
        EXPECT_EQ(joined.client.GetConnection(0).sequence, 1u);
        EXPECT_TRUE(DrainIncoming(joined.client).empty());
        EXPECT_EQ(sink.Count("verworfen"), 1u);
    }
}

TEST(ClientSession, TheGameFullMessageOnlySetsNumberAndSequence)
{
    CJoinedClient joined;
    // The same 56 bytes the host sends to a joiner it turns away: a header with count 0, then 40
    // bytes of 0xFF. If the filler were taken for commands, the incoming packet would not be
    // empty.
    Bytes full = HostMessage(1, 1, {});
    full.resize(56, 0xFF);
    joined.wire.SendToClient(joined.link, full);
    joined.client.NetworkPass();
    EXPECT_EQ(joined.client.GetOwnNumber(), 1u);
    EXPECT_EQ(joined.client.GetConnection(0).sequence, 1u);
    EXPECT_TRUE(DrainIncoming(joined.client).empty());
}

TEST(ClientSession, ALostHostEndsTheClientsSession)
{
    CHostAndClient game;
    CWireNetGame& host = game.host;
    CWireNetGame& client = game.client;
    host.CloseSession();
    // The end takes two passes. The first finds the connection gone and clears the own number, the
    // second closes the session.
    client.NetworkPass();
    EXPECT_EQ(client.GetOwnNumber(), NetGame::OwnNumberNone);
    client.NetworkPass();
    EXPECT_EQ(client.GetSessionMode(), NetGame::SessionNone);
}

TEST(ClientSession, ASessionTheHostEndedIsReportedOnceAndOnlyThen)
{
    struct Case
    {
        const char* name;
        // 0: the host closes; 1: the client's send finds the connection lost; 2: the library fails the session;
        // 3: this machine closes its own session.
        int end;
        bool lost;
    };
    const Case cases[] = {
        {"the host closes", 0, true},
        {"the connection is lost as the client sends", 1, true},
        {"the library fails the session", 2, true},
        {"this machine closes", 3, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CHostAndClient game;
        CWireNetGame& client = game.client;
        EXPECT_FALSE(client.TakeLostHost());
        if (c.end == 0)
            game.host.CloseSession();
        else if (c.end == 1 || c.end == 2)
        {
            client.EnqueueCommand(Numbered(1));
            game.wire.FailClientSends(game.wire.LastLink(), {c.end == 1 ? 999u : 800u}, 0);
        }
        else
            client.CloseSession();
        // The ways of ending need different numbers of passes, so the loop runs until the mode is
        // cleared; ten is a bound that keeps a session that does not end from hanging the test.
        for (int pass = 0; pass < 10 && client.GetSessionMode() != NetGame::SessionNone; ++pass)
            client.NetworkPass();
        ASSERT_EQ(client.GetSessionMode(), NetGame::SessionNone);
        EXPECT_EQ(client.TakeLostHost(), c.lost);
        // Told once; a new game starts without it.
        EXPECT_FALSE(client.TakeLostHost());
    }
    // A lost host that nobody asked about is forgotten by the next session.
    CHostAndClient game;
    game.host.CloseSession();
    for (int pass = 0; pass < 10 && game.client.GetSessionMode() != NetGame::SessionNone; ++pass)
        game.client.NetworkPass();
    // The loss is still unread here, since TakeLostHost was not called after the loop. Opening a
    // session has to clear it, or the new game would be told of a host it never had.
    ASSERT_EQ(game.client.HostGame(1, u"SinglePlayerGame"), 1u);
    EXPECT_FALSE(game.client.TakeLostHost());
}

// ---------------------------------------------------------------------------------------------------------
// Threads

TEST(NetworkThreads, HostAndClientThreadsExecuteOneStreamInOneOrder)
{
    CRecordingSink sink;
    CFakeWire wire;
    CWireNetGame host(wire, true);
    ASSERT_EQ(host.HostGame(2, u"Game"), 1u);
    EXPECT_TRUE(host.HasThread());
    CWireNetGame client(wire, true);
    ASSERT_EQ(client.JoinGame(0x0100007F, 18592), 1u);
    // The host sends to a client from its first message on.
    client.EnqueueCommand(Numbered(1000));
    // HandOnCommands belongs to the host's frame and not to its network thread, so the test must
    // keep calling it; without it the client's command would not be merged and the client would
    // wait for its number in vain.
    ASSERT_TRUE(WaitFor(
        [&]
        {
            host.HandOnCommands(); // as the host's pump does every frame
            return client.GetOwnNumber() == 1;
        }));
    ASSERT_TRUE(WaitFor([&] { return DrainIncoming(client) == std::vector<std::uint32_t>{1000}; }));
    ASSERT_TRUE(WaitFor([&] { return DrainIncoming(host) == std::vector<std::uint32_t>{1000}; }));

    for (std::uint32_t n = 0; n < 200; ++n)
        (n % 2 ? host : client).EnqueueCommand(Numbered(n));
    // Even numbers come from the client and odd ones from the host. How they interleave depends on
    // the threads, so no fixed order can be expected: both machines must have the same order, and
    // the sorted list must be 0 to 199, with nothing lost or doubled.
    std::vector<std::uint32_t> onHost, onClient;
    EXPECT_TRUE(ReceiveOnBoth(host, client, 200, onHost, onClient));
    EXPECT_EQ(onHost, onClient);
    std::vector<std::uint32_t> sorted = onHost;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, Range(0, 200));
    EXPECT_EQ(client.GetOwnNumber(), 1u);

    // The host's end closes the connection; the client's thread then ends its session by itself.
    host.CloseSession();
    EXPECT_FALSE(host.HasThread());
    EXPECT_TRUE(WaitFor([&] { return !client.HasThread(); }));
    EXPECT_EQ(client.GetSessionMode(), NetGame::SessionNone);
    EXPECT_EQ(sink.Count("Stormhelm: NetzCommunication Thread gestartet\n"), 2u);
    EXPECT_EQ(sink.Count("Stormhelm: NetzCommunication Thread beendet\n"), 2u);
}

namespace
{
// Holds the host thread inside one receive until the session's mode is cleared, and notes every call
// after that.
class CHoldingLibrary : public CFakeWire::CLibrary
{
public:
    using CFakeWire::CLibrary::CLibrary;
    NetGame* session = nullptr;
    // The test sets hold and waits for held, while the network thread reads the one and sets the
    // other; both are atomic because two threads use them without a lock.
    std::atomic<bool> hold{false};
    std::atomic<bool> held{false};
    // Guards released and afterRelease, since the network thread and the thread that closes the
    // session both come through Note.
    std::mutex mutex;
    std::vector<std::string> afterRelease;
    bool released = false;

    std::uint32_t ReceiveMessage(Session s, void* buffer, std::uint32_t size, NetworkConnect* record,
                                 std::int32_t* received) override
    {
        Note("ReceiveMessage");
        // The exchange clears the flag as it reads it, so exactly one receive is held. That call
        // was noted before released was set and does not appear in the list itself.
        if (hold.exchange(false))
        {
            held = true;
            WaitFor([&] { return session->GetSessionMode() == NetGame::SessionNone; });
            std::lock_guard<std::mutex> lock(mutex);
            released = true;
            return 0;
        }
        return CFakeWire::CLibrary::ReceiveMessage(s, buffer, size, record, received);
    }
    std::uint32_t InitConnect(Session s, NetworkConnect* record) override
    {
        Note("InitConnect");
        return CFakeWire::CLibrary::InitConnect(s, record);
    }
    std::uint32_t CloseConnect(Session s, NetworkConnect* record) override
    {
        Note("CloseConnect");
        return CFakeWire::CLibrary::CloseConnect(s, record);
    }
    std::uint32_t Shutdown() override
    {
        Note("Shutdown");
        return 1;
    }

private:
    void Note(const char* name)
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (released)
            afterRelease.push_back(name);
    }
};
} // namespace

TEST(NetworkThreads, TheThreadEndsWithinThePassInWhichTheSessionIsClosed)
{
    CRecordingSink sink;
    CFakeWire wire;
    CHoldingLibrary library(wire);
    CWireNetGame host(wire, library, true);
    library.session = &host;
    ASSERT_EQ(host.HostGame(2, u"Game"), 1u);
    wire.JoinRaw();
    // A receive takes place only for an accepted connection. Waiting for the joiner's settings
    // makes sure that the thread will come to a receive that can be held.
    ASSERT_TRUE(WaitFor([&] { return CountOf(library.Calls(), "ConnectSettings") == 1; }));
    library.hold = true;
    ASSERT_TRUE(WaitFor([&] { return library.held.load(); }));

    // Called while the thread sits in the receive. Closing must clear the mode first, which lets
    // the receive return, and then wait for the thread; waiting first would leave both sides
    // waiting until WaitFor gives up.
    host.CloseSession();
    EXPECT_FALSE(host.HasThread());
    EXPECT_EQ(sink.Count("Thread beendet"), 1u);
    // After the held receive only the closing calls came: no further pass began.
    std::lock_guard<std::mutex> lock(library.mutex);
    // A further ReceiveMessage or InitConnect in this list would mean that the thread had gone on
    // using the session after it was closed.
    EXPECT_EQ(library.afterRelease, (std::vector<std::string>{"CloseConnect", "Shutdown", "Shutdown"}));
}

TEST(NetworkThreads, AClosedSessionCanBeHostedAgain)
{
    CFakeWire wire;
    CWireNetGame host(wire, true);
    // The list of calls grows over all rounds and a round adds one announcement, so round 0 waits
    // for a count of 1 and round 2 for 3. Waiting also makes sure that the new thread has really
    // run a pass before it is closed again.
    for (int round = 0; round < 3; ++round)
    {
        ASSERT_EQ(host.HostGame(3, u"Game"), 1u);
        EXPECT_TRUE(host.HasThread());
        // The first accept pass announces the capacity.
        EXPECT_TRUE(WaitFor([&] { return CountOf(host.library.Calls(), "UpdateInfoBlock") == round + 1u; }));
        host.CloseSession();
        EXPECT_FALSE(host.HasThread());
        EXPECT_EQ(host.GetSessionMode(), NetGame::SessionNone);
    }
}
