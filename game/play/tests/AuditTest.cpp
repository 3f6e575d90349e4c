// The audits as tools: the file-open record with its rules, and the layout audit, which opens every screen the
// program has so far once and fails on any line of a control its layout lacks.
#include "PlayFixture.h"

#include "Archiver.h"
#include "CInGameController.h"
#include "MenuNavigator.h"
#include "Paths.h"

#include <cstdio>

namespace
{
class LayoutAudit : public NPlay::PlayTest
{
};
class AssetAudit : public NPlay::PlayTest
{
};
} // namespace

TEST_F(AssetAudit, OnlyTheProbesOfTheRulesAreAllowed)
{
    const std::vector<NPlay::SFileOpen> opens = {
        {"arc_CreateFile", "Scripts\\Hauptmenu_800x600.screen", true},
        {"arc_CreateFile", "video/intro.wmv", true},
    };
    struct SCase
    {
        const char* name;
        bool allowed;
    };
    const SCase cases[] = {
        {"hauptmenu_800x600.screen", true},    // its "scripts\" form opened
        {"credits_800x600.screen", false},     // no "scripts\" form opened
        {"scripts/hauptmenu_800x600.screen", false},
        {"Video\\Intro.qvm", true},            // its ".wmv" twin opened
        {"video/outro.qvm", false},
        {"intro.qvm", false},                  // not of the video folder
        {"save/options.sav", false},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(NPlay::CAssetAudit::AllowedProbe({"arc_CreateFile", c.name, false}, opens), c.allowed) << c.name;
}

// The Win32 layer's and the archive's opens reach the record, failed ones included, and nothing after it goes.
TEST_F(AssetAudit, RecordsTheOpensOfBothLayers)
{
    m_folder.Write("present.txt", "here");
    ArcContainer* container = arc_CreateContainerEx("audit", 0);
    std::vector<NPlay::SFileOpen> opens;
    {
        NPlay::CAssetAudit audit;
        if (std::FILE* file = NWin32::OpenFile("present.txt", "rb"))
            std::fclose(file);
        EXPECT_EQ(NWin32::OpenFile("absent.txt", "rb"), nullptr);
        EXPECT_EQ(arc_CreateFile(container, "absent.dat"), nullptr);
        const void* data = nullptr;
        std::uint32_t size = 0;
        EXPECT_EQ(arc_CreateMemMapped(container, "absent.map", &data, &size), nullptr);
        opens = audit.Opens();
        EXPECT_EQ(audit.Failures(), (std::vector<std::string>{"OpenFile \"absent.txt\" failed",
                                                              "arc_CreateFile \"absent.dat\" failed",
                                                              "arc_CreateMemMapped \"absent.map\" failed"}));
    }
    arc_ReleaseContainer(container);
    ASSERT_EQ(opens.size(), 4u);
    EXPECT_EQ(opens[0].call, "OpenFile");
    EXPECT_EQ(opens[0].name, "present.txt");
    EXPECT_TRUE(opens[0].opened);
    EXPECT_EQ(NWin32::OpenFile("absent.txt", "rb"), nullptr) << "no observer left behind to call";
}

TEST_F(AssetAudit, MissingControlLinesAreFound)
{
    const std::string output = "(scripts/a.screen): control OK_Button missing\n"
                               "a line of something else\n"
                               "(scripts/b.screen): control Liste is not a CListBox\n";
    EXPECT_EQ(NPlay::MissingControlLines(output),
              (std::vector<std::string>{"(scripts/a.screen): control OK_Button missing",
                                        "(scripts/b.screen): control Liste is not a CListBox"}));
}

// Every menu of the front end through the navigator, the options' details panel and the parchment message: no
// missing control, no failed open. The in-game screens have no layouts in the sample data yet.
TEST_F(LayoutAudit, EveryMenuOpensWithoutAMissingControl)
{
    NPlay::CAssetAudit audit;
    NPlay::CPlayRun run(Settings("audit", false));
    NPlay::CPlayScript script;
    script.WaitFor("Hauptmenu");
    const auto show = [](std::int32_t menu)
    {
        return [menu]
        {
            if (MenuNavigator* navigator = CInGameController::Get()->GetMenuNavigator())
                navigator->ShowMenu(menu);
        };
    };
    const std::pair<std::int32_t, const char*> menus[] = {
        {2, "SpielstandLaden"}, {4, "PublicSettings"}, {5, "PrivateSettings"}, {8, "Credits"},
        {13, "Ruhmeshalle"},    {14, "DemoEnd"},       {7, "Optionen"},
    };
    for (const auto& [menu, screen] : menus)
        script.Do("menu " + std::to_string(menu), show(menu)).WaitFor(screen).WaitFrames(1);
    script.Click("OP_Details")
        .WaitFor("GraphicDetails")
        .WaitFrames(1)
        .Do("the parchment message",
            [] { ShowParchmentMessage(u"Audit", u"Audit", SigC::Slot0<void>()); })
        .WaitFor("Pergament")
        .WaitFrames(1)
        .Do("quit", [] { CInGameController::Get()->SetMenuMode(6); });
    EXPECT_EQ(run.Run(script), 0);
    EXPECT_TRUE(run.Finished());
    ExpectCleanRun(audit);
}
