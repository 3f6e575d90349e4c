#include "HeadlessController.h"
#include "HeadlessFixture.h"
#include "HeadlessTexts.h"

#include "NotificationQueue.h"
#include "StringTable.h"
#include "TempFolder.h"
#include "TextIds.h"

#include <filesystem>

namespace
{
class HeadlessServices : public ::testing::Test
{
protected:
    void SetUp() override { ResetProcessGame(); }
    void TearDown() override
    {
        // The controller is a local of the test body and is already destroyed here, so the pointer
        // is cleared before the reset runs.
        g_pInGameController = nullptr;
        ResetProcessGame();
    }
};
} // namespace

TEST_F(HeadlessServices, TheGlobalTextTableComesFromTheArchives)
{
    CSampleWorldApplication sample;
    CHeadlessApplication& application = sample.Application();
    ASSERT_TRUE(application.Startup());
    EXPECT_TRUE(application.HasStringTable("scripts\\global.res"));
    // A second load of the same table adds nothing.
    EXPECT_FALSE(application.LoadStringTable("Global"));
    // False covers an unknown name and an empty one as well as a table already loaded, so it does
    // not by itself mean that the texts are absent.
    EXPECT_FALSE(application.LoadStringTable("NoSuchTable"));
    EXPECT_FALSE(application.LoadStringTable(""));
    EXPECT_EQ(application.GetString(NTextIds::NationNames + 3), u"Spain");
    application.Shutdown();
    EXPECT_FALSE(application.HasStringTable("scripts\\global.res"));
    // After Shutdown a lookup yields an empty text instead of failing.
    EXPECT_EQ(application.GetString(NTextIds::NationNames + 3), u"");
}

TEST_F(HeadlessServices, SessionTextsFillTheirArguments)
{
    CSampleWorldApplication sample;
    ASSERT_TRUE(sample.Application().Startup());
    CHeadlessTexts texts(sample.Application());
    EXPECT_EQ(texts.LoadText(NTextIds::WareNames + 4), u"Rum");
    EXPECT_EQ(texts.FormatText(NTextIds::AmountA, {u"250"}), u"250 gold");
    EXPECT_EQ(texts.FormatText(NTextIds::PlayerInfo, {u"House of Ann Lee", u"0:0:0:0"}),
              u"House of Ann Lee plays from 0:0:0:0");
    // Seven arguments, the most any text of the game takes.
    EXPECT_EQ(texts.FormatText(NTextIds::LogPromotionOther, {u"a", u"b", u"c", u"d", u"e", u"f", u"g"}),
              u"As a, b c has left d to serve e; f welcomes the move in g.");
    // The fixed towns are named by the text table; no trader has a name while there is none.
    EXPECT_EQ(texts.TownName(0), u"Santo Domingo");
    EXPECT_EQ(texts.TraderDisplayName(0), u"");
    EXPECT_EQ(texts.TraderFirstName(0), u"");
}

TEST_F(HeadlessServices, ControllerShowsTheSeaChartAndDropsTheNotifications)
{
    CHeadlessController controller;
    EXPECT_EQ(controller.GetMode(), 0u);
    EXPECT_EQ(controller.GetPreviousMode(), 0u);
    controller.SetMode(2);
    EXPECT_EQ(controller.GetMode(), 0u);
    // Starting from 7 shows that the call really writes both coordinates.
    std::int32_t x = 7, y = 7;
    controller.GetSeaChartScreenPos(0, x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);

    g_pInGameController = &controller;
    NetGame& session = GetNetGame();
    session.PostNotification(31, 1, 2, 3);
    // Without this check the empty queue after EndFrame would prove nothing.
    ASSERT_FALSE(session.GetNotifications().IsEmpty());
    controller.EndFrame(session);
    EXPECT_TRUE(session.GetNotifications().IsEmpty());
}

TEST_F(HeadlessServices, WithTheControllerTheGameCanBeSaved)
{
    CCurrentTempFolder folder("headless_save");
    CSampleWorldApplication sample;
    ASSERT_EQ(HostGame(1, u"SinglePlayerGame"), 1u);
    // With no controller installed, SaveGame fails and leaves no file. The same hosted game saves
    // once the pointer is set, so the controller makes the difference.
    EXPECT_FALSE(SaveGame("nocontroller"));
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "Save" / "nocontroller.brq"));
    CHeadlessController controller;
    g_pInGameController = &controller;
    EXPECT_TRUE(SaveGame("withcontroller"));
    EXPECT_TRUE(std::filesystem::exists(folder.Path() / "Save" / "withcontroller.brq"));
}
