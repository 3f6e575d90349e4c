// The notifications on the controller's small world: what each kind's dialog shows, what each answer issues,
// the end of the game, and the ship choice list that answers one notification only.

#include "ControllerFixture.h"

#include "Button.h"
#include "Captain.h"
#include "GameSetup.h"
#include "GameTime.h"
#include "HaendlerStatistik.h"
#include "MenuNavigator.h"
#include "MissionInstance.h"
#include "NPC.h"
#include "PergamentAllgemeinScreen.h"
#include "PrepareSeabattleScreen.h"
#include "SchiffsListeScreen.h"
#include "ScenarioFile.h"
#include "SeabattleEndScreen.h"
#include "StadteingangScreen.h"
#include "TempFolder.h"
#include "TextFormatting.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>

namespace
{
// One mission instance in slot 5 without a program: its question's text reports the low byte of the
// notification's second argument.
class CQuestionHandler : public MissionHandler
{
public:
    // Registers itself as the mission handler while it lives, so a test only has to declare one as
    // a local. It must be declared before a kind 23 notification for slot 5 is posted and stay in
    // scope until that one is answered.
    CQuestionHandler()
    {
        m_instance.slotId = 5;
        m_instance.variables.assign(20, 0);
        SetInstance(this);
    }
    // Takes the registration back, since the handler is a local of the test and a later lookup
    // would otherwise go through a dangling pointer.
    ~CQuestionHandler() override { SetInstance(nullptr); }
    MissionInstance* GetInstance(std::uint16_t slot) override { return slot == 5 ? &m_instance : nullptr; }

private:
    MissionInstance m_instance;
};

// Shared ground of the tests: loaded texts, the screen files of the dialogs used here and a small
// world whose player has statistics. The helpers reach the session's queue and answer the shown
// parchment by its button mode.
class NotificationTest : public ControllerTest
{
protected:
    // The base set-up runs first, then texts and screens are put in place before a test posts
    // anything, because a notification posted to an empty queue opens its dialog within the same
    // call.
    void SetUp() override
    {
        ControllerTest::SetUp();
        LoadFormattingTexts();
        WriteScreen(
            "SchiffsListe_800x600.screen", "SchiffsListe", 300, 200,
            {Control("SL_Caption", "CDrawable", 10, 10, 200, 20), Control("SL_Close", "CButton", 250, 10, 40, 20)});
        // The answer buttons of the lost battle's screen and of the town entrance.
        WriteScreen("seabattleend_800x600.screen", "SeabattleEnd", 500, 400,
                    {Control("BE_Ok", "CButton", 190, 355, 120, 32)});
        // The three buttons share one rectangle; the tests tell them apart by name and press only
        // the first.
        WriteScreen("STADTEINGANG_800x600.screen", "Stadteingang", 600, 400,
                    {Control("TE_Btn_01", "CButton", 0, 346, 150, 30), Control("TE_Btn_02", "CButton", 0, 346, 150, 30),
                     Control("TE_Btn_03", "CButton", 0, 346, 150, 30)});
        world = BuildWorld(false);
        CHaendler* player = World::GetHaendler(world.player);
        // The tests dereference the player's statistics without a check, so they must exist from
        // here on.
        if (!player->GetStatistics())
            player->CreateStatistics();
        // The kind 42 case relies on this value: it expects the name of nation 1 although its
        // second argument is 3.
        player->homeNation = 1;
    }
    void TearDown() override
    {
        // A test that stops at a failed ASSERT leaves its dialog open, so the dialogs are closed
        // here, before the base fixture takes down what they stand on. These calls also run when
        // the dialog was never opened.
        controller->CloseEreignisPergament();
        controller->ClosePrepareSeabattleControl();
        controller->CloseSeabattleLostControl();
        controller->CloseKonvoiListe();
        ControllerTest::TearDown();
    }

    NotificationQueue& Queue() { return session.GetNotifications(); }
    // Null while no parchment is open. An answer closes the parchment and may open the next one in
    // the same call, so ask again after an answer instead of keeping the pointer.
    CPergamentAllgemeinScreen* Parchment() const { return controller->GetEreignisPergament(); }
    // The first or second answer by a press of the shown parchment's button of that answer.
    void Press(int answer)
    {
        CPergamentAllgemeinScreen* parchment = Parchment();
        ASSERT_NE(parchment, nullptr);
        // Indexed by button mode, then by answer 0 or 1. An empty name marks an answer that the
        // mode has no button for; modes 0 and 1 have none at all.
        const char* buttons[][2] = {{"", ""},
                                    {"", ""},
                                    {"Ja_Btn_Ja", ""},
                                    {"JaNein_Btn_Ja", "JaNein_Btn_Nein"},
                                    {"1Buttons_Btn", ""},
                                    {"2Buttons_Btn_1", "2Buttons_Btn_2"}};
        const std::int32_t mode = parchment->GetButtonMode();
        // Guards the table index below. In a helper an ASSERT leaves only the helper, so the
        // calling test goes on after a failure here.
        ASSERT_TRUE(mode >= 2 && mode <= 5);
        // The single Yes button's row has no No button: its signal is raised as a No button would.
        if (mode == 2 && answer == 1)
        {
            // This path lets a test give the second answer to a one-button notice, as the kind 25
            // case with answer Second does, and check that it issues no command.
            parchment->noSignal.emit();
            return;
        }
        // Mode 5 with answer 1 gives "2Buttons_Btn_2", while mode 4 with answer 1 gives an empty
        // name and fails at the next check rather than pressing something that is not there.
        const std::string button = buttons[mode][answer];
        ASSERT_FALSE(button.empty()) << "mode " << mode << " has no answer " << answer;
        Click(*parchment, "S0000_Pergament_Allgemein_Sub_" + button);
    }
    static std::u16string Number(std::uint32_t n) { return W(std::to_string(n)); }
    // Puts the plain number into the game's own amount text, so an expected body is built from the
    // same pattern as the shown one.
    static std::u16string Amount(std::uint32_t n) { return T(NTextIds::AmountA, {Number(n)}); }

    SWorld world;
};
} // namespace

// ---------------------------------------------------------------------------------------------------------------
// The dialogs

TEST_F(NotificationTest, EachKindComposesItsParchmentFromTheTextsAndTheWorld)
{
    // Needed by the kind 23 cases, whose first argument is slot 5; without an instance in that
    // slot the question would be dropped and no parchment would open.
    CQuestionHandler missions;
    const std::uint16_t person = World::AddNPC();
    // First name 3 and family name 4 are the same pair that the kind 5 case packs into one
    // argument, 3 * 256 + 4 = 772. Town 2 is what the kind 4 cases expect in their third
    // placeholder.
    World::GetNPC(person)->firstName = 3;
    World::GetNPC(person)->familyName = 4;
    World::GetNPC(person)->town = 2;
    std::u16string personName;
    World::GetNPC(person)->FormatName(personName);
    const std::uint16_t captain = World::AddCaptain();
    World::GetCaptain(captain)->familyName = 7;
    std::u16string captainName;
    CNamensregister::Get().GetName(3, 7, captainName);
    // An empty name would make the cases with a captain expect the same blank as the case without
    // one, and a missing lookup would go unnoticed.
    ASSERT_FALSE(captainName.empty());
    std::u16string title;
    FormatTraderTitle(title, world.player);
    std::uint8_t day = 0, month = 0;
    std::uint16_t year = 0;
    // Time 0 turned into a date is what the kind 44 case expects in the place of the end date when
    // none is set.
    GameTimeToDate(0, day, month, year);
    std::u16string noEndDate;
    FormatDateWithMonthName(noEndDate, day, month, year);
    const std::u16string target = Number(GameSetupTable::Chosen().targetTowns);
    // Bound once and written by the lambdas of the cases below through a captured reference, so
    // the player's statistics must not be replaced while the table is in use.
    CHaendlerStatistik& statistics = *World::GetHaendler(world.player)->GetStatistics();

    using NTextIds::NoteOk;
    const std::u16string ok = T(NoteOk);
    // The cases run in order on one world, and what a lambda sets stays set for the later ones. A
    // case that depends on the clock, a captain's nation or the goal flag therefore sets it
    // itself.
    const struct
    {
        const char* name;
        std::uint8_t kind;
        // Passed to the post unchanged; their meaning depends on the kind. For kind 0, 6 mod 4 = 2
        // leads to text 6515. For kind 25 the second is a set of bits: 3 is 1 + 2, 12 is 4 + 8,
        // and 0xD0 is 128 + 64 + 16. For kind 23 a third argument of 0xFFFFFFFF is -1 and means no
        // headline.
        std::uint32_t a, b, c;
        // Prepares the world for the case; left empty where nothing has to be changed, which the
        // loop tests before calling it.
        std::function<void()> world;
        // The parchment's button mode as in Press: 2 is a single Yes, 3 is Yes and No, 4 is one
        // captioned button and 5 is two.
        std::int32_t mode;
        bool headlineShown;
        std::u16string headline;
        // A nested T fills a placeholder of the outer text with another finished text. For kind 25
        // with 0xD0 three texts are nested, with the line break mark innermost.
        std::u16string body;
        // Compared for modes 4 and 5 only; the Yes and No modes leave it empty here. The third
        // caption is expected to be empty throughout.
        std::array<std::u16string, 3> captions;
    } cases[] = {
        {"0: the nation by argument 2 mod 4", 0, 0, 6, 0, {}, 3, false, u"", T(6512, {T(6515)}), {}},
        {"4 on an even clock", 4, world.player, person, 0, [] { World::SetGameTime(10); }, 2, false, u"",
         T(5510, {title, personName, T(NTextIds::TownNames + 2)}), {}},
        {"4 on an odd clock", 4, world.player, person, 0, [] { World::SetGameTime(11); }, 2, false, u"",
         T(5511, {title, personName, T(NTextIds::TownNames + 2)}), {}},
        {"4 with a person that is not there", 4, world.player, 999, 0, [] { World::SetGameTime(10); }, 2, false, u"",
         T(5510, {title, u"", u""}), {}},
        {"5: the packed name", 5, world.player, 3 * 256 + 4, 0, {}, 2, false, u"",
         T(5514, {title, T(NTextIds::FirstNames + 3), T(NTextIds::FamilyNames + 4)}), {}},
        {"11: the town it may land at", 11, world.atSea, 2, 0, {}, 4, true, T(4623),
         T(4624, {T(NTextIds::TownNames + 2)}), {ok, u"", u""}},
        {"12: the town it may not land at", 12, world.atSea, 3, 0, {}, 4, true, T(4623),
         T(4625, {T(NTextIds::TownNames + 3)}), {ok, u"", u""}},
        {"9 with one ship", 9, 1, 1, 0, {}, 5, true, T(6563), T(6562), {T(6566), T(6568), u""}},
        {"9 with seven", 9, 1, 7, 0, {}, 5, true, T(6565), T(6569, {u"7"}), {T(6566), T(6568), u""}},
        {"10 captain kind 0", 10, 1, captain, 0, [captain] { World::GetCaptain(captain)->nation = 0; }, 5, true,
         T(6571), T(6581, {T(6573), captainName}), {T(5531), T(6240), u""}},
        {"10 captain kind 1", 10, 1, captain, 0, [captain] { World::GetCaptain(captain)->nation = 1; }, 5, true,
         T(6571), T(6581, {T(6575), captainName}), {T(5531), T(6240), u""}},
        {"10 captain kind 2", 10, 1, captain, 0, [captain] { World::GetCaptain(captain)->nation = 2; }, 5, true,
         T(6571), T(6581, {T(6577), captainName}), {T(5531), T(6240), u""}},
        {"10 captain kind 3", 10, 1, captain, 0, [captain] { World::GetCaptain(captain)->nation = 3; }, 5, true,
         T(6571), T(6581, {T(6579), captainName}), {T(5531), T(6240), u""}},
        {"10 without the captain", 10, 1, 5000, 0, {}, 5, true, T(6571), T(6581, {T(6579), u""}),
         {T(5531), T(6240), u""}},
        {"23 with one answer and a headline", 23, 5, 1, 4630, {}, 2, true, T(4630), u"", {}},
        {"23 with two answers", 23, 5, 3, 4630, {}, 3, true, T(4630), u"", {}},
        {"23 with headline -1", 23, 5, 1, 0xFFFFFFFF, {}, 2, false, u"", u"", {}},
        {"24 time up, goal reached", 24, world.player, 0, 0, [&statistics] { statistics.goalFlag = true; }, 4, true,
         T(4586), T(4581), {T(4582), u"", u""}},
        {"24 time up, goal missed", 24, world.player, 0, 0, [&statistics] { statistics.goalFlag = false; }, 4, true,
         T(4585), T(4580), {T(4582), u"", u""}},
        {"24 goal reached in battle", 24, world.player, 1, 3, {}, 5, true, T(4584), T(4579),
         {T(4582), T(4583), u""}},
        {"25 flags 1 and 2", 25, 0, 3, 0, {}, 2, true, T(5031), T(6507, {T(6508, {u"<l>"})}), {}},
        {"25 flags 4 and 8: one text", 25, 0, 12, 0, {}, 2, true, T(5031), T(6504, {u"<l>"}), {}},
        {"25 flags 16, 64 and 128", 25, 0, 0xD0, 0, {}, 2, true, T(5031),
         T(6506, {T(6509, {T(6510, {u"<l>"})})}), {}},
        {"31", 31, 0, 0, 0, {}, 4, true, T(4630), T(4629), {ok, u"", u""}},
        {"32", 32, 0, 0, 0, {}, 4, true, T(4636), T(4635), {ok, u"", u""}},
        {"33", 33, 0, 0, 0, {}, 4, true, T(4632), T(4631), {ok, u"", u""}},
        {"34", 34, 12, 3, 250, {}, 4, true, T(4634), T(4633, {u"12", u"3", Amount(250)}), {ok, u"", u""}},
        {"35", 35, 9, 40, 0, {}, 4, true, T(4638), T(4637, {u"9", Amount(40)}), {ok, u"", u""}},
        {"42: the local nation", 42, 1, 3, 0, {}, 5, true, T(5087), T(5086, {T(NTextIds::NationNames + 1)}),
         {T(5097), T(5098), u""}},
        {"43", 43, 1, 800, 0, {}, 4, true, T(5085), T(5084, {Amount(800)}), {ok, u"", u""}},
        {"44: the nation, the goal and no end date", 44, 1, world.player, 0, [&statistics] { statistics.townsTaken = 2; },
         4, true, T(4983), T(5071, {T(5074, {u"2", target, noEndDate})}), {ok, u"", u""}},
        {"46 escaped", 46, 1, 2, 0, {}, 4, true, T(4472), u"", {ok, u"", u""}},
        {"46 a ship lost", 46, 1, 2, 1, {}, 4, true, T(5081), T(5080), {ok, u"", u""}},
        {"48", 48, 70, 0, 0, {}, 4, false, u"", T(4628, {Amount(70)}), {ok, u"", u""}},
        {"50 class 2", 50, 600, 300, 2, {}, 4, true, T(4537), T(4536, {Amount(600), Amount(300), T(4541)}),
         {ok, u"", u""}},
        {"50 class 3", 50, 1600, 300, 3, {}, 4, true, T(4537), T(4536, {Amount(1600), Amount(300), T(4542)}),
         {ok, u"", u""}},
        {"52", 52, 0, 0, 0, {}, 2, true, T(4620), T(4626), {}},
        {"53", 53, 900, 0, 0, {}, 2, true, T(4983), T(4645, {Amount(900)}), {}},
    };
    for (const auto& c : cases)
    {
        // Must run before the post, because the parchment's text is composed when the notification
        // is shown and a later change of the world would come too late.
        if (c.world)
            c.world();
        session.PostNotification(c.kind, c.a, c.b, c.c);
        const CPergamentAllgemeinScreen* parchment = Parchment();
        ASSERT_NE(parchment, nullptr) << c.name;
        EXPECT_TRUE(Queue().IsShowing()) << c.name;
        EXPECT_FALSE(session.IsRunning()) << c.name;
        EXPECT_EQ(parchment->GetButtonMode(), c.mode) << c.name;
        EXPECT_EQ(parchment->IsHeadlineShown(), c.headlineShown) << c.name;
        EXPECT_EQ(parchment->GetHeadline(), c.headline) << c.name;
        EXPECT_EQ(parchment->GetText(), c.body) << c.name;
        if (c.mode >= 4)
            EXPECT_EQ(parchment->GetButtonCaptions(), c.captions) << c.name;
        EXPECT_FALSE(parchment->IsPortraitShown()) << c.name;
        // The controller's default of 150 is below the least a parchment grows to.
        EXPECT_EQ(parchment->GetHeight(), CPergamentAllgemeinScreen::MinimumHeight) << c.name;
        EXPECT_EQ(controller->GetOpenDialogs(), std::list<std::string>{"OpenEreignisPergament"}) << c.name;
        // The case ends without an answer, so no command is issued. The queue has to be emptied,
        // or the next post would wait behind this entry and the checks would read the old
        // parchment.
        Queue().Clear();
        controller->CloseEreignisPergament();
    }
}

TEST_F(NotificationTest, TheBattleKindsOpenThePreparationDialogOrTheShipChoiceList)
{
    const struct
    {
        std::uint8_t kind;
        // Decides the text for kind 40: 65535 gives 4526, 0 gives 4525 and 3 gives 4524 together
        // with the flash.
        std::uint32_t c;
        std::int32_t variant;
        std::u16string text;
        // Whether sound 0 is expected once after the post; otherwise it must not be played at all.
        bool flashed;
    } cases[] = {
        {36, 0, 0, T(4523), false},     {37, 0, 1, T(9884), false}, {38, 0, 0, T(5029), false},
        {39, 0, 2, T(4523), false},
        {40, 65535, 2, T(4526), false}, {40, 0, 2, T(4525), false}, {40, 3, 2, T(4524), true},
    };
    for (const auto& c : cases)
    {
        const std::string name = std::to_string(c.kind) + " with " + std::to_string(c.c);
        // Called for its side effect: it takes the sounds played so far, so that the count further
        // down covers this post alone.
        InterfaceSoundsPlayed();
        session.PostNotification(c.kind, 4, world.atSea, c.c);
        const CPrepareSeabattleScreen* dialog = controller->GetPrepareSeabattle();
        ASSERT_NE(dialog, nullptr) << name;
        EXPECT_EQ(dialog->GetMode(), c.variant) << name;
        EXPECT_EQ(dialog->GetText(), c.text) << name;
        // The two sorts of dialog exclude each other: a parchment next to the preparation dialog
        // would give one notification two places to be answered.
        EXPECT_EQ(Parchment(), nullptr) << name;
        EXPECT_TRUE(Queue().IsShowing()) << name;
        EXPECT_FALSE(session.IsRunning()) << name;
        const std::vector<int> sounds = InterfaceSoundsPlayed();
        EXPECT_EQ(std::count(sounds.begin(), sounds.end(), 0), c.flashed ? 1 : 0) << name << ": the first top menu flashes";
        Queue().Clear();
        controller->ClosePrepareSeabattleControl();
    }
}

// ---------------------------------------------------------------------------------------------------------------
// The answers

namespace
{
// The command's type and its three arguments as a plain value, so that whole lists of sent
// commands can be compared in one check.
struct SCommand
{
    std::uint32_t type, a1, a2, a3;
    bool operator==(const SCommand&) const = default;
};
// Lets the test framework print the fields when two lists differ; it has to stand in the namespace
// of the type to be found.
std::ostream& operator<<(std::ostream& out, const SCommand& c)
{
    return out << "{" << c.type << ", " << c.a1 << ", " << c.a2 << ", " << c.a3 << "}";
}
} // namespace

TEST_F(NotificationTest, EachAnswerIssuesTheCommandOfItsKindAndShowsTheNextNotification)
{
    CQuestionHandler missions;
    const std::uint32_t p = world.player;
    // Third has no button on a parchment; it is given straight to the queue and occurs only for
    // kinds 36 to 38.
    enum EAnswer
    {
        First,
        Second,
        Third
    };
    const struct
    {
        std::uint8_t kind;
        std::uint32_t a, b, c;
        EAnswer answer;
        // The complete list in order; it is empty for plain notices. The numbers do not follow the
        // order of the answers: kinds 0, 9 and 10 send 1 for the first and 0 for the second, while
        // kind 36 sends 1, 3 and 2. For kind 23 the first argument holds slot 5 in its low half
        // and 65534 in its high half, 0xFFFE0005, and the first answer adds bit 8 to the player.
        std::vector<SCommand> commands;
    } cases[] = {
        {0, 3, 1, 0, First, {{CmdConvoyLandingChoice, 3, 1, 0}}},
        {0, 3, 1, 0, Second, {{CmdConvoyLandingChoice, 3, 0, 0}}},
        {9, 4, 7, 0, First, {{CmdBattleResultChoice, 4, 1, 0}}},
        {9, 4, 7, 0, Second, {{CmdBattleResultChoice, 4, 0, 0}}},
        {10, 4, 9, 0, First, {{CmdBattleCaptureChoice, 4, 1, 0}}},
        {10, 4, 9, 0, Second, {{CmdBattleCaptureChoice, 4, 0, 0}}},
        {23, 5, 3, 0xFFFFFFFF, First, {{CmdMissionEvent, 5 | 65534u << 16, p | 1u << 8, 0}}},
        {23, 5, 3, 0xFFFFFFFF, Second, {{CmdMissionEvent, 5 | 65534u << 16, p, 0}}},
        {36, 4, 2, 0, First, {{CmdBattleSideChoice, 4, p, 1}}},
        {36, 4, 2, 0, Second, {{CmdBattleSideChoice, 4, p, 3}}},
        {36, 4, 2, 0, Third, {{CmdBattleSideChoice, 4, p, 2}}},
        {37, 4, 2, 0, First, {{CmdBattleSideChoice, 4, p, 1}}},
        {37, 4, 2, 0, Second, {{CmdBattleSideChoice, 4, p, 4}}},
        {37, 4, 2, 0, Third, {{CmdBattleSideChoice, 4, p, 2}}},
        {38, 4, 2, 0, First, {{CmdBattleSideChoice, 4, p, 1}}},
        {38, 4, 2, 0, Second, {{CmdBattleSideChoice, 4, p, 3}}},
        {38, 4, 2, 0, Third, {{CmdBattleSideChoice, 4, p, 2}}},
        {39, 4, 2, 0, First, {{CmdBattleDialogChoice, 4, p, 0}}},
        {40, 4, 2, 0, First, {{CmdBattleDialogChoice, 4, p, 0}}},
        {43, 4, 2, 0, First, {{CmdBattleDialogChoice, 4, p, 0}}},
        {44, 4, p, 0, First, {{CmdBattleDialogChoice, 4, p, 0}}},
        {45, 4, 2, 0, First, {{CmdBattleDialogChoice, 4, p, 0}}},
        {46, 4, 2, 1, First, {{CmdBattleDialogChoice, 4, p, 0}}},
        {42, 4, 3, 0, First, {{CmdBattleApplyResult, 4, 0, 5}}},
        {42, 4, 3, 0, Second, {{CmdBattleApplyResult, 4, 0, 6}}},
        {4, p, 1, 0, First, {}},
        {11, 0, 2, 0, First, {}},
        {25, 0, 3, 0, Second, {}},
        {31, 0, 0, 0, First, {}},
        {53, 100, 0, 0, First, {}},
    };
    for (const auto& c : cases)
    {
        const std::string name = std::to_string(c.kind) + " answer " + std::to_string(c.answer + 1);
        // Drops commands left over from earlier work, so that the list compared below holds this
        // answer's commands only.
        session.TakeCommands();
        session.PostNotification(c.kind, c.a, c.b, c.c);
        // A notice of a known kind waits behind the tested one. Its headline, 4630, shows later
        // that the answer brought up the next entry.
        session.PostNotification(31, 0, 0, 0);
        // These kinds open the preparation dialog, so there is no parchment to press and the
        // answer goes directly to the queue.
        const bool ownDialog = c.kind >= 36 && c.kind <= 40;
        if (c.answer == Third)
            Queue().OnThirdAnswer();
        else if (ownDialog)
            c.answer == First ? Queue().OnAccept() : Queue().OnDecline();
        else if (c.kind == 45)
        {
            // The lost battle has a screen of its own with a single Ok button, which stands for
            // the first answer.
            ASSERT_NE(controller->GetSeabattleLost(), nullptr);
            Click(*controller->GetSeabattleLost(), "BE_Ok");
        }
        else
            Press(c.answer == First ? 0 : 1);
        std::vector<SCommand> sent;
        for (const CommandRecord& r : session.TakeCommands())
            sent.push_back({r.type, r.a1, r.a2, r.a3});
        // Comparing the whole list also catches a second command or one sent for a plain notice.
        EXPECT_EQ(sent, c.commands) << name;
        ASSERT_EQ(Queue().Size(), 1u) << name;
        EXPECT_EQ(Queue().Front().kind, 31) << name << ": the next one is shown in the same call";
        ASSERT_NE(Parchment(), nullptr) << name;
        EXPECT_EQ(Parchment()->GetHeadline(), T(4630)) << name;
        EXPECT_EQ(controller->GetPrepareSeabattle(), nullptr) << name;
        // The game must not run between two dialogs; only the answer that empties the queue may
        // start it.
        EXPECT_FALSE(session.IsRunning()) << name;
        Press(0);
        EXPECT_TRUE(Queue().IsEmpty()) << name;
        EXPECT_TRUE(session.IsRunning()) << name << ": the last answer lets the game run";
        // From the second case on the session is halted before the post, yet the last answer is
        // expected to leave it running. Answering thus starts the game rather than restoring the
        // state from before.
        session.SetRunning(false);
    }
}

// Every kind the game posts shows words in its dialog, and the dialog's own first answer issues the command that
// the posting code waits for, closes the dialog and lets the game run. A kind that fell into an empty parchment
// had left a lost battle paused for ever.
TEST_F(NotificationTest, EveryKindShowsItsWordsAndItsAnswerEndsWhatItWaitsFor)
{
    CQuestionHandler missions;
    CKonvoi& convoy = *World::GetKonvoi(world.atSea);
    const std::uint16_t ship = convoy.firstShip;
    const std::uint16_t person = World::AddNPC();
    const std::uint16_t captain = World::AddCaptain();
    const std::uint32_t p = world.player;
    struct SCase
    {
        std::uint32_t a, b, c;
        // The command of the first answer; none for a notice that waits for nothing.
        std::optional<std::uint32_t> command;
    };
    // Keyed by kind, so that the loop can look up the case of a kind from the queue's own list and
    // report one that has none.
    const std::map<std::uint8_t, SCase> cases = {
        {0, {world.atSea, 1, 0, CmdConvoyLandingChoice}},
        {4, {p, person, 0, {}}},
        {5, {p, 3 * 256 + 4, 0, {}}},
        {9, {4, 1, 0, CmdBattleResultChoice}},
        {10, {4, captain, 0, CmdBattleCaptureChoice}},
        {11, {world.atSea, 2, 0, {}}},
        {12, {world.atSea, 2, 0, {}}},
        {23, {5, 1, 4630, CmdMissionEvent}},
        // Its first answer ends the game: playing on answers the battle that reached the goal.
        {24, {p, 1, 4, CmdBattleDialogChoice}},
        {25, {world.atSea, 1, 0, {}}},
        {31, {world.atSea, 0, 0, {}}},
        {32, {p, 2, 0, {}}},
        {33, {0, 0, 0, {}}},
        {34, {3, 1, 40, {}}},
        {35, {2, 30, 0, {}}},
        {36, {4, world.atSea, 0, CmdBattleSideChoice}},
        {37, {4, world.atSea, 0, CmdBattleSideChoice}},
        {38, {4, world.atSea, 0, CmdBattleSideChoice}},
        {39, {4, world.atSea, 0, CmdBattleDialogChoice}},
        {40, {4, world.atSea, 0, CmdBattleDialogChoice}},
        {41, {4, world.atSea, 1, CmdBattleSelectShip}},
        {42, {4, 2, 0, CmdBattleApplyResult}},
        {43, {4, 500, 0, CmdBattleDialogChoice}},
        {44, {4, p, 0, CmdBattleDialogChoice}},
        {45, {4, ship, 0, CmdBattleDialogChoice}},
        {46, {4, ship, 1, CmdBattleDialogChoice}},
        {47, {4, 2, 0, CmdBattleSideChoice}},
        {48, {70, 0, 0, {}}},
        {50, {600, 300, 2, {}}},
        {52, {world.atSea, 0, 0, {}}},
        {53, {900, 0, 0, {}}},
    };
    // Driven by the queue's list and not by the map: a kind added there fails this test until it
    // gets a case here.
    for (const std::uint8_t kind : NotificationQueue::Kinds)
    {
        // Cast because an eight-bit value would be printed as a character.
        SCOPED_TRACE(static_cast<int>(kind));
        const auto found = cases.find(kind);
        ASSERT_NE(found, cases.end()) << "a kind without its case";
        const SCase& c = found->second;
        session.TakeCommands();
        // Started on purpose, so that the check after the post sees the pause come from the
        // notification.
        session.SetRunning(true);
        session.PostNotification(kind, c.a, c.b, c.c);
        ASSERT_TRUE(Queue().IsShowing());
        EXPECT_FALSE(session.IsRunning()) << "the game waits for the answer";
        ASSERT_EQ(controller->GetOpenDialogs().size(), 1u);
        // Kept as a copy, since the list of open dialogs is expected to be empty once the answer
        // is given, and the name is still used in later messages.
        const std::string dialog = controller->GetOpenDialogs().front();

        // The words it shows, and its first answer given as its dialog gives it.
        std::u16string words;
        if (dialog == "OpenEreignisPergament")
        {
            // Text and headline are joined because one of them may be blank: the kind 23 question
            // here has a headline but no text.
            words = Parchment()->GetText() + Parchment()->GetHeadline();
            // Kind 24 takes the second button, which plays on and sends the battle command; the
            // first would end the game and send none.
            Press(kind == 24 ? 1 : 0);
        }
        else if (dialog == "OpenPrepareSeabattleControl")
        {
            words = controller->GetPrepareSeabattle()->GetText();
            // Choice 0 is the first answer where a side has to be chosen, kinds 36 to 38; kinds 39
            // and 40 are answered by choice 4.
            controller->OnPrepareSeabattleChoice(kind <= 38 ? 0 : 4);
        }
        else if (dialog == "OpenKonvoiListe")
        {
            ASSERT_NE(controller->GetShipList(), nullptr);
            ASSERT_FALSE(controller->GetShipList()->GetShips().empty());
            // The list is judged by its ships, checked just above. These fixed words only let the
            // common check for words further down pass.
            words = u"the convoy's ships";
            controller->GetShipList()->ChooseShip(ship);
        }
        else if (dialog == "OpenTownEntrance")
        {
            // The cast gives null if the first entry is no button, which the next check reports
            // before its caption is read.
            const auto* button = dynamic_cast<const NK2dLib::CButton*>(controller->GetTownEntrance()->GetButton(0));
            ASSERT_NE(button, nullptr);
            words = button->GetText(0);
            Click(*controller->GetTownEntrance(), "TE_Btn_01");
        }
        else if (dialog == "OpenSeabattleLostControl")
        {
            words = controller->GetSeabattleLost()->GetMessage();
            Click(*controller->GetSeabattleLost(), "BE_Ok");
        }
        else
            ADD_FAILURE() << "the dialog " << dialog;
        EXPECT_FALSE(words.empty()) << dialog;

        const std::vector<CommandRecord> sent = session.TakeCommands();
        if (c.command)
        {
            // Exactly one command, as a second one would answer the battle twice. Only its type is
            // compared here.
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0].type, *c.command);
        }
        else
            EXPECT_TRUE(sent.empty());
        EXPECT_TRUE(Queue().IsEmpty());
        EXPECT_TRUE(session.IsRunning());
        EXPECT_TRUE(controller->GetOpenDialogs().empty()) << dialog << " stays open";
    }
    session.SetRunning(false);
    // Playing on after kind 24 writes this file outside a network game. Removing it keeps the
    // progress from reaching other tests, and does no harm if it is not there.
    std::filesystem::remove("scenario.dat");
}

// A kind that no dialog shows, and a question whose mission has gone, are dropped: no empty dialog stands over the
// game, and the next notification is shown.
TEST_F(NotificationTest, AnEntryWithoutADialogIsDroppedAndTheNextOneShown)
{
    session.SetRunning(true);
    // Kind 7 has no dialog, and the question after it names slot 6, for which no mission is
    // registered. Both reach an empty queue and must vanish within the post, without pausing the
    // game.
    session.PostNotification(7, 1, 2, 3);
    session.PostNotification(23, 6, 3, 4630);
    EXPECT_TRUE(Queue().IsEmpty());
    EXPECT_FALSE(Queue().IsShowing());
    EXPECT_TRUE(session.IsRunning()) << "nothing paused the game";
    EXPECT_TRUE(controller->GetOpenDialogs().empty());

    session.PostNotification(31, 0, 0, 0);
    session.PostNotification(23, 6, 3, 4630);
    session.PostNotification(33, 0, 0, 0);
    // The question without a mission is still counted: behind a shown dialog an entry is only
    // queued, and whether it can be shown is decided when its turn comes.
    ASSERT_EQ(Queue().Size(), 3u);
    Press(0);
    ASSERT_EQ(Queue().Size(), 1u) << "the question without its mission goes with the answer before it";
    // This is the headline of kind 33, so one answer removed two entries and went on to the third.
    EXPECT_EQ(Parchment()->GetHeadline(), T(4632));
    Press(0);
    EXPECT_TRUE(Queue().IsEmpty());
    EXPECT_TRUE(session.IsRunning());
    session.PostNotification(31, 0, 0, 0);
    // Here the entry that cannot be shown is the last one. Dropping it empties the queue, and the
    // game must run just as if the answered dialog had been the last.
    session.PostNotification(7, 0, 0, 0);
    Press(0);
    EXPECT_TRUE(Queue().IsEmpty());
    EXPECT_TRUE(session.IsRunning())
        << "the last dialog's answer lets the game run though the entry behind it had none";
    session.SetRunning(false);
}

TEST_F(NotificationTest, TheEndOfTheGameScoresTheHousesAndOpensTheGameEndMenu)
{
    CHaendler& player = *World::GetHaendler(world.player);
    CHaendlerStatistik& statistics = *player.GetStatistics();
    // Without a convoy the worth is the money alone: 5 + (difficulty + 3) x -999 x 5 / 100, toward zero.
    player.firstKonvoi = 65535;
    player.money = -999;
    statistics.score = 5;
    statistics.goalFlag = false;
    // Held in 64 bits, so the product is formed wide and narrowed only after the division. With
    // difficulty 0 the factor is 3: 3 * -999 * 5 = -14985, divided by 100 gives -149 toward zero,
    // and with the old score of 5 the result is -144.
    const std::int64_t factor = GameSetupTable::Chosen().difficulty + 3;
    const std::int32_t expected = 5 + static_cast<std::int32_t>(factor * -999 * 5 / 100);
    // Without a remainder, rounding toward zero and rounding down would give the same score and
    // the check would prove less. The remainder is 0 only if the factor is a multiple of 20.
    ASSERT_NE(factor * -999 * 5 % 100, 0) << "the case rounds";
    controller->SetLayoutModeRaw(2);
    session.SetRunning(true);
    session.PostNotification(24, world.player, 0, 0);
    ASSERT_NE(Parchment(), nullptr);
    Press(0);
    EXPECT_EQ(statistics.score, expected);
    EXPECT_TRUE(Queue().IsEmpty());
    // The exception to the rule of the other tests: the queue is empty after the answer, yet the
    // game does not go on.
    EXPECT_FALSE(session.IsRunning()) << "the game stays paused under the game-end menu";
    ASSERT_NE(controller->GetMenuNavigator(), nullptr);
    EXPECT_EQ(controller->GetMenuNavigator()->GetShownMenu(), 12) << "the game-end menu";
    EXPECT_EQ(controller->GetInterfaceState(), 5);
    EXPECT_FALSE(controller->IsLayoutChangePending()) << "the game-end flag is clear: no restart film";
    EXPECT_EQ(controller->GetMode(), 5u) << "already in 800 x 600, the menu opens at once";
    EXPECT_TRUE(session.TakeCommands().empty());
}

TEST_F(NotificationTest, PlayingOnAfterTheGoalGoesOnWithTheBattleAndRecordsTheProgressOnlyOutsideANetworkGame)
{
    for (const bool network : {false, true})
    {
        // Removed at the start of both passes, so that the file's existence afterwards tells what
        // this pass did.
        std::filesystem::remove("scenario.dat");
        session.SetSessionMode(network ? 2 : 1);
        // The second argument 1 means that the goal was reached in battle, which offers the two
        // buttons; the third, 6, is the battle that waits for the answer.
        session.PostNotification(24, world.player, 1, 6);
        Press(1);
        const std::vector<CommandRecord> sent = session.TakeCommands();
        ASSERT_EQ(sent.size(), 1u) << network;
        EXPECT_EQ(sent[0].type, static_cast<std::uint32_t>(CmdBattleDialogChoice));
        EXPECT_EQ(sent[0].a1, 6u) << "the battle of argument 3";
        EXPECT_EQ(sent[0].a2, world.player);
        EXPECT_EQ(std::filesystem::exists("scenario.dat"), !network) << network;
        if (!network)
        {
            // Whole-number division puts four setups into a group, counted from 1: indices 0 to 3
            // give 1, index 5 gives 5 / 4 + 1 = 2.
            EXPECT_EQ(ReadScenarioGroup(), GameSetupTable::GetChosenIndex() / 4 + 1);
            // One above the difficulty just played, but at least 2: difficulty 0 and 1 both give
            // 2, and 3 gives 4.
            EXPECT_EQ(ReadScenarioDifficulty(), std::max(GameSetupTable::Chosen().difficulty + 1, 2));
        }
        EXPECT_TRUE(Queue().IsEmpty());
    }
    session.SetSessionMode(1);
    std::filesystem::remove("scenario.dat");
}

TEST_F(NotificationTest, EachShipChoiceListAnswersItsOwnNotificationOnce)
{
    CKonvoi& convoy = *World::GetKonvoi(world.atSea);
    // Three ships are needed, because the choices below use the second, the third and then the
    // first entry of the chain.
    while (convoy.GetShips().size() < 3)
    {
        const std::uint16_t ship = World::AddSchiff(convoy.town, convoy.owner, SCHIFF_FREGATTE);
        World::GetSchiff(ship)->type = SCHIFF_FREGATTE;
        convoy.AddSchiff(ship);
    }
    std::vector<std::uint16_t> ships;
    // Follows the chain of ship indices; an index at or beyond the table's size ends it.
    for (std::uint16_t s = convoy.firstShip; s < World::GetSchiffTableSize(); s = World::GetSchiff(s)->next)
        ships.push_back(s);

    // Two battles, 4 and 5, ask about the same convoy. Only the battle number tells their answers
    // apart, so an answer given to the wrong entry shows up in the commands.
    session.PostNotification(41, 4, world.atSea, 1);
    session.PostNotification(41, 5, world.atSea, 1);
    session.PostNotification(31, 0, 0, 0);
    ASSERT_NE(controller->GetShipList(), nullptr);
    EXPECT_EQ(controller->GetOpenDialogs(), std::list<std::string>{"OpenKonvoiListe"});
    controller->GetShipList()->ChooseShip(ships[1]);
    ASSERT_EQ(Queue().Size(), 2u) << "the first choice answers the first notification only";
    ASSERT_NE(controller->GetShipList(), nullptr) << "the second list";
    // The list is fetched anew, because the first choice closed its list and opened that of the
    // second notification.
    controller->GetShipList()->ChooseShip(ships[2]);
    ASSERT_EQ(Queue().Size(), 1u) << "the second choice answers the second notification, and only it";
    EXPECT_EQ(Queue().Front().kind, 31);
    EXPECT_NE(Parchment(), nullptr);
    EXPECT_EQ(controller->GetShipList(), nullptr);
    std::vector<SCommand> sent;
    for (const CommandRecord& r : session.TakeCommands())
        sent.push_back({r.type, r.a1, r.a2, r.a3});
    // Battle, player and chosen ship. If the first choice had also answered the second
    // notification, battle 5 would carry the first choice's ship.
    const std::vector<SCommand> expected = {{CmdBattleSelectShip, 4, world.player, ships[1]},
                                            {CmdBattleSelectShip, 5, world.player, ships[2]}};
    EXPECT_EQ(sent, expected);

    // A choice of a list opened without a notification answers nothing.
    Press(0);
    ASSERT_TRUE(Queue().IsEmpty());
    // Puts an unrelated notice at the front of the queue, so that a wrongly connected list would
    // have something to answer. The choice must leave that notice waiting and send no command.
    session.PostNotification(31, 0, 0, 0);
    controller->OpenKonvoiListe(world.player, 1);
    controller->GetShipList()->ChooseShip(ships[0]);
    EXPECT_EQ(Queue().Size(), 1u);
    EXPECT_TRUE(session.TakeCommands().empty());
}
