#include "ClientCommandRules.h"

#include "CommandRecord.h"
#include "SessionWorld.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <initializer_list>

namespace
{
enum class ENamed : std::uint8_t
{
    None,
    Sender, // the sender's own client number
    Trader, // a trader, which must be the sender's
    Convoy, // objects whose owning trader must be the sender's
    Ship,
    Captain,
    Kontor,
    AutoStop,
    PartnerConvoy, // the partner convoy of a trade, when the town word carries the partner mark
    BattleShip,    // battle at the offset, slot at the second offset
    BattleSide,    // battle at the offset, side at the second offset: that side's trader must be the sender's
    Battle,        // battle at the offset: the sender's trader takes part in it
    Payer,         // a trader who pays for what the sender sells: the sender's own or a computer's house
};

struct SNamedField
{
    ENamed what = ENamed::None;
    std::uint8_t offset = 0;
    std::uint8_t width = 0; // 1, 2 or 4 bytes
    std::uint8_t secondOffset = 0;
    std::uint8_t secondWidth = 0;
};

struct SRule
{
    CommandType type;
    std::array<SNamedField, 4> fields;
};

constexpr SNamedField F(ENamed what, std::uint8_t offset, std::uint8_t width)
{
    return {what, offset, width, 0, 0};
}

constexpr SNamedField F2(ENamed what, std::uint8_t offset, std::uint8_t width, std::uint8_t second,
                         std::uint8_t secondWidth)
{
    return {what, offset, width, second, secondWidth};
}

constexpr ENamed T = ENamed::Trader, C = ENamed::Convoy, S = ENamed::Ship, K = ENamed::Captain, P = ENamed::Kontor,
                 A = ENamed::AutoStop, BS = ENamed::BattleShip, SD = ENamed::BattleSide, B = ENamed::Battle,
                 ME = ENamed::Sender, PAY = ENamed::Payer;

// Game commands that only the host issues: the world's own events, the new-game set-up and the state check.
constexpr std::array<CommandType, 9> HostOnly = {
    CmdScheduleDummyBattle, CmdAddStorm,    CmdAddPirateIsland, CmdNewGame,   CmdScheduleTownEvent,
    CmdSyncStateA,          CmdPrerunWorld, CmdSyncStateB,      CmdSeedRandom};

// Session commands a client's machine issues itself: the player-info exchange and its state-check reports.
constexpr std::array<CommandType, 8> ClientSessionTypes = {
    SysCmdPlayerInfoRequest, SysCmdPlayerInfo,    SysCmdSyncStepA,     SysCmdSyncStepA + 1,
    SysCmdSyncStepA + 2,     SysCmdSyncStepA + 3, SysCmdSyncStepA + 4, SysCmdSyncStepA + 5};

// For each game command a client may send, the arguments that name a sender, a trader or a trader's object.
// Types not listed name nothing a player owns (towns, people, nations) and pass as they are.
const SRule Rules[] = {
    {CmdConvoySetCourse, {F(C, 4, 4)}},
    {CmdConvoyTradeGoods, {F(C, 4, 4), F(ENamed::PartnerConvoy, 8, 4)}},
    {CmdConvoyHireCrew, {F(C, 4, 4)}},
    {CmdShipFormConvoy, {F(S, 4, 2), F(K, 8, 2)}},
    {CmdConvoyFollow, {F(C, 4, 4)}},
    {CmdConvoySetRaiderMode, {F(C, 4, 4)}},
    {CmdRouteAddPoint, {F(T, 4, 4), F(C, 8, 4)}},
    {CmdConvoyTownAction, {F(C, 4, 4)}},
    {CmdConvoyAddCaptain, {F(K, 4, 2), F(C, 8, 4)}},
    {CmdConvoyAddShip, {F(C, 4, 4), F(S, 8, 2)}},
    {CmdConvoyRemoveShip, {F(C, 4, 4), F(S, 8, 2)}},
    {CmdConvoyCaptainAction, {F(C, 4, 4)}},
    {CmdConvoyMoveShip, {F(C, 4, 4), F(C, 8, 4), F(S, 12, 4), F(S, 16, 2)}},
    {CmdConvoyLandingChoice, {F(C, 4, 4)}},
    {CmdConvoyDismissCrew, {F(C, 4, 4)}},
    {CmdConvoyTransferCrew, {F(C, 4, 4), F(C, 8, 4)}},
    {CmdConvoySetKeepEmpty, {F(C, 4, 2)}},
    {CmdConvoyStartRoute, {F(T, 4, 4), F(C, 8, 4)}},
    {CmdConvoyDivideLoot, {F(C, 4, 4), F(S, 8, 2)}},
    {CmdConvoyRecomputeRoute, {F(C, 4, 4)}},
    {CmdShipSetFlags, {F(S, 4, 4)}},
    {CmdBattleShipOrder, {F2(BS, 4, 2, 8, 4)}},
    {CmdBattleShipSetValue, {F2(BS, 4, 2, 8, 4)}},
    {CmdBattleShipSetFlagA, {F2(BS, 4, 2, 8, 4)}},
    {CmdBattleShipSetMode, {F2(BS, 4, 2, 8, 4)}},
    {CmdBattleShipSteer, {F2(BS, 4, 2, 6, 1)}},
    {CmdBattleShipSetFlagB, {F2(BS, 4, 2, 8, 4)}},
    {CmdBattleSetSideFlag, {F2(SD, 4, 2, 8, 4)}},
    {CmdBattleSideRetreat, {F2(SD, 4, 2, 8, 4)}},
    {CmdBattleSideSurrender, {F2(SD, 4, 2, 8, 4)}},
    {CmdBattleShipFire, {F(B, 4, 2)}},
    {CmdStartPirateCaptain, {F(S, 4, 2), F(K, 6, 2)}},
    {CmdBattleShipDamage, {F(B, 4, 2)}},
    {CmdShipRepair, {F(S, 12, 2), F(T, 15, 1)}},
    {CmdAutoRouteAppendStop, {F(C, 4, 4)}},
    {CmdAutoRouteInsertStop, {F(C, 4, 4)}},
    {CmdAutoRouteRemove, {F(A, 4, 2)}},
    {CmdAutoRouteEdit, {F(A, 4, 2), F(C, 6, 2), F(T, 16, 1)}},
    {CmdAutoRouteStart, {F(C, 4, 4)}},
    {CmdAutoRouteNotify, {F(T, 4, 4)}},
    {CmdAutoRouteReorder, {F(C, 4, 4), F(A, 8, 2)}},
    {CmdTownConstructBuilding, {F(T, 5, 1)}},
    {CmdTraderDiscoverTown, {F(T, 8, 4)}},
    {CmdTraderEnterTown, {F(T, 8, 4)}},
    {CmdCaptainSetOwner, {F(K, 4, 4), F(T, 8, 4)}},
    {CmdTakeLoan, {F(T, 15, 1)}},
    {CmdTownRemoveBuilding, {F(P, 12, 4), F(T, 16, 4)}},
    {CmdTownTraderAction, {F(T, 8, 4)}},
    {CmdBattleChooseMode, {F2(SD, 4, 2, 8, 4)}},
    {CmdBattleRaidCargo, {F(C, 14, 2)}},
    {CmdBattleRaidShip, {F(C, 8, 2)}},
    {CmdBattleSideChoice, {F(T, 8, 4)}},
    {CmdBattleSelectShip, {F(T, 8, 4)}},
    {CmdCreatePlayerTrader, {F(ME, 4, 1)}},
    {CmdBuyLetterOfMarque, {F(T, 4, 4)}},
    {CmdBuyShip, {F(T, 4, 4)}},
    {CmdSellShip, {F(T, 4, 4), F(S, 8, 2)}},
    {CmdTraderCheckMoney, {F(T, 4, 1)}},
    {CmdTraderPayConvoy, {F(T, 4, 1), F(C, 12, 2)}},
    {CmdBuyKontorRight, {F(T, 4, 1)}},
    {CmdSellKontor, {F(T, 4, 1), F(PAY, 6, 1)}},
    {CmdResetTraderStatistics, {F(T, 4, 4)}},
    {CmdTraderAddMoney, {F(T, 4, 4)}},
    {CmdTraderSelect, {F(T, 4, 4)}},
    {CmdConvoyAddMorale, {F(T, 4, 4)}},
    {CmdKontorTradeGoods, {F(P, 4, 2)}},
    {CmdKontorSetBuyOrder, {F(T, 13, 1)}},
    {CmdKontorSetSellOrder, {F(T, 13, 1)}},
    {CmdKontorSetFlag, {F(T, 5, 1)}},
    {CmdKontorSetMode, {F(T, 4, 1)}},
    {CmdKontorSetPercent, {F(T, 8, 1)}},
    {CmdNpcAttach, {F(T, 6, 1)}},
    {CmdNpcRelease, {F(T, 6, 1)}},
    {CmdMarkMessageRead, {F(T, 4, 1)}},
    {CmdDeleteMessage, {F(T, 4, 1)}},
    {CmdFoundTown, {F(T, 9, 1)}},
    {CmdBattleTowerPosition, {F(B, 4, 2)}},
    {CmdPlayerNames, {F(ME, 4, 1)}},
    {CmdGameLoaded, {F(ME, 4, 4)}},
};

const SRule* FindRule(CommandType type)
{
    for (const SRule& rule : Rules)
    {
        if (rule.type == type)
            return &rule;
    }
    return nullptr;
}

std::uint32_t Read(const CommandRecord& r, std::uint8_t offset, std::uint8_t width)
{
    switch (width)
    {
    case 1:
        return r.GetU8(offset);
    case 2:
        return r.GetU16(offset);
    default:
        return offset == 4 ? r.a1 : offset == 8 ? r.a2 : offset == 12 ? r.a3 : r.a4;
    }
}

bool IsSendersTrader(std::uint32_t trader, std::uint32_t client, ISessionWorld& world)
{
    return world.GetTraderClient(trader) == client;
}

// An object that some trader owns must be the sender's; one without an owning trader names nobody.
bool OwnerAllows(std::uint32_t owner, std::uint32_t client, ISessionWorld& world)
{
    return owner == ISessionWorld::NoOwner || IsSendersTrader(owner, client, world);
}

EClientVerdict Verdict(bool allowed, EClientVerdict refusal = EClientVerdict::NotOwner)
{
    return allowed ? EClientVerdict::Accepted : refusal;
}

EClientVerdict CheckOwned(EOwned kind, std::uint32_t index, std::uint32_t client, ISessionWorld& world)
{
    return Verdict(OwnerAllows(world.GetOwner(kind, index), client, world));
}

EClientVerdict CheckField(const SNamedField& f, const CommandRecord& r, std::uint32_t client, ISessionWorld& world)
{
    const std::uint32_t value = Read(r, f.offset, f.width);
    switch (f.what)
    {
    case ENamed::None:
        return EClientVerdict::Accepted;
    case ENamed::Sender:
        return Verdict(value == client, EClientVerdict::WrongSender);
    case ENamed::Trader:
        // An index that names no trader is left to the handler, which ignores it.
        return Verdict(value >= world.GetTraderCount() || IsSendersTrader(value, client, world));
    case ENamed::Convoy:
        return CheckOwned(EOwned::Convoy, value, client, world);
    case ENamed::Ship:
        return CheckOwned(EOwned::Ship, value, client, world);
    case ENamed::Captain:
        return CheckOwned(EOwned::Captain, value, client, world);
    case ENamed::Kontor:
        return CheckOwned(EOwned::Kontor, value, client, world);
    case ENamed::AutoStop:
        return CheckOwned(EOwned::AutoStop, value, client, world);
    case ENamed::PartnerConvoy:
        // The trade handler takes the word as a town, then as the own trading post, and only then as a partner.
        if (value < world.GetTownCount() || (value & TownFlagKontor) != 0 || (value & TownFlagPartner) == 0)
            return EClientVerdict::Accepted;
        return CheckOwned(EOwned::Convoy, value & ~TownFlagPartner, client, world);
    case ENamed::BattleShip:
        return Verdict(
            OwnerAllows(world.GetBattleShipOwner(value, Read(r, f.secondOffset, f.secondWidth)), client, world));
    case ENamed::BattleSide:
        return Verdict(
            OwnerAllows(world.GetBattlePartyTrader(value, Read(r, f.secondOffset, f.secondWidth)), client, world));
    case ENamed::Payer:
        // No player's house pays for a sale that its own machine did not send.
        return Verdict(value >= world.GetTraderCount() || world.GetTraderClient(value) == ISessionWorld::NoClient ||
                       IsSendersTrader(value, client, world));
    case ENamed::Battle:
        for (std::uint32_t side = 0; side < 2; ++side)
        {
            const std::uint32_t trader = world.GetBattlePartyTrader(value, side);
            if (trader != ISessionWorld::NoOwner && IsSendersTrader(trader, client, world))
                return EClientVerdict::Accepted;
        }
        return EClientVerdict::NotInBattle;
    }
    return EClientVerdict::Accepted;
}
} // namespace

bool ClientMaySendType(CommandType type)
{
    if (type < SessionCommandBase)
        return std::find(HostOnly.begin(), HostOnly.end(), type) == HostOnly.end();
    return std::find(ClientSessionTypes.begin(), ClientSessionTypes.end(), type) != ClientSessionTypes.end();
}

EClientVerdict CheckClientCommand(const CommandRecord& record, std::uint32_t client, ISessionWorld& world)
{
    if (!ClientMaySendType(record.type))
        return EClientVerdict::TypeRefused;
    const SRule* rule = FindRule(record.type);
    if (rule == nullptr)
        return EClientVerdict::Accepted;
    for (const SNamedField& field : rule->fields)
    {
        const EClientVerdict verdict = CheckField(field, record, client, world);
        if (verdict != EClientVerdict::Accepted)
            return verdict;
    }
    return EClientVerdict::Accepted;
}

const char* DescribeVerdict(EClientVerdict verdict)
{
    switch (verdict)
    {
    case EClientVerdict::Accepted:
        return "accepted";
    case EClientVerdict::TypeRefused:
        return "a type only the host sends";
    case EClientVerdict::WrongSender:
        return "it names another client as its sender";
    case EClientVerdict::NotOwner:
        return "it names another player's house or what that house owns";
    case EClientVerdict::NotInBattle:
        return "the sender's house takes no part in that battle";
    }
    return "unknown";
}
