#include "WireMessage.h"

#include "ByteReader.h"
#include "ByteWriter.h"
#include "CommandPacket.h"

#include <array>
#include <cstring>

namespace NWireMessage
{
bool Read(const std::uint8_t* data, std::size_t size, Sender sender, std::uint32_t ownNumber, CommandPacket& packet)
{
    if (size > MaxSize || size < CommandPacket::HeaderSize)
        return false;
    CByteReader in(data, size);
    const std::uint32_t word0 = in.U32();
    const std::uint32_t word1 = in.U32();
    const std::uint32_t word2 = in.U32();
    const std::uint16_t marker = in.U16();
    const std::uint16_t count = in.U16();
    // A count past the slots needs more bytes than any message may have, so the size test refuses it too.
    const std::size_t needed =
        count == 0 ? GameFullSize : CommandPacket::HeaderSize + std::size_t{count} * CommandRecord::Size;
    if (size < needed)
        return false;
    if (sender == Sender::Host)
    {
        if (marker < 1 || marker > HighestClient)
            return false;
        if (ownNumber >= 1 && ownNumber <= HighestClient && marker != ownNumber)
            return false;
    }

    std::array<CommandRecord, CommandPacket::Capacity> commands;
    for (std::size_t i = 0; i < count; ++i)
        commands[i] = CommandRecord::Read(in);

    packet.Clear();
    packet.m_header0 = word0;
    packet.m_header1 = word1;
    packet.m_header2 = word2;
    packet.m_marker = marker;
    // A cleared packet has room for all 52, so no append can fail here.
    for (std::size_t i = 0; i < count; ++i)
        (void)packet.Append(commands[i]);
    return true;
}

void WriteGameFull(std::uint8_t (&out)[GameFullSize])
{
    CommandPacket full;
    full.m_header2 = 1;
    full.m_marker = 1;
    CByteWriter writer;
    full.WriteBlock(writer);
    std::memcpy(out, writer.Data().data(), GameFullSize);
}
} // namespace NWireMessage
