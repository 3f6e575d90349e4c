#pragma once

#include "BattleLoot.h"
#include "SeaBattleBase.h"

#include <array>
#include <cstdint>
#include <vector>

class CSchiff;

// Battle states (SeaBattle::state); the names are the game's, 13 (dissolved) has none.
enum : std::uint8_t
{
    SEABATTLE_STATE_WAITING = 0,
    SEABATTLE_STATE_ESCAPING = 1,
    SEABATTLE_STATE_NEWS = 2,
    SEABATTLE_STATE_SELECT = 3,
    SEABATTLE_STATE_DEFENSE = 4,
    SEABATTLE_STATE_RUNNING = 5,
    SEABATTLE_STATE_RESULTS = 6,
    SEABATTLE_STATE_CAPTURE = 7,
    SEABATTLE_STATE_RAIDING = 8,
    SEABATTLE_STATE_TOWN_RAIDING = 9,
    SEABATTLE_STATE_TOWN_CAPTURE = 10,
    SEABATTLE_STATE_ENDED_WAITING = 11,
    SEABATTLE_STATE_ENDED = 12,
    SEABATTLE_STATE_DISSOLVED = 13
};

// One encounter of two convoys, or of a convoy and a town, from the meeting to the end of the fight. It exists
// only while a human player takes part, runs on every machine from the same commands and steps, and changes
// the world alike whether a machine shows it or not.
class SeaBattle : public SeaBattleBase
{
public:
    // The listener starts at the centre, so that a battle nobody shows pans and fades its sounds alike on every
    // machine.
    SeaBattle();

    // False when the encounter needs no battle object or cannot have one now; the world then deletes it.
    bool Init(std::uint16_t battle, std::uint16_t attacker, std::uint16_t defender, std::uint16_t townArgument);

    // A sea battle keeps nothing across a save: its record is empty.
    std::size_t GetSaveSize() override { return 0; }
    void Save(CByteWriter&) const override {}
    void Load(CByteReader&, std::uint32_t) override {}

    void Step(std::uint32_t battleSteps) override;
    void RunStep();
    void UpdateSideStats();
    // The side count of the step's end: a side without a ship that fights ends the fight (true). A sinking ship
    // holds its side until its wreck is gone.
    bool CountSides();

    std::uint8_t GetFirstPartyTrader() const override;
    std::uint8_t GetSecondPartyTrader() const override;
    std::uint16_t GetPartyConvoy(std::uint8_t which) const override;
    std::uint8_t GetPartyChoice(std::uint8_t which) const override;
    std::uint8_t GetFirstPartyOwner() const { return GetFirstPartyTrader(); }
    std::int32_t GetPlayerPartyStatus() const override;
    bool IsViewed() const override;
    bool IsTownBattle() const override;
    std::uint8_t GetState() const { return state; }

    // The players' decisions, run on every machine by their commands.
    void HandleOpeningChoice(std::uint8_t trader, std::uint8_t decision);
    void Continue(std::uint8_t trader);
    void ChooseShip(std::uint8_t trader, std::uint16_t ship);

    void EnterSelect();
    void EnterNews();
    void TryEscape();

    // The fight, its end and the dissolution of the battle.
    void ResolveWithoutPlayer();
    void StartFight();
    void EndFight();
    void Restart();
    void Conclude();
    void Dissolve(bool resume);
    void OnShipCaptured(std::uint8_t side, std::uint32_t shipIndex);
    void OnShipSunk(std::uint8_t side, std::uint32_t shipIndex);

    // The winner's decision and the conclusion.
    void ApplyResultChoice(std::uint8_t resultChoice);
    void AnswerCapture(std::uint8_t answer);
    void ChooseCapture(bool take);
    void EnterRaiding(bool byBoarding);
    void PlunderTown();
    void TakeOverTown();
    void OrderAfterBattle(std::uint8_t party);

    std::array<std::uint16_t, 2> sideHits{};
    std::array<std::int32_t, 2> sideCentroidX{}, sideCentroidY{};
    std::array<std::int32_t, 2> sideStrength{};
    std::array<std::int16_t, 2> sideMaxCrew{};
    std::array<std::int16_t, 2> sideMaxBoarders{};
    std::array<std::int32_t, 2> sideMaxCannons{};
    std::array<std::int32_t, 2> sideMaxSpeed{};
    std::uint8_t town = 255;
    std::uint16_t prizeConvoy = 65535;
    std::array<std::uint16_t, 2> parties{65535, 65535};
    std::array<std::uint8_t, 2> choice{2, 2};
    std::uint8_t winner = 2;
    std::uint8_t firstParty = 2;
    std::uint8_t state = SEABATTLE_STATE_WAITING;
    std::array<std::uint16_t, 2> partyCopies{65535, 65535};
    std::array<std::uint8_t, 2> goneCount{}, sunkCount{}, beatenCount{};
    std::array<std::uint16_t, 2> chosenShip{65535, 65535};
    std::uint8_t takeShips = 0;
    std::uint8_t boarded = 0;
    std::uint8_t onePlayer = 0;
    std::array<std::uint8_t, 2> openingChoice{};
    BattleLoot loot;
    std::array<std::uint16_t, 2> chosenShipCrew{}, chosenShipCannons{};
    std::uint8_t restarted = 0;
    std::uint16_t prizeShips = 65535;
    std::uint8_t townTaken = 0;

    // Booty, the beaten party's ships and the loser's figures, for the conclusion and the results screen.
    using BootyAmounts = std::array<std::int32_t, 20>; // thousandths of each ware
    void ComputeBooty(BootyAmounts& amounts, BattleLoot& out);
    void BookBooty(BootyAmounts& amounts, bool toVictor);
    void ListConvoyShips(std::vector<CSchiff*>& out) const;
    std::uint16_t GetLoserChosenShip() const;
    std::uint16_t GetLoserShipCrew() const;
    std::uint16_t GetLoserShipCannons() const;

    // The players' side flags of command 27; the battle itself never reads them.
    std::array<std::uint8_t, 2> sideFlags{};

private:
    // The party whose convoy the trader owns: 0, 1, or 2 for neither.
    std::uint8_t PartyOf(std::uint8_t trader) const;
    bool IsLocalTrader(std::uint8_t trader) const;
    void PostToPartyOwner(std::uint8_t party, std::uint8_t kind, std::uint32_t b, std::uint32_t c);
    std::uint16_t MakeTownDefence(std::uint8_t townIndex);
    void SendShipHome();
    void EnterTownAfterBattle(std::uint8_t townIndex, std::uint16_t konvoi);

    // Fight start and end.
    void SendWorldEvent(std::uint32_t bit, std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d);
    std::uint8_t DrawWind() const;
    // Fills the slots from first on with the party's battle ships; gives the first slot after them.
    std::uint32_t FillPartySlots(std::uint8_t party, std::uint32_t first);
    void RestartFirstShip();
};
