// A received network message as the host (from a client) or a client (from the host) reads it, before
// anything of it is moved into the game's packets.
#include "ByteWriter.h"
#include "CommandPacket.h"
#include "FuzzSupport.h"
#include "NetGame.h"
#include "WireMessage.h"

#include <cstring>

namespace
{
struct SRole
{
    NWireMessage::Sender sender;
    std::uint32_t ownNumber;
};

const SRole Roles[] = {
    {NWireMessage::Sender::Client, 0},
    {NWireMessage::Sender::Host, NetGame::OwnNumberJoined},
    {NWireMessage::Sender::Host, 3},
};

NFuzz::Bytes Message(std::uint16_t marker, std::uint32_t word2, std::uint32_t count)
{
    CommandPacket packet;
    packet.m_header2 = word2;
    packet.m_marker = marker;
    for (std::uint32_t i = 0; i < count; ++i)
        NFuzz::Check(packet.Append(CommandRecord{150 + i, i, i * 2, i * 3, i * 4}), "the seed packet is full");
    CByteWriter out;
    packet.WriteMessage(out);
    return out.Take();
}

NFuzz::Bytes Block(const CommandPacket& packet)
{
    CByteWriter out;
    packet.WriteBlock(out);
    return out.Take();
}
} // namespace

void NFuzz::Seeds(CSeeds& seeds)
{
    seeds.Add("from a client", WithOptions({0}, Message(0xFFFF, 1234, 3)));
    seeds.Add("a full message from a client", WithOptions({0}, Message(0xFFFF, 1, 52)));
    seeds.Add("to a client without a number", WithOptions({1}, Message(2, 7, 1)));
    std::uint8_t full[NWireMessage::GameFullSize];
    NWireMessage::WriteGameFull(full);
    seeds.Add("game full", WithOptions({1}, Bytes(full, full + sizeof full)));
    seeds.Add("to client 3", WithOptions({2}, Message(3, 9, 20)));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    NFuzz::CInput input(data, size);
    const SRole role = Roles[input.Choice(std::size(Roles))];

    // A packet that already holds something, so that a refused message shows if it touched it.
    CommandPacket packet;
    packet.m_header1 = 0x11111111;
    packet.m_header2 = 0x22222222;
    packet.m_marker = 5;
    for (std::uint32_t i = 0; i < 4; ++i)
        NFuzz::Check(packet.Append(CommandRecord{7, i, 0, 0, 0}), "the packet is full");
    const NFuzz::Bytes before = Block(packet);

    if (!NWireMessage::Read(input.Rest(), input.RestSize(), role.sender, role.ownNumber, packet))
    {
        NFuzz::Check(Block(packet) == before, "a refused message changed the packet");
        return 0;
    }
    NFuzz::NoteAccepted();
    NFuzz::Check(input.RestSize() <= NWireMessage::MaxSize, "a message longer than 1056 bytes was taken");
    NFuzz::Check(packet.Count() <= CommandPacket::Capacity && !packet.Overflow(), "a message overfilled the packet");
    if (role.sender == NWireMessage::Sender::Host)
        NFuzz::Check(packet.m_marker >= 1 && packet.m_marker <= 7, "a message for no client was taken");
    // What was taken is what was sent: written back, the message gives the same leading bytes.
    CByteWriter out;
    packet.WriteMessage(out);
    NFuzz::Check(out.Size() <= input.RestSize() && std::memcmp(out.Data().data(), input.Rest(), out.Size()) == 0,
                 "the message does not write back to the bytes it was read from");
    return 0;
}
