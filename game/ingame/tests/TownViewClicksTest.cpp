// The town view under the controller: entering the town shows its nation's view of the sample layouts, and each
// building's click reaches the controller's operation that opens its centre.

#include "TownPeopleFixture.h"

#include "CommandType.h"
#include "SideMenuScreen.h"
#include "TownViewScreen.h"

namespace
{
class TownViewClicks : public TownPeopleTest
{
protected:
    void SetUp() override
    {
        TownPeopleTest::SetUp();
        if (HasFatalFailure())
            return;
        // In place of the fixture's empty town views, which the name as given finds first.
        for (const NSampleWorld::SScreenLayout& layout : NSampleWorld::TownScreens())
        {
            const std::vector<std::uint8_t> bytes = WriteScreenFile(layout.root);
            m_folder.Write(layout.file, std::string(bytes.begin(), bytes.end()));
        }
        CStadt& town = *World::GetStadt(Town);
        town.situation |= STADT_SITUATION_COLONIAL;
        CHaendler& player = *World::GetHaendler(w.player);
        for (FixedPoint16& r : player.reputation)
            r = FixedPoint16::FromInt(50);
        player.spouse = Person(NPC_LOCAT_MARKET, NPC_TYPE_CELEB);
        Person(NPC_LOCAT_MARKET, NPC_TYPE_MISSION);
    }
    void TearDown() override
    {
        controller->SetPaused(false, false);
        TownPeopleTest::TearDown();
    }
    void ClickBuilding(const CTownViewScreen& view, const std::string& element)
    {
        Click(view, std::string("TV_HOL_") + element);
    }
};
} // namespace

TEST_F(TownViewClicks, EachBuildingOpensItsCentre)
{
    controller->EnterTown(Town);
    ASSERT_EQ(Issued(CmdTraderEnterTown).size(), 1u);
    const CTownViewScreen* view = controller->GetTownView();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->GetScreen(), nullptr);
    EXPECT_EQ(view->GetScreen()->GetWindowName(), "TownViewHOL");
    EXPECT_EQ(view->GetTown(), Town);
    EXPECT_EQ(view->GetConvoy(), w.inTown);

    struct SCase
    {
        const char* element;
        // The dialog the click registers; none for the jetty, which issues its command.
        const char* dialog;
    };
    const SCase cases[] = {
        {"Gemahlin", "OpenWifeZentrale"},         {"Handel", "OpenHandelZentrale"},
        {"Werft", "OpenWerftZentrale"},           {"Schatzkiste", "OpenTownTreasureBox"},
        {"Gouverneur", "OpenGouverneurZentrale"}, {"Kneipe", "OpenKneipeZentrale"},
        {"MissionsHaendler", "OpenMarktplatzZentrale"}, {"Steckbrief", "OpenSteckbriefZentrale"},
        {"StadtVerlassen", nullptr},              {"Flagge", "OpenStadttor"},
    };
    for (const SCase& c : cases)
    {
        controller->CloseTransientDialogs();
        controller->SetPaused(false, false);
        ASSERT_TRUE(controller->NoDialogOpen()) << c.element;
        session.TakeCommands();
        // The market's click is followed by the side menu's first panel.
        CSideMenuScreen* side = controller->GetSideMenu();
        ASSERT_NE(side, nullptr);
        side->Rebuild(1);
        ClickBuilding(*view, c.element);
        if (c.dialog)
            EXPECT_EQ(Registrations(c.dialog), 1u) << c.element;
        else
        {
            const std::vector<CommandRecord> left = Issued(CmdTownTraderAction);
            ASSERT_EQ(left.size(), 1u) << c.element;
            EXPECT_EQ(left[0].a1, Town);
            EXPECT_EQ(left[0].a2, w.player);
        }
        EXPECT_EQ(side->GetMode(), std::string(c.element) == "Handel" ? 0 : 1) << c.element;
    }
}

TEST_F(TownViewClicks, TheViewFollowsTheWifeEveryFrame)
{
    controller->EnterTown(Town);
    CTownViewScreen* view = controller->GetTownView();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->GetWifeElement(), nullptr);
    EXPECT_TRUE(view->GetWifeElement()->IsVisible());
    World::GetNPC(World::GetHaendler(w.player)->spouse)->flags |= 4;
    controller->Update();
    EXPECT_FALSE(view->GetWifeElement()->IsVisible());
}
