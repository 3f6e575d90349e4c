#pragma once

#include <cstdint>

class CCommandTable;

// The conversation commands with the people of a town: each runs on every machine.
void IssueNpcAttach(std::uint16_t person, std::uint8_t trader);
void IssueNpcRelease(std::uint16_t person, std::uint8_t argument);
void IssueNpcAnswer(std::uint16_t person, std::uint32_t argument);
void IssueNpcContinue(std::uint16_t person);
void IssueNpcDealTransfer(std::uint16_t person, std::uint8_t item, std::int32_t amount, std::uint16_t reference);

void RegisterNpcCommands(CCommandTable& table);
