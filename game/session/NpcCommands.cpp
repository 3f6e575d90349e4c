#include "NpcCommands.h"

#include "CommandRecord.h"
#include "CommandTable.h"
#include "NPC.h"
#include "World.h"

namespace
{
CommandRecord PersonCommand(CommandType type, std::uint16_t person)
{
    CommandRecord r;
    r.Reset();
    r.type = type;
    r.SetU16(4, person);
    return r;
}

CNPC* PersonOf(const CommandRecord& r)
{
    return World::GetNPC(r.GetU16(4));
}

// The conversation itself comes with the people's behaviour; until then binding and leaving only name and clear
// the trader in conversation, and the answers change nothing.
void Attach(CommandRecord& r)
{
    CNPC* person = PersonOf(r);
    if (person != nullptr && r.GetU8(6) < World::GetHaendlerCount())
        person->currentTrader = r.GetU8(6);
}

void Release(CommandRecord& r)
{
    if (CNPC* person = PersonOf(r))
        person->currentTrader = 255;
}

void Answer(CommandRecord& /*r*/) {}

void DealTransfer(CommandRecord& r)
{
    if (CNPC* person = PersonOf(r))
        person->DealTransfer(r.GetU8(6), static_cast<std::int32_t>(r.a2), r.GetU16(12));
}
} // namespace

void IssueNpcAttach(std::uint16_t person, std::uint8_t trader)
{
    CommandRecord r = PersonCommand(CmdNpcAttach, person);
    r.SetU8(6, trader);
    IssueCommand(r);
}

void IssueNpcRelease(std::uint16_t person, std::uint8_t argument)
{
    if (person >= World::GetNPCTableSize())
        return;
    CommandRecord r = PersonCommand(CmdNpcRelease, person);
    r.SetU8(6, argument);
    IssueCommand(r);
}

void IssueNpcAnswer(std::uint16_t person, std::uint32_t argument)
{
    CommandRecord r = PersonCommand(CmdNpcAnswer, person);
    r.a2 = argument;
    IssueCommand(r);
}

void IssueNpcContinue(std::uint16_t person)
{
    IssueCommand(PersonCommand(CmdNpcContinue, person));
}

void IssueNpcDealTransfer(std::uint16_t person, std::uint8_t item, std::int32_t amount, std::uint16_t reference)
{
    CommandRecord r = PersonCommand(CmdNpcSelectTopic, person);
    r.SetU8(6, item);
    r.a2 = static_cast<std::uint32_t>(amount);
    r.SetU16(12, reference);
    IssueCommand(r);
}

void RegisterNpcCommands(CCommandTable& table)
{
    table.Set(CmdNpcAttach, &Attach);
    table.Set(CmdNpcRelease, &Release);
    table.Set(CmdNpcAnswer, &Answer);
    table.Set(CmdNpcContinue, &Answer);
    table.Set(CmdNpcSelectTopic, &DealTransfer);
}
