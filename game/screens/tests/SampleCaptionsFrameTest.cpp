// The buttons of the sample world's layouts that no screen captions itself, on the device of the offscreen driver
// with the sample world's texts: each reads its caption from the layout and draws it over its look, so that a
// player never meets a blank button there. The wanted list's texts of its own layout go with them.

#include "ScreenFrameKit.h"

#include "Button.h"
#include "GouverneurVendrallisteScreen.h"
#include "ScreenController.h"
#include "TextBox.h"
#include "TextBoxEx.h"
#include "TextIds.h"

#include <cctype>
#include <string>
#include <vector>

namespace
{
// Loads layouts with the sample texts in place, draws one frame, grabs it and judges the captions
// by counting pixels of known look colours. A table pairs each layout with its buttons and their
// captions, and one parameterised test runs per row. The wanted list is checked on its own in two
// states, with a pirate and without. Both kinds of test share a fixture that loads the texts
// before any layout is read. A grab holds only what was drawn before it, so a change on the screen
// needs a new Frame() and Grab() before the next count.
struct SCaptionedLayout
{
    // The name without its folder: the test puts "scripts/" in front, and LayoutName makes the
    // test's name from it.
    const char* file;
    // Each button with the caption the sample texts give it.
    std::vector<std::pair<const char*, std::u16string>> buttons;
};

// A new row becomes a test of its own without further code. The button names have to match the
// layout's controls exactly, as a name that is not found stops that row's test.
const SCaptionedLayout kCaptionedLayouts[] = {
    {"Pergament_Allgemein_Sub_Ok_800x600.screen", {{"S0000_Pergament_Allgemein_Sub_Ok_Btn_Ok", u"OK"}}},
    {"Pergament_Allgemein_Sub_OkCancel_800x600.screen",
     {{"S0000_Pergament_Allgemein_Sub_OkCancel_Btn_Ok", u"OK"},
      {"S0000_Pergament_Allgemein_Sub_OkCancel_Btn_Cancel", u"Cancel"}}},
    {"Pergament_Allgemein_Sub_Ja_800x600.screen", {{"S0000_Pergament_Allgemein_Sub_Ja_Btn_Ja", u"Yes"}}},
    {"Pergament_Allgemein_Sub_JaNein_800x600.screen",
     {{"S0000_Pergament_Allgemein_Sub_JaNein_Btn_Ja", u"Yes"},
      {"S0000_Pergament_Allgemein_Sub_JaNein_Btn_Nein", u"No"}}},
    {"OPTIONENSCREEN_800x600.screen",
     {{"OP_AuflDec", u"<"},
      {"OP_AuflInc", u">"},
      {"OP_TooltipsDec", u"<"},
      {"OP_TooltipsInc", u">"},
      {"OP_AutosaveDec", u"<"},
      {"OP_AutosaveInc", u">"}}},
    {"PrivateSpielEinstellungen_800x600.screen",
     {{"PM_EigenschaftDec", u"<"}, {"PM_EigenschaftInc", u">"}, {"PM_FlaggeDec", u"<"}, {"PM_FlaggeInc", u">"}}},
    {"KNEIPE_HOSEN_RUNTER_800x600.screen",
     {{"S0000_Kneipe_Wuerfeln_Einsatz_Links_Btn", u"<"},
      {"S0000_Kneipe_Wuerfeln_Einsatz_Rechts_Btn", u">"},
      {"S0000_Kneipe_Wuerfeln_Einsatz_Verdoppeln_Btn", u"Double"},
      {"S0000_Kneipe_Wuerfeln_Check_01_Btn", u"Hold"},
      {"S0000_Kneipe_Wuerfeln_Check_05_Btn", u"Hold"}}},
    {"Kneipe_Person_Konvoiauswahl_800x600.screen",
     {{"S0000_KN_Person_Konvoi_Links_Btn", u"<"},
      {"S0000_KN_Person_Konvoi_Rechts_Btn", u">"},
      {"S0000_KN_Person_Konvoi_Ok", u"OK"}}},
    {"GOUVERNEUR_VENDRALLISTE_800x600.screen",
     {{"S0000_Gouverneur_Pirat_Prev", u"<"}, {"S0000_Gouverneur_Pirat_Next", u">"}}},
    {"AUFSTIEGSVIDEO_800x600.screen", {{"S0000_Aufstiegsvideo_Verlassen", u"Leave"}}},
    {"prepare_seabattle_800x600.screen",
     {{"PR_Angreifen", u"Attack"},
      {"PR_Gruessen", u"Greet"},
      {"PR_Weitersegeln", u"Sail on"},
      {"PR_Angreifen2", u"Attack"},
      {"PR_Fluechten", u"Flee"},
      {"PR_Ok", u"OK"}}},
    {"seabattleend_800x600.screen", {{"BE_Ok", u"OK"}}},
    {"SchiffsListe_800x600.screen", {{"SL_Close", u"Close"}}},
    {"SIDEMENU_EIGENES_SCHIFF_SEESCHLACHT_800x600.screen",
     {{"S0000_SM_ESchiff_Seeschlacht_KettenKugeln_Check", u"Chain"},
      {"S0000_SM_ESchiff_Seeschlacht_Streukugeln_Check", u"Grape"},
      {"S0000_SM_ESchiff_Seeschlacht_NormalKugeln_Check", u"Ball"}}},
};

// Kept apart from the parameterised fixture below so that the wanted list's plain TEST_F can use
// the same setup.
class SampleTextsFrameTest : public ScreenFrameKit
{
protected:
    void SetUp() override
    {
        ScreenFrameKit::SetUp();
        // A failed ASSERT in the kit's SetUp returns only from that function, so without this
        // check the setup would go on without what the kit was to provide.
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(LoadSampleTexts());
        // Parks the pointer in the last corner of an 800 by 600 screen. A button under the pointer
        // could draw its hover look, and the counts below expect the neutral one.
        MoveMouse(799, 599);
    }
    // Pixels of the rectangle that are not the panel's look: written text.
    int Written(const NSampleWorld::NLayout::SRect& r) const
    {
        // Whatever is not the panel's colour counts as text, so the rectangle must lie over bare
        // panel. In a field of 120 by 16, which is 1920 pixels, 1880 of the panel's colour leave
        // 40 written.
        return r.width * r.height - Count(r, LookColour(ELook::Panel));
    }
};

class SampleCaptionsFrameTest : public SampleTextsFrameTest, public ::testing::WithParamInterface<SCaptionedLayout>
{
};

// Test names may hold only letters, digits and underscores and must differ within the suite. The
// name ends at the first dot, so "seabattleend_800x600.screen" gives "seabattleend_800x600".
std::string LayoutName(const ::testing::TestParamInfo<SCaptionedLayout>& info)
{
    std::string name;
    // The cast is needed because isalnum is undefined for a negative char.
    for (const char* c = info.param.file; *c && *c != '.'; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}
} // namespace

TEST_P(SampleCaptionsFrameTest, EveryButtonDrawsTheCaptionOfItsLayout)
{
    const SCaptionedLayout& layout = GetParam();
    ScreenController screen;
    ASSERT_NE(screen.LoadScreen(nullptr, (std::string("scripts/") + layout.file).c_str()), nullptr) << layout.file;
    std::vector<NK2dLib::CButton*> buttons;
    for (const auto& [name, caption] : layout.buttons)
    {
        auto* button = screen.FindControl<NK2dLib::CButton>(name);
        ASSERT_NE(button, nullptr) << name;
        EXPECT_EQ(button->GetText(NK2dLib::CButton::STATE_NEUTRAL), caption) << name;
        EXPECT_EQ(button->GetText(NK2dLib::CButton::STATE_HOVER), caption) << name;
        // A button that is hidden would draw nothing, so each one is shown before the frame,
        // whatever state it was in.
        button->SetVisible(true);
        buttons.push_back(button);
    }
    Frame();
    Grab();
    // LayoutName expects gtest's parameter record, so one is made here. It does not read the
    // index, and 0 will do.
    KeepWhole(std::string("sample_captions_") + LayoutName({layout, 0}));
    // The caption's letters stand on the button: pixels of neither its neutral nor its checked look.
    for (NK2dLib::CButton* button : buttons)
    {
        NK2dLib::CScreenPoint corner(0, 0);
        // Turns the button's own origin into its place on the screen, in corner itself. The
        // grabbed picture is counted in screen coordinates.
        button->LocalToScreen(corner);
        const NSampleWorld::NLayout::SRect area{corner.x, corner.y, button->GetRect().Width(),
                                                button->GetRect().Height()};
        const int ground = Count(area, LookColour(ELook::ButtonNeutral));
        // The two checks bound the caption from both sides. A button of 80 by 24 has 1920 pixels:
        // more than 960 must be the neutral look, which rules out a wrong look or place, and more
        // than 10 must differ from it, which rules out a blank button.
        EXPECT_GT(ground, area.width * area.height / 2) << button->GetWindowName() << " shows its neutral look";
        EXPECT_GT(area.width * area.height - ground, 10) << button->GetWindowName() << " shows its caption";
    }
    // The screen is closed and one more frame run before the test ends and the fixture is torn
    // down.
    screen.Close();
    Frame();
}

INSTANTIATE_TEST_SUITE_P(SampleLayouts, SampleCaptionsFrameTest, ::testing::ValuesIn(kCaptionedLayouts), LayoutName);

// The heading beside a wanted pirate's reward is the controller's text of the reward, never the layout's word for
// an empty list, which stands alone while no pirate is wanted.
TEST_F(SampleTextsFrameTest, TheWantedListHeadsTheRewardAndSaysWhenNoPirateIsWanted)
{
    CGouverneurVendrallisteScreen list(1);
    list.Init(nullptr);
    ASSERT_NE(list.GetScreen(), nullptr);
    std::u16string heading;
    // The heading comes from the application's texts and not from the layout, and the test passes
    // it on itself through SetRewardHeading.
    ASSERT_TRUE(m_app->LoadString(NTextIds::PirateListRewardHeading, heading));
    auto* noPirate = list.FindControl<NK2dLib::CTextBoxEx>("S0000_Gouverneur_Pirat_No_Pirat_Text");
    auto* bigHeadline = list.FindControl<NK2dLib::CTextBox>("S0000_Gouverneur_Pirat_Ueberschrift_Big");
    ASSERT_NE(noPirate, nullptr);
    ASSERT_NE(bigHeadline, nullptr);
    // These three texts are checked before any setter is called, so the two from the list's
    // controls are those its layout gave them.
    EXPECT_EQ(heading, u"Reward");
    EXPECT_EQ(noPirate->GetText(), u"No pirates are wanted.");
    EXPECT_EQ(bigHeadline->GetText(), u"Wanted pirates");

    list.ShowPirate(true);
    list.SetName(u"Black Bart");
    list.SetRewardHeading(heading);
    list.SetReward(u"12,500 gold");
    Frame();
    Grab();
    KeepWhole("sample_wanted_list_pirate");
    // This field starts where the heading stands and is narrow enough to leave out most of the
    // line to its right, so the reward alone should not satisfy the count.
    EXPECT_GT(Written({160, 140, 120, 16}), 30) << "the reward's heading";
    EXPECT_FALSE(noPirate->IsVisible());

    // The name, heading and reward set above are not cleared, so the empty list has to hide them
    // and not merely lack them.
    list.ShowPirate(false);
    Frame();
    Grab();
    KeepWhole("sample_wanted_list_empty");
    EXPECT_GT(Written({20, 60, 440, 20}), 50) << "the no-pirate text";
    EXPECT_GT(Written({20, 12, 520, 24}), 50) << "the headline of the empty list";
    // The same corner as the heading's field but 380 wide instead of 120, so that it takes in more
    // of the reward's line. Zero means that each pixel there is bare panel.
    EXPECT_EQ(Written({160, 140, 380, 16}), 0) << "no reward without a pirate";
    list.Close();
    Frame();
}
