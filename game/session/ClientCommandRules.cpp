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
    PartnerConvoy,   // the partner convoy of a trade, when the town word carries the partner mark
    BattleShip,      // battle at the offset, slot at the second offset
    BattleSide,      // battle at the offset, side at the second offset: that side's trader must be the sender's
    Battle,          // battle at the offset: the sender's trader takes part in it
    Mission,         // a mission instance of the sender's house
    Person,          // a person in conversation with the sender's house
    FreePerson,      // a person talking with nobody or with the sender's house
    TraderOrRelease, // the sender's trader, or 255 for none
    FirstHouse,      // the sender's client number, which owns no house yet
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
                 ME = ENamed::Sender;

// Game commands that only the host issues: the world's own events, the new-game set-up and the state check; and
// those no screen of a player issues, which would only serve a liar: loans, war and peace, a town founded, captain
// skills and morale for nothing, and the purchases and sales whose price no machine could compute from its world
// (a letter of marque is bought in the conversation, which prices it itself).
constexpr std::array<CommandType, 19> HostOnly = {
    CmdScheduleDummyBattle, CmdAddStorm,        CmdAddPirateIsland,   CmdNewGame,
    CmdScheduleTownEvent,   CmdSyncStateA,      CmdPrerunWorld,       CmdSyncStateB,
    CmdSeedRandom,          CmdTakeLoan,        CmdSetNationRelation, CmdFoundTown,
    CmdConvoyCaptainAction, CmdConvoyAddMorale, CmdBuyLetterOfMarque, CmdBuyShip,
    CmdTraderPayConvoy,     CmdBuyKontorRight,  CmdSellKontor};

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
    {CmdBattleShipFire, {F2(BS, 4, 2, 8, 4)}},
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
    {CmdCaptainSetOwner, {F(K, 4, 4), F(ENamed::TraderOrRelease, 8, 4)}},
    {CmdTownRemoveBuilding, {F(T, 16, 4)}},
    {CmdTownTraderAction, {F(T, 8, 4)}},
    {CmdBattleChooseMode, {F2(SD, 4, 2, 8, 4)}},
    {CmdBattleRaidCargo, {F(B, 4, 2)}},
    {CmdBattleRaidShip, {F(B, 4, 2)}},
    {CmdBattleResultChoice, {F(B, 4, 2)}},
    {CmdBattleCaptureChoice, {F(B, 4, 2)}},
    {CmdBattleDialogChoice, {F(B, 4, 2), F(T, 8, 1)}},
    {CmdBattleSideChoice, {F(B, 4, 2), F(T, 8, 4)}},
    {CmdBattleSelectShip, {F(B, 4, 2), F(T, 8, 4)}},
    {CmdBattleApplyResult, {F(B, 4, 2)}},
    {CmdCreatePlayerTrader, {F(ME, 4, 1), F(ENamed::FirstHouse, 4, 1)}},
    {CmdSellShip, {F(T, 4, 4), F(S, 8, 2)}},
    {CmdTraderCheckMoney, {F(T, 4, 1)}},
    {CmdResetTraderStatistics, {F(T, 4, 4)}},
    {CmdTraderAddMoney, {F(T, 4, 4)}},
    {CmdTraderSelect, {F(T, 4, 4)}},
    {CmdKontorTradeGoods, {F(P, 4, 2)}},
    {CmdKontorSetBuyOrder, {F(T, 13, 1)}},
    {CmdKontorSetSellOrder, {F(T, 13, 1)}},
    {CmdKontorSetFlag, {F(T, 5, 1)}},
    {CmdKontorSetMode, {F(T, 4, 1)}},
    {CmdKontorSetPercent, {F(T, 8, 1)}},
    {CmdMissionEvent, {F(ENamed::Mission, 4, 2)}},
    {CmdNpcAttach, {F(T, 6, 1), F(ENamed::FreePerson, 4, 2)}},
    {CmdNpcRelease, {F(T, 6, 1), F(ENamed::Person, 4, 2)}},
    {CmdNpcAnswer, {F(T, 6, 1), F(ENamed::Person, 4, 2)}},
    {CmdNpcContinue, {F(T, 6, 1), F(ENamed::Person, 4, 2)}},
    {CmdNpcSelectTopic, {F(T, 7, 1), F(ENamed::Person, 4, 2)}},
    {CmdMarkMessageRead, {F(T, 4, 1)}},
    {CmdDeleteMessage, {F(T, 4, 1)}},
    {CmdBattleTowerPosition, {F(B, 4, 2)}},
    {CmdPlayerNames, {F(ME, 4, 1)}},
    {CmdGameLoaded, {F(ME, 4, 4)}},
};

// A client's tavern dice are rolled where the command runs: it sends the bet of a first roll, in hundreds up to
// the highest rank's (the handler holds a house to its own rank's), or a second roll naming the dice held and a
// doubling, never winnings of its own.
constexpr std::int32_t MaxDiceBet = 10 * 1000;
constexpr std::uint32_t DiceSecondRoll = 0x11F;

// Prices and amounts that a client's screen computes and the handler books as sent: none may be below nothing,
// which would pay the buyer. A ship's repair and sale are priced by their handlers from the world.
bool ValuesHold(const CommandRecord& r)
{
    const auto word = [&r](std::uint32_t CommandRecord::*field) { return static_cast<std::int32_t>(r.*field); };
    switch (r.type)
    {
    case CmdTraderAddMoney:
        return word(&CommandRecord::a2) == 0
                   ? (r.a3 & ~DiceSecondRoll) == 0
                   : word(&CommandRecord::a2) >= -MaxDiceBet && word(&CommandRecord::a2) < 0 &&
                         word(&CommandRecord::a2) % 100 == 0;
    default:
        return true;
    }
}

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

// The whole field counts: a word that names no trader is refused, never cut down to one that does.
bool IsSendersTrader(std::uint32_t trader, std::uint32_t client, ISessionWorld& world)
{
    return trader < world.GetTraderCount() && world.GetTraderClient(trader) == client;
}

// An object a client names must be its own house's: one that no trader owns (a treasure fleet, a buccaneer, a
// mission convoy) is no client's, and an index that holds nothing is refused as well.
bool OwnerAllows(std::uint32_t owner, std::uint32_t client, ISessionWorld& world)
{
    return owner != ISessionWorld::NoOwner && IsSendersTrader(owner, client, world);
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
        return Verdict(IsSendersTrader(value, client, world));
    case ENamed::Mission:
        return CheckOwned(EOwned::Mission, value, client, world);
    case ENamed::Person:
        return CheckOwned(EOwned::Person, value, client, world);
    case ENamed::FreePerson:
    {
        const std::uint32_t talker = world.GetOwner(EOwned::Person, value);
        return Verdict(talker == ISessionWorld::NoOwner || IsSendersTrader(talker, client, world));
    }
    case ENamed::TraderOrRelease:
        return Verdict(value == 255 || IsSendersTrader(value, client, world));
    case ENamed::FirstHouse:
        for (std::uint32_t t = 0; t < world.GetTraderCount(); ++t)
        {
            if (world.GetTraderClient(t) == client)
                return EClientVerdict::NotNow;
        }
        return EClientVerdict::Accepted;
    case ENamed::Convoy:
        return CheckOwned(EOwned::Convoy, value, client, world);
    case ENamed::Ship:
        // The end mark names no ship: the handler reads it as none.
        if (value == (f.width == 2 ? 0xFFFFu : 0xFFFFFFFFu))
            return EClientVerdict::Accepted;
        return CheckOwned(EOwned::Ship, value, client, world);
    case ENamed::Captain:
    {
        if (value == (f.width == 2 ? 0xFFFFu : 0xFFFFFFFFu))
            return EClientVerdict::Accepted;
        // A captain belongs to the house of the convoy he commands; one waiting in a tavern may be hired by anyone.
        const std::uint32_t owner = world.GetOwner(EOwned::Captain, value);
        return Verdict(owner == ISessionWorld::ForHire || OwnerAllows(owner, client, world));
    }
    case ENamed::Kontor:
        return CheckOwned(EOwned::Kontor, value, client, world);
    case ENamed::AutoStop:
        // The edit names a convoy's first stop by the mark; the convoy it names is checked as its own field.
        if (r.type == CmdAutoRouteEdit && value == FirstStopOfConvoy)
            return EClientVerdict::Accepted;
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
    case ENamed::Battle:
        for (std::uint32_t side = 0; side < 2; ++side)
        {
            const std::uint32_t trader = world.GetBattlePartyTrader(value, side);
            if (IsSendersTrader(trader, client, world))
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
    if (!ValuesHold(record))
        return EClientVerdict::BadValue;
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
    case EClientVerdict::NotNow:
        return "the sender may not send it now";
    case EClientVerdict::BadValue:
        return "a price or an amount out of bounds";
    }
    return "unknown";
}
