#include "GameStartCommands.h"

#include "CommandRecord.h"
#include "CommandTable.h"
#include "CommandType.h"
#include "GameSetup.h"
#include "Haendler.h"
#include "InGameController.h"
#include "Konvoi.h"
#include "MessageTexts.h"
#include "MissionHandler.h"
#include "Nachricht.h"
#include "NachrichtenListe.h"
#include "Namensregister.h"
#include "NetGame.h"
#include "Rand.h"
#include "SaveGameInfo.h"
#include "SimRandom.h"
#include "Stadt.h"
#include "TextIds.h"
#include "World.h"

#include <algorithm>
#include <stdexcept>

namespace
{
constexpr std::uint8_t WorldReadyMarker = 255;
constexpr std::uint32_t FirstSpectatorNumber = 8;
// A convoy name of this many characters no longer fits the sea chart's label.
constexpr std::size_t LongestFittedName = 20;
constexpr std::uint16_t NoGiver = 65535;
constexpr std::uint16_t FirstGameProgram = 1001;
constexpr std::uint16_t GamePrograms[] = {1000, 1002, 1003, 1004, 1005};

// ---- Type 79: the new game, from the host's seed.
void NewGame(CommandRecord& r)
{
    GetNetGame().StartNewGame(r.a1);
}

// ---- Type 85: one step of the pre-run; the last one has every machine create its player's house.
void PrerunWorld(CommandRecord& r)
{
    NetGame& session = GetNetGame();
    const GameTime start = GameSetupTable::StartTick(GameSetupTable::Chosen().era);
    // Only a world generated from the start world has a pre-run. Any other world would be ticked up from its
    // clock through centuries of game time, holding the game.
    if (World::GetGameTime() < start)
        return;
    session.SetPrerunLength(r.a2);
    const GameTime target = start + std::min(r.a1, r.a2);
    const bool finished = r.a2 <= r.a1;
    if (World::GetGameTime() >= target)
        return;
    World::Tick(target, 0, 0);
    if (!finished)
        return;

    // The record itself becomes the house's command: byte 8 keeps the low byte of the length.
    const GameSetup& setup = GameSetupTable::Chosen();
    CommandRecord create = r;
    create.type = CmdCreatePlayerTrader;
    create.SetU8(4, static_cast<std::uint8_t>(session.GetOwnNumber()));
    create.SetU8(5, setup.nation);
    create.SetU8(6, setup.homeTown);
    create.SetU8(7, g_SaveGameInfo.setupA);
    create.SetU8(9, g_SaveGameInfo.setupB);
    // Drawn here and carried in the command, so that every machine makes the same house.
    create.SetU16(10, static_cast<std::uint16_t>(NWin32::Rand()));
    IssueCommand(create);
}

// The home town of a new house: the asked one when it belongs to the nation, else one of the nation's towns
// picked by the asked number, counted from the highest index down. None when the nation has no town.
std::uint8_t PickHomeTown(std::uint8_t nation, std::uint8_t asked)
{
    const std::uint8_t towns = World::GetTownCount();
    if (asked < towns && World::GetStadt(asked)->nation == nation)
        return asked;
    std::uint32_t count = 0;
    for (std::uint8_t t = 0; t < towns; ++t)
        if (World::GetStadt(t)->nation == nation)
            ++count;
    if (count == 0)
        return World::MaxTowns;
    std::uint32_t skip = asked % count;
    for (std::uint8_t t = towns; t-- > 0;)
    {
        if (World::GetStadt(t)->nation != nation)
            continue;
        if (skip == 0)
            return t;
        --skip;
    }
    return World::MaxTowns;
}

// Whether the world stands where the finished pre-run left it: the one moment a machine creates its player's house.
bool AtPrerunEnd(const NetGame& session)
{
    const GameTime start = GameSetupTable::StartTick(GameSetupTable::Chosen().era);
    return World::GetGameTime() == start + session.GetPrerunLength();
}

// ---- Type 75: a player's trading house, made alike on every machine.
void CreatePlayerTrader(CommandRecord& r)
{
    NetGame& session = GetNetGame();
    // A client's house comes of the pre-run's last step; once the game has moved on, or in a loaded game, a
    // client's creation would only be a house with starting money for nothing.
    if (CommandSender() != 0 && !AtPrerunEnd(session))
        return;
    const std::uint8_t nation = r.GetU8(5);
    const std::uint8_t home = PickHomeTown(nation, r.GetU8(6));
    if (home >= World::MaxTowns)
        return;
    r.SetU8(6, home);
    // The convoy's name is composed from the text table: without it no machine could name it alike.
    IMessageTexts* texts = session.GetMessageTexts();
    if (texts == nullptr)
        throw std::logic_error("NetGame: no game text table to name the new house's convoy with");

    if (World::AddPlayerHaendler(nation, home, r.GetU8(7), r.GetU8(8), r.GetU8(9), r.GetU16(10)) == 0)
        return;
    const std::uint16_t index = static_cast<std::uint16_t>(World::GetHaendlerCount() - 1);
    CHaendler& trader = *World::GetHaendler(index);
    trader.ResetRankProgress();
    trader.RecalculateAssets();
    trader.clientNumber = r.GetU8(4);
    // The house's picture and flag are its player's: the client number names both.
    trader.settingC = trader.clientNumber;

    // In a network game the names are the ones that client's machine sent, so every machine names it alike.
    std::u16string firstName, houseName;
    session.GetNamesForClient(trader.clientNumber, firstName, houseName);
    CNamensregister& names = CNamensregister::Get();
    // A name that finds no slot is stored as the byte fields' "none".
    trader.firstName = static_cast<std::uint8_t>(names.AddName(0, firstName));
    trader.familyName = static_cast<std::uint8_t>(names.AddName(1, houseName));
    if (CKonvoi* convoy = World::GetLiveKonvoi(trader.firstKonvoi))
    {
        std::u16string name = texts->FormatText(NTextIds::FittedName, {firstName, houseName});
        if (name.size() > LongestFittedName)
            name = houseName;
        convoy->name = names.AddName(2, name);
    }

    CNachricht news;
    news.type = 303;
    news.senderKind = 0;
    news.senderA = home;
    news.senderB = nation;
    news.parameters[0] = static_cast<std::uint8_t>(index);
    news.parameters[1] = trader.GetRank();
    news.parameters[2] = home;
    news.parameters[3] = nation;
    news.parameters[4] = trader.firstName;
    news.parameters[5] = trader.familyName;
    CNachrichtenListe::Get().Add(CNachrichtenListe::Chronicle, news);

    if (r.GetU8(4) != session.GetOwnNumber())
        return;
    session.SetLocalTraderIndex(index);
    if (!session.IsNetworkSession())
    {
        const auto trader8 = static_cast<std::uint8_t>(index);
        MissionHandler& missions = MissionHandler::Get();
        if (GameSetupTable::GetChosenIndex() == 0)
            missions.StartMission(NoGiver, trader8, FirstGameProgram);
        for (std::uint16_t program : GamePrograms)
            missions.StartMission(NoGiver, trader8, program);
    }
    g_SaveGameInfo.playerTrader = static_cast<std::uint8_t>(index);
}

// ---- Type 87: the simulation's generator starts again from the seed.
void SeedRandom(CommandRecord& r)
{
    SimRandom::GetWorld().Seed(r.a1);
}

// ---- Type 136: a machine's world is ready (generated or loaded).
void GameLoaded(CommandRecord& r)
{
    if (g_pInGameController == nullptr)
        return;
    const std::uint32_t own = GetNetGame().GetOwnNumber();
    if (own >= FirstSpectatorNumber)
        g_pInGameController->ReportWorldReady(true);
    else if (r.a1 == own && r.a2 == WorldReadyMarker)
        g_pInGameController->ReportWorldReady(false);
}
} // namespace

void RegisterGameStartCommands(CCommandTable& table)
{
    table.Set(CmdNewGame, &NewGame);
    table.Set(CmdCreatePlayerTrader, &CreatePlayerTrader);
    table.Set(CmdPrerunWorld, &PrerunWorld);
    table.Set(CmdSeedRandom, &SeedRandom);
    table.Set(CmdGameLoaded, &GameLoaded);
}
