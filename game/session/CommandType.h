#pragma once

#include <cstdint>

// Game commands 0 to 136 go to ExecuteCommand; codes from 0x10000 are handled by the command pump itself.
using CommandType = std::uint32_t;

enum : CommandType
{
    CmdConvoySetCourse = 0,
    CmdConvoyTradeGoods = 1,
    CmdConvoyHireCrew = 2,
    CmdShipFormConvoy = 3,
    CmdConvoyFollow = 4,
    CmdConvoySetRaiderMode = 5,
    CmdRouteAddPoint = 6,
    CmdConvoyTownAction = 7,
    CmdConvoyAddCaptain = 8,
    CmdConvoyAddShip = 9,
    CmdConvoyRemoveShip = 10,
    CmdConvoyCaptainAction = 11,
    CmdConvoyMoveShip = 12,
    CmdConvoyLandingChoice = 13,
    CmdConvoyDismissCrew = 14,
    CmdConvoyTransferCrew = 15,
    CmdConvoySetKeepEmpty = 16,
    CmdConvoyStartRoute = 17,
    CmdConvoyDivideLoot = 18,
    CmdConvoyRecomputeRoute = 19,
    CmdShipSetFlags = 20,
    CmdBattleShipOrder = 21,
    CmdBattleShipSetValue = 22,
    CmdBattleShipSetFlagA = 23,
    CmdBattleShipSetMode = 24,
    CmdBattleShipSteer = 25,
    CmdBattleShipSetFlagB = 26,
    CmdBattleSetSideFlag = 27,
    CmdBattleSideRetreat = 28,
    CmdBattleSideSurrender = 29,
    CmdBattleShipFire = 30,
    CmdStartPirateCaptain = 31,
    CmdBattleShipDamage = 32,
    CmdShipRepair = 33,
    CmdAutoRouteAppendStop = 34,
    CmdAutoRouteInsertStop = 35,
    CmdAutoRouteRemove = 36,
    CmdAutoRouteEdit = 37,
    CmdAutoRouteStart = 38,
    CmdAutoRouteNotify = 39,
    CmdAutoRouteReorder = 40,
    CmdTownConstructBuilding = 41,
    CmdTownClearBuildingSlot = 42,
    CmdTraderDiscoverTown = 43,
    CmdTraderEnterTown = 44,
    CmdCaptainSetOwner = 45,
    CmdTakeLoan = 46,
    CmdTownRemoveExpiredPeople = 47,
    CmdTownRemoveBuilding = 48,
    CmdTownTraderAction = 49,
    CmdMissionEvent = 52,
    CmdScheduleDummyBattle = 53,
    CmdBattleChooseMode = 54,
    CmdBattleRaidCargo = 55,
    CmdBattleRaidShip = 56,
    CmdBattleResultChoice = 58,
    CmdBattleCaptureChoice = 59,
    CmdBattleDialogChoice = 71,
    CmdBattleSideChoice = 72,
    CmdBattleSelectShip = 73,
    CmdBattleApplyResult = 74,
    CmdCreatePlayerTrader = 75,
    CmdAddStorm = 77,
    CmdAddPirateIsland = 78,
    CmdNewGame = 79,
    CmdScheduleTownEvent = 80,
    CmdSetNationRelation = 81,
    CmdSetName = 82,
    CmdSyncStateA = 84,
    CmdPrerunWorld = 85,
    CmdSyncStateB = 86,
    CmdSeedRandom = 87,
    CmdBuyLetterOfMarque = 88,
    CmdBuyShip = 89,
    CmdSellShip = 90,
    CmdTraderCheckMoney = 91,
    CmdTraderPayConvoy = 92,
    CmdBuyKontorRight = 93,
    CmdSellKontor = 94,
    CmdResetTraderStatistics = 95,
    CmdTraderAddMoney = 96,
    CmdTraderSelect = 97,
    CmdConvoyAddMorale = 98,
    CmdKontorTradeGoods = 99,
    CmdKontorSetBuyOrder = 100,
    CmdKontorSetSellOrder = 101,
    CmdKontorSetFlag = 102,
    CmdKontorSetMode = 103,
    CmdKontorSetPercent = 104,
    CmdNpcAttach = 105,
    CmdNpcRelease = 106,
    CmdNpcAnswer = 107,
    CmdNpcContinue = 108,
    CmdNpcSelectTopic = 109,
    CmdMarkMessageRead = 110,
    CmdDeleteMessage = 111,
    CmdFoundTown = 112,
    // u16 at 4 battle; u16 at 6 slot; a2, a3 the cannon tower's arena x and y, as the viewing machine's scene has it.
    CmdBattleTowerPosition = 115,
    // byte 4 sender's client number; byte 5 piece length in bytes; byte 6 0 first name, 1 house name; 7 to 18 the
    // piece.
    CmdPlayerNames = 116,
    CmdGameLoaded = 136,

    // Number of game command types; every type from here to 0xFFFF is carried but never executed.
    GameCommandTypeCount = 137,
    CmdTextPiece = 165,

    SessionCommandBase = 0x10000,
    SysCmdSimulationStep = 0x10000,
    // Only the host puts it in the stream: the commands after it are those of the client in a1 (0: the host's).
    SysCmdCommandSender = 0x10001,
    SysCmdStartGame = 0x10007,
    SysCmdSetRunning = 0x10009,
    SysCmdPlayerInfoRequest = 0x1000A,
    SysCmdPlayerInfo = 0x1000B,
    SysCmdSyncStepA = 0x1000D, // and the five after it
    SysCmdSyncStepB = 0x10013, // and the eight after it

    CommandTypeNone = 0xFFFFFFFF,
};

// Marks in the arguments of a convoy's trade command, shared by the convoy that issues it and the handler that
// runs it: a2 is the town, or with a mark the town's trading post or a partner convoy; a3 is a ware, or with the
// mark a weapon kind.
constexpr std::uint32_t TownFlagKontor = 0x10000;
constexpr std::uint32_t TownFlagPartner = 0x20000;
constexpr std::uint32_t ItemFlagWeapon = 0x100;

// The stop index of a route-stop edit that means the first stop of the convoy named beside it.
constexpr std::uint16_t FirstStopOfConvoy = 65534;
