#pragma once

#include "CommandType.h"

#include <cstddef>
#include <cstdint>

class CByteReader;
class CByteWriter;

// One game command: five little-endian words. Packed fields are addressed by their byte offset in the
// record (0 is the first byte of the type, 4 the first byte of a1), as the handlers and the wire see them.
struct CommandRecord
{
    static constexpr std::size_t Size = 20;

    std::uint32_t type = CommandTypeNone;
    std::uint32_t a1 = 0;
    std::uint32_t a2 = 0;
    std::uint32_t a3 = 0;
    std::uint32_t a4 = 0;

    void Reset();

    std::uint8_t GetU8(std::size_t offset) const;
    std::uint16_t GetU16(std::size_t offset) const;
    std::int16_t GetI16(std::size_t offset) const { return static_cast<std::int16_t>(GetU16(offset)); }
    void SetU8(std::size_t offset, std::uint8_t value);
    void SetU16(std::size_t offset, std::uint16_t value);

    void Write(CByteWriter& out) const;
    static CommandRecord Read(CByteReader& in);

    bool operator==(const CommandRecord&) const = default;

private:
    std::uint32_t& Word(std::size_t index);
    std::uint32_t Word(std::size_t index) const;
};

// Hands a copy of the record to the one network game object; nothing runs at once on this machine.
void IssueCommand(const CommandRecord& record);

// The dispatcher of game commands 0 to 136 (CCommandTable holds the handlers).
void ExecuteCommand(CommandRecord& record);
