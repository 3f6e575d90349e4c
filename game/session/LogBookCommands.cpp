/*
 * Turns marking a log book message as read, or deleting it, into a command record, and touches the
 * message list only when that command is executed. The issuing functions fill the record, and the
 * handlers registered in the command table read it back.
 */
#include "LogBookCommands.h"

#include "CommandRecord.h"
#include "CommandTable.h"
#include "NachrichtenListe.h"
#include "World.h"

namespace
{
// The trader byte and the message index sit at the same offsets in both commands, so the builder
// and both handlers must change together.
constexpr std::size_t kLogTraderAt = 4;
constexpr std::size_t kLogMessageAt = 6;

CommandRecord MessageCommand(CommandType type, std::uint8_t trader, std::uint16_t index)
{
    CommandRecord r;
    r.Reset();
    r.type = type;
    r.SetU8(kLogTraderAt, trader);
    r.SetU16(kLogMessageAt, index);
    return r;
}

// ---- Type 110
void MarkMessageRead(CommandRecord& r)
{
    const std::uint8_t trader = r.GetU8(kLogTraderAt);
    if (trader < World::GetHaendlerCount())
        CNachrichtenListe::Get().MarkRead(trader, r.GetU16(kLogMessageAt));
}

// ---- Type 111
void DeleteMessage(CommandRecord& r)
{
    const std::uint8_t trader = r.GetU8(kLogTraderAt);
    if (trader < World::GetHaendlerCount())
        CNachrichtenListe::Get().Remove(trader, r.GetU16(kLogMessageAt));
}
} // namespace

void IssueMarkMessageReadCommand(std::uint8_t trader, std::uint16_t index)
{
    IssueCommand(MessageCommand(CmdMarkMessageRead, trader, index));
}

void IssueDeleteMessageCommand(std::uint8_t trader, std::uint16_t index)
{
    IssueCommand(MessageCommand(CmdDeleteMessage, trader, index));
}

void RegisterLogBookCommands(CCommandTable& table)
{
    table.Set(CmdMarkMessageRead, &MarkMessageRead);
    table.Set(CmdDeleteMessage, &DeleteMessage);
}
