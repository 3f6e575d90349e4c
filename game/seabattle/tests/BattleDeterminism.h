#pragma once

// A battle shown on one machine and the same battle on a machine that does not show it, fed the one command
// stream, must leave the same world: only the viewing machine's scene knows hits and tower places, and it tells
// the others through commands. The runs of both machines, with whatever scene the viewing one shows.

#include "BattleCommands.h"
#include "BattleShot.h"
#include "BattleTestSupport.h"
#include "ByteWriter.h"
#include "CommandTable.h"
#include "EreignisListe.h"
#include "Namensregister.h"
#include "NotBuiltYet.h"
#include "Stadt.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace NBattleDeterminism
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

// The viewing machine's scene: installed before the fight starts, made ready before each step, taken away
// after the run.
class IBattleView
{
public:
    virtual ~IBattleView() = default;
    virtual void Show(SeaBattle& battle) = 0;
    virtual void BeforeStep(SeaBattle& battle, int step) = 0;
    virtual void Hide() = 0;
};

class CBattleRuns : public BattleTestBase
{
protected:
    void TearDown() override
    {
        CCommandTable::Instance().Clear();
        CEreignisListe::Get().Clear();
        BattleTestBase::TearDown();
    }

    // A fresh world with the player's convoy and, for a town battle, a defended town of two towers; else a
    // computer convoy. An armed player's convoy carries round shot, without which its ships fire no ball.
    static std::uint16_t Setup(CBattleCommandNetGame& net, bool town, bool armed = false)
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
            if (armed)
                Arm(mine);
            slot = World::CreateSeaBattle(mine, 65535, t);
        }
        else
        {
            const std::uint16_t mine = AddConvoy(player, {SCHIFF_FREGATTE, SCHIFF_BRIGG});
            if (armed)
                Arm(mine);
            const std::uint16_t theirs =
                AddConvoy(computer, {SCHIFF_BRIGG, SCHIFF_FLEUTE, SCHIFF_PINASSE}, 520, 510, CONVOY_AI_TRADER);
            slot = World::CreateSeaBattle(mine, theirs, 65535);
        }
        EXPECT_NE(slot, World::None16);
        Battle(slot)->HandleOpeningChoice(player, 1);
        return slot;
    }

    // Every gun port of the convoy's ships gets its cannon, and the convoy round shot for them.
    static void Arm(std::uint16_t convoy)
    {
        CKonvoi* konvoi = World::GetKonvoi(convoy);
        for (std::uint16_t s = konvoi->firstShip; s != 0xFFFF; s = World::GetSchiff(s)->next)
            World::GetSchiff(s)->cannons = CSchiff::TypeValues(World::GetSchiff(s)->type).gunPorts;
        konvoi->AddWeapons(static_cast<std::uint32_t>(BattleShot::Of(BATTLESHOT_ROUND).stock), 500);
        konvoi->RecalcCapacity();
    }

    // The viewed run (no replay) shows the battle through the view and sends what the battle issues through the
    // command stream; the unviewed run has neither view nor scene and gets the recorded stream instead. Both
    // stop at the fight's end or after the steps given; afterStep sees the battle after the start and each step.
    static Outcome Run(bool town, const std::vector<StepCommand>* replay, IBattleView* view, int mostSteps = MostSteps,
                       bool armed = false, const std::function<void(const SeaBattle&, int)>& afterStep = nullptr)
    {
        Outcome out;
        auto net = std::make_unique<CBattleCommandNetGame>();
        const std::uint16_t slot = Setup(*net, town, armed);
        std::unique_ptr<CBattleController> controller;
        std::unique_ptr<CRecordingSounds> sounds;
        SeaBattle& b = *Battle(slot);
        if (replay == nullptr)
        {
            controller = std::make_unique<CBattleController>();
            controller->battle = slot;
            sounds = std::make_unique<CRecordingSounds>();
            view->Show(b);
        }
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
            if (afterStep)
                afterStep(b, step);
            while (fighting() && step < mostSteps)
            {
                ++step;
                if (replay == nullptr)
                    view->BeforeStep(b, step);
                b.RunStep();
                deliver();
                if (afterStep && Battle(slot) == &b)
                    afterStep(b, step);
                SimRandom copy = SimRandom::GetWorld();
                out.draws.push_back(copy.Next());
            }
        }
        catch (const CNotBuiltYet& e)
        {
            ADD_FAILURE() << e.what();
        }
        if (replay == nullptr)
            view->Hide();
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

    // The unviewed replay of a viewed run leaves the same world, and only the commands of the viewing machine's
    // own (its scene's knowledge, and whatever its player ordered) were missing from its stream.
    static void ExpectSameWorld(const Outcome& viewed, const Outcome& unviewed,
                                std::initializer_list<std::uint32_t> viewersOwn = {CmdBattleShipDamage,
                                                                                   CmdBattleTowerPosition})
    {
        EXPECT_EQ(unviewed.steps, viewed.steps);
        EXPECT_EQ(unviewed.issued, Without(viewed.issued, viewersOwn))
            << "only the view's knowledge is the viewing machine's own";
        EXPECT_EQ(unviewed.draws, viewed.draws);
        EXPECT_EQ(unviewed.generator, viewed.generator);
        EXPECT_EQ(unviewed.save, viewed.save);
    }
};
} // namespace NBattleDeterminism
