#include "Network.h"

#include <gtest/gtest.h>

// The session closes every session with Network_Shutdown, a local one too, where nothing was initialised.
TEST(Network, ShutdownAcceptsNeverHavingBeenInitialised)
{
    ASSERT_FALSE(Network_IsInitialized());
    EXPECT_EQ(Network_Shutdown(), 1u);
    EXPECT_EQ(Network_Shutdown(), 1u);
    EXPECT_FALSE(Network_IsInitialized());
}

TEST(Network, InitialiseAndShutdownTwice)
{
    for (int round = 0; round < 2; ++round)
    {
        EXPECT_EQ(Network_Initialize(), 1u);
        EXPECT_TRUE(Network_IsInitialized());
        EXPECT_EQ(Network_Shutdown(), 1u);
        EXPECT_FALSE(Network_IsInitialized());
    }
}

// Calls of network sessions are not built: they must say so rather than report success.
TEST(Network, UnbuiltCallsFailClearly)
{
    NetworkSession session = reinterpret_cast<NetworkSession>(1);
    EXPECT_EQ(Network_InitializeCom(1, 1, 1, &session), NETWORK_ERROR_NOT_BUILT);
    EXPECT_EQ(session, nullptr);
    std::int32_t n = -1;
    EXPECT_EQ(Network_SendMessage(nullptr, "x", 1, nullptr, &n), NETWORK_ERROR_NOT_BUILT);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(Network_ReceiveMessage(nullptr, nullptr, 0, nullptr, &n), NETWORK_ERROR_NOT_BUILT);
    EXPECT_EQ(Network_StartGame(nullptr, nullptr, 92, 18592, 18595), NETWORK_ERROR_NOT_BUILT);
}
