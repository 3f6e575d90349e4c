/*
 * Assembles short mission programs, lets the interpreter run them and checks the variables, stop
 * position or early end they leave. Code without event logic goes through Run, which registers a
 * program under a fresh id, starts it and hands back the live instance, or null when it ended.
 * Where event entry and main code interact, a test assembles both parts itself and adds the
 * program before starting it. The random test also sets the world's generator and clock, which the
 * opcodes read. The fixed-point helpers are checked at the end without a fixture.
 */
#include "GameTime.h"
#include "MissionOpcodes.h"
#include "MissionTestSupport.h"
#include "NPC.h"
#include "SimRandom.h"

#include <optional>
#include <set>
#include <string>

#include <cmath>
#include <limits>

namespace
{
// The ends of the 32-bit range feed the wrapping rows: Max + 1 has to give Min, while Min / -1 and
// the negation of Min both have to stay Min. Plain signed C++ arithmetic leaves these results
// undefined.
constexpr std::int32_t Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t Max = std::numeric_limits<std::int32_t>::max();

// One row of the opcode table. A row reports through variable 20, and an empty result differs from
// 0: empty means the instance is gone, 0 may mean that a jump skipped the write.
struct VmCase
{
    // Printed with a failure, because the rows share one loop and a line number would not tell
    // them apart.
    const char* name;
    std::vector<std::pair<std::uint32_t, std::vector<MissionOperand>>> code;
    // Variable 20 after the main code has run to its wait, or none when the instance aborted.
    std::optional<std::int32_t> result;
};
} // namespace

class MissionVmTest : public MissionTest
{
protected:
    // Runs the code as a new instance's main code, followed by a wait; the instance, or none when it ended.
    MissionInstance* Run(const std::vector<std::pair<std::uint32_t, std::vector<MissionOperand>>>& code,
                         std::uint32_t variables = 24)
    {
        // A fresh id per call lets one test run several programs side by side without reusing an
        // id already added.
        CMissionAssembler p = Program(++m_id);
        // With the default of 24 the valid indexes are 0 to 23, which the rows on Var(24) and
        // result 24 rely on.
        p.Variables(variables);
        for (const auto& [op, operands] : code)
            p.Op(op, operands);
        // Rows may jump to this label although their own code does not define it. It is added
        // after the row's code, so a jump to "last" skips whatever the row still holds.
        p.Label("last").Op(9);
        Add(p);
        const std::uint16_t slot = handler.StartMission(0, 255, static_cast<std::uint16_t>(m_id));
        // Null covers two cases: no slot was given, or a slot was given but the main code ended at
        // once, so At finds nothing there.
        return slot == 65535 ? nullptr : At(slot);
    }

    // The first program gets 101, clear of the ids 50 to 54 that tests below give to their own
    // programs.
    std::uint32_t m_id = 100;
};

// Opcode 0 takes left value, comparison kind, right value and result index; kinds 0 to 5 are less,
// greater, equal, less or equal, greater or equal and not equal. A result operand is the plain
// number of a variable, so Imm(20) names variable 20 as the target while Var(20) would read it.
TEST_F(MissionVmTest, ControlFlowAndArithmetic)
{
    // Opcode 8 adds its first two operands to an index. 21 + 1 with a third operand of 1 reads
    // variable 22, which holds 44; 21 + 2 with 0 gives the index 23 itself. 20 + 4 is outside the
    // 24 variables and aborts, and so does -1, which is huge when compared unsigned. The multiply
    // row forms 0x100010000, of which the low 32 bits are 0x10000.
    const VmCase cases[] = {
        {"less", {{0, {Imm(-1), Imm(0), Imm(1), Imm(20)}}}, 1},
        {"not less", {{0, {Imm(1), Imm(0), Imm(1), Imm(20)}}}, 0},
        {"greater", {{0, {Imm(2), Imm(1), Imm(1), Imm(20)}}}, 1},
        {"equal", {{0, {Imm(7), Imm(2), Imm(7), Imm(20)}}}, 1},
        {"less or equal", {{0, {Imm(7), Imm(3), Imm(7), Imm(20)}}}, 1},
        {"greater or equal", {{0, {Imm(6), Imm(4), Imm(7), Imm(20)}}}, 0},
        {"not equal", {{0, {Imm(6), Imm(5), Imm(7), Imm(20)}}}, 1},
        {"signed compare", {{0, {Imm(Min), Imm(0), Imm(0), Imm(20)}}}, 1},
        {"kind 6 aborts", {{0, {Imm(1), Imm(6), Imm(1), Imm(20)}}}, std::nullopt},
        {"move", {{2, {Imm(-5), Imm(20)}}}, -5},
        {"add wraps", {{3, {Imm(Max), Imm(1), Imm(20)}}}, Min},
        {"subtract", {{4, {Imm(3), Imm(10), Imm(20)}}}, -7},
        {"multiply keeps the low bits", {{5, {Imm(0x10000), Imm(0x10001), Imm(20)}}}, 0x10000},
        {"divide truncates", {{6, {Imm(-7), Imm(2), Imm(20)}}}, -3},
        {"divide by zero", {{6, {Imm(9), Imm(0), Imm(20)}}}, 0},
        {"divide wraps", {{6, {Imm(Min), Imm(-1), Imm(20)}}}, Min},
        {"negate", {{7, {Imm(Min), Imm(20)}}}, Min},
        {"element value", {{2, {Imm(44), Imm(22)}}, {8, {Imm(21), Imm(1), Imm(1), Imm(20)}}}, 44},
        {"element index", {{8, {Imm(21), Imm(2), Imm(0), Imm(20)}}}, 23},
        {"element past the variables", {{8, {Imm(20), Imm(4), Imm(1), Imm(20)}}}, std::nullopt},
        {"element compares unsigned", {{8, {Imm(-1), Imm(0), Imm(1), Imm(20)}}}, std::nullopt},
        {"or", {{13, {Imm(0), Imm(5), Imm(20)}}}, 1},
        {"or of zeros", {{13, {Imm(0), Imm(0), Imm(20)}}}, 0},
        {"and", {{14, {Imm(3), Imm(0), Imm(20)}}}, 0},
        {"and of ones", {{14, {Imm(3), Imm(-1), Imm(20)}}}, 1},
        {"jump", {{1, {To("last")}}, {2, {Imm(9), Imm(20)}}}, 0},
        {"jump past the end", {{1, {Imm(99)}}}, std::nullopt},
        {"jump negative", {{1, {Imm(-1)}}}, std::nullopt},
        {"jump if zero taken", {{10, {Imm(0), To("last")}}, {2, {Imm(9), Imm(20)}}}, 0},
        {"jump if zero not taken", {{10, {Imm(1), To("last")}}, {2, {Imm(9), Imm(20)}}}, 9},
        {"jump if zero checks an untaken target", {{10, {Imm(1), Imm(99)}}}, std::nullopt},
        {"variable operand", {{2, {Imm(12), Imm(21)}}, {3, {Var(21), Var(21), Imm(20)}}}, 24},
        {"variable equal to the count", {{2, {Var(24), Imm(20)}}}, std::nullopt},
        {"negative variable", {{2, {Var(-1), Imm(20)}}}, std::nullopt},
        {"result past the variables", {{2, {Imm(1), Imm(24)}}}, std::nullopt},
        {"negative result index", {{2, {Imm(1), Imm(-3)}}}, std::nullopt},
        {"invalid range", {{15, {}}}, std::nullopt},
        {"invalid range end", {{99, {}}}, std::nullopt},
        {"invalid 108", {{108, {}}}, std::nullopt},
        {"invalid 109", {{109, {}}}, std::nullopt},
        {"invalid 110", {{110, {}}}, std::nullopt},
        {"invalid 112", {{112, {}}}, std::nullopt},
        {"invalid 117", {{117, {}}}, std::nullopt},
        {"invalid 130", {{130, {}}}, std::nullopt},
        {"above 411", {{412, {}}}, std::nullopt},
        {"no-ops", {{122, {}}, {232, {}}, {261, {}}, {123, {Imm(1), Imm(2), Imm(3)}}, {2, {Imm(3), Imm(20)}}}, 3},
        {"random range 0", {{104, {Imm(0), Imm(20)}}}, 0},
        {"local random range 0", {{106, {Imm(0), Imm(20)}}}, 0},
        {"square root", {{212, {Imm(99), Imm(20)}}}, 9},
        {"square root of a large value", {{212, {Imm(-1), Imm(20)}}}, 65535},
        {"square root of a square", {{212, {Imm(144), Imm(20)}}}, 12},
    };
    for (const VmCase& c : cases)
    {
        MissionInstance* instance = Run(c.code);
        // Survival is compared before the value, so neither the instance nor the optional is read
        // when it is empty. The assertion leaves the test at the first row that differs.
        ASSERT_EQ(instance != nullptr, c.result.has_value()) << c.name;
        if (instance != nullptr)
        {
            EXPECT_EQ(instance->variables[20], *c.result) << c.name;
        }
    }
}

// The stored position already points behind the wait, so it equals the instruction count. Entering
// the interpreter again returns the same position and runs nothing, which is why variable 20 stays
// 1.
TEST_F(MissionVmTest, WaitAsTheLastInstructionWaitsForEver)
{
    MissionInstance* instance = Run({{2, {Imm(1), Imm(20)}}});
    ASSERT_NE(instance, nullptr);
    const std::uint32_t count = static_cast<std::uint32_t>(instance->GetProgram()->instructions.size());
    EXPECT_EQ(instance->currentInstruction, count);
    EXPECT_EQ(instance->MissionScriptInterpreter(), count);
    EXPECT_EQ(instance->variables[20], 1);
}

TEST_F(MissionVmTest, EndRunsEntry9OnlyWithASlot)
{
    CMissionAssembler p;
    p.Id(50).Event("event").Main("main");
    // Variable 3 holds the code of the entry being run. Only for 9 does this code go on to count
    // in variable 22; any other code jumps to the wait.
    p.Label("event").Op(0, {Var(3), Imm(2), Imm(9), Imm(21)}).Op(10, {Var(21), To("wait")});
    p.Op(3, {Var(22), Imm(1), Imm(22)}).Label("wait").Op(9);
    p.Label("main").Op(11);
    Add(p);
    const std::uint16_t slot = handler.StartMission(0, 255, 50);
    EXPECT_EQ(slot, 0) << "the start returns the slot though the main code ended";
    EXPECT_EQ(At(slot), nullptr);

    // Instances outside the handler are run directly, because their variables can still be read
    // after the end. The one in the handler is gone by then.
    MissionInstance trial;
    ASSERT_TRUE(trial.Start(0, -1, 50, nullptr, false));
    EXPECT_EQ(trial.MissionScriptInterpreter(), MissionInstance::Ended);
    EXPECT_EQ(trial.variables[22], 0) << "no slot: no mission-ends entry";

    MissionInstance slotted;
    ASSERT_TRUE(slotted.Start(0, -1, 50, nullptr, false));
    // Setting a slot number by hand is the only difference from the trial above, so the extra
    // count in variable 22 comes from the slot alone.
    slotted.slotId = 7;
    EXPECT_EQ(slotted.MissionScriptInterpreter(), MissionInstance::Ended);
    EXPECT_EQ(slotted.variables[22], 1) << "entry 9 ran once";
}

TEST_F(MissionVmTest, CallEntryRunsOnlyTheEventCode)
{
    // The event code counts its runs in variable 21; the main code calls entry 40 and then counts in 22.
    CMissionAssembler p;
    p.Id(51).Event("event").Main("main");
    p.Label("event").Op(3, {Var(21), Imm(1), Imm(21)}).Op(2, {Var(3), Imm(23)}).Op(9);
    // The stretch after the first wait adds 10. Had the called entry resumed the main code,
    // variable 22 would hold more than 1.
    p.Label("main").Op(12, {Imm(40)}).Op(3, {Var(22), Imm(1), Imm(22)}).Op(9).Op(3, {Var(22), Imm(10), Imm(22)}).Op(9);
    Add(p);
    const std::uint16_t slot = handler.StartMission(0, 255, 51);
    MissionInstance* instance = At(slot);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->variables[21], 2) << "the start entry and the called entry";
    EXPECT_EQ(instance->variables[23], 40);
    EXPECT_EQ(instance->variables[3], 40) << "variable 3 keeps the called code";
    EXPECT_EQ(instance->variables[22], 1) << "the called entry did not resume the main code";
}

TEST_F(MissionVmTest, AnEventDuringAnEntryRunsOnlyTheEventCode)
{
    // The event code sends the instance an event through opcode 12 once; the nested entry may not resume main.
    CMissionAssembler p;
    p.Id(52).Event("event").Main("main");
    // Every entry counts in variable 21. Only code 8 goes on to opcode 12; the nested entry
    // arrives with 77, jumps to the end and so cannot nest again.
    p.Label("event").Op(3, {Var(21), Imm(1), Imm(21)}).Op(0, {Var(3), Imm(2), Imm(8), Imm(20)});
    p.Op(10, {Var(20), To("done")}).Op(12, {Imm(77)}).Label("done").Op(9);
    // The first resume adds 1 and a second one would add 100, so a wrongly resumed main code shows
    // as 101.
    p.Label("main").Op(9).Op(3, {Var(22), Imm(1), Imm(22)}).Op(9).Op(3, {Var(22), Imm(100), Imm(22)}).Op(9);
    Add(p);
    const std::uint16_t slot = handler.StartMission(0, 255, 52);
    ASSERT_NE(At(slot), nullptr);
    // The first word selects the kind; the next two arrive in variables 4 and 5, as checked below.
    MissionEvent event;
    event.words[0] = MissionEvent::KindWorldEvent;
    event.words[1] = 0x8;
    event.words[2] = 1234;
    handler.SendEvent(slot, event);
    MissionInstance* instance = At(slot);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->variables[21], 3) << "start, the event and the nested entry";
    EXPECT_EQ(instance->variables[22], 1) << "only the outermost entry resumed the main code";
    EXPECT_EQ(instance->variables[4], 0x8);
    EXPECT_EQ(instance->variables[5], 1234);
    // Nested entries have to undo their own mark on the way out, so nothing is left once the event
    // is done.
    EXPECT_EQ(instance->busy, 0);
}

TEST_F(MissionVmTest, EndlessProgramsEndInsteadOfHangingTheTick)
{
    // A self-jump without a wait, and a call that calls itself, both inside the main code.
    MissionInstance* loop = Run({{1, {To("main")}}});
    EXPECT_EQ(loop, nullptr) << "the budget ended the loop";

    CMissionAssembler p;
    p.Id(53).Event("event").Main("main");
    // Entry code 3 ends at once. Any other code jumps to "call", which enters code 1 again, so the
    // call in the main code recurses until the nesting limit ends the instance.
    p.Label("event").Op(0, {Var(3), Imm(2), Imm(3), Imm(20)}).Op(10, {Var(20), To("call")}).Op(9);
    p.Label("call").Op(12, {Imm(1)}).Op(9);
    p.Label("main").Op(12, {Imm(1)}).Op(9);
    Add(p);
    EXPECT_EQ(At(handler.StartMission(0, 255, 53)), nullptr) << "nesting ended the recursion";
    EXPECT_EQ(handler.GetRunningInstances(), 0);

    // The world tick goes on with an instance that loops in its daily event.
    CMissionAssembler daily;
    daily.Id(54).Event("event").Main("main");
    // Entries other than 8 end at once, which lets the instance start and wait normally. Only the
    // world event reaches the self-jump.
    daily.Label("event").Op(0, {Var(3), Imm(2), Imm(8), Imm(20)}).Op(10, {Var(20), To("done")});
    daily.Label("spin").Op(1, {To("spin")});
    daily.Label("done").Op(9);
    daily.Label("main").Op(9);
    Add(daily);
    const std::uint16_t slot = handler.StartMission(0, 255, 54);
    ASSERT_NE(At(slot), nullptr);
    // The flag signs the instance up for daily events; the tick below then covers more than a
    // whole day, so one falls due.
    World::SetEntityFlags(EVENT_DAILY_FLAG, slot);
    World::Tick(World::GetGameTime() + TicksPerDay + 1, 0, 0);
    EXPECT_EQ(At(slot), nullptr) << "the daily event reached the instance, which ran out of budget";
}

TEST_F(MissionVmTest, ASmallerBudgetEndsALoopThatTheGameBudgetLetsFinish)
{
    // Forty rounds of a three-instruction loop, then the wait: 121 instructions in all.
    const std::vector<std::pair<std::uint32_t, std::vector<MissionOperand>>> rounds = {
        {3, {Var(21), Imm(1), Imm(21)}},
        {0, {Var(21), Imm(2), Imm(40), Imm(22)}},
        {10, {Var(22), To("main")}},
    };
    // The loop needs 40 * 3 = 120 instructions and the closing wait is number 121. A budget of 121
    // is therefore just enough and 120 ends the instance.
    const struct
    {
        std::int64_t budget;
        bool ends;
    } cases[] = {{MissionInstance::InstructionBudget, false}, {200, false}, {121, false}, {120, true}, {1, true}};
    for (const auto& c : cases)
    {
        // The budget is shared by all instances and the main code runs during the start, so it has
        // to be set before Run. The setter returns the former value, which is put back at once for
        // the next round.
        const std::int64_t previous = MissionInstance::SetInstructionBudget(c.budget);
        MissionInstance* instance = Run(rounds);
        MissionInstance::SetInstructionBudget(previous);
        EXPECT_EQ(instance == nullptr, c.ends) << "budget " << c.budget;
        if (instance != nullptr)
        {
            EXPECT_EQ(instance->variables[21], 40) << "budget " << c.budget;
        }
    }
    EXPECT_EQ(MissionInstance::SetInstructionBudget(MissionInstance::InstructionBudget),
              MissionInstance::InstructionBudget);
}

TEST_F(MissionVmTest, RandomSources)
{
    // The copy starts from the same seed, so it predicts the opcode's draws: 104 takes the next
    // world number modulo the range, and the second call takes the one after it.
    SimRandom::GetWorld().Seed(77);
    SimRandom copy;
    copy.Seed(77);
    MissionInstance* world = Run({{104, {Imm(1000), Imm(20)}}, {104, {Imm(1000), Imm(21)}}});
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(world->variables[20], static_cast<std::int32_t>(copy.Next() % 1000));
    EXPECT_EQ(world->variables[21], static_cast<std::int32_t>(copy.Next() % 1000));

    // Opcode 106 seeds a generator from the game time instead of using the world's, so two
    // instances started at the same time get the same first number.
    World::SetGameTime(5000);
    SimRandom local;
    local.Seed(5000);
    const std::int32_t first = static_cast<std::int32_t>(local.Next() % 97);
    MissionInstance* a = Run({{106, {Imm(97), Imm(20)}}});
    MissionInstance* b = Run({{106, {Imm(97), Imm(20)}}});
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->variables[20], first);
    EXPECT_EQ(b->variables[20], first) << "the same game time gives the same sequence";

    const std::uint16_t person = World::AddNPC();
    ASSERT_NE(World::GetNPC(person), nullptr);
    World::GetNPC(person)->seed = 4242;
    SimRandom fresh;
    fresh.Seed(4242);
    const std::int32_t stable = static_cast<std::int32_t>(fresh.Next() % 50);
    // Opcode 105 starts afresh from the person's seed on each call, so repeating it gives the same
    // value. Variable 22 is preset to -9 to show that an index equal to the table size, or -1,
    // writes nothing and lets the program go on.
    MissionInstance* p1 = Run({{105, {Imm(person), Imm(50), Imm(20)}}, {105, {Imm(person), Imm(50), Imm(21)}},
                               {2, {Imm(-9), Imm(22)}}, {105, {Imm(World::GetNPCTableSize()), Imm(50), Imm(22)}},
                               {105, {Imm(-1), Imm(50), Imm(22)}}});
    ASSERT_NE(p1, nullptr);
    EXPECT_EQ(p1->variables[20], stable);
    EXPECT_EQ(p1->variables[21], stable) << "a stable value per person";
    EXPECT_EQ(p1->variables[22], -9) << "no such person: unchanged";
}

TEST_F(MissionVmTest, EveryOpcodeOfTheSetHasItsRow)
{
    // The interpreter runs these itself; every other opcode from 100 to 411 belongs to a family.
    const std::set<std::uint32_t> core = {104, 105, 106, 108, 109, 110, 112, 117, 122, 123, 130, 212, 232, 261};
    const std::int32_t zeros[27] = {};
    for (std::uint32_t op = 100; op <= 411; ++op)
    {
        if (core.count(op) != 0)
            continue;
        // A scratch instance of no slot, so that no row can end the one that asks.
        MissionInstance scratch;
        // Zero operands may name variable 0 as target, so the instance needs variables even though
        // no program was started on it.
        scratch.variables.assign(32, 0);
        // Any outcome but Unknown passes: a row that refuses zero operands still exists.
        const NMissionOpcodes::Outcome outcome = NMissionOpcodes::DispatchFamilies(op, {scratch, zeros});
        EXPECT_NE(outcome, NMissionOpcodes::Outcome::Unknown) << "opcode " << op;
    }
}

TEST(MissionFixedTest, Helpers)
{
    using namespace NMissionFixed;
    struct Row
    {
        const char* name;
        std::int32_t got;
        std::int32_t want;
    };
    // Values carry 16 fraction bits, so 0x10000 is 1. FromInt16(0x1FFFF) keeps 0xFFFF, which is
    // -1, and gives -0x10000. Rounding differs by helper: -65536 / 3 is cut toward zero to -21845,
    // while Multiply of -1 by one half rounds down to -1.
    const Row rows[] = {
        {"from int16", FromInt16(3), 3 << 16},
        {"from int16 takes the low half signed", FromInt16(0x1FFFF), -(1 << 16)},
        {"ratio", Ratio(1, 4), 0x4000},
        {"ratio truncates toward zero", Ratio(-1, 3), -21845},
        {"ratio by zero", Ratio(5, 0), 0},
        {"divide", Divide(3 << 16, 2 << 16), 0x18000},
        {"divide negative", Divide(-(1 << 16), 3 << 16), -21845},
        {"divide by integer", DivideByInt(-7, 2), -3},
        {"divide by integer 0", DivideByInt(7, 0), 0},
        {"multiply", Multiply(0x18000, 0x20000), 0x30000},
        {"multiply rounds down", Multiply(-1, 0x8000), -1},
        {"add integer", AddInt(0x8000, 2), 0x28000},
        {"8.8 out", From88(static_cast<std::int16_t>(0x0180)), 0x18000},
        {"8.8 in", To88(-0x18000), static_cast<std::int16_t>(-0x180)},
    };
    for (const Row& r : rows)
        EXPECT_EQ(r.got, r.want) << r.name;
    // The values sit around perfect squares, where an error of one would show: 15, 16, 17 and
    // 4294836225, which is 65535 squared. A double holds every 32-bit integer exactly, so it can
    // serve as reference.
    for (std::uint32_t v : {0u, 1u, 2u, 3u, 4u, 15u, 16u, 17u, 65535u, 4294836225u, 4294967295u})
        EXPECT_EQ(MissionSquareRoot(v), static_cast<std::uint32_t>(std::floor(std::sqrt(static_cast<double>(v)))))
            << v;
}
