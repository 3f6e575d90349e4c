/*
 * Checks how CExeptInfo stores its two texts and that it can be thrown and caught as a copy.
 */
#include "ExeptInfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

// Both texts are cut to 31 characters and a terminator, and a missing text is empty.
TEST(ExeptInfoTest, TextsAreCutAndTerminated)
{
    const std::string forty(40, 'x');
    const CExeptInfo e("Simulation\\Welt", forty.c_str());
    // Fifteen characters fit under the limit, so this text comes back whole.
    EXPECT_STREQ(e.GetSourceFile(), "Simulation\\Welt");
    EXPECT_EQ(std::strlen(e.GetMessage()), 31u);
    EXPECT_EQ(std::string(e.GetMessage()), forty.substr(0, 31));

    const CExeptInfo empty(nullptr, nullptr);
    EXPECT_STREQ(empty.GetSourceFile(), "");
    EXPECT_STREQ(empty.GetMessage(), "");
}

TEST(ExeptInfoTest, IsThrownAndCaughtByValue)
{
    try
    {
        throw CExeptInfo("Simulation\\Konvoi", "Konvois");
    }
    catch (CExeptInfo e)
    {
        EXPECT_STREQ(e.GetMessage(), "Konvois");
        return;
    }
    // The handler returns, so this line runs only if nothing was thrown.
    FAIL() << "not caught by value";
}
