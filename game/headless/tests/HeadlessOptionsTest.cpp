/*
 * Feeds argument lists to ParseHeadlessOptions and checks its result, the options struct and the
 * error text. The tests pin a contract with two sides: an accepted list writes the fields it names
 * and leaves the rest, while a refused list writes none and fills the error with one line. The
 * usage text from HeadlessUsage is checked last, for the names of the options.
 */
#include "HeadlessOptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(HeadlessOptions, DefaultsStandWithoutArguments)
{
    SHeadlessOptions options;
    options.dataFolder = "data";
    std::string error;
    // An empty list is valid input: it succeeds and leaves the folder set beforehand alone, so a
    // caller can fill in its own default first.
    ASSERT_TRUE(ParseHeadlessOptions({}, options, error));
    EXPECT_EQ(options.dataFolder, "data");
    EXPECT_EQ(options.setup, 0);
    EXPECT_EQ(options.seed, 1u);
    EXPECT_EQ(options.days, 30u);
    EXPECT_EQ(options.speed, 1);
    EXPECT_TRUE(options.saveName.empty());
    EXPECT_TRUE(options.loadName.empty());
    EXPECT_FALSE(options.help);
}

TEST(HeadlessOptions, EveryOptionTakesItsValue)
{
    SHeadlessOptions options;
    std::string error;
    ASSERT_TRUE(ParseHeadlessOptions({"--data", "/tmp/world", "--setup", "15", "--seed", "4294967295", "--days", "0",
                                      "--speed", "2", "--save", "headless"},
                                     options, error))
        << error;
    // The new game's options do not go with --load.
    ASSERT_TRUE(ParseHeadlessOptions({"--load", "older"}, options, error)) << error;
    // The second parse ran on the same struct, so these values also show that a parse resets
    // nothing it was not given.
    EXPECT_EQ(options.dataFolder, "/tmp/world");
    EXPECT_EQ(options.setup, 15);
    EXPECT_EQ(options.seed, 4294967295u);
    EXPECT_EQ(options.days, 0u);
    EXPECT_EQ(options.speed, 2);
    EXPECT_EQ(options.saveName, "headless");
    EXPECT_EQ(options.loadName, "older");
}

TEST(HeadlessOptions, RefusedOptionsSayInOneLineWhatToDoAndChangeNothing)
{
    struct SCase
    {
        std::vector<std::string> arguments;
        const char* named; // what the line must mention
    };
    // Numbers fail just past their range (setup 15 passes, 16 does not; seed 4294967295 fits 32
    // bits, 4294967296 does not) and on trailing or non-decimal characters. In the last case
    // "--days 5" is good but "--seed" lacks its value, so days must still read 30.
    const SCase cases[] = {
        {{"--setup", "16"}, "--setup"},
        {{"--setup", "-1"}, "--setup"},
        {{"--setup", "x"}, "--setup"},
        {{"--seed", "4294967296"}, "--seed"},
        {{"--seed", "0x10"}, "--seed"},
        {{"--days", "12d"}, "--days"},
        {{"--days", "36501"}, "--days"},
        {{"--speed", "3"}, "--speed"},
        {{"--speed", ""}, "--speed"},
        {{"--save", "a/b"}, "--save"},
        {{"--load", ".hidden"}, "--load"},
        {{"--load", "c:x"}, "--load"},
        {{"--data", ""}, "--data"},
        {{"--days"}, "--days"},
        {{"--fast"}, "--fast"},
        {{"30"}, "30"},
        {{"--days", "5", "--seed"}, "--seed"},
    };
    for (const SCase& c : cases)
    {
        SHeadlessOptions options;
        options.dataFolder = "kept";
        std::string error;
        EXPECT_FALSE(ParseHeadlessOptions(c.arguments, options, error)) << c.named;
        EXPECT_NE(error.find(c.named), std::string::npos) << error;
        EXPECT_NE(error.find("--help"), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        // Searching backwards from position 0 can match only at the start, so this tests a prefix.
        EXPECT_EQ(error.rfind("VendralHeadless: ", 0), 0u) << error;
        // A refused line leaves the options as they were, even those given before the fault.
        EXPECT_EQ(options.days, 30u);
        EXPECT_EQ(options.dataFolder, "kept");
    }
}

TEST(HeadlessOptions, HelpIsAsked)
{
    SHeadlessOptions options;
    std::string error;
    ASSERT_TRUE(ParseHeadlessOptions({"--help"}, options, error));
    EXPECT_TRUE(options.help);
    const std::string usage = HeadlessUsage("/data");
    // "/data" is not contained in "--data", so the option's name alone cannot satisfy that search.
    for (const char* option : {"--data", "--setup", "--seed", "--days", "--speed", "--save", "--load", "/data"})
        EXPECT_NE(usage.find(option), std::string::npos) << option;
}
