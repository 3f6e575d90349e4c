#include "HeadlessGame.h"
#include "HeadlessFixture.h"
#include "ProgramRun.h"
#include "SaveGameInfo.h"

#include "ByteWriter.h"
#include "CprPack.h"
#include "Konvoi.h"
#include "TempFolder.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>

namespace
{
namespace fs = std::filesystem;

// How a run left the game: what it printed, the world's save section and the
// generator's check.
struct SEnd
{
    std::string summary;
    std::vector<std::uint8_t> world;
    std::uint32_t generator = 0;
    // Convoys on a route between two towns.
    std::uint32_t townRoutes = 0;
};

class HeadlessGameTest : public ::testing::Test
{
protected:
    void SetUp() override { ResetProcessGame(); }
    void TearDown() override { ResetProcessGame(); }

    static SHeadlessOptions Options(std::uint32_t days)
    {
        SHeadlessOptions options;
        options.dataFolder = VENDRAL_SAMPLE_WORLD;
        options.days = days;
        return options;
    }

    // One run as one program would play it; the process is a fresh program again
    // afterwards.
    static SEnd Play(const SHeadlessOptions& options)
    {
        SEnd end;
        // The session object of a fresh program: its clock bookkeeping would otherwise carry over from the last run.
        NetGame session;
        SetNetGame(&session);
        {
            CHeadlessGame game(options);
            EXPECT_EQ(game.Run(), CHeadlessGame::Played) << game.GetError();
            end.summary = game.GetSummary();
        }
        CByteWriter world;
        World::Save(world);
        end.world = world.Take();
        end.generator = CRunSummary::GeneratorCrc();
        for (std::uint16_t k = 0; k < World::GetKonvoiTableSize(); ++k)
        {
            const CKonvoi* convoy = World::GetLiveKonvoi(k);
            end.townRoutes += convoy != nullptr && convoy->route != nullptr &&
                              convoy->fromTown < World::GetTownCount() && convoy->toTown < World::GetTownCount();
        }
        ResetProcessGame();
        SetNetGame(nullptr);
        return end;
    }
};
} // namespace

TEST_F(HeadlessGameTest, OneSeedPlaysTheSameGameAndWritesTheSameSave)
{
    CCurrentTempFolder folder("headless_same");
    SHeadlessOptions options = Options(3);
    options.saveName = "first";
    const SEnd first = Play(options);
    options.saveName = "second";
    const SEnd second = Play(options);
    EXPECT_FALSE(first.summary.empty());
    EXPECT_EQ(first.summary, second.summary);
    EXPECT_EQ(first.world, second.world);
    const std::string a = ReadProgramFile(folder.Path() / "Save" / "first.brq");
    EXPECT_FALSE(a.empty());
    EXPECT_TRUE(a == ReadProgramFile(folder.Path() / "Save" / "second.brq"));
    // The seed is what makes the world: another one makes another.
    options.saveName.clear();
    options.seed = 2;
    EXPECT_NE(Play(options).world, first.world);
}

// A game saved after 20 days and loaded plays its 10 more days to the day a 30-day game ends on; loaded, it keeps
// its convoys' routes. (That the two 30-day
// worlds end alike does not hold: the world generator's state is no part of a save game, so the loaded game draws
// other numbers.)
TEST_F(HeadlessGameTest, ASavedGamePlaysOnToTheDayOfAnUnbrokenGame)
{
    CCurrentTempFolder folder("headless_resume");
    const SEnd whole = Play(Options(30));
    SHeadlessOptions first = Options(20);
    first.saveName = "twenty";
    const SEnd saved = Play(first);
    EXPECT_EQ(Lines(saved.summary).front(), "Date: 21 March 1570");
    EXPECT_GT(saved.townRoutes, 0u) << "the sample world has convoys between towns after 20 days";

    // The first load puts the free ship slots in their unused state; from then on a load and a save give back the
    // world they came from.
    SHeadlessOptions reload = Options(0);
    reload.loadName = "twenty";
    reload.saveName = "again";
    const SEnd reloaded = Play(reload);
    EXPECT_EQ(reloaded.townRoutes, saved.townRoutes);
    SHeadlessOptions twice = Options(0);
    twice.loadName = "again";
    const SEnd again = Play(twice);
    EXPECT_EQ(again.townRoutes, saved.townRoutes);
    EXPECT_TRUE(again.world == reloaded.world) << "a loaded world saves back to the bytes it came from";

    SHeadlessOptions rest = Options(10);
    rest.loadName = "twenty";
    const SEnd resumed = Play(rest);
    ASSERT_FALSE(resumed.summary.empty());
    EXPECT_EQ(Lines(resumed.summary).front(), Lines(whole.summary).front());
    EXPECT_EQ(Lines(whole.summary).front(), "Date: 31 March 1570");
}

TEST_F(HeadlessGameTest, TheSummarySpeaksToAPlayer)
{
    CCurrentTempFolder folder("headless_words");
    const std::vector<std::string> lines = Lines(Play(Options(2)).summary);
    ASSERT_GE(lines.size(), 20u);
    // The pre-run takes the 59 days of January and February; two days later it is
    // the third of March.
    EXPECT_EQ(lines[0], "Date: 3 March 1570");
    EXPECT_EQ(lines[1], "Towns: 60");
    std::size_t listed = 0;
    const char* const nations[] = {"England", "France", "Holland", "Spain"};
    for (std::size_t n = 0; n < 4; ++n)
    {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(lines[2 + n], m, std::regex("  ([A-Za-z]+) \\(([0-9]+)\\)(: .*)?")))
            << lines[2 + n];
        EXPECT_EQ(m[1].str(), nations[n]);
        const std::size_t count = std::stoul(m[2].str());
        // As many names as the count says, none of them a number.
        const std::string names = m[3].str();
        EXPECT_EQ(count == 0 ? 0 : std::count(names.begin(), names.end(), ',') + 1, static_cast<long>(count));
        EXPECT_FALSE(std::regex_search(names, std::regex("[0-9]")));
        listed += count;
    }
    EXPECT_EQ(listed, 60u);
    EXPECT_TRUE(
        std::regex_match(lines[6], std::regex("Trading houses: [0-9]+ \\([0-9]+ computer houses, 1 player\\)")));
    EXPECT_TRUE(std::regex_match(lines[7], std::regex("  Richest computer houses: .+ \\([0-9,]+ gold\\).*")));
    EXPECT_TRUE(std::regex_match(lines[8], std::regex("Your house, at home in [^0-9:]+: -?[0-9,]+ gold")));
    EXPECT_TRUE(
        std::regex_match(lines[9], std::regex("  Your convoy lies in [^0-9]+ with [0-9]+ ships? and carries .+")));
    const std::string all = [&]
    {
        std::string text;
        for (const std::string& line : lines)
            text += line + "\n";
        return text;
    }();
    // No names of the code's classes, operations or commands.
    EXPECT_FALSE(std::regex_search(all, std::regex("::|[a-z][A-Z]|\\bC[A-Z][a-z]|Cmd|SysCmd|0x")));
}

TEST(HeadlessProgramData, AFolderWithoutNavigationFilesNamesTheMissingFileAndEndsWithCodeOne)
{
    CTempFolder folder("headless_nonav");
    const fs::path sample = VENDRAL_SAMPLE_WORLD;
    const fs::path data = folder.Path() / "data";
    fs::create_directories(data);
    fs::copy(sample / "smain", folder.Path() / "smain", fs::copy_options::recursive);
    fs::copy(sample / "sloca", folder.Path() / "sloca", fs::copy_options::recursive);
    ASSERT_GT(fs::remove_all(folder.Path() / "smain" / "NavData"), 0u);
    std::string error;
    ASSERT_TRUE(NCprPack::PackFolder(folder.Path() / "smain", data / "smain.cpr", error)) << error;
    ASSERT_TRUE(NCprPack::PackFolder(folder.Path() / "sloca", data / "sloca.cpr", error)) << error;

    const SProgramRun run = RunHeadlessProgram({"--data", data.string(), "--days", "1"}, folder.Path());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    // The first of the navigation files is named, as the game reads it.
    EXPECT_NE(run.err.find("NavData/nav_matrix.dat"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
}

namespace
{
// The player's newest log-book entries at the summary's end, at least `fewest` of them, in the sample world's
// English with every placeholder filled.
void ExpectNewestLogBookEntries(const std::string& out, const std::string& months, std::size_t fewest)
{
    const std::vector<std::string> lines = Lines(out);
    const auto count = std::find_if(lines.begin(), lines.end(),
                                    [](const std::string& line) { return line.rfind("Log-book entries: ", 0) == 0; });
    ASSERT_NE(count, lines.end()) << out;
    ASSERT_TRUE(std::regex_match(*count, std::regex("Log-book entries: [0-9]+"))) << out;
    std::size_t entries = 0;
    if (count + 1 != lines.end() && count[1] == "Your log book, newest first:")
        for (auto line = count + 2; line != lines.end() && line->rfind("  ", 0) == 0; ++line, ++entries)
        {
            EXPECT_TRUE(std::regex_match(*line, std::regex("  [0-9]{1,2} " + months + "[,:] [A-Z].*[.]"))) << *line;
            EXPECT_EQ(line->find('%'), std::string::npos) << *line;
        }
    EXPECT_GE(entries, fewest) << out;
    EXPECT_LE(entries, 5u) << out;
}
} // namespace

TEST(HeadlessProgramData, TheRunCommandPlaysThirtyDaysThenFiveMoreFromItsSave)
{
    CTempFolder folder("headless_run");
    const SProgramRun played =
        RunHeadlessProgram({"--setup", "0", "--days", "30", "--save", "headless"}, folder.Path());
    EXPECT_EQ(played.exitCode, 0) << played.err;
    EXPECT_EQ(played.err, "");
    EXPECT_EQ(played.out.rfind("== VendralHeadless: a new game from set-up 0 (1570), seed 1, for 30 days ==\n"
                               "Date: 31 March 1570\n",
                               0),
              0u)
        << played.out;
    EXPECT_NE(played.out.find("\nSaved as: Save/headless.brq\n"), std::string::npos) << played.out;
    EXPECT_TRUE(fs::is_regular_file(folder.Path() / "Save" / "headless.brq"));
    ExpectNewestLogBookEntries(played.out, "(January|February|March) 1570", 0);
    // With its towns in their places the first set-up's home town lacks nothing in its first month, so the log
    // book's words are read from the last set-up's month, in which towns near the home town suffer want.
    const SProgramRun wanting = RunHeadlessProgram({"--setup", "12", "--days", "30"}, folder.Path());
    EXPECT_EQ(wanting.exitCode, 0) << wanting.err;
    ExpectNewestLogBookEntries(wanting.out, "(January|February|March) 1630", 1);

    const SProgramRun loaded = RunHeadlessProgram({"--load", "headless", "--days", "5"}, folder.Path());
    EXPECT_EQ(loaded.exitCode, 0) << loaded.err;
    EXPECT_EQ(loaded.err, "");
    EXPECT_EQ(loaded.out.rfind("== VendralHeadless: the saved game Save/headless.brq, played on for 5 days ==\n"
                               "Date: 5 April 1570\n",
                               0),
              0u)
        << loaded.out;
    EXPECT_EQ(loaded.out.find("Saved as:"), std::string::npos) << loaded.out;

    const SProgramRun missing = RunHeadlessProgram({"--load", "nosuchgame"}, folder.Path());
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("there is no saved game \"nosuchgame\""), std::string::npos) << missing.err;
}

TEST_F(HeadlessGameTest, TheNamesOfTheNameOptionAreThePlayersInTheNewGame)
{
    SHeadlessOptions options = Options(0);
    options.firstName = "J\xC3\xA1n"; // UTF-8 from the command line
    options.houseName = "Vendral";
    NetGame session;
    SetNetGame(&session);
    {
        CHeadlessGame game(options);
        EXPECT_EQ(game.Run(), CHeadlessGame::Played) << game.GetError();
    }
    EXPECT_EQ(g_SaveGameInfo.firstName, u"J\u00E1n");
    EXPECT_EQ(g_SaveGameInfo.houseName, u"Vendral");
    ResetProcessGame();
    SetNetGame(nullptr);
}
