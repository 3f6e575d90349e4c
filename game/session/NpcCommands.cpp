/*
 * Packs conversation actions with a person into command records and runs them when the command
 * table calls the handlers. The Issue functions only build and issue a record; the change to the
 * person happens in the handler registered for its type. Both sides share the byte offsets, so a
 * changed offset must change in the issuer and its handler together.
 */
#include "NpcCommands.h"

#include "CommandRecord.h"
#include "CommandTable.h"
#include "NPC.h"
#include "NetGame.h"
#include "World.h"

namespace
{
// Every record here starts with Reset, so bytes that an issuer does not set hold what Reset
// leaves, not stack contents.
CommandRecord PersonCommand(CommandType type, std::uint16_t person)
{
    CommandRecord r;
    r.Reset();
    r.type = type;
    r.SetU16(4, person);
    return r;
}

// Limits the index before narrowing: 300 becomes 255, where a bare cast would give 44 and name
// another trader.
std::uint8_t LocalTrader()
{
    const std::uint32_t trader = GetNetGame().GetLocalTraderIndex();
    return trader < 255 ? static_cast<std::uint8_t>(trader) : 255;
}

// The answering trader and the state the screen showed when the player answered.
CommandRecord AnswerCommand(CommandType type, std::uint16_t person)
{
    CommandRecord r = PersonCommand(type, person);
    r.SetU8(6, LocalTrader());
    const CNPC* shown = person < World::GetNPCTableSize() ? World::GetNPC(person) : nullptr;
    r.SetU8(7, shown != nullptr ? shown->dialogState : 255);
    return r;
}

CNPC* PersonOf(const CommandRecord& r)
{
    return World::GetNPC(r.GetU16(4));
}

void Attach(CommandRecord& r)
{
    if (CNPC* person = PersonOf(r))
        person->Bind(r.GetU8(6));
}

void Release(CommandRecord& r)
{
    if (CNPC* person = PersonOf(r))
        person->Leave(r.GetU8(6));
}

// An answer counts only from the trader in conversation and for the state it was given in: a second click
// before the first answer ran, or a click from another player's machine, would answer what was never shown.
CNPC* AnsweredPerson(const CommandRecord& r)
{
    CNPC* person = PersonOf(r);
    if (person == nullptr || !person->HasCurrentTrader() || r.GetU8(6) != person->currentTrader ||
        r.GetU8(7) != person->dialogState)
        return nullptr;
    return person;
}

void Answer(CommandRecord& r)
{
    if (CNPC* person = AnsweredPerson(r))
        person->AnswerYes(r.a2);
}

void Refuse(CommandRecord& r)
{
    if (CNPC* person = AnsweredPerson(r))
        person->AnswerNo();
}

// Byte 6 is the item and byte 7 the trader here, while the answers keep the trader in 6 and the
// dialog state in 7.
void DealTransfer(CommandRecord& r)
{
    CNPC* person = PersonOf(r);
    if (person != nullptr && person->HasCurrentTrader() && r.GetU8(7) == person->currentTrader)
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
    CommandRecord r = AnswerCommand(CmdNpcAnswer, person);
    r.a2 = argument;
    IssueCommand(r);
}

void IssueNpcContinue(std::uint16_t person)
{
    IssueCommand(AnswerCommand(CmdNpcContinue, person));
}

// The amount crosses as unsigned bits and is cast back in the handler: -5 travels as 0xFFFFFFFB.
void IssueNpcDealTransfer(std::uint16_t person, std::uint8_t item, std::int32_t amount, std::uint16_t reference)
{
    CommandRecord r = PersonCommand(CmdNpcSelectTopic, person);
    r.SetU8(6, item);
    r.SetU8(7, LocalTrader());
    r.a2 = static_cast<std::uint32_t>(amount);
    r.SetU16(12, reference);
    IssueCommand(r);
}

// The type names differ from the handlers: CmdNpcContinue runs a refusal and CmdNpcSelectTopic a
// deal transfer.
void RegisterNpcCommands(CCommandTable& table)
{
    table.Set(CmdNpcAttach, &Attach);
    table.Set(CmdNpcRelease, &Release);
    table.Set(CmdNpcAnswer, &Answer);
    table.Set(CmdNpcContinue, &Refuse);
    table.Set(CmdNpcSelectTopic, &DealTransfer);
}
