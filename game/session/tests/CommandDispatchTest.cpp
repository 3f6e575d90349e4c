#include "CommandTable.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
std::vector<CommandType> g_executed;

void Recorder(CommandRecord& record)
{
    g_executed.push_back(record.type);
}

class CommandDispatch : public ::testing::TestWithParam<CommandType>
{
protected:
    void SetUp() override
    {
        g_executed.clear();
        CCommandTable::Instance().Clear();
    }
    void TearDown() override { CCommandTable::Instance().Clear(); }
};
} // namespace

// Every game type gets a handler except the one under test: only handlers that exist may run.
TEST_P(CommandDispatch, TypeWithoutHandlerDoesNothing)
{
    const CommandType type = GetParam();
    for (CommandType t = 0; t < GameCommandTypeCount; ++t)
        if (t != type)
            CCommandTable::Instance().Set(t, &Recorder);
    CommandRecord record{type, 1, 2, 3, 4};
    ExecuteCommand(record);
    EXPECT_TRUE(g_executed.empty());
    EXPECT_EQ(record, (CommandRecord{type, 1, 2, 3, 4}));
}

INSTANTIATE_TEST_SUITE_P(Types, CommandDispatch,
                         ::testing::Values(137u, 0xFFFFu, 0x10000u, 0xFFFFFFFFu, 50u, 51u, 57u, 62u, 76u, 115u, 135u));

TEST(CommandDispatchTable, HandlerRunsForItsTypeOnly)
{
    CCommandTable::Instance().Clear();
    g_executed.clear();
    CCommandTable::Instance().Set(136, &Recorder);
    CCommandTable::Instance().Set(137, &Recorder); // beyond the table: ignored
    for (CommandType t : {0u, 135u, 136u, 137u, 0xFFFFFFFFu})
    {
        CommandRecord record{t, 0, 0, 0, 0};
        ExecuteCommand(record);
    }
    EXPECT_EQ(g_executed, std::vector<CommandType>{136u});
    CCommandTable::Instance().Clear();
}
