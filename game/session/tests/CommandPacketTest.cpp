/*
 * Checks the byte layout of a command record and of the packet that carries 52 of them, and the
 * chain of overflow packets behind a full one. Numbered records go in through Append, may pass to
 * another packet through MoveTo, and are then read back slot by slot along the chain, so a lost,
 * doubled or swapped command shows. The allocator for overflow packets is one setting for all
 * packets, so a test that replaces it must put it back.
 */
#include "CommandPacket.h"
#include "ByteWriter.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// Gives each field its own factor, so that records differ from one another and swapped fields
// show: n = 2 gives 2, 7, 12, 17, 26.
CommandRecord PacketNumbered(std::uint32_t n)
{
    return CommandRecord{n, n * 3 + 1, n * 5 + 2, n * 7 + 3, n * 11 + 4};
}

// Sets the allocator back to null at the end of the scope, also when a failed ASSERT leaves the
// test early. Without it the failing allocator would stay in force for the tests that follow.
struct AllocatorGuard
{
    ~AllocatorGuard() { CommandPacket::SetAllocator(nullptr); }
};
} // namespace

TEST(CommandRecord, ResetEmptiesTheRecord)
{
    CommandRecord r{7, 1, 2, 3, 4};
    r.Reset();
    EXPECT_EQ(r.type, 0xFFFFFFFFu);
    EXPECT_EQ(r.a1, 0u);
    EXPECT_EQ(r.a2, 0u);
    EXPECT_EQ(r.a3, 0u);
    EXPECT_EQ(r.a4, 0u);
}

// Offsets count from the start of the record, four bytes a field with the low byte first: type at
// 0, a1 at 4, a2 at 8, a3 at 12, a4 at 16. Offset 19 is therefore the top byte of a4.
TEST(CommandRecord, PackedFieldsByByteOffset)
{
    CommandRecord r;
    r.Reset();
    r.SetU16(12, 0x1234); // low half of a3
    r.SetU16(14, 0xABCD); // high half of a3
    r.SetU8(4, 0x11);
    r.SetU8(7, 0x44);
    r.SetU8(19, 0x99);
    EXPECT_EQ(r.a3, 0xABCD1234u);
    EXPECT_EQ(r.a1, 0x44000011u);
    EXPECT_EQ(r.a4, 0x99000000u);
    EXPECT_EQ(r.GetU8(13), 0x12);
    // Bytes 6 and 7 are the upper half of a1, 0x00 and 0x44, and the higher offset is the higher
    // byte.
    EXPECT_EQ(r.GetU16(6), 0x4400);
    EXPECT_EQ(r.GetI16(14), static_cast<std::int16_t>(0xABCD));
    EXPECT_EQ(r.type, 0xFFFFFFFFu);

    CByteWriter out;
    r.Write(out);
    ASSERT_EQ(out.Size(), CommandRecord::Size);
    EXPECT_EQ(out.Data()[12], 0x34);
    EXPECT_EQ(out.Data()[15], 0xAB);
}

TEST(CommandPacket, NewPacketBytes)
{
    CommandPacket packet;
    CByteWriter out;
    packet.WriteBlock(out);
    const auto& b = out.Data();
    // A block has its full size even when empty: 16 bytes of header and 52 slots of 20 bytes.
    ASSERT_EQ(b.size(), 1056u);
    for (int i : {0, 1, 2, 3, 8, 9, 10, 11, 14, 15})
        EXPECT_EQ(b[i], 0x00) << "byte " << i;
    EXPECT_EQ(b[12], 0xFF);
    EXPECT_EQ(b[13], 0xFF);
    // An unused slot is 0xFF throughout, arguments included, whereas a record after Reset has zero
    // arguments.
    for (std::size_t i = 16; i < 1056; ++i)
        ASSERT_EQ(b[i], 0xFF) << "byte " << i;
    EXPECT_EQ(packet.Overflow(), nullptr);

    CByteWriter message;
    packet.WriteMessage(message);
    EXPECT_EQ(message.Size(), 16u);
}

TEST(CommandPacket, MessageCarriesTheCommandsInSlotOrder)
{
    CommandPacket packet;
    ASSERT_TRUE(packet.Append(PacketNumbered(1)));
    ASSERT_TRUE(packet.Append(PacketNumbered(2)));
    CByteWriter out;
    packet.WriteMessage(out);
    const auto& b = out.Data();
    // A message carries just the slots in use. Slot n starts at 16 + 20 n, so a4 of slot 1 lies at
    // 36 + 16 = 52.
    ASSERT_EQ(b.size(), 16u + 40u);
    EXPECT_EQ(b[14], 2);
    EXPECT_EQ(b[15], 0);
    EXPECT_EQ(b[16], 1);  // type of slot 0
    EXPECT_EQ(b[20], 4);  // a1 of slot 0 = 1 * 3 + 1
    EXPECT_EQ(b[36], 2);  // type of slot 1
    EXPECT_EQ(b[52], 26); // a4 of slot 1 = 2 * 11 + 4
}

TEST(CommandPacket, FiftyThirdRecordMakesExactlyOneOverflowPacket)
{
    CommandPacket packet;
    for (std::uint32_t i = 0; i < 52; ++i)
        ASSERT_TRUE(packet.Append(PacketNumbered(i)));
    EXPECT_EQ(packet.Overflow(), nullptr);
    ASSERT_TRUE(packet.Append(PacketNumbered(52)));
    EXPECT_EQ(packet.Count(), 52);
    ASSERT_NE(packet.Overflow(), nullptr);
    EXPECT_EQ(packet.Overflow()->Count(), 1);
    EXPECT_EQ(packet.Overflow()->Slot(0), PacketNumbered(52));
    EXPECT_EQ(packet.Overflow()->Overflow(), nullptr);
    EXPECT_EQ(packet.ChainLength(), 2u);
}

TEST(CommandPacket, MoveOf105CommandsKeepsTheirOrder)
{
    CommandPacket source;
    // 105 = 52 + 52 + 1, so the third packet holds a single command.
    for (std::uint32_t i = 0; i < 105; ++i)
        ASSERT_TRUE(source.Append(PacketNumbered(i)));
    ASSERT_EQ(source.ChainLength(), 3u);

    CommandPacket destination;
    ASSERT_TRUE(source.MoveTo(destination));
    EXPECT_EQ(source.Count(), 0);
    EXPECT_EQ(source.Overflow(), nullptr);
    EXPECT_EQ(destination.ChainLength(), 3u);

    std::uint32_t expected = 0;
    for (const CommandPacket* p = &destination; p; p = p->Overflow())
        for (std::size_t i = 0; i < p->Count(); ++i)
            EXPECT_EQ(p->Slot(i), PacketNumbered(expected++));
    // Needed besides the comparisons, which would pass unnoticed if the chain ended early.
    EXPECT_EQ(expected, 105u);
}

TEST(CommandPacket, MoveAppendsBehindWhatTheDestinationHolds)
{
    CommandPacket destination;
    for (std::uint32_t i = 0; i < 50; ++i)
        ASSERT_TRUE(destination.Append(PacketNumbered(i)));
    CommandPacket source;
    for (std::uint32_t i = 50; i < 60; ++i)
        ASSERT_TRUE(source.Append(PacketNumbered(i)));
    // The destination has two slots left, which take records 50 and 51; the other eight go into a
    // new overflow packet.
    ASSERT_TRUE(source.MoveTo(destination));
    EXPECT_EQ(destination.Count(), 52);
    ASSERT_NE(destination.Overflow(), nullptr);
    EXPECT_EQ(destination.Overflow()->Count(), 8);
    EXPECT_EQ(destination.Slot(51), PacketNumbered(51));
    EXPECT_EQ(destination.Overflow()->Slot(0), PacketNumbered(52));
}

TEST(CommandPacket, ClearAndTakeNext)
{
    CommandPacket packet;
    for (std::uint32_t i = 0; i < 110; ++i)
        ASSERT_TRUE(packet.Append(PacketNumbered(i)));
    CommandPacket* second = packet.Overflow();
    ASSERT_NE(second, nullptr);
    CommandPacket* third = second->Overflow();
    ASSERT_NE(third, nullptr);

    // Detach the second packet from the chain, as the network thread hands merged packets on.
    auto* head = new CommandPacket();
    ASSERT_TRUE(head->Append(PacketNumbered(1)));
    // With the record already in slot 0, numbers 0 to 50 fill slots 1 to 51, and number 51 is the
    // one that overflows.
    for (std::uint32_t i = 0; i < 52; ++i)
        ASSERT_TRUE(head->Append(PacketNumbered(i)));
    CommandPacket* next = head->TakeNext();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->Count(), 1);
    EXPECT_EQ(next->Slot(0), PacketNumbered(51));
    // TakeNext has handed the packet to the caller, who must delete it.
    delete next;

    packet.FreeOverflow();
    EXPECT_EQ(packet.Count(), 52);
    EXPECT_EQ(packet.Overflow(), nullptr);
    packet.Clear();
    EXPECT_EQ(packet.Count(), 0);
    EXPECT_TRUE(packet.ChainEmpty());
}

// A failed overflow allocation must not drop the command unnoticed: in lockstep a lost command
// desynchronises the machine. Append says so and the chain stays as it was.
TEST(CommandPacket, FailedOverflowAllocationIsReportedAndChangesNothing)
{
    AllocatorGuard guard;
    CommandPacket packet;
    for (std::uint32_t i = 0; i < 52; ++i)
        ASSERT_TRUE(packet.Append(PacketNumbered(i)));
    CommandPacket::SetAllocator([]() -> CommandPacket* { return nullptr; });
    EXPECT_FALSE(packet.Append(PacketNumbered(52)));
    EXPECT_EQ(packet.Count(), 52);
    EXPECT_EQ(packet.Overflow(), nullptr);
    EXPECT_EQ(packet.Slot(51), PacketNumbered(51));
}

// A move that cannot grow the destination keeps the commands it could not move, in order.
TEST(CommandPacket, FailedMoveKeepsTheRestInOrder)
{
    AllocatorGuard guard;
    CommandPacket source;
    for (std::uint32_t i = 0; i < 60; ++i)
        ASSERT_TRUE(source.Append(PacketNumbered(i)));
    CommandPacket destination;
    for (std::uint32_t i = 0; i < 40; ++i)
        ASSERT_TRUE(destination.Append(PacketNumbered(1000 + i)));
    // Replaced after both packets are filled, since the source needs one overflow packet for its
    // 60 records. The destination has 52 - 40 = 12 free slots, which take records 0 to 11; records
    // 12 to 59 must stay behind.
    CommandPacket::SetAllocator([]() -> CommandPacket* { return nullptr; });
    EXPECT_FALSE(source.MoveTo(destination));
    EXPECT_EQ(destination.ChainCount(), 52u);
    EXPECT_EQ(destination.Slot(51), PacketNumbered(11));
    ASSERT_EQ(source.ChainCount(), 48u);
    std::uint32_t expected = 12;
    for (const CommandPacket* p = &source; p; p = p->Overflow())
        for (std::size_t i = 0; i < p->Count(); ++i)
            EXPECT_EQ(p->Slot(i), PacketNumbered(expected++));
    EXPECT_EQ(expected, 60u);
}
