#pragma once

#include "CommandRecord.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// Up to 52 commands; more go to overflow packets chained behind this one. The owner of the head owns the
// whole chain. The first 16 + 20 x count bytes are also the network message that carries the commands.
class CommandPacket
{
public:
    static constexpr std::size_t Capacity = 52;
    static constexpr std::size_t HeaderSize = 16;
    static constexpr std::size_t BlockSize = HeaderSize + Capacity * CommandRecord::Size; // 1056

    CommandPacket();
    ~CommandPacket();
    CommandPacket(const CommandPacket&) = delete;
    CommandPacket& operator=(const CommandPacket&) = delete;

    // False when an overflow packet was needed and could not be made: the record was not queued.
    [[nodiscard]] bool Append(const CommandRecord& record);
    void Clear();
    void FreeOverflow();
    // Deletes this heap packet and hands back what its overflow link held.
    [[nodiscard]] CommandPacket* TakeNext();
    // Moves every command of this chain, in order, to the end of the destination chain. False when the
    // destination could not grow; the commands that did not fit stay in this chain, in order.
    [[nodiscard]] bool MoveTo(CommandPacket& destination);

    std::uint16_t Count() const { return m_count; }
    const CommandRecord& Slot(std::size_t index) const { return m_slots[index]; }
    CommandRecord& Slot(std::size_t index) { return m_slots[index]; }
    CommandPacket* Overflow() const { return m_overflow; }
    std::size_t ChainLength() const;
    std::size_t ChainCount() const;
    bool ChainEmpty() const { return ChainCount() == 0; }

    std::uint32_t m_header0 = 0;
    std::uint32_t m_header1 = 0;
    std::uint32_t m_header2 = 0;
    std::uint16_t m_marker = 0xFFFF;

    // The whole 1056-byte block, or the message (16 + 20 x count bytes).
    void WriteBlock(CByteWriter& out) const;
    void WriteMessage(CByteWriter& out) const;

    // Allocation of overflow packets; replaceable so that a failed allocation can be tested.
    using Allocator = CommandPacket* (*)();
    static void SetAllocator(Allocator allocator); // nullptr: plain new (nothrow)
    // A new heap packet from the same allocator; nullptr when it cannot be made.
    static CommandPacket* Allocate();

private:
    friend class CommandPacketTestAccess;
    std::uint16_t m_count = 0;
    std::array<CommandRecord, Capacity> m_slots;
    CommandPacket* m_overflow = nullptr;
};
