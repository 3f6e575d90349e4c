#pragma once

#include <cstddef>
#include <cstdint>

class CommandPacket;

// The messages of a network session: the first 16 + 20 x count bytes of a command packet. Count 0 is the
// game-full message, which a host sends as 56 bytes (the header and two slots as a packet is built).
namespace NWireMessage
{
constexpr std::size_t MaxSize = 1056;
constexpr std::size_t GameFullSize = 56;
constexpr std::uint16_t FromClientMarker = 0xFFFF;
constexpr std::uint32_t HighestClient = 7;

enum class Sender
{
    Client, // received by the host
    Host,   // received by a client
};

// Reads a received message into the packet, field by field. Refuses a message shorter than its count needs
// (56 bytes for the game-full message), longer than 1,056 bytes, and, from the host, one whose client number
// the host does not send: outside 1 to 7, or another number than ours once we have one. A refused message
// leaves the packet as it was; a taken one replaces the packet's header and commands (its overflow chain is
// deleted).
bool Read(const std::uint8_t* data, std::size_t size, Sender sender, std::uint32_t ownNumber, CommandPacket& packet);

// The game-full message a host sends to a joiner that finds every place taken.
void WriteGameFull(std::uint8_t (&out)[GameFullSize]);
} // namespace NWireMessage
