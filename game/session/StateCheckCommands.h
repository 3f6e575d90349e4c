#pragma once

#include "CommandType.h"

#include <cstdint>
#include <string>

class CCommandTable;
struct CommandRecord;

// The state-check commands (84 and 86), whose reports sum this machine's world for the host to compare, and the
// player-name pieces (116) that every machine sends when a network game starts.
void RegisterStateCheckCommands(CCommandTable& table);

// Sends a wide text as commands of the given type, 12 bytes (6 characters) a piece: byte 4 the sender, byte 5 the
// piece's length in bytes, byte 6 the flag byte, bytes 7 to 18 the piece. An empty text sends nothing.
void IssueTextCommands(CommandRecord& record, std::uint8_t sender, CommandType type, const std::u16string& text,
                       std::uint8_t flag);

// The byte length of a text piece and where it lies in the record.
constexpr std::size_t TextPieceOffset = 7;
constexpr std::size_t TextPieceBytes = 12;
