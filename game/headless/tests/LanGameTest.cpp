#include "ProgramRun.h"

#include "ByteReader.h"
#include "LzBlockPacker.h"
#include "NetTestPeers.h"
#include "SaveGameInfo.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

// Two programs, each a machine of its own, play one LAN game over 127.0.0.1: the host starts it, the client
// plays its own house in the host's stream, and both must hold the same world at the end.
namespace
{
namespace fs = std::filesystem;

std::size_t CountLines(const std::string& text, const std::regex& pattern)
{
    std::size_t count = 0;
    for (const std::string& line : Lines(text))
        count += std::regex_search(line, pattern) ? 1 : 0;
    return count;
}

// The sections of the world's owners in a save game: what follows the version, the information block (which
// holds this machine's own player and names) and the six timing words (the play time is this machine's own).
std::vector<std::uint8_t> WorldSections(const fs::path& file)
{
    const std::string packed = ReadProgramFile(file);
    std::vector<std::uint8_t> image;
    if (!LzBlockPacker().UnpackAll(packed.data(), packed.size(), image))
    {
        ADD_FAILURE() << "no save game in " << file;
        return {};
    }
    CByteReader in(image);
    const std::uint32_t version = in.U32();
    SaveGameInfo info;
    info.Parse(in, version, 1);
    in.Skip(24);
    return in.Bytes(in.Remaining());
}

struct SMachine
{
    SProgramRun run;
    std::string trace;
    std::vector<std::uint8_t> world;
};

class LanGame : public ::testing::Test
{
protected:
    LanGame() : m_folder("lan_game"), m_gamePort(FreeUdpPort()), m_searchPort(FreeUdpPort())
    {
        while (m_searchPort == m_gamePort)
            m_searchPort = FreeUdpPort();
        // Both machines read these settings.
        m_registry = "VENDRAL_REGISTRY=" +
                     m_folder.Write("registry.ini", LocalNetworkSettings(m_gamePort, m_searchPort, 5000)).string();
        fs::create_directories(Folder("host"));
        fs::create_directories(Folder("client"));
    }

    fs::path Folder(const char* machine) const { return m_folder.Path() / machine; }

    pid_t StartHost(std::uint32_t days)
    {
        const pid_t pid = StartHeadlessProgram({"--host", "2", "--days", std::to_string(days), "--trace", "trace.txt",
                                                "--save", "lan", "--name", "Hanna,Hostede"},
                                               Folder("host"), {m_registry});
        // The host prints its port once it listens; a join before that would find nobody.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (ReadProgramFile(Folder("host") / "program.out").find("hosting a game") == std::string::npos &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return pid;
    }

    pid_t StartClient(const char* machine, const std::vector<std::string>& clientEnvironment = {})
    {
        std::vector<std::string> environment = clientEnvironment;
        environment.push_back(m_registry);
        fs::create_directories(Folder(machine));
        return StartHeadlessProgram({"--join", "127.0.0.1:" + std::to_string(m_gamePort), "--trace", "trace.txt",
                                     "--save", "lan", "--name", "Kai,Kommer"},
                                    Folder(machine), environment);
    }

    // A host of two players for the given days and a client that joins it once the host says where it is.
    void Play(std::uint32_t days, const std::vector<std::string>& clientEnvironment, SMachine& host, SMachine& client)
    {
        const pid_t hostPid = StartHost(days);
        ASSERT_GT(hostPid, 0);
        const pid_t clientPid = StartClient("client", clientEnvironment);
        ASSERT_GT(clientPid, 0);
        host.run = WaitHeadlessProgram(hostPid, Folder("host"));
        client.run = WaitHeadlessProgram(clientPid, Folder("client"));
        for (auto [machine, name] : {std::pair<SMachine*, const char*>{&host, "host"}, {&client, "client"}})
        {
            machine->trace = ReadProgramFile(Folder(name) / "trace.txt");
            if (machine->run.exitCode == 0)
                machine->world = WorldSections(Folder(name) / "Save" / "lan.brq");
        }
    }

    static std::string EndTick(const std::string& trace)
    {
        std::smatch match;
        const std::regex ended("the LAN game ended at tick ([0-9]+)");
        return std::regex_search(trace, match, ended) ? match[1].str() : std::string();
    }

    CTempFolder m_folder;
    std::uint16_t m_gamePort;
    std::uint16_t m_searchPort;
    std::string m_registry;
};
} // namespace

TEST_F(LanGame, HostAndClientPlayFortyDaysIntoTheSameWorld)
{
    SMachine host, client;
    Play(40, {}, host, client);
    ASSERT_EQ(host.run.exitCode, 0) << host.run.err << host.trace;
    ASSERT_EQ(client.run.exitCode, 0) << client.run.err << client.trace;
    EXPECT_EQ(host.run.err, "");
    EXPECT_EQ(client.run.err, "");
    EXPECT_EQ(host.trace.find("&&&"), std::string::npos) << host.trace;
    // An honest client's commands all pass the host's check and every machine's.
    for (const SMachine* machine : {&host, &client})
    {
        EXPECT_EQ(machine->trace.find("dropped command"), std::string::npos) << machine->trace;
        EXPECT_EQ(machine->trace.find("refused command"), std::string::npos) << machine->trace;
    }
    EXPECT_GE(
        CountLines(host.trace, std::regex("state check [0-9]+ at tick [0-9]+: the reports of all 2 machines agree")),
        3u)
        << host.trace;
    // Each machine made its own player's house after the pre-run, with the names its player gave; the world
    // sections below hold both houses alike.
    for (const SMachine* machine : {&host, &client})
        EXPECT_NE(machine->run.out.find("(101 computer houses, 2 players)"), std::string::npos) << machine->run.out;
    EXPECT_NE(host.run.out.find("Your house, House of Hanna Hostede,"), std::string::npos) << host.run.out;
    EXPECT_NE(client.run.out.find("Your house, House of Kai Kommer,"), std::string::npos) << client.run.out;
    const std::string tick = EndTick(host.trace);
    ASSERT_FALSE(tick.empty()) << host.trace;
    EXPECT_EQ(EndTick(client.trace), tick) << client.trace;
    ASSERT_FALSE(host.world.empty());
    EXPECT_TRUE(host.world == client.world)
        << "the world sections differ (" << host.world.size() << " and " << client.world.size() << " bytes)";
}

TEST_F(LanGame, AClientWhoseWorldPartsIsFoundByTheHostsStateCheck)
{
    SMachine host, client;
    Play(40, {"VENDRAL_TEST_HOOK_STOCK_CHANGE_DAYS=15"}, host, client);
    ASSERT_EQ(host.run.exitCode, 0) << host.run.err << host.trace;
    ASSERT_EQ(client.run.exitCode, 0) << client.run.err << client.trace;
    EXPECT_NE(client.trace.find("test hook"), std::string::npos) << client.trace;
    EXPECT_GE(CountLines(host.trace, std::regex("^&&& Client 1: Waren ungleich: ")), 1u) << host.trace;
    EXPECT_GE(CountLines(host.trace, std::regex("found the machines apart; the checks are off")), 1u) << host.trace;
    // The town report comes first in every check and switches all of them off: no other kind is compared. Its
    // situation line has no space after the colon, as the system writes it.
    const std::regex townLine("^&&& Client [0-9]+: ?(Einwohner|Waren|erlaubte Lq|akt Lq|Situation|Bedarf) ungleich");
    EXPECT_EQ(CountLines(host.trace, townLine), CountLines(host.trace, std::regex("^&&&"))) << host.trace;
    EXPECT_FALSE(host.world == client.world);
}

// A client that lies sends a burst of forged commands: the host's check drops every one, so no machine runs them,
// and the game plays on to its end with the two worlds alike.
TEST_F(LanGame, AClientsForgedCommandsAreDroppedAndTheGamePlaysOn)
{
    SMachine host, client;
    Play(40, {"VENDRAL_TEST_HOOK_FORGED_COMMANDS=100"}, host, client);
    ASSERT_EQ(host.run.exitCode, 0) << host.run.err << host.trace;
    ASSERT_EQ(client.run.exitCode, 0) << client.run.err << client.trace;
    EXPECT_NE(client.trace.find("test hook: 100 forged commands sent"), std::string::npos) << client.trace;
    // Of each six, four name the host's house or a second house; the fifth is a type no client sends at all,
    // which the network thread sorts out before any check; the sixth plays the client's own tavern dice and passes
    // the host, and every machine rolls them alike from the world's generator.
    EXPECT_EQ(CountLines(host.trace, std::regex("dropped command [0-9]+ \\(0x[0-9A-F]+\\) of client 1: ")), 68u)
        << host.trace;
    EXPECT_EQ(CountLines(host.trace, std::regex("Kommando von Client 1 verworfen: Typ nur vom Host")), 16u)
        << host.trace;
    for (const SMachine* machine : {&host, &client})
        EXPECT_EQ(machine->trace.find("refused command"), std::string::npos) << machine->trace;
    EXPECT_EQ(host.trace.find("getrennt"), std::string::npos) << host.trace;
    EXPECT_EQ(host.trace.find("&&&"), std::string::npos) << host.trace;
    EXPECT_GE(
        CountLines(host.trace, std::regex("state check [0-9]+ at tick [0-9]+: the reports of all 2 machines agree")),
        3u)
        << host.trace;
    const std::string tick = EndTick(host.trace);
    ASSERT_FALSE(tick.empty()) << host.trace;
    EXPECT_EQ(EndTick(client.trace), tick) << client.trace;
    ASSERT_FALSE(host.world.empty());
    EXPECT_TRUE(host.world == client.world)
        << "the world sections differ (" << host.world.size() << " and " << client.world.size() << " bytes)";
}

// A client that floods the host past the bound is cut off with one line in the host's trace; the host plays its
// days to the end without it.
TEST_F(LanGame, AFloodingClientIsCutOffAndTheHostPlaysOn)
{
    SMachine host, client;
    Play(40, {"VENDRAL_TEST_HOOK_FORGED_COMMANDS=5000"}, host, client);
    ASSERT_EQ(host.run.exitCode, 0) << host.run.err << host.trace;
    EXPECT_NE(client.trace.find("test hook: 5000 forged commands sent"), std::string::npos) << client.trace;
    EXPECT_EQ(CountLines(host.trace, std::regex("Client 1 getrennt: zu viele Kommandos")), 1u) << host.trace;
    EXPECT_NE(host.run.out.find("VendralHeadless: player 2 left the game"), std::string::npos) << host.run.out;
    EXPECT_NE(host.run.out.find("\nDate: "), std::string::npos) << host.run.out;
    EXPECT_EQ(host.trace.find("&&&"), std::string::npos) << host.trace;
    // The client's game ended where it was cut off; the host's went on for its days.
    const std::string hostEnd = EndTick(host.trace), clientEnd = EndTick(client.trace);
    ASSERT_FALSE(hostEnd.empty()) << host.trace;
    ASSERT_FALSE(clientEnd.empty()) << client.trace;
    EXPECT_LT(std::stoull(clientEnd), std::stoull(hostEnd));
}

TEST_F(LanGame, AGameThatCannotBeHostedOrJoinedEndsWithOneLine)
{
    // The game port held by another socket, so that the host cannot take it and nobody answers a join there.
    const int holder = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(kLoopback);
    address.sin_port = htons(m_gamePort);
    ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    struct SCase
    {
        std::vector<std::string> arguments;
        const char* says;
    };
    const SCase cases[] = {
        {{"--host", "2"}, "could not be hosted"},
        {{"--join", "127.0.0.1:" + std::to_string(m_gamePort)}, "no game answered at 127.0.0.1:"},
    };
    for (const SCase& c : cases)
    {
        const SProgramRun run =
            WaitHeadlessProgram(StartHeadlessProgram(c.arguments, Folder("host"), {m_registry}), Folder("host"));
        EXPECT_EQ(run.exitCode, 1) << c.arguments[0];
        const std::vector<std::string> lines = Lines(run.err);
        ASSERT_FALSE(lines.empty()) << c.arguments[0];
        EXPECT_NE(lines.back().find(c.says), std::string::npos) << run.err;
        EXPECT_EQ(lines.back().rfind("VendralHeadless: ", 0), 0u) << run.err;
    }
    ::close(holder);
}

TEST_F(LanGame, AThirdMachineIsTurnedAwayFromAGameOfTwo)
{
    const pid_t host = StartHost(2);
    ASSERT_GT(host, 0);
    const pid_t first = StartClient("first");
    const pid_t second = StartClient("second");
    const SProgramRun hostRun = WaitHeadlessProgram(host, Folder("host"));
    const SProgramRun runs[] = {WaitHeadlessProgram(first, Folder("first")),
                                WaitHeadlessProgram(second, Folder("second"))};
    EXPECT_EQ(hostRun.exitCode, 0) << hostRun.err;
    // Whichever came second found the one place taken.
    const bool firstPlayed = runs[0].exitCode == 0;
    const SProgramRun& away = runs[firstPlayed ? 1 : 0];
    EXPECT_EQ(runs[firstPlayed ? 0 : 1].exitCode, 0) << runs[firstPlayed ? 0 : 1].err;
    EXPECT_EQ(away.exitCode, 1);
    EXPECT_EQ(away.out, "");
    const std::vector<std::string> lines = Lines(away.err);
    ASSERT_EQ(lines.size(), 1u) << away.err;
    EXPECT_EQ(lines[0].rfind("VendralHeadless: the LAN game ended ", 0), 0u) << away.err;
    EXPECT_NE(lines[0].find("the host closed the connection"), std::string::npos) << away.err;
}

namespace
{
// Waits until the host's trace shows the game under way (its first state check), or the limit passes.
bool WaitForFirstCheck(const fs::path& hostFolder, std::chrono::seconds limit = std::chrono::seconds(60))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline)
    {
        if (ReadProgramFile(hostFolder / "trace.txt").find("state check 1 ") != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}
} // namespace

// A LAN game gives up when it stands still for the stall limit, not after a limit on its length: here a host
// whose players never come.
TEST_F(LanGame, AGameThatStandsStillEndsAfterTheStallLimit)
{
    const pid_t host = StartHeadlessProgram({"--host", "2", "--days", "3000", "--save", "lan"}, Folder("host"),
                                            {m_registry, "VENDRAL_TEST_HOOK_STALL_SECONDS=3"});
    ASSERT_GT(host, 0);
    const SProgramRun run = WaitHeadlessProgram(host, Folder("host"), std::chrono::seconds(60));
    EXPECT_EQ(run.exitCode, 1) << run.err;
    const std::vector<std::string> lines = Lines(run.err);
    ASSERT_EQ(lines.size(), 1u) << run.err;
    EXPECT_NE(lines[0].find("the LAN game stood still for 3 seconds while the host waited for its players"),
              std::string::npos)
        << run.err;
}

// A client whose host is gone says so and ends with a failure, not as if the game had ended.
TEST_F(LanGame, AClientWhoseHostIsGoneEndsWithAFailure)
{
    const pid_t host = StartHost(3000);
    ASSERT_GT(host, 0);
    const pid_t client = StartClient("client");
    ASSERT_GT(client, 0);
    ASSERT_TRUE(WaitForFirstCheck(Folder("host")));
    ::kill(host, SIGKILL);
    WaitHeadlessProgram(host, Folder("host"), std::chrono::seconds(10));
    const SProgramRun run = WaitHeadlessProgram(client, Folder("client"), std::chrono::seconds(120));
    EXPECT_EQ(run.exitCode, 1) << run.err;
    const std::vector<std::string> lines = Lines(run.err);
    ASSERT_EQ(lines.size(), 1u) << run.err;
    EXPECT_TRUE(lines[0].find("the host is gone") != std::string::npos ||
                lines[0].find("the host closed the connection or is gone") != std::string::npos)
        << run.err;
    // What the machine played is still reported and saved.
    EXPECT_NE(run.out.find("\nDate: "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Saved as: Save/lan.brq"), std::string::npos) << run.out;
}

// A client that is killed is named by the host, which plays on to the end without it. The host does not wait for
// a silent client, and the network gives a dead peer up after about 6 s; its days run at about 13 a second, so
// 300 days outlast that notice three times over.
TEST_F(LanGame, AHostPlaysOnWithoutADroppedClientAndSaysSo)
{
    const pid_t host = StartHost(300);
    ASSERT_GT(host, 0);
    const pid_t client = StartClient("client");
    ASSERT_GT(client, 0);
    ASSERT_TRUE(WaitForFirstCheck(Folder("host")));
    ::kill(client, SIGKILL);
    WaitHeadlessProgram(client, Folder("client"), std::chrono::seconds(10));
    const SProgramRun run = WaitHeadlessProgram(host, Folder("host"), std::chrono::seconds(400));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("VendralHeadless: player 2 left the game"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\nDate: "), std::string::npos) << run.out;
}
