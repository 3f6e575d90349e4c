// A battle shown on one machine and the same battle on a machine that does not show it, fed the one command
// stream, must leave the same world: only the viewing machine's scene knows hits and tower places, and it tells
// the others through commands.
#include "BattleCommands.h"
#include "BattleTestSupport.h"
#include "ByteWriter.h"
#include "CommandTable.h"
#include "EreignisListe.h"
#include "Namensregister.h"
#include "NotBuiltYet.h"
#include "Stadt.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int MostSteps = 3000;

struct StepCommand
{
    int step;
    CommandRecord record;
    bool operator==(const StepCommand&) const = default;
};

struct Outcome
{
    std::vector<std::uint8_t> save;
    std::vector<std::uint8_t> generator;
    std::vector<std::uint32_t> draws; // the generator's next draw after each step, taken from a copy
    std::vector<StepCommand> issued;
    int steps = 0;
    bool ended = false;
};

class BattleDeterminismTest : public BattleTestBase
{
protected:
    void TearDown() override
    {
        CCommandTable::Instance().Clear();
        CEreignisListe::Get().Clear();
        BattleTestBase::TearDown();
    }

    // A fresh world with the player's convoy and, for a town battle, a defended town; else a computer convoy.
    static std::uint16_t Setup(CBattleCommandNetGame& net, bool town)
    {
        Clean();
        SimRandom::GetWorld().Seed(1234);
        // The names handed out live beside the world, as in a freshly started program.
        CNamensregister::Get().Clear();
        CEreignisListe::Get().Clear();
        CCommandTable::Instance().Clear();
        RegisterBattleCommands(CCommandTable::Instance());
        EXPECT_EQ(net.HostGame(1, u"SinglePlayerGame"), 1u);
        const std::uint8_t player = AddTrader(0);
        const std::uint8_t computer = AddTrader(1);
        net.SetLocalTraderIndex(player);
        World::SetGameTime(777);
        std::uint16_t slot = World::None16;
        if (town)
        {
            const std::uint8_t t = AddTownAt(300, 300);
            World::GetStadt(t)->strengthLevel = 2;
            const std::uint16_t mine = AddConvoy(player, {SCHIFF_FREGATTE, SCHIFF_FREGATTE}, 310, 300);
            slot = World::CreateSeaBattle(mine, 65535, t);
        }
        else
        {
            const std::uint16_t mine = AddConvoy(player, {SCHIFF_FREGATTE, SCHIFF_BRIGG});
            const std::uint16_t theirs =
                AddConvoy(computer, {SCHIFF_BRIGG, SCHIFF_FLEUTE, SCHIFF_PINASSE}, 520, 510, CONVOY_AI_TRADER);
            slot = World::CreateSeaBattle(mine, theirs, 65535);
        }
        EXPECT_NE(slot, World::None16);
        Battle(slot)->HandleOpeningChoice(player, 1);
        return slot;
    }

    // The viewed run scripts the scene's hits and tower places and sends what the battle issues through the
    // command stream; the unviewed run has neither view nor scene and gets the recorded stream instead.
    static Outcome Run(bool town, const std::vector<StepCommand>* replay)
    {
        Outcome out;
        auto net = std::make_unique<CBattleCommandNetGame>();
        const std::uint16_t slot = Setup(*net, town);
        std::unique_ptr<CBattleController> controller;
        std::unique_ptr<CRecordingShipsScene> scene;
        std::unique_ptr<CRecordingSounds> sounds;
        if (replay == nullptr)
        {
            controller = std::make_unique<CBattleController>();
            controller->battle = slot;
            scene = std::make_unique<CRecordingShipsScene>();
            sounds = std::make_unique<CRecordingSounds>();
        }
        SeaBattle& b = *Battle(slot);
        const auto fighting = [&] { return Battle(slot) == &b && b.GetState() == SEABATTLE_STATE_RUNNING; };
        std::size_t next = 0;
        int step = 0;
        const auto deliver = [&]
        {
            const std::vector<CommandRecord> batch = std::move(net->issued);
            net->issued.clear();
            for (const CommandRecord& r : batch)
                out.issued.push_back({step, r});
            if (replay == nullptr)
            {
                for (CommandRecord r : batch)
                    ExecuteCommand(r);
            }
            else
            {
                for (; next < replay->size() && (*replay)[next].step == step; ++next)
                {
                    CommandRecord r = (*replay)[next].record;
                    ExecuteCommand(r);
                }
            }
        };
        try
        {
            b.StartFight();
            EXPECT_EQ(b.IsViewed(), replay == nullptr);
            deliver();
            const BattleShip* lead = nullptr;
            for (const BattleShip* ship : b.ships)
                if (lead == nullptr && ship != nullptr && ship->side == 0)
                    lead = ship;
            while (fighting() && step < MostSteps)
            {
                ++step;
                if (scene != nullptr)
                {
                    for (const BattleShip* ship : b.ships)
                    {
                        if (ship == nullptr || ship->side != 1)
                            continue;
                        const bool tower = ship->GetType() >= SCHIFF_RETTUNGSBOOT;
                        const std::uint32_t key = tower ? b.towerKeys.at(ship->slot) + 100u : ship->slot;
                        // The towers stand in a row before the player's first ship.
                        if (tower && lead != nullptr)
                            scene->positions[key] = {static_cast<float>((lead->x >> 16) + 150 * ship->slot), 12.0f,
                                                     static_cast<float>(((lead->y >> 16) + 500) / 0.72), 1.0f};
                        if (step % 40 == 0)
                            scene->hitsA[key] = {2, 1, step % 80 == 0 ? 1 : 0, 0};
                    }
                }
                b.RunStep();
                deliver();
                SimRandom copy = SimRandom::GetWorld();
                out.draws.push_back(copy.Next());
            }
        }
        catch (const CNotBuiltYet& e)
        {
            ADD_FAILURE() << e.what();
        }
        out.steps = step;
        out.ended = !fighting();
        CByteWriter save;
        World::Save(save);
        out.save = save.Data();
        const SimRandom& world = SimRandom::GetWorld();
        out.generator.resize(sizeof(SimRandom));
        std::memcpy(out.generator.data(), &world, sizeof(SimRandom));
        return out;
    }

    static std::vector<StepCommand> Without(const std::vector<StepCommand>& all,
                                            std::initializer_list<std::uint32_t> types)
    {
        std::vector<StepCommand> out;
        for (const StepCommand& c : all)
            if (std::find(types.begin(), types.end(), c.record.type) == types.end())
                out.push_back(c);
        return out;
    }

    static std::size_t Count(const std::vector<StepCommand>& all, std::uint32_t type)
    {
        return static_cast<std::size_t>(
            std::count_if(all.begin(), all.end(), [&](const StepCommand& c) { return c.record.type == type; }));
    }
};
} // namespace

TEST_F(BattleDeterminismTest, AViewedBattleAndItsUnviewedReplayLeaveTheSameWorld)
{
    for (const bool town : {false, true})
    {
        SCOPED_TRACE(town ? "town battle" : "battle against a convoy");
        const Outcome viewed = Run(town, nullptr);
        ASSERT_GT(Count(viewed.issued, CmdBattleShipDamage), 0u) << "the scene's hits reach the stream";
        if (town)
        {
            EXPECT_GT(Count(viewed.issued, CmdBattleTowerPosition), 0u) << "and so do the towers' places";
        }
        const Outcome unviewed = Run(town, &viewed.issued);
        EXPECT_TRUE(viewed.ended) << "the fight ends within " << MostSteps << " steps";
        EXPECT_TRUE(unviewed.ended) << "and ends unseen as well";
        EXPECT_EQ(unviewed.steps, viewed.steps);
        EXPECT_EQ(unviewed.issued, Without(viewed.issued, {CmdBattleShipDamage, CmdBattleTowerPosition}))
            << "only the view's knowledge is the viewing machine's own";
        EXPECT_EQ(unviewed.draws, viewed.draws);
        EXPECT_EQ(unviewed.generator, viewed.generator);
        EXPECT_EQ(unviewed.save, viewed.save);
    }
}
