// A whole command packet as a peer sends it (1056 bytes: a 16-byte header, then 52 records of 20 bytes, of
// which the header's count are commands), handed to the pump on a small world.
#include "ByteReader.h"
#include "ByteWriter.h"
#include "CommandWorld.h"

#include <algorithm>

void NFuzz::Seeds(CSeeds& seeds)
{
    StartCommandWorld();
    CommandPacket packet;
    const std::uint16_t first = 0;
    const std::uint16_t second = 1;
    const CommandRecord commands[] = {
        {1, first, 0, 0, 1000},                             // buy goods
        {1, first, 0, 0, static_cast<std::uint32_t>(-500)}, // sell some of them back
        {15, first, 0, 5, 0},                               // crew
        {8, second, 0, 0, 0},                               // captain
        {SysCmdSetRunning, 1, 0, 0, 0},
    };
    for (const CommandRecord& c : commands)
        Check(packet.Append(c), "the seed packet is full");
    CByteWriter out;
    packet.WriteBlock(out);
    seeds.Add("trade and crew", out.Data());
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < CommandPacket::BlockSize)
        return 0;
    NFuzz::StartCommandWorld();
    NetGame& session = GetNetGame();
    CommandPacket& incoming = session.GetIncoming();
    CByteReader in(data, CommandPacket::BlockSize);
    incoming.m_header0 = in.U32();
    incoming.m_header1 = in.U32();
    incoming.m_header2 = in.U32();
    incoming.m_marker = in.U16();
    // A count past the packet's slots names commands that are not there.
    const std::size_t count = std::min<std::size_t>(in.U16(), CommandPacket::Capacity);
    for (std::size_t i = 0; i < count; ++i)
        NFuzz::Check(incoming.Append(CommandRecord::Read(in)), "the incoming packet is full");
    NFuzz::NoteAccepted();
    session.PumpCommands();
    NFuzz::Check(incoming.ChainEmpty(), "the pump left commands in the incoming packet");
    NFuzz::ValidateConvoyChains();
    return 0;
}
