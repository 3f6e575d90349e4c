/*
 * Connects a conversation window to one person of the NPC table. Binding sends an attach command
 * and subscribes to person changes; unbinding sends the release and ends the subscription. In
 * between, the getters read the person afresh on each call and give a neutral value when there is
 * none, while answers and deal transfers go out as commands. GetLine also records which list the
 * window needs, and CollectShips relies on that, so GetLine has to run first.
 */
#include "CaptainHandle.h"

#include "Haendler.h"
#include "Konvoi.h"
#include "NPC.h"
#include "Namensregister.h"
#include "NetGame.h"
#include "NpcCommands.h"
#include "Schiff.h"
#include "Stadt.h"
#include "TextFormatting.h"
#include "TextIds.h"
#include "TextTable.h"
#include "World.h"

namespace
{
std::u16string HandleName(std::uint32_t kind, std::uint32_t number)
{
    std::u16string name;
    CNamensregister::Get().GetName(kind, number, name);
    return name;
}
} // namespace

CaptainHandle::~CaptainHandle()
{
    // Ends the subscription even if the handle was never reset, so that no person change calls a
    // destroyed object. No release command is sent from here.
    connection.disconnect();
}

CNPC* CaptainHandle::Person() const
{
    // The person index keeps its old value after OnUnbind, so a valid result does not prove that a
    // conversation is running; that is what active tells.
    return person < World::GetNPCTableSize() ? World::GetNPC(person) : nullptr;
}

// Runs inside Bind, which stores trader, town and active only after this returns true. A person
// outside the table is refused before a command is sent or a connection made.
bool CaptainHandle::OnBind(std::uint32_t newTrader, std::uint32_t, std::uint32_t newPerson)
{
    if (newPerson >= World::GetNPCTableSize())
        return false;
    IssueNpcAttach(static_cast<std::uint16_t>(newPerson), static_cast<std::uint8_t>(newTrader));
    connection = NPCChanged.connect(SigC::slot(*this, &CaptainHandle::OnPersonChanged));
    person = static_cast<std::uint16_t>(newPerson);
    return true;
}

void CaptainHandle::OnUnbind(std::uint32_t)
{
    // Reset calls this before it clears active, so the release goes out once and a second Reset
    // sends nothing.
    if (!active)
        return;
    const std::uint32_t local = GetNetGame().GetLocalTraderIndex();
    // A local trader index of 255 or more is sent as 255, since the command takes a byte.
    IssueNpcRelease(person, local < 255 ? static_cast<std::uint8_t>(local) : 255);
    connection.disconnect();
}

// Packs the person's line code into a window mode in the low bits and the answers in 0x1000 or
// 0x2000. Code 10 has bits 8 and 2, so it gives 0x2003 and clears shipListFlag; code 32 gives 3
// and sets it; code 4 gives a plain 4.
std::uint32_t CaptainHandle::GetLine(std::u16string& out)
{
    const CNPC* p = active ? Person() : nullptr;
    if (p == nullptr)
        return 0;
    const std::uint8_t k = p->GetDialogLine(out);
    const std::uint32_t answers = (k & 2) != 0 ? 0x2000 : (k & 1) != 0 ? 0x1000 : 0;
    if ((k & 8) != 0 || k == 16 || k == 32)
    {
        shipListFlag = (k & 32) != 0 ? 1 : 0;
        return answers | 3;
    }
    if (k == 4)
        return 4;
    return answers | 1;
}

bool CaptainHandle::GetTitle(std::u16string& out)
{
    const CNPC* p = active ? Person() : nullptr;
    if (p == nullptr)
        return false;
    // The governor's title is built from the bound town's number, the others from the person's own
    // name numbers.
    if (p->type == NPC_TYPE_GOVERNOR)
        out = NTextTable::Format(NTextIds::GovernorTitle, HandleName(5, town));
    else if (p->type == NPC_TYPE_DAUGHTER)
        out = NTextTable::Format(NTextIds::DaughterTitle, HandleName(8, p->firstName));
    else
        out = NTextTable::Format(NTextIds::FittedName, HandleName(8, p->firstName), HandleName(9, p->familyName));
    return true;
}

void CaptainHandle::GetAnswerText(std::uint8_t which, std::u16string& out)
{
    const CNPC* p = Person();
    if (p == nullptr || which > 1)
        return;
    // A yes that costs money says how much before it is clicked.
    if (const std::int32_t cost = which == 0 ? p->AcceptCost() : 0; cost > 0)
    {
        std::u16string amount;
        FormatTextWithNumber(NTextIds::AmountA, amount, cost);
        out = NTextTable::Format(NTextIds::AnswerPay, amount);
        return;
    }
    std::uint32_t id = 0;
    if (p->type == NPC_TYPE_DAUGHTER)
        id = which == 0 ? NTextIds::AnswerGoOn : NTextIds::AnswerDecline;
    else if (p->type == NPC_TYPE_GOVERNOR)
    {
        std::u16string scratch;
        // The line is fetched only for its code, and the text in scratch is dropped. Code 1 has a
        // single answer, so even the first one reads as going on instead of accepting.
        id = which == 1 || p->GetDialogLine(scratch) == 1 ? NTextIds::AnswerGoOn : NTextIds::AnswerAccept;
    }
    else
        id = which == 1              ? NTextIds::AnswerDecline
             : p->missionHead == 300 ? NTextIds::AnswerGoOn
                                     : NTextIds::AnswerAccept;
    out = NTextTable::Get(id);
}

void CaptainHandle::AnswerYes(std::uint32_t argument)
{
    if (active)
        IssueNpcAnswer(person, argument);
}

void CaptainHandle::AnswerNo()
{
    if (active)
        IssueNpcContinue(person);
}

std::uint32_t CaptainHandle::GetEndDate()
{
    const CNPC* p = active ? Person() : nullptr;
    if (p == nullptr)
        return 0;
    // The largest value stands for a person without an end date, while 0 means that there is no
    // person.
    return p->type == NPC_TYPE_MISSION ? p->endDate : 4294967295u;
}

std::uint8_t CaptainHandle::GetNation()
{
    const CNPC* p = active ? Person() : nullptr;
    return p != nullptr ? p->nation : 255;
}

std::uint16_t CaptainHandle::GetFirstName()
{
    const CNPC* p = active ? Person() : nullptr;
    return p != nullptr ? p->firstName : 65535;
}

std::uint16_t CaptainHandle::GetFamilyName()
{
    const CNPC* p = active ? Person() : nullptr;
    return p != nullptr ? p->familyName : 65535;
}

// Fills one of the two lists, depending on the last GetLine: the ships on the town's chain when
// shipListFlag is 1, otherwise the trader's convoys. Entries are appended, so the caller passes
// empty vectors if it wants only these.
void CaptainHandle::CollectShips(std::vector<std::uint16_t>& ships, std::vector<std::uint16_t>& convoys)
{
    if (!active)
        return;
    if (shipListFlag == 1)
    {
        const CStadt* stadt = town < World::GetTownCount() ? World::GetStadt(static_cast<std::uint8_t>(town)) : nullptr;
        if (stadt == nullptr)
            return;
        std::uint32_t steps = 0;
        for (std::uint16_t s = stadt->firstShip; s < World::GetSchiffTableSize(); s = World::GetSchiff(s)->next)
        {
            ships.push_back(s);
            // A chain that loops back on itself would never end; no sound chain has more links
            // than the table has records.
            if (++steps > World::GetSchiffTableSize())
                break;
        }
        return;
    }
    const CHaendler* h = World::GetHaendler(trader);
    if (h == nullptr)
        return;
    std::uint32_t steps = 0;
    for (std::uint16_t k = h->firstKonvoi; k < World::GetKonvoiTableSize(); k = World::GetKonvoi(k)->nextOfOwner)
    {
        const CKonvoi& convoy = *World::GetKonvoi(k);
        // Only a convoy lying idle in the conversation's own town and not on an automatic route
        // can be offered.
        if (convoy.town == town && convoy.state == WARTEND && !convoy.autoRoute)
            convoys.push_back(k);
        if (++steps > World::GetKonvoiTableSize())
            break;
    }
}

std::uint8_t CaptainHandle::GetDealCount()
{
    const CNPC* p = active ? Person() : nullptr;
    return p != nullptr ? p->dealCount : 9;
}

void CaptainHandle::GetDealSlot(std::uint8_t slot, std::uint8_t* item, std::int32_t* progress, std::int32_t* target,
                                std::int32_t* extra)
{
    // Without a person the outputs are left untouched, unlike in the base class, so the caller
    // sets them beforehand.
    if (const CNPC* p = active ? Person() : nullptr)
        p->GetDealSlot(slot, item, progress, target, extra);
}

std::uint16_t CaptainHandle::TransferDeal(std::uint8_t item, std::int32_t amount, std::uint16_t reference)
{
    if (!active)
        return 0;
    IssueNpcDealTransfer(person, item, amount, reference);
    // Echoes the requested amount cut to 16 bits, so -1 comes back as 65535. It does not tell what
    // the command achieved.
    return static_cast<std::uint16_t>(amount);
}

std::uint32_t CaptainHandle::GetDate()
{
    const CNPC* p = active ? Person() : nullptr;
    return p != nullptr ? p->GetDate() : 0;
}

std::uint8_t CaptainHandle::GetDealMode()
{
    const CNPC* p = active ? Person() : nullptr;
    return p != nullptr ? p->dealMode : 0;
}

std::uint8_t CaptainHandle::GetPortrait()
{
    const CNPC* p = active ? Person() : nullptr;
    return p != nullptr ? p->portrait : 255;
}

std::uint8_t CaptainHandle::GetBridePortrait()
{
    const CNPC* p = active ? Person() : nullptr;
    if (p == nullptr || p->type != NPC_TYPE_GOVERNOR || p->dialogState != NPC_DIALOG_MARRIAGE)
        return 255;
    // The seed picks one of ten portraits, 39 to 48, and the same seed gives the same face each
    // time: 123 gives 3 + 39 = 42.
    return static_cast<std::uint8_t>(p->seed % 10 + 39);
}

void CaptainHandle::OnPersonChanged(std::uint16_t)
{
    // Sends the reference stored by Bind, not the number of the person who changed.
    changed.emit(reference);
}
