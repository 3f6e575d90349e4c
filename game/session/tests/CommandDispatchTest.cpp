/*
 * Checks how ExecuteCommand finds a handler through the command table, and which types the game's
 * own registration leaves without one. Recorder fills the slots and notes each type it is run for
 * in g_dispatchExecuted. The table is a single instance shared by the tests, as is that list, so
 * both are emptied before a test relies on them, and the table again afterwards.
 */
#include "CommandTable.h"
#include "GameCommands.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
std::vector<CommandType> g_dispatchExecuted;

void Recorder(CommandRecord& record)
{
    g_dispatchExecuted.push_back(record.type);
}

class CommandDispatch : public ::testing::TestWithParam<CommandType>
{
protected:
    void SetUp() override
    {
        g_dispatchExecuted.clear();
        CCommandTable::Instance().Clear();
    }
    void TearDown() override { CCommandTable::Instance().Clear(); }
};
} // namespace

// Every game type gets a handler except the one under test: only handlers that exist may run.
TEST_P(CommandDispatch, TypeWithoutHandlerDoesNothing)
{
    const CommandType type = GetParam();
    // A type beyond the table leaves every slot filled, so an index cut short would show: 0x10000
    // taken as 16 bits is 0 and would run Recorder.
    for (CommandType t = 0; t < GameCommandTypeCount; ++t)
        if (t != type)
            CCommandTable::Instance().Set(t, &Recorder);
    CommandRecord record{type, 1, 2, 3, 4};
    ExecuteCommand(record);
    EXPECT_TRUE(g_dispatchExecuted.empty());
    EXPECT_EQ(record, (CommandRecord{type, 1, 2, 3, 4}));
}

INSTANTIATE_TEST_SUITE_P(Types, CommandDispatch,
                         ::testing::Values(137u, 0xFFFFu, 0x10000u, 0xFFFFFFFFu, 50u, 51u, 57u, 62u, 76u, 116u, 135u));

TEST(CommandDispatchTable, HandlerRunsForItsTypeOnly)
{
    CCommandTable::Instance().Clear();
    g_dispatchExecuted.clear();
    CCommandTable::Instance().Set(136, &Recorder);
    CCommandTable::Instance().Set(137, &Recorder); // beyond the table: ignored
    for (CommandType t : {0u, 135u, 136u, 137u, 0xFFFFFFFFu})
    {
        CommandRecord record{t, 0, 0, 0, 0};
        ExecuteCommand(record);
    }
    EXPECT_EQ(g_dispatchExecuted, std::vector<CommandType>{136u});
    CCommandTable::Instance().Clear();
}

namespace
{
// The types that have no handler by design.
struct TypeRange
{
    CommandType first, last;
};
// Both ends count. The ranges must ascend without overlap, because their expansion is compared
// with the empty slots in counting order. They give 2 + 1 + 1 + 1 + 19 = 24 types.
constexpr TypeRange TypesWithoutHandler[] = {
    {50, 51}, {57, 57}, {62, 62}, {76, 76}, {117, 135},
};
} // namespace

TEST(CommandDispatchTable, TheTypesWithoutHandlerAreTheListedOnes)
{
    CCommandTable::Instance().Clear();
    RegisterGameCommands(CCommandTable::Instance());
    std::vector<CommandType> listed;
    for (const TypeRange& range : TypesWithoutHandler)
        for (CommandType t = range.first; t <= range.last; ++t)
            listed.push_back(t);
    std::vector<CommandType> without;
    for (CommandType t = 0; t < GameCommandTypeCount; ++t)
        if (CCommandTable::Instance().Get(t) == nullptr)
            without.push_back(t);
    EXPECT_EQ(without, listed);
    // The types that do nothing by design run an empty handler.
    for (CommandType t : {60u, 61u, 63u, 70u, 83u, 113u, 114u})
        EXPECT_NE(CCommandTable::Instance().Get(t), nullptr) << t;
    CCommandTable::Instance().Clear();
}
