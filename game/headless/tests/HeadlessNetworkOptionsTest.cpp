/*
 * Checks how the command line's network options are parsed, without starting a game. Accepted
 * values must arrive split and converted in the options structure, refused ones must give a usable
 * message and leave the checked fields at their defaults, and the help text must mention each of
 * the four options.
 */
#include "HeadlessOptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(HeadlessNetworkOptions, HostJoinNameAndTraceTakeTheirValues)
{
    SHeadlessOptions hosting;
    std::string error;
    // Eight players is the upper limit, as 9 is among the refused values below. The name is split
    // at its comma into first name and house name.
    ASSERT_TRUE(ParseHeadlessOptions({"--host", "8", "--name", "Jan,Vendral", "--trace", "/tmp/host.txt"}, hosting,
                                     error))
        << error;
    EXPECT_EQ(hosting.hostPlayers, 8);
    EXPECT_TRUE(hosting.joinAddress.empty());
    EXPECT_EQ(hosting.firstName, "Jan");
    EXPECT_EQ(hosting.houseName, "Vendral");
    EXPECT_EQ(hosting.traceFile, "/tmp/host.txt");

    SHeadlessOptions joining;
    // 65535 is the highest port that fits 16 bits; 65536 and 0 are refused below.
    ASSERT_TRUE(ParseHeadlessOptions({"--join", "127.0.0.1:65535", "--days", "40"}, joining, error)) << error;
    EXPECT_EQ(joining.hostPlayers, 0);
    EXPECT_EQ(joining.joinAddress, "127.0.0.1");
    EXPECT_EQ(joining.joinPort, 65535);
    EXPECT_EQ(joining.days, 40u);
    EXPECT_TRUE(joining.firstName.empty());
    EXPECT_TRUE(joining.traceFile.empty());
}

TEST(HeadlessNetworkOptions, RefusedValuesSayWhatToDoAndChangeNothing)
{
    struct SCase
    {
        std::vector<std::string> arguments;
        // Text the error must contain. When --host and --join clash it is the one given later; a
        // clash with --load names --load in either order.
        const char* named;
    };
    const SCase cases[] = {
        {{"--host", "1"}, "--host"},
        {{"--host", "9"}, "--host"},
        {{"--host", "two"}, "--host"},
        {{"--host"}, "--host"},
        {{"--join", "127.0.0.1"}, "--join"},
        {{"--join", "127.0.0.1:0"}, "--join"},
        {{"--join", "127.0.0.1:65536"}, "--join"},
        {{"--join", "127.0.0:47624"}, "--join"},
        {{"--join", "127.0.0.256:47624"}, "--join"},
        {{"--join", "127..0.1:47624"}, "--join"},
        {{"--join", "localhost:47624"}, "--join"},
        {{"--join", ":47624"}, "--join"},
        {{"--name", "Jan"}, "--name"},
        {{"--name", ",Vendral"}, "--name"},
        {{"--name", "Jan,"}, "--name"},
        {{"--name", "Jan,Van,Dral"}, "--name"},
        {{"--trace", ""}, "--trace"},
        {{"--host", "2", "--join", "127.0.0.1:47624"}, "--join"},
        {{"--join", "127.0.0.1:47624", "--host", "2"}, "--host"},
        {{"--host", "2", "--load", "saved"}, "--load"},
        {{"--load", "saved", "--join", "127.0.0.1:47624"}, "--load"},
    };
    for (const SCase& c : cases)
    {
        SHeadlessOptions options;
        std::string error;
        EXPECT_FALSE(ParseHeadlessOptions(c.arguments, options, error)) << c.arguments[0];
        EXPECT_NE(error.find(c.named), std::string::npos) << error;
        // The program adds the line end itself when it prints the error.
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        EXPECT_EQ(error.rfind("VendralHeadless: ", 0), 0u) << error;
        // In "--host 2 --join ..." the 2 is fine by itself, yet hostPlayers must still be 0 after
        // the refusal: no half-read command line may reach the caller.
        EXPECT_EQ(options.hostPlayers, 0);
        EXPECT_TRUE(options.joinAddress.empty());
        EXPECT_EQ(options.joinPort, 0);
        EXPECT_TRUE(options.firstName.empty());
        EXPECT_TRUE(options.traceFile.empty());
    }
}

TEST(HeadlessNetworkOptions, HelpListsThem)
{
    const std::string usage = HeadlessUsage("/data");
    for (const char* option : {"--host", "--join", "--name", "--trace"})
        EXPECT_NE(usage.find(option), std::string::npos) << option;
}
