#pragma once

#include <cstdint>

class CCommandTable;

// A player's changes to the log book travel as commands, so that every machine keeps the same pool.
void IssueMarkMessageReadCommand(std::uint8_t trader, std::uint16_t index);
void IssueDeleteMessageCommand(std::uint8_t trader, std::uint16_t index);

void RegisterLogBookCommands(CCommandTable& table);
