/*
 * Works as a small state machine that is asked once a frame, after the commands have been pumped.
 * It finds the local trader's battle, compares it with the one answered last and issues a command
 * only when the battle or its state has changed. The remembered key and state are what keep a
 * question from being answered again while its command is still on the way.
 */
#include "BattleResponder.h"

#include "BattleShip.h"
#include "CommandRecord.h"
#include "CommandType.h"
#include "Konvoi.h"
#include "SeaBattle.h"
#include "World.h"

void CBattleResponder::Answer(std::uint32_t local)
{
    // The bound is checked before the number is cut to 8 bits, where an index such as 256 would
    // turn into trader 0.
    const std::uint16_t index =
        local < World::GetHaendlerCount() ? World::FindBattleFor(static_cast<std::uint8_t>(local)) : World::None16;
    // The cast also gives null for a table entry that is not a sea battle, which then counts as no
    // battle.
    SeaBattle* battle = index != World::None16 ? dynamic_cast<SeaBattle*>(World::GetSeaBattle(index)) : nullptr;
    if (battle == nullptr)
    {
        // Gone: whatever comes next in any slot is a new battle.
        m_answered = SBattleKey{};
        // The counted mark needs no reset here: the empty key has a null battle, so the next
        // battle found differs from it and clears the mark below.
        m_answeredState = 0xFF;
        return;
    }
    SBattleKey key;
    key.slot = index;
    // Kept for comparison only, since the battle may be deleted between two calls. A new one can
    // get the same address, so parties and town are compared as well.
    key.battle = battle;
    key.parties[0] = battle->parties[0];
    key.parties[1] = battle->parties[1];
    key.town = battle->town;
    const std::uint8_t state = battle->GetState();
    if (!(key == m_answered))
    {
        m_answered = key;
        m_answeredState = 0xFF;
        m_counted = false;
    }
    // A battle that passes through both states counts once.
    if (!m_counted && (state == SEABATTLE_STATE_DEFENSE || state == SEABATTLE_STATE_RUNNING))
    {
        m_counted = true;
        ++m_battlesFought;
    }
    if (state == m_answeredState)
        return;
    m_answeredState = state;

    CommandRecord answer;
    answer.Reset();
    answer.SetU16(4, index);
    const auto trader = static_cast<std::uint8_t>(local);
    switch (state)
    {
    case SEABATTLE_STATE_WAITING: // into a town's harbour, at sea fight
        answer.type = CmdBattleSideChoice;
        answer.SetU8(8, trader);
        answer.SetU8(12, battle->IsTownBattle() ? 9 : 1);
        break;
    case SEABATTLE_STATE_SELECT: // the convoy's first ship leads
    {
        const CKonvoi* convoy = World::GetLiveKonvoi(battle->parties[0]);
        if (convoy == nullptr)
            return;
        answer.type = CmdBattleSelectShip;
        answer.SetU8(8, trader);
        answer.SetU16(12, convoy->firstShip);
        break;
    }
    case SEABATTLE_STATE_DEFENSE: // fought by the computer
        answer.type = CmdBattleChooseMode;
        answer.a2 = trader;
        answer.a3 = 0;
        break;
    case SEABATTLE_STATE_RUNNING:
        // Every ship of the house acts on its own, as the computer's ships do.
        for (std::uint32_t slot = 0; slot < SeaBattleBase::SlotCount; ++slot)
        {
            const BattleShip* ship = battle->GetShip(slot);
            // The first empty slot ends the search, so ships are expected without gaps from slot
            // 0.
            if (ship == nullptr)
                break;
            if (ship->owner != trader || ship->autonomous != 0)
                continue;
            CommandRecord own = answer;
            own.type = CmdBattleShipSetMode;
            own.a2 = slot;
            own.a3 = 1;
            IssueCommand(own);
        }
        // Leaves before the common command below, because the shared record has no type in this
        // state.
        return;
    case SEABATTLE_STATE_RESULTS: // the first choice
        answer.type = CmdBattleResultChoice;
        answer.a2 = 0;
        break;
    case SEABATTLE_STATE_CAPTURE: // the first choice
        answer.type = CmdBattleCaptureChoice;
        answer.a2 = 0;
        break;
    default: // news, escape, raiding and the end: go on
        answer.type = CmdBattleDialogChoice;
        answer.SetU8(8, trader);
        break;
    }
    IssueCommand(answer);
}
