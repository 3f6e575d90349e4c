/*
 * Plays one day against data folders that are incomplete or damaged and checks both the result
 * code and the error text. Each test builds its folder in a temporary place; Play puts it into the
 * options, runs the game and hands back the error. The game runs inside the test process, so the
 * fixture resets the shared game state before and after each test.
 */
#include "HeadlessFixture.h"
#include "HeadlessGame.h"

#include "CprPack.h"
#include "TempFolder.h"

#include <filesystem>

namespace
{
namespace fs = std::filesystem;

class HeadlessDataTest : public ::testing::Test
{
protected:
    void SetUp() override { ResetProcessGame(); }
    void TearDown() override { ResetProcessGame(); }

    // Also expects an empty summary, so it suits only runs that fail.
    static CHeadlessGame::Result Play(const fs::path& data, std::string& error)
    {
        SHeadlessOptions options;
        options.dataFolder = data.string();
        options.days = 1;
        CHeadlessGame game(options);
        const CHeadlessGame::Result result = game.Run();
        error = game.GetError();
        EXPECT_EQ(game.GetSummary(), "");
        return result;
    }
};
} // namespace

TEST_F(HeadlessDataTest, AFolderWithoutTheArchivesIsRefused)
{
    CTempFolder folder("headless_data");
    const fs::path sample = VENDRAL_SAMPLE_WORLD;
    fs::copy_file(sample / "smain.cpr", folder.Path() / "smain.cpr");
    // The first path does not exist, the second holds smain.cpr alone; both errors must name the
    // option and the folder.
    for (const fs::path& data : {folder.Path() / "missing", folder.Path()})
    {
        std::string error;
        EXPECT_EQ(Play(data, error), CHeadlessGame::Refused) << data;
        EXPECT_NE(error.find("--data"), std::string::npos) << error;
        EXPECT_NE(error.find(data.string()), std::string::npos) << error;
    }
    // With one of the two there, the other one is named rather than all game data called missing.
    std::string error;
    Play(folder.Path(), error);
    EXPECT_NE(error.find("\"sloca.cpr\" is missing"), std::string::npos) << error;
    EXPECT_EQ(error.find("no game data"), std::string::npos) << error;
}

TEST_F(HeadlessDataTest, AnArchiveThatIsNoArchiveIsRefused)
{
    CTempFolder folder("headless_data");
    const fs::path sample = VENDRAL_SAMPLE_WORLD;
    fs::copy_file(sample / "smain.cpr", folder.Path() / "smain.cpr");
    // The file is present this time, so the refusal has to come from its content.
    folder.Write("sloca.cpr", "not a zip file");
    std::string error;
    EXPECT_EQ(Play(folder.Path(), error), CHeadlessGame::Refused);
    EXPECT_NE(error.find("sloca.cpr"), std::string::npos) << error;
}

TEST_F(HeadlessDataTest, WithoutTheGameTextsTheGameStopsNamingThem)
{
    CCurrentTempFolder folder("headless_data");
    const fs::path sample = VENDRAL_SAMPLE_WORLD;
    fs::copy_file(sample / "smain.cpr", folder.Path() / "smain.cpr");
    // Packed with an unrelated text, sloca.cpr is a real archive, so the run ends later, with
    // Stopped instead of Refused.
    folder.Write("sloca/Scripts/other.txt", "no texts here");
    std::string packError;
    ASSERT_TRUE(NCprPack::PackFolder(folder.Path() / "sloca", folder.Path() / "sloca.cpr", packError)) << packError;
    std::string error;
    EXPECT_EQ(Play(folder.Path(), error), CHeadlessGame::Stopped);
    EXPECT_NE(error.find("Scripts\\Global.res"), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    // Nothing of the run stays installed.
    EXPECT_EQ(NK2dLib::g_pApplication, nullptr);
    EXPECT_EQ(g_pInGameController, nullptr);
}
