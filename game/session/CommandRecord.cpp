/*
 * Keeps a 20-byte record as five 32-bit words and reaches single bytes by shifting within a word,
 * so a byte offset means the same whatever the machine's byte order. Write and Read pass the words
 * in one shared order.
 */
#include "CommandRecord.h"

#include "ByteReader.h"
#include "ByteWriter.h"
#include "NetGame.h"

#include <cassert>

void CommandRecord::Reset()
{
    type = CommandTypeNone;
    a1 = a2 = a3 = a4 = 0;
}

std::uint32_t& CommandRecord::Word(std::size_t index)
{
    switch (index)
    {
    case 0:
        return type;
    case 1:
        return a1;
    case 2:
        return a2;
    case 3:
        return a3;
    // Index 4 and anything above it give a4; the byte accessors' asserts hold offsets below 20.
    default:
        return a4;
    }
}

std::uint32_t CommandRecord::Word(std::size_t index) const
{
    return const_cast<CommandRecord*>(this)->Word(index);
}

std::uint8_t CommandRecord::GetU8(std::size_t offset) const
{
    assert(offset < Size);
    // Offset 6, for example, reads word 1 (a1) shifted right by 16 bits.
    return static_cast<std::uint8_t>(Word(offset / 4) >> (8 * (offset % 4)));
}

std::uint16_t CommandRecord::GetU16(std::size_t offset) const
{
    assert(offset + 1 < Size);
    return static_cast<std::uint16_t>(GetU8(offset) | (GetU8(offset + 1) << 8));
}

void CommandRecord::SetU8(std::size_t offset, std::uint8_t value)
{
    assert(offset < Size);
    std::uint32_t& word = Word(offset / 4);
    const unsigned shift = 8 * (offset % 4);
    word = (word & ~(0xFFu << shift)) | (std::uint32_t(value) << shift);
}

void CommandRecord::SetU16(std::size_t offset, std::uint16_t value)
{
    // Going byte by byte lets a value straddle two words: offset 7 fills a1's top byte and a2's
    // lowest.
    SetU8(offset, static_cast<std::uint8_t>(value));
    SetU8(offset + 1, static_cast<std::uint8_t>(value >> 8));
}

void CommandRecord::Write(CByteWriter& out) const
{
    out.U32(type);
    out.U32(a1);
    out.U32(a2);
    out.U32(a3);
    out.U32(a4);
}

CommandRecord CommandRecord::Read(CByteReader& in)
{
    CommandRecord r;
    r.type = in.U32();
    r.a1 = in.U32();
    r.a2 = in.U32();
    r.a3 = in.U32();
    r.a4 = in.U32();
    return r;
}

void IssueCommand(const CommandRecord& record)
{
    GetNetGame().EnqueueCommand(record);
}
