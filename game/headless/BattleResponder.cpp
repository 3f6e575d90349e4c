#include "BattleResponder.h"

#include "BattleShip.h"
#include "CommandRecord.h"
#include "CommandType.h"
#include "Konvoi.h"
#include "SeaBattle.h"
#include "World.h"

void CBattleResponder::Answer(std::uint32_t local)
{
    const std::uint16_t index =
        local < World::GetHaendlerCount() ? World::FindBattleFor(static_cast<std::uint8_t>(local)) : World::None16;
    if (index != m_battle && index != World::None16)
        ++m_battlesSeen;
    m_battle = index;
    SeaBattle* battle = index != World::None16 ? dynamic_cast<SeaBattle*>(World::GetSeaBattle(index)) : nullptr;
    if (battle == nullptr)
        return;
    const std::uint8_t state = battle->GetState();
    if (index == m_answeredBattle && state == m_answeredState)
        return;
    m_answeredBattle = index;
    m_answeredState = state;

    CommandRecord answer;
    answer.Reset();
    answer.SetU16(4, index);
    const auto trader = static_cast<std::uint8_t>(local);
    switch (state)
    {
    case SEABATTLE_STATE_WAITING: // fight
        answer.type = CmdBattleSideChoice;
        answer.SetU8(8, trader);
        answer.SetU8(12, 1);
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
