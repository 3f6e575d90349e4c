// The dialogs on the device of the offscreen driver: a parchment closed by its own button, pressed through the
// window manager, is gone from the next frame and its screen deleted once the emission is over; the town gate
// with its texts, icons and flag; and the trading road over the sample world's layouts, with the real controller over
// a town whose price stages the test sets: the goods trade shows the cost of the step under the pointer, the
// player's click issues the purchase, the purchase runs and the next frame shows it, and the harbour trade's crew
// row hires sailors; the encounter's preparation dialog and ship choice list; the tavern's dice game; and a walk
// into a town, its view, its gate and its shipyard's sale. A failed frame is kept as a PNG beside the test folder.

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "GameScreenRig.h"
#include "ScreenFrameKit.h"

#include "ControllerFixture.h"

#include "Button.h"
#include "CenterButton.h"
#include "CommandTable.h"
#include "GameCommands.h"
#include "GebaeudeKonvoiAuswahlScreen.h"
#include "GebaeudeSchiffsauswahlScreen.h"
#include "HafenHandelScreen.h"
#include "KneipeHosenRunterScreen.h"
#include "KneipeZentraleScreen.h"
#include "NPC.h"
#include "PanelPairController.h"
#include "PergamentAllgemeinScreen.h"
#include "PrepareSeabattleScreen.h"
#include "Rand.h"
#include "SchiffsListeScreen.h"
#include "SeaBattle.h"
#include "SeabattleEndScreen.h"
#include "SideMenuScreen.h"
#include "SidemenuKonvoiScreen.h"
#include "SidemenuMinimapScreen.h"
#include "StadteingangScreen.h"
#include "StadttorScreen.h"
#include "TemplateZentraleScreen.h"
#include "TextBox.h"
#include "TextFormatting.h"
#include "TextIds.h"
#include "TextTable.h"
#include "TopMenusFrameCheck.h"
#include "TopmenuStadtInfosScreen.h"
#include "TownBuilding.h"
#include "TownViewScreen.h"
#include "VideoPlaylist.h"
#include "WarenHandelScreen.h"
#include "WerftSchiff.h"
#include "WerftSchiffVerkaufenScreen.h"
#include "Wuerfel.h"

#include <iterator>
#include <list>
#include <set>

#include "Bgra32Image.h"
#include "CountedRef.h"
#include "EngineState.h"
#include "IVyrClient.h"
#include "ManualClock.h"

#include <cstring>
#include <filesystem>

namespace
{
constexpr std::uint32_t kParchmentColour = 0xFFE8D8A8u;
constexpr std::uint32_t kButtonColours[4] = {0xFF606060u, 0xFF8A3A1Au, 0xFF3A8A1Au, 0xFFC05A2Au};
constexpr std::uint32_t kTextColour = 0xFF201008u;
constexpr std::int32_t kWidth = 400;
constexpr std::int32_t kHeight = 300;
// The rows' place in their own layouts; the parchment lays the shown one out along its background's foot.
constexpr std::int32_t kRowTop = 250;
constexpr std::int32_t kButtonWidth = 100;
constexpr std::int32_t kButtonHeight = 30;

// The rig with a count of the grabbed frame's pixels.
class FrameRig : public GameScreenRig
{
protected:
    // Pixels of the colour in the rectangle of the grabbed frame.
    int Count(const NK2dLib::CScreenRect& rect, std::uint32_t colour) const
    {
        int found = 0;
        for (int y = rect.top; y < rect.bottom; ++y)
            for (int x = rect.left; x < rect.right; ++x)
                found += m_frame[static_cast<std::size_t>(y * kBackBufferWidth + x)] == (colour & 0xFFFFFFu) ? 1 : 0;
        return found;
    }
};

class DialogFrameTest : public FrameRig
{
protected:
    void SetUp() override
    {
        FrameRig::SetUp();
        if (HasFatalFailure())
            return;
        std::vector<SSolidPart> parts{{"parchment", kWidth, kHeight, kParchmentColour}};
        for (int state = 0; state < 4; ++state)
            parts.push_back({"button" + std::to_string(state), kButtonWidth, kButtonHeight, kButtonColours[state]});
        m_page = WriteSolidPage("parchment", parts, {.animations = true});
        WriteBlockFont("block");
        WriteLayouts();
        m_session = std::make_unique<CControllerSession>();
        controller = std::make_unique<CInGameController>();
    }
    void TearDown() override
    {
        controller.reset();
        m_session.reset();
        FrameRig::TearDown();
    }

    void Write(const std::string& file, SScreenDrawable top)
    {
        top.isScreen = true;
        const std::vector<std::uint8_t> bytes = WriteScreenFile(top);
        m_folder.Write(file, std::string(bytes.begin(), bytes.end()));
    }
    // The parchment: its picture, a headline and a text in block letters, and rows of buttons at its foot.
    void WriteLayouts()
    {
        SScreenDrawable parchment = LayoutControl("Pergament", "CScreen", 0, 0, kWidth, kHeight);
        SScreenDrawable picture = LayoutControl("S0000_Pergament_Allgemein_BG", "CStatic", 0, 0, kWidth, kHeight);
        picture.ownData = WriteStaticRecord(m_page.animations[0]);
        STextBoxRecord text;
        text.font = "block.font";
        text.textColour = kTextColour;
        text.horizontalAlignment = 0;
        SScreenDrawable headline = TextBoxDrawable("S0000_Pergament_Allgemein_Ueberschrift", 360, 20, text, 13);
        headline.x = 20;
        headline.y = 20;
        SScreenDrawable body = TextBoxDrawable("S0000_Pergament_Allgemein_Text", 360, 20, text, 13);
        body.x = 20;
        body.y = 100;
        parchment.children = {picture, headline, body};
        Write("Pergament_Allgemein_800x600.screen", parchment);

        SButtonRecord button;
        button.font = "block.font";
        for (int state = 0; state < 4; ++state)
            button.images[static_cast<std::size_t>(state)] = m_page.animations[static_cast<std::size_t>(1 + state)];
        const std::pair<const char*, std::vector<const char*>> rows[] = {
            {"Ok", {"Ok_Btn_Ok"}},
            {"OkCancel", {"OkCancel_Btn_Ok", "OkCancel_Btn_Cancel"}},
            {"Ja", {"Ja_Btn_Ja"}},
            {"JaNein", {"JaNein_Btn_Ja", "JaNein_Btn_Nein"}},
            {"1Buttons", {"1Buttons_Btn"}},
            {"2Buttons", {"2Buttons_Btn_1", "2Buttons_Btn_2"}},
            {"3Buttons", {"3Buttons_Btn_1", "3Buttons_Btn_2", "3Buttons_Btn_3"}},
        };
        for (const auto& [name, buttons] : rows)
        {
            SScreenDrawable row = LayoutControl(name, "CScreen", 0, kRowTop, kWidth, 40);
            for (std::size_t b = 0; b < buttons.size(); ++b)
            {
                SScreenDrawable control =
                    LayoutControl(std::string("S0000_Pergament_Allgemein_Sub_") + buttons[b], "CButton",
                                  ButtonLeft(static_cast<std::int32_t>(b)), 5, kButtonWidth, kButtonHeight);
                control.ownData = WriteButtonRecord(button, 13);
                row.children.push_back(control);
            }
            Write(std::string("Pergament_Allgemein_Sub_") + name + "_800x600.screen", row);
        }
    }
    static std::int32_t ButtonLeft(std::int32_t button) { return 20 + 125 * button; }

    // A left click at the middle of the shown row's button of a parchment at that place, through the window
    // manager.
    void Press(const CPergamentAllgemeinScreen& shown, const NK2dLib::CScreenPoint& parchment, std::int32_t button)
    {
        const NK2dLib::CDrawable* row = shown.GetButtonRow(shown.GetButtonMode());
        ASSERT_NE(row, nullptr);
        const int x = parchment.x + ButtonLeft(button) + kButtonWidth / 2;
        const int y = parchment.y + row->GetPosition().y + 5 + kButtonHeight / 2;
        Mouse(SDL_MOUSEMOTION, x, y);
        Mouse(SDL_MOUSEBUTTONDOWN, x, y);
        Mouse(SDL_MOUSEBUTTONUP, x, y);
        EXPECT_TRUE(m_app->PumpMessages());
    }

    void KeepWhole(const char* name) const
    {
        KeepFrame(name, m_frame, kBackBufferWidth, kBackBufferWidth, kBackBufferHeight);
    }

    SSolidPage m_page;
    std::unique_ptr<CControllerSession> m_session;
    std::unique_ptr<CInGameController> controller;
};
} // namespace

TEST_F(DialogFrameTest, AParchmentClosedByItsOwnYesButtonGoesAtTheFrameBoundary)
{
    controller->OpenEreignisPergament(3);
    CPergamentAllgemeinScreen* parchment = controller->GetEreignisPergament();
    ASSERT_NE(parchment, nullptr);
    controller->SetEreignisPergamentHeadline(u"SPANISH GALLEON");
    controller->SetEreignisPergamentText(u"BOARD HER?");
    int answered = 0;
    controller->ConnectEreignisPergamentButton(0, SigC::Slot0<void>(
                                                      [this, &answered]
                                                      {
                                                          ++answered;
                                                          controller->CloseEreignisPergament();
                                                      }));
    // The parchment stands in the middle at the height it computed for its content.
    const std::int32_t height = parchment->GetScreen()->GetRect().Height();
    const NK2dLib::CScreenPoint place{(kBackBufferWidth - kWidth) / 2 - 128, (kBackBufferHeight - height) / 2};
    EXPECT_EQ(parchment->GetScreen()->GetPosition(), place);
    const std::int32_t rowTop = parchment->GetButtonRow(3)->GetPosition().y;
    EXPECT_EQ(rowTop, height - 40 + 10) << "the row along the background's foot";

    Frame();
    m_frame = BackBuffer();
    KeepWhole("event_parchment");
    const NK2dLib::CScreenRect area(place.x, place.y, kWidth, height);
    EXPECT_GT(Count(area, kParchmentColour), kWidth * height / 2) << "the parchment is drawn where it stands";
    EXPECT_GT(Count(area, kTextColour), 0) << "with its texts";
    EXPECT_GT(Count(NK2dLib::CScreenRect(place.x + ButtonLeft(0), place.y + rowTop + 5, kButtonWidth, kButtonHeight),
                    kButtonColours[1]),
              kButtonWidth * kButtonHeight / 2)
        << "the Yes button, neutral";

    Press(*parchment, place, 0);
    EXPECT_EQ(answered, 1);
    EXPECT_EQ(controller->GetEreignisPergament(), nullptr);
    EXPECT_EQ(controller->GetClosedScreenCount(), 1u);
    EXPECT_EQ(controller->GetBlockingDialogCount(), 0);
    Frame();
    controller->Update();
    EXPECT_EQ(controller->GetClosedScreenCount(), 0u);
    Frame();
    m_frame = BackBuffer();
    KeepWhole("event_parchment_closed");
    EXPECT_EQ(Count(area, kParchmentColour), 0) << "gone";
}

TEST_F(DialogFrameTest, AMessageClosedByItsOwnButtonTellsItOnceAndGoes)
{
    std::vector<std::int32_t> told;
    controller->OpenMessage(5, u"SELL THE CARGO?", u"HAVANA", 0);
    controller->ConnectMessageClosed(SigC::Slot1<void, std::int32_t>([&told](std::int32_t b) { told.push_back(b); }));
    controller->SetPergamentButtonCaptions({u"SELL", u"KEEP", u""});
    CPergamentAllgemeinScreen* parchment = controller->GetPergamentDialog();
    ASSERT_NE(parchment, nullptr);
    const std::int32_t height = parchment->GetScreen()->GetRect().Height();
    const NK2dLib::CScreenPoint place{(kBackBufferWidth - kWidth) / 2, (kBackBufferHeight - height) / 2};
    EXPECT_EQ(parchment->GetScreen()->GetPosition(), place);

    Frame();
    m_frame = BackBuffer();
    KeepWhole("message");
    const NK2dLib::CScreenRect area(place.x, place.y, kWidth, height);
    EXPECT_GT(Count(area, kParchmentColour), kWidth * height / 2);

    Press(*parchment, place, 1);
    EXPECT_EQ(told, std::vector<std::int32_t>{5});
    EXPECT_FALSE(controller->IsMessageOpen());
    EXPECT_EQ(controller->GetClosedScreenCount(), 1u);
    Frame();
    controller->Update();
    EXPECT_EQ(controller->GetClosedScreenCount(), 0u);
    Frame();
    m_frame = BackBuffer();
    EXPECT_EQ(Count(area, kParchmentColour), 0);
    EXPECT_EQ(told, std::vector<std::int32_t>{5});
}

// The town gate: its texts, the icons of the goods the town produces on their placeholders and the flag of the
// town's nation alone.

namespace
{
constexpr std::uint32_t kGateColour = 0xFFD8C8A0u;
constexpr std::uint32_t kGateTextColour = 0xFF301808u;
constexpr std::uint32_t kGateIconColours[3] = {0xFF2A7A2Au, 0xFF7A2A7Au, 0xFF2A5AAAu};
constexpr std::uint32_t kGateFlagColours[4] = {0xFFC02020u, 0xFF2040C0u, 0xFFE08020u, 0xFFE0D020u};
constexpr std::int32_t kGateWidth = 500;
constexpr std::int32_t kGateHeight = 400;
constexpr std::int32_t kGateIcon = 24;
constexpr std::int32_t kGatePlaceLeft = 20;
constexpr std::int32_t kGatePlaceStep = 34;
constexpr std::int32_t kGateTownRow = 170;
constexpr std::int32_t kGateHideoutRow = 210;
constexpr std::int32_t kGateFlagLeft = 440;
constexpr std::int32_t kGateModelLeft = 440;
constexpr std::int32_t kGateModelTop = 300;
constexpr std::uint8_t kGateTown = 1;

class TownGateFrameTest : public FrameRig
{
protected:
    void SetUp() override
    {
        FrameRig::SetUp();
        if (HasFatalFailure())
            return;
        std::vector<SSolidPart> parts{{"gate", kGateWidth, kGateHeight, kGateColour}};
        for (int ware = 0; ware < 15; ++ware)
            parts.push_back({"icon" + std::to_string(ware), kGateIcon, kGateIcon, kGateIconColours[ware % 3]});
        for (int nation = 0; nation < 4; ++nation)
            parts.push_back({"flag" + std::to_string(nation), 40, 24, kGateFlagColours[nation]});
        m_page = WriteSolidPage("gate", parts, {.animations = true});
        WriteBlockFont("block");
        WriteLayout();
        LoadTexts();

        CleanControllerWorld();
        m_session = std::make_unique<CControllerSession>();
        ASSERT_EQ(m_session->HostGame(1, u"SinglePlayerGame"), 1u);
        World::GetHaendler(World::AddHaendler())->kind = HAENDLER_KIND_PLAYER;
        for (std::uint8_t t = 0; t <= kGateTown; ++t)
        {
            auto* town = new CStadt;
            town->nation = t;
            World::AddStadt(town);
        }
        CStadt& town = *World::GetStadt(kGateTown);
        town.population = 2400;
        town.strengthLevel = 6;
        town.moodLevel = 3;
        town.governor = World::AddNPC();
        World::GetNPC(town.governor)->firstName = 0;
        World::GetNPC(town.governor)->familyName = 0;
        // Twelve goods: ten icons.
        town.productionMask = 0x0FFF;
        for (std::uint32_t ware = 0; ware < CStadttorScreen::kWareCount; ++ware)
            town.stock.dailyUse[ware] = static_cast<std::int32_t>(1000 * ware + 500);
        m_session->SetLocalTraderIndex(0);
        World::GetHaendler(0)->reputation[kGateTown] = FixedPoint16::FromInt(35);
        m_session->SetRunning(true);
        controller = std::make_unique<CInGameController>();
    }
    void TearDown() override
    {
        controller.reset();
        m_session.reset();
        CleanControllerWorld();
        if (m_app)
            m_app->UnloadStringTableFromMemory("gate");
        FrameRig::TearDown();
    }

    SScreenDrawable Picture(const std::string& name, std::size_t part, std::int32_t x, std::int32_t y,
                            std::int32_t width, std::int32_t height) const
    {
        SScreenDrawable picture = LayoutControl(name, "CStatic", x, y, width, height);
        picture.ownData = WriteStaticRecord(m_page.animations[part]);
        return picture;
    }
    static SScreenDrawable Text(const std::string& name, std::int32_t x, std::int32_t y, std::int32_t width)
    {
        STextBoxRecord text;
        text.font = "block.font";
        text.textColour = kGateTextColour;
        text.horizontalAlignment = 0;
        SScreenDrawable box = TextBoxDrawable(name, width, 18, text, 13);
        box.x = x;
        box.y = y;
        return box;
    }
    // The gate's picture; its heading, general block and standing; the fifteen icon models in a free
    // corner, hidden by the screen; two rows of placeholders; the consumption in five columns; the four flags.
    void WriteLayout()
    {
        SScreenDrawable gate = LayoutControl("Stadttor", "CScreen", 0, 0, kGateWidth, kGateHeight);
        gate.isScreen = true;
        gate.children = {Picture("Picture", 0, 0, 0, kGateWidth, kGateHeight),
                         Text("S0000_Stadttor_Ueberschrift", 20, 15, 400),
                         Text("S0000_Stadttor_Allgemeine_Infos_TxtEx", 20, 50, 400),
                         Text("S0000_Stadttor_Stellung_Ueberschrift", 20, 90, 400),
                         Text("S0000_Stadttor_Stellung_Txt", 20, 115, 400)};
        for (int ware = 1; ware <= 15; ++ware)
            gate.children.push_back(Picture(NumberedName("S0000_ST_Produktrion_%02d", ware),
                                            static_cast<std::size_t>(ware), kGateModelLeft, kGateModelTop, kGateIcon,
                                            kGateIcon));
        for (int k = 1; k <= 10; ++k)
        {
            const std::int32_t x = kGatePlaceLeft + kGatePlaceStep * (k - 1);
            gate.children.push_back(LayoutControl(NumberedName("S0000_ST_Produktrion_Effektiv_%02d_PH", k), "CDrawable",
                                                  x, kGateTownRow, 4, 4));
            gate.children.push_back(LayoutControl(NumberedName("S0000_ST_Produktrion_Versteck_Effektiv_%02d_PH", k),
                                                  "CDrawable", x, kGateHideoutRow, 4, 4));
        }
        for (int ware = 0; ware < 19; ++ware)
            gate.children.push_back(Text(NumberedName("S0000_ST_Tagesverbrauch_Txt_%02d", ware + 1),
                                         20 + 95 * (ware % 5), 260 + 22 * (ware / 5), 80));
        for (int nation = 1; nation <= 4; ++nation)
            gate.children.push_back(Picture(NumberedName("ST_NAT_%i", nation), static_cast<std::size_t>(15 + nation),
                                            kGateFlagLeft, 50 + 30 * (nation - 1), 40, 24));
        const std::vector<std::uint8_t> bytes = WriteScreenFile(gate);
        m_folder.Write("STADTTOR_800x600.screen", std::string(bytes.begin(), bytes.end()));
    }
    void LoadTexts()
    {
        const std::map<std::uint32_t, std::u16string> texts{
            {NTextIds::TownGeneralInfo, u"%1 TOWN OF %2, STRENGTH %3, GOVERNOR %4"},
            {NTextIds::TownSizeClasses + 3, u"A LARGE"},
            {NTextIds::TownGateStates + kGateTown, u"%1, A FRENCH TOWN"},
            {NTextIds::TownNames + kGateTown, u"TORTUGA"},
            {NTextIds::TownGateNation, u"STANDING WITH %1"},
            {NTextIds::NationNames + kGateTown, u"FRANCE"},
            {NTextIds::ReputationLevelsB + 2, u"RESPECTED"},
            {NTextIds::FirstNames, u"JEAN"},
            {NTextIds::FamilyNames, u"LEVASSEUR"},
        };
        const std::vector<std::uint8_t> bytes = StringTableBytes(texts);
        ASSERT_TRUE(m_app->LoadStringTableFromMemory("gate", bytes.data(), static_cast<std::uint32_t>(bytes.size())));
    }

    SSolidPage m_page;
    std::unique_ptr<CControllerSession> m_session;
    std::unique_ptr<CInGameController> controller;
};
} // namespace

TEST_F(TownGateFrameTest, TheGateShowsItsTextsTheTownsIconsAndItsNationsFlag)
{
    controller->SetCurrentTown(kGateTown);
    controller->OpenStadttor();
    CStadttorScreen* gate = controller->GetStadttor();
    ASSERT_NE(gate, nullptr);
    ASSERT_NE(gate->GetScreen(), nullptr);
    EXPECT_EQ(gate->GetTitle(), u"TORTUGA, A FRENCH TOWN");
    EXPECT_EQ(gate->GetGeneralInfo(), u"A LARGE TOWN OF 2400, STRENGTH 6, GOVERNOR JEAN LEVASSEUR");
    EXPECT_EQ(gate->GetStandingText(), u"RESPECTED");
    EXPECT_EQ(gate->GetConsumptionText(7), u"7.5");
    const NK2dLib::CScreenPoint at = gate->GetScreen()->GetPosition();

    Frame();
    m_frame = BackBuffer();
    KeepFrame("town_gate_frame", m_frame, kBackBufferWidth, kBackBufferWidth, kBackBufferHeight);
    const NK2dLib::CScreenRect area(at.x, at.y, kGateWidth, kGateHeight);
    EXPECT_GT(Count(area, kGateColour), kGateWidth * kGateHeight / 2) << "the gate stands where it was placed";
    EXPECT_EQ(
        Count(NK2dLib::CScreenRect(at.x + kGateModelLeft, at.y + kGateModelTop, kGateIcon, kGateIcon), kGateColour),
        kGateIcon * kGateIcon)
        << "the models are hidden";
    // A character of the block font is 8 x 16 pixels; the line may stand a little above its box.
    auto line = [&](std::int32_t x, std::int32_t y)
    { return Count(NK2dLib::CScreenRect(at.x + x, at.y + y - 4, kGateWidth - x, 24), kGateTextColour) / (8 * 16); };
    EXPECT_EQ(line(20, 15), 22) << "the heading";
    EXPECT_EQ(line(20, 50), 57) << "the general block, beyond its box";
    EXPECT_EQ(line(20, 90), 20) << "the standing heading";
    EXPECT_EQ(line(20, 115), 9) << "the standing";
    for (int ware = 0; ware < 19; ++ware)
        EXPECT_EQ(Count(NK2dLib::CScreenRect(at.x + 20 + 95 * (ware % 5), at.y + 256 + 22 * (ware / 5), 80, 22),
                        kGateTextColour),
                  (ware < 10 ? 3 : 4) * 8 * 16)
            << "the consumption of ware " << ware;

    for (int k = 1; k <= 10; ++k)
    {
        const NK2dLib::CScreenRect town(at.x + kGatePlaceLeft + kGatePlaceStep * (k - 1), at.y + kGateTownRow,
                                        kGateIcon, kGateIcon);
        EXPECT_EQ(Count(town, kGateIconColours[(k - 1) % 3]), kGateIcon * kGateIcon) << "the icon of ware " << k - 1;
        const NK2dLib::CScreenRect hideout(at.x + kGatePlaceLeft + kGatePlaceStep * (k - 1), at.y + kGateHideoutRow,
                                           kGateIcon, kGateIcon);
        EXPECT_EQ(Count(hideout, kGateColour), kGateIcon * kGateIcon) << "nothing on the hideout's placeholders";
    }
    for (int nation = 0; nation < 4; ++nation)
        EXPECT_EQ(Count(NK2dLib::CScreenRect(at.x + kGateFlagLeft, at.y + 50 + 30 * nation, 40, 24),
                        kGateFlagColours[nation]),
                  nation == kGateTown ? 40 * 24 : 0)
            << "the flag of nation " << nation;
}

// ---------------------------------------------------------------------------------------------------------------
// The notifications and the keys on the device

TEST_F(DialogFrameTest, ANotificationAnsweredByItsOwnButtonOpensTheNextWithoutTouchingTheOldParchment)
{
    controller->SetMode(0);
    m_session->SetRunning(true);
    m_session->PostNotification(52, 1, 0, 0);
    m_session->PostNotification(31, 0, 0, 0);
    CPergamentAllgemeinScreen* first = controller->GetEreignisPergament();
    ASSERT_NE(first, nullptr);
    const NK2dLib::CScreenPoint place = first->GetScreen()->GetPosition();
    Frame();
    Press(*first, place, 0);
    CPergamentAllgemeinScreen* next = controller->GetEreignisPergament();
    ASSERT_NE(next, nullptr) << "the next notification's parchment";
    EXPECT_NE(next, first);
    EXPECT_EQ(next->GetButtonMode(), 4);
    EXPECT_EQ(m_session->GetNotifications().Size(), 1u);
    EXPECT_EQ(controller->GetClosedScreenCount(), 1u) << "the answered parchment waits for the frame's end";
    EXPECT_EQ(controller->GetBlockingDialogCount(), 1);
    EXPECT_FALSE(m_session->IsRunning());
    Frame();
    controller->Update();
    EXPECT_EQ(controller->GetClosedScreenCount(), 0u);
    Frame();
    m_frame = BackBuffer();
    const NK2dLib::CScreenPoint at = next->GetScreen()->GetPosition();
    EXPECT_GT(Count(NK2dLib::CScreenRect(at.x, at.y, kWidth, kHeight), kParchmentColour), kWidth * kHeight / 2);
    Press(*next, at, 0);
    EXPECT_TRUE(m_session->GetNotifications().IsEmpty());
    EXPECT_EQ(controller->GetEreignisPergament(), nullptr);
    Frame();
    controller->Update();
}

TEST_F(DialogFrameTest, PrintScreenWritesAJpegOfTheFrameNamedByTheCalendarSecondAndKeepsAnEarlierOne)
{
    // 14 November 2023, 22:13:20: 1,700,000,000 seconds since 1970.
    SYSTEMTIME time{};
    time.wYear = 2023;
    time.wMonth = 11;
    time.wDay = 14;
    time.wHour = 22;
    time.wMinute = 13;
    time.wSecond = 20;
    NWin32::CManualCalendarClock calendar(time);
    NWin32::SetCalendarClock(&calendar);
    EXPECT_EQ(CInGameController::CalendarSeconds(), 1700000000u);
    controller->SetMode(0);
    controller->OpenEreignisPergament(2);
    Frame();
    m_frame = BackBuffer();
    NK2dLib::CKeyMessage printScreen(NK2dLib::MSG_KEYUP, 0x2C, 1, 0);
    EXPECT_FALSE(controller->FilterMessage(nullptr, printScreen));
    const std::filesystem::path first = m_folder.Path() / "screen_dump_001700000000.jpg";
    ASSERT_TRUE(std::filesystem::exists(first));
    const auto firstTime = std::filesystem::last_write_time(first);
    const auto firstSize = std::filesystem::file_size(first);

    IVyrClient* vyr = EngineState().vyrClient;
    ASSERT_NE(vyr, nullptr);
    auto image = CRef<CImageBase>::Adopt(vyr->LoadImageFile(first.string().c_str()));
    ASSERT_TRUE(image);
    auto bgra = CRef<CBgra32Image>::Adopt(vyr->ConvertBgra32Image(image.Get()));
    ASSERT_EQ(bgra->Width(), static_cast<unsigned>(kBackBufferWidth));
    ASSERT_EQ(bgra->Height(), static_cast<unsigned>(kBackBufferHeight));
    // Inside the parchment and outside it, the colours of the frame within what JPEG at quality 80 keeps.
    const NK2dLib::CScreenPoint at = controller->GetEreignisPergament()->GetScreen()->GetPosition();
    for (const NK2dLib::CScreenPoint p : {NK2dLib::CScreenPoint{at.x + 200, at.y + 60}, NK2dLib::CScreenPoint{5, 5}})
    {
        const unsigned row = bgra->BottomUp() ? kBackBufferHeight - 1 - p.y : p.y;
        std::uint32_t pixel = 0;
        std::memcpy(&pixel, bgra->Data() + row * bgra->Pitch() + p.x * 4, 4);
        const std::uint32_t want = m_frame[static_cast<std::size_t>(p.y * kBackBufferWidth + p.x)];
        for (int shift : {0, 8, 16})
            EXPECT_NEAR(static_cast<int>((pixel >> shift) & 0xFF), static_cast<int>((want >> shift) & 0xFF), 12)
                << p.x << "," << p.y << " channel " << shift;
    }

    // A second in the same second gets the next name and leaves the first.
    controller->FilterMessage(nullptr, printScreen);
    EXPECT_TRUE(std::filesystem::exists(m_folder.Path() / "screen_dump_001700000000_1.jpg"));
    EXPECT_EQ(std::filesystem::last_write_time(first), firstTime);
    EXPECT_EQ(std::filesystem::file_size(first), firstSize);
    controller->FilterMessage(nullptr, printScreen);
    EXPECT_TRUE(std::filesystem::exists(m_folder.Path() / "screen_dump_001700000000_2.jpg"));
    NWin32::SetCalendarClock(nullptr);
    controller->CloseEreignisPergament();
}

TEST_F(DialogFrameTest, KeysPressedWhileAltIsHeldDoNothingAndTheirReleasesStillAct)
{
    controller->SetMode(0);
    const auto key = [this](SDL_Scancode code, bool down)
    {
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.windowID = SDL_GetWindowID(NWin32::SdlWindowFromHwnd(m_window));
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.scancode = code;
        ASSERT_EQ(1, SDL_PushEvent(&event));
    };
    key(SDL_SCANCODE_LALT, true);
    controller->OnKeyPressed(0x70);
    EXPECT_EQ(controller->GetHelpScreen(), nullptr) << "F1 with Alt held";
    key(SDL_SCANCODE_LALT, false);
    controller->OnKeyPressed(0x70);
    EXPECT_NE(controller->GetHelpScreen(), nullptr) << "F1 alone";
    key(SDL_SCANCODE_LALT, true);
    controller->OnKeyReleased(0x70);
    EXPECT_EQ(controller->GetHelpScreen(), nullptr) << "the release acts with Alt held";
    key(SDL_SCANCODE_LALT, false);
    EXPECT_TRUE(m_app->PumpMessages());
}
namespace
{
using NSampleWorld::NLayout::SRect;

constexpr std::uint8_t kTown = 1;
constexpr std::uint32_t kWare = 0;

class TradeFrameTest : public ScreenFrameKit
{
protected:
    void SetUp() override
    {
        ScreenFrameKit::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(LoadSampleTexts());
        HostPlayerGame(m_session, true);
        if (HasFatalFailure())
            return;
        AddRowOfTowns(2);
        CStadt& town = *World::GetStadt(kTown);
        for (auto& stages : town.thresholds)
            stages = {10000, 30000, 60000, 90000};
        // Saturated before and after a purchase of ten units: the last stage's factor alone prices it.
        town.stock.amount[kWare] = 100000;
        m_convoy = AddFrigateConvoy(0, kTown, 0, 0);
        World::GetHaendler(0)->money = 100000;
        World::GetHaendler(0)->styleValue = 0;
        m_session->SetLocalTraderIndex(0);
        m_session->SetRunning(true);
        controller = std::make_unique<CInGameController>();
        MoveMouse(790, 590);
    }
    void TearDown() override
    {
        controller.reset();
        m_session.reset();
        CleanControllerWorld();
        CCommandTable::Instance().Clear();
        ScreenFrameKit::TearDown();
    }

    // The middle of a control on the display.
    static std::pair<int, int> MiddleOf(const NK2dLib::CDrawable& drawable)
    {
        NK2dLib::CScreenPoint at{drawable.GetRect().right / 2, drawable.GetRect().bottom / 2};
        drawable.LocalToScreen(at);
        return {at.x, at.y};
    }
    void ClickOn(const ScreenController& screen, const std::string& name)
    {
        const NK2dLib::CDrawable* control = screen.FindControl(name);
        ASSERT_NE(control, nullptr) << name;
        const auto [x, y] = MiddleOf(*control);
        Click(x, y);
    }
    // The control's rectangle on the display.
    static SRect RectOf(const NK2dLib::CDrawable& drawable)
    {
        NK2dLib::CScreenPoint at{0, 0};
        drawable.LocalToScreen(at);
        return {at.x, at.y, drawable.GetRect().right, drawable.GetRect().bottom};
    }
    static std::u16string TextOf(const ScreenController& screen, const std::string& name)
    {
        const auto* box = screen.FindControl<NK2dLib::CTextBox>(name);
        return box ? box->GetText() : u"?";
    }

    std::unique_ptr<CControllerSession> m_session;
    std::unique_ptr<CInGameController> controller;
    std::uint16_t m_convoy = 0xFFFF;
};

TEST_F(TradeFrameTest, ThePointerShowsTheCostOfTheStepAndTheClickBuysIt)
{
    controller->OpenSchiffHandel(0, 0xFFFF, m_convoy, kTown, 0);
    CWarenHandelScreen* goods = controller->GetSchiffHandel();
    ASSERT_NE(goods, nullptr);
    ASSERT_NE(goods->GetScreen(), nullptr) << "the sample layout";
    EXPECT_EQ(goods->GetLayoutName(), "scripts/WarenHandel_800x600.screen");
    Frame();
    ClickOn(*goods, "S0000_Warenhandel_Anzahl_10_Btn");
    ASSERT_EQ(goods->GetAmountStep(), 10);
    controller->Update();
    EXPECT_EQ(TextOf(*goods, "Warenhandel_Anzahl_Links_01"), u"100");
    EXPECT_EQ(TextOf(*goods, "Warenhandel_Anzahl_Rechts_01"), u"");

    // Ten units of ware 0 (base price 8) in a saturated town: 0.8 x 8 / 100 a cargo unit, 640 for 10,000; the
    // player's factor with reputation 0 and style 0 is 1 + (6553 - 3276) / 65536, so 672.01: 672 gold.
    const std::int32_t cost = 672;
    const NK2dLib::CDrawable* arrow = goods->FindControl("Warenhandel_Rechts_01");
    ASSERT_NE(arrow, nullptr);
    const auto [ax, ay] = MiddleOf(*arrow);
    MoveMouse(ax, ay);
    Frame();
    Grab();
    KeepWhole("trade_goods_hover");
    std::u16string money;
    FormatText7170(money, cost);
    EXPECT_EQ(TextOf(*goods, "S0000_Warenhandel_Betrag"), money);
    const NK2dLib::CDrawable* box = goods->FindControl("S0000_Warenhandel_Betrag");
    ASSERT_NE(box, nullptr);
    const SRect boxRect = RectOf(*box);
    const int area = boxRect.width * boxRect.height;
    const int boxPixels = Count(boxRect, NSampleWorld::TradeColours::kMoneyBox);
    EXPECT_GT(boxPixels, area / 2) << "the money box stands there";
    EXPECT_LT(boxPixels, area) << "with the money written on it";

    m_session->TakeCommands();
    Click(ax, ay);
    std::vector<CommandRecord> issued = m_session->TakeCommands();
    World::GetKonvoi(m_convoy)->IssueCargoIn(kWare, 10000);
    const std::vector<CommandRecord> expected = m_session->TakeCommands();
    ASSERT_EQ(expected.size(), 1u);
    EXPECT_EQ(expected[0].type, CmdConvoyTradeGoods);
    EXPECT_EQ(issued, expected) << "command 1 for 10,000 cargo units";
    World::GetKonvoi(m_convoy)->IssueCargoIn(kWare, 10000);
    m_session->PumpCommands();
    EXPECT_EQ(World::GetKonvoi(m_convoy)->cargo[kWare], 10000);
    EXPECT_EQ(World::GetHaendler(0)->money, 100000 - cost);
    controller->Update();
    Frame();
    EXPECT_EQ(TextOf(*goods, "Warenhandel_Anzahl_Links_01"), u"90");
    EXPECT_EQ(TextOf(*goods, "Warenhandel_Anzahl_Rechts_01"), u"10");

    MoveMouse(790, 590);
    Frame();
    Grab();
    KeepWhole("trade_goods_left");
    EXPECT_EQ(Count(boxRect, LookColour(ELook::Panel)), area) << "the screen's ground once the pointer left";
    controller->CloseSchiffHandel();
    Frame();
}

TEST_F(TradeFrameTest, TheHarbourCrewRowHiresTheStepOfSailors)
{
    World::GetStadt(kTown)->SetSailors(40);
    controller->OpenLadungsHandel(1, 0xFFFF, m_convoy, kTown, 0);
    CHafenHandelScreen* harbour = controller->GetLadungsHandel();
    ASSERT_NE(harbour, nullptr);
    ASSERT_NE(harbour->GetScreen(), nullptr);
    Frame();
    ClickOn(*harbour, "S0000_Hafenhandel_Anzahl_10_Btn");
    controller->RefreshLadungsHandel();
    Frame();
    Grab();
    KeepWhole("trade_harbour");
    m_session->TakeCommands();
    ClickOn(*harbour, "Hafen_Handel_Rechts_01");
    const std::vector<CommandRecord> issued = m_session->TakeCommands();
    ASSERT_EQ(issued.size(), 1u);
    EXPECT_EQ(issued[0].type, CmdConvoyHireCrew);
    EXPECT_EQ(issued[0].a1, m_convoy);
    EXPECT_EQ(issued[0].a2, 10u);
    controller->CloseLadungsHandel();
    Frame();
}
} // namespace

// ---------------------------------------------------------------------------------------------------------------
// The encounter's dialogs with the real controller over the sample world's layouts and wording: the preparation
// dialog that the dispatcher opens for an attack on the player's convoy shows the opponent's ships in columns, and
// the attack button clicked through the window layer issues the side choice with order 1; the ship choice list of
// a three-ship convoy shows the hovered row and reports the ship released on.

namespace
{
class EncounterFrameTest : public ScreenFrameKit
{
protected:
    void SetUp() override
    {
        ScreenFrameKit::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(LoadSampleTexts());
        HostPlayerGame(m_session, true);
        if (HasFatalFailure())
            return;
        World::AddHaendler();
        m_mine = ConvoyOf(0, {SCHIFF_FREGATTE, 2, 3});
        m_enemy = ConvoyOf(1, {0, 4, 9});
        m_session->SetLocalTraderIndex(0);
        controller = std::make_unique<CInGameController>();
        controller->SetMode(0);
        m_session->SetRunning(true);
        m_session->TakeCommands();
        MoveMouse(790, 590);
    }
    void TearDown() override
    {
        controller.reset();
        m_session.reset();
        CleanControllerWorld();
        CCommandTable::Instance().Clear();
        ScreenFrameKit::TearDown();
    }

    // A convoy at sea of the owner's with ships of the types, each with its cannons and sailors.
    static std::uint16_t ConvoyOf(std::uint8_t owner, const std::vector<std::uint8_t>& types)
    {
        std::uint16_t convoy = World::None16;
        for (const std::uint8_t type : types)
        {
            const std::uint16_t ship = World::AddSchiff(World::None8, owner, type);
            CSchiff& s = *World::GetSchiff(ship);
            s.type = type;
            s.maxHull = 100 << 16;
            s.hull = 100 << 16;
            s.cannons = static_cast<std::uint8_t>(4 + type);
            s.crew = static_cast<std::uint8_t>(10 + type);
            if (convoy == World::None16)
                convoy = World::AddKonvoi(2000, 2000, World::None8, owner, ship, CONVOY_PLAYER);
            else
                World::GetKonvoi(convoy)->AddSchiff(ship);
        }
        World::GetKonvoi(convoy)->RecalcCapacity();
        return convoy;
    }
    static std::pair<int, int> MiddleOf(const NK2dLib::CDrawable& drawable)
    {
        NK2dLib::CScreenPoint at{drawable.GetRect().right / 2, drawable.GetRect().bottom / 2};
        drawable.LocalToScreen(at);
        return {at.x, at.y};
    }
    static NK2dLib::CScreenPoint Corner(const NK2dLib::CDrawable& drawable)
    {
        NK2dLib::CScreenPoint at{0, 0};
        drawable.LocalToScreen(at);
        return at;
    }

    std::unique_ptr<CControllerSession> m_session;
    std::unique_ptr<CInGameController> controller;
    std::uint16_t m_mine = World::None16;
    std::uint16_t m_enemy = World::None16;
};
} // namespace

TEST_F(EncounterFrameTest, TheDispatchedPreparationShowsTheShipsInColumnsAndItsAttackButtonIssuesOrderOne)
{
    auto* battle = new SeaBattle();
    const std::uint16_t slot = World::StoreBattle(battle, BATTLE_KIND_SEA);
    battle->battleIndex = slot;
    battle->onePlayer = 1;
    battle->parties[0] = m_mine;
    battle->parties[1] = m_enemy;
    // Kind 38: the player's convoy is attacked, and may attack, greet or sail on.
    m_session->PostNotification(38, slot, m_enemy, 0);
    CPrepareSeabattleScreen* dialog = controller->GetPrepareSeabattle();
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(dialog->GetRows().size(), 3u);
    Frame();
    Grab();
    KeepWhole("encounter_prepare_dispatched");
    const NK2dLib::CScreenPoint at = Corner(*dialog->GetScreen());
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        const int x = at.x + 100 + 200 * i;
        // Most of it: the pointer may stand over a picture.
        EXPECT_GT(CountNear({x - 60, at.y + 70, 120, 60}, NSampleWorld::kPaintedHull), 120 * 60 / 10) << "the picture";
        EXPECT_GT(CountNear({x - 16, at.y + 140, 16, 16}, NSampleWorld::kPaintedIron), 16) << "cannons";
        EXPECT_LT(Count({x, at.y + 140, 60, 16}, LookColour(ELook::Panel)), 60 * 16) << "the count written";
    }
    m_session->TakeCommands();
    const auto [x, y] = MiddleOf(*dialog->FindControl("PR_Angreifen"));
    Click(x, y);
    std::vector<std::array<std::uint32_t, 4>> sent;
    for (const CommandRecord& r : m_session->TakeCommands())
        sent.push_back({r.type, r.a1, r.a2, r.a3});
    EXPECT_EQ(sent, (std::vector<std::array<std::uint32_t, 4>>{{CmdBattleSideChoice, slot, 0, 1}}));
    Frame();
    EXPECT_EQ(controller->GetPrepareSeabattle(), nullptr) << "closed by the choice";
}

// A convoy's arrival at a town was an empty parchment whose answer issued nothing: the player could never sail
// into a town.
TEST_F(EncounterFrameTest, TheArrivalAtATownAsksOnTheTownEntranceAndEachAnswerIssuesItsOpeningOrder)
{
    auto* battle = new SeaBattle();
    const std::uint16_t slot = World::StoreBattle(battle, BATTLE_KIND_SEA);
    battle->battleIndex = slot;
    battle->onePlayer = 1;
    battle->parties[0] = m_mine;
    // Into the harbour, on out to sea, the attack on the town.
    const std::uint32_t orders[] = {9, 2, 1};
    for (std::int32_t answer = 0; answer < 3; ++answer)
    {
        SCOPED_TRACE(answer);
        m_session->PostNotification(47, slot, 0, 1);
        CStadteingangScreen* entrance = controller->GetTownEntrance();
        ASSERT_NE(entrance, nullptr);
        const auto open = [&]
        {
            const std::list<std::string>& dialogs = controller->GetOpenDialogs();
            return std::find(dialogs.begin(), dialogs.end(), "OpenTownEntrance") != dialogs.end();
        };
        EXPECT_TRUE(open());
        ASSERT_EQ(entrance->GetButtonCount(), 3);
        EXPECT_FALSE(m_session->IsRunning()) << "the game waits for the answer";
        Frame();
        if (answer == 0)
        {
            Grab();
            KeepWhole("encounter_town_entrance");
            const auto* desc = dynamic_cast<const NK2dLib::CTextBox*>(entrance->FindControl("TE_Desc"));
            ASSERT_NE(desc, nullptr);
            EXPECT_EQ(desc->GetText(), NTextTable::Get(NTextIds::NoteTown));
        }
        m_session->TakeCommands();
        const auto [x, y] = MiddleOf(*entrance->GetButton(answer));
        Click(x, y);
        std::vector<std::array<std::uint32_t, 4>> sent;
        for (const CommandRecord& r : m_session->TakeCommands())
            sent.push_back({r.type, r.a1, r.a2, r.a3});
        EXPECT_EQ(sent, (std::vector<std::array<std::uint32_t, 4>>{{CmdBattleSideChoice, slot, 0, orders[answer]}}));
        Frame();
        EXPECT_EQ(controller->GetTownEntrance(), nullptr) << "closed by the answer";
        EXPECT_FALSE(open());
        EXPECT_TRUE(m_session->GetNotifications().IsEmpty());
    }
}

// The program ended with the town entrance open: the end of the pass closed every dialog but that one, and its flag
// animation held its file past the engine's resource manager ("Resource still open" at the program's end). Each
// dialog of a notification closes with the others and lets go of its files, and the notification waits in the queue
// to be shown again by the next pass.
TEST_F(EncounterFrameTest, EachNotificationsDialogClosesWithTheOthersAndLetsGoOfItsFiles)
{
    auto* battle = new SeaBattle();
    const std::uint16_t slot = World::StoreBattle(battle, BATTLE_KIND_SEA);
    battle->battleIndex = slot;
    battle->onePlayer = 1;
    battle->parties[0] = m_mine;
    battle->parties[1] = m_enemy;
    const std::uint16_t ship = World::GetKonvoi(m_mine)->firstShip;
    AddRowOfTowns(4);
    const std::uint8_t spanish = 3;
    const auto openFiles = []
    {
        std::set<std::string> names;
        g_pResrcManager->VisitResources([&](CBaseResrc& resource)
                                        { names.insert(resource.ResrcName() ? resource.ResrcName() : ""); });
        return names;
    };
    const struct
    {
        std::uint8_t kind;
        std::uint32_t b, c;
        const char* dialog;
    } cases[] = {
        // With Spain's flag, as at the end of the failed run.
        {47, spanish, 0, "OpenTownEntrance"},
        {38, m_enemy, 0, "OpenPrepareSeabattleControl"},
        {45, ship, 0, "OpenSeabattleLostControl"},
        {41, m_mine, 1, "OpenKonvoiListe"},
    };
    // What the frame itself keeps open, such as its vertex buffers.
    Frame();
    const std::set<std::string> before = openFiles();
    const auto leftOpen = [&]
    {
        std::vector<std::string> left;
        for (const std::string& name : openFiles())
            if (!before.contains(name))
                left.push_back(name);
        return left;
    };
    NotificationQueue& queue = m_session->GetNotifications();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.dialog);
        m_session->PostNotification(c.kind, slot, c.b, c.c);
        ASSERT_EQ(controller->GetOpenDialogs(), std::list<std::string>{c.dialog});
        Frame();
        EXPECT_FALSE(leftOpen().empty()) << "the dialog's pictures are open";
        controller->CloseAllDialogs();
        Frame();
        EXPECT_TRUE(controller->GetOpenDialogs().empty());
        EXPECT_EQ(leftOpen(), std::vector<std::string>{});
        ASSERT_FALSE(queue.IsEmpty()) << "the answer is still awaited";
        queue.Reshow();
        EXPECT_EQ(controller->GetOpenDialogs(), std::list<std::string>{c.dialog}) << "shown again";
        queue.Clear();
        controller->CloseAllDialogs();
        Frame();
    }
}

// A lost battle had left the game paused for ever behind an empty parchment with one "Yes": its end screen shows
// the outcome, the player's ship and what the victor took, and its OK, Enter or Escape answers it with the order that
// dissolves the battle, which brings the chart back.
TEST_F(EncounterFrameTest, ALostBattleShowsItsEndScreenAndEachWayOfClosingItDissolvesTheBattle)
{
    enum class EWay
    {
        Ok,
        Enter,
        Escape
    };
    for (const EWay way : {EWay::Ok, EWay::Enter, EWay::Escape})
    {
        SCOPED_TRACE(static_cast<int>(way));
        // The player's brig with cargo and money, beaten by the computer house's pinnace, which takes it.
        const std::uint16_t mine = ConvoyOf(0, {SCHIFF_BRIGG});
        const std::uint16_t theirs = ConvoyOf(1, {SCHIFF_PINASSE});
        CKonvoi& convoy = *World::GetKonvoi(mine);
        convoy.AddCargo(3, 20000);
        convoy.AddCargo(7, 5000);
        World::GetHaendler(0)->money = 10000;
        World::GetHaendler(1)->kind = HAENDLER_KIND_NATION_HOUSE;
        const std::uint16_t ship = convoy.firstShip;
        World::GetSchiff(ship)->state = BESIEGT;
        auto* battle = new SeaBattle();
        const std::uint16_t slot = World::StoreBattle(battle, BATTLE_KIND_SEA);
        battle->battleIndex = slot;
        battle->onePlayer = 1;
        battle->parties = {mine, theirs};
        battle->firstParty = 0;
        battle->choice = {1, 2};
        battle->chosenShip[0] = ship;
        battle->chosenShipCrew[0] = World::GetSchiff(ship)->crew;
        battle->chosenShipCannons[0] = World::GetSchiff(ship)->cannons;
        battle->state = SEABATTLE_STATE_RESULTS;
        battle->winner = 1;
        m_session->SetRunning(true);
        battle->Conclude();

        ASSERT_EQ(battle->GetState(), SEABATTLE_STATE_ENDED) << "the battle waits for the beaten player";
        CSeabattleEndScreen* screen = controller->GetSeabattleLost();
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(controller->GetOpenDialogs(), std::list<std::string>{"OpenSeabattleLostControl"});
        EXPECT_FALSE(m_session->IsRunning());
        const auto text = [&](const char* name)
        {
            const auto* box = dynamic_cast<const NK2dLib::CTextBox*>(screen->FindControl(name));
            return box ? box->GetText() : u"(no text box)";
        };
        EXPECT_EQ(text("BE_Message"), NTextTable::Get(NTextIds::BattleEndTaken));
        EXPECT_TRUE(screen->GetShipDrawables().empty()) << "a taken ship shows no ship line";
        ASSERT_GT(battle->loot.money, 0) << "the booty rule takes a share of the money";
        EXPECT_EQ(World::GetHaendler(0)->money, 10000 - battle->loot.money);
        std::u16string money;
        FormatMoney(money, battle->loot.money);
        EXPECT_EQ(text("BE_GeldTxt"),
                  NTextTable::Format(NTextIds::BattleEndMoney, NTextTable::Format(NTextIds::AmountA, money)));
        EXPECT_TRUE(screen->FindControl("BE_GeldTxt")->IsVisible());
        ASSERT_EQ(screen->GetGoodsRows().size(), battle->loot.count);
        for (std::size_t row = 0; row < screen->GetGoodsRows().size(); ++row)
        {
            const std::string units = std::to_string(battle->loot.amounts[row] / 1000);
            EXPECT_EQ(dynamic_cast<const NK2dLib::CTextBox*>(screen->GetGoodsRows()[row]->amount)->GetText(),
                      std::u16string(units.begin(), units.end()));
        }
        Frame();
        Grab();
        if (way == EWay::Ok)
            KeepWhole("encounter_battle_lost");
        const NK2dLib::CScreenPoint at = Corner(*screen->GetScreen());
        EXPECT_EQ(Count({at.x + 20, at.y + 390, 460, 8}, LookColour(ELook::Panel)), 460 * 8) << "the screen's panel";

        m_session->TakeCommands();
        if (way == EWay::Ok)
        {
            const auto [x, y] = MiddleOf(*screen->FindControl("BE_Ok"));
            Click(x, y);
        }
        else
            // The key's release, as the game's message filter hands it on.
            controller->OnKeyReleased(way == EWay::Enter ? 0x0D : 0x1B);
        std::vector<CommandRecord> sent = m_session->TakeCommands();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].type, static_cast<std::uint32_t>(CmdBattleDialogChoice));
        EXPECT_EQ(sent[0].a1, slot);
        EXPECT_EQ(sent[0].a2, 0u) << "the local trader";
        EXPECT_TRUE(m_session->GetNotifications().IsEmpty());
        EXPECT_FALSE(m_session->IsRunning()) << "the battle holds the game until it is dissolved";
        ExecuteCommand(sent[0]);
        EXPECT_EQ(battle->GetState(), 13) << "dissolved";
        Frame();
        EXPECT_EQ(controller->GetSeabattleLost(), nullptr);
        // The house that lost its last ship is given a new one, and told so.
        ASSERT_EQ(m_session->GetNotifications().Size(), 1u);
        EXPECT_EQ(m_session->GetNotifications().Front().kind, 31);
        EXPECT_EQ(World::GetKonvoi(mine)->shipCount, 1);
        m_session->GetNotifications().OnAccept();
        EXPECT_TRUE(controller->GetOpenDialogs().empty());
        EXPECT_TRUE(m_session->IsRunning()) << "the game runs on";
        World::DeleteBattle(slot);
    }
}

TEST_F(EncounterFrameTest, TheShipListOfAThreeShipConvoyShowsTheHoveredRowAndReportsTheShipReleasedOn)
{
    std::vector<std::uint16_t> chosen;
    controller->OpenKonvoiListe(0, 2);
    CSchiffsListeScreen* list = controller->GetShipList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetRows().size(), 3u);
    const std::vector<std::uint16_t> ships = list->GetShips();
    Frame();
    const NK2dLib::CDrawable& row = *list->GetRows()[1]->parts[CSchiffsListeScreen::PartBackground];
    const auto [x, y] = MiddleOf(row);
    MoveMouse(x, y);
    Frame();
    Grab();
    KeepWhole("encounter_ship_list_hovered");
    const NK2dLib::CScreenPoint corner = Corner(row);
    EXPECT_EQ(Count({corner.x, corner.y + 2, 5, 40}, LookColour(ELook::Panel)), 5 * 40) << "the hovered row";
    const NK2dLib::CScreenPoint other = Corner(*list->GetRows()[0]->parts[CSchiffsListeScreen::PartBackground]);
    EXPECT_EQ(Count({other.x, other.y + 2, 5, 40}, LookColour(ELook::Field)), 5 * 40) << "a row not hovered";
    Click(x, y);
    EXPECT_EQ(controller->GetChosenShip(), ships[1]);
    EXPECT_EQ(controller->GetShipList(), nullptr) << "closed by the choice";
    Frame();
}

// ---------------------------------------------------------------------------------------------------------------
// The tavern with the real controller over the sample world's layouts, wording and QVM videos, the video plug-in
// playing them on the rig's clock: a rail button for each guest beside the dice button, the dice button picked
// through the window layer opens the dice game, whose opponent's portrait plays its start video and then its loop,
// and a roll lets the five dice roll and stop.

namespace
{
class TavernFrameTest : public TradeFrameTest
{
protected:
    void SetUp() override
    {
        TradeFrameTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(EnterVideoPlugIn());
        controller->SetCurrentTown(kTown);
    }
    void TearDown() override
    {
        if (controller)
            controller->CloseAllDialogs();
        // The generator's state at the start of a thread.
        NWin32::SRand(1);
        TradeFrameTest::TearDown();
    }

    static std::uint16_t Guest() { return AddTownPerson(kTown, NPC_LOCAT_TAVERN, NPC_TYPE_MISSION); }
    void ClickOn(const NK2dLib::CDrawable& drawable)
    {
        const auto [x, y] = MiddleOf(drawable);
        Click(x, y);
    }
    // Pixels of the rail buttons' looks in the button's rectangle.
    int ButtonPixels(const NK2dLib::CDrawable& button) const
    {
        const SRect r = RectOf(button);
        int found = 0;
        for (ELook look : {ELook::ButtonNeutral, ELook::ButtonPressed, ELook::ButtonHover})
            found += Count(r, LookColour(look));
        return found;
    }
};
} // namespace

TEST_F(TavernFrameTest, TheDiceButtonOpensTheGameWhosePortraitStartsThenLoopsAndWhoseDiceRollAndStop)
{
    const std::uint16_t first = Guest();
    const std::uint16_t second = Guest();
    controller->OpenKneipeZentrale(kTown);
    CKneipeZentraleScreen* tavern = controller->GetTavernCentre();
    ASSERT_NE(tavern, nullptr);
    ASSERT_NE(tavern->GetScreen(), nullptr) << "the sample layout";
    ASSERT_EQ(tavern->GetEntries().size(), 3u) << "the dice button and one button per guest";
    EXPECT_EQ(tavern->GetEntries()[0]->id, CKneipeZentraleScreen::DiceButton);
    EXPECT_EQ(tavern->GetEntryId(0), first);
    EXPECT_EQ(tavern->GetEntryId(1), second);

    // A guest picked through the window layer takes the dice game's place.
    Frame();
    ClickOn(*tavern->GetEntries()[1]->button);
    EXPECT_EQ(controller->GetTavernPerson(), first);
    EXPECT_NE(controller->GetTavernHandle(), nullptr);
    EXPECT_EQ(controller->GetDiceScreen(), nullptr);
    m_session->PumpCommands();
    controller->Update();
    Frame();
    Grab();
    KeepWhole("tavern_centre");
    for (const ZentraleButtonEntry* entry : tavern->GetEntries())
    {
        const SRect r = RectOf(*entry->button);
        EXPECT_GT(ButtonPixels(*entry->button), r.width * r.height / 2) << "rail button " << entry->id;
    }
    EXPECT_GT(ButtonPixels(*tavern->GetLeaveButton()), 0) << "the leave button on top";
    // The guest speaks from the general parchment beside the rail.
    const CPergamentAllgemeinScreen* words = controller->GetPergamentDialog();
    ASSERT_NE(words, nullptr);
    EXPECT_EQ(words->GetScreen()->GetPosition(), NK2dLib::CScreenPoint(58, 0));
    EXPECT_GT(Count({100, 40, 300, 100}, LookColour(ELook::Field)), 300 * 100 * 9 / 10);

    // The dice button picked through the window layer.
    NWin32::SRand(10);
    ClickOn(*tavern->GetEntries()[0]->button);
    CKneipeHosenRunterScreen* dice = controller->GetDiceScreen();
    ASSERT_NE(dice, nullptr);
    ASSERT_NE(dice->GetScreen(), nullptr);
    EXPECT_EQ(controller->GetTavernHandle(), nullptr) << "the guest's conversation closed";
    const std::int32_t pair = 30 + kTown % 4;
    const NK2dLib::CDrawable* portrait = dice->FindControl("S0000_Kneipe_Wuerfeln_Portrait");
    ASSERT_NE(portrait, nullptr);
    // The face over the pair's ground, which shows down the picture's left edge.
    const SRect whole = RectOf(*portrait);
    const SRect face{whole.x, whole.y, whole.width / 9, whole.height / 2};
    const int area = face.width * face.height;
    Frame();
    Grab();
    KeepWhole("tavern_dice_portrait_start");
    EXPECT_GT(CountNear(face, NSampleWorld::PortraitStartColour(pair)), area * 9 / 10) << "the start video";
    // The start video is a few frames long; the loop follows it and comes round again.
    for (int i = 0; i < 60; ++i)
        Frame();
    Grab();
    KeepWhole("tavern_dice_portrait_loop");
    EXPECT_GT(CountNear(face, NSampleWorld::PortraitLoopColour(pair)), area * 9 / 10) << "the loop video";
    EXPECT_EQ(dice->GetPortraitPlaylist()->GetCurrentIndex(), 1);

    // A roll through the window layer: the five dice roll and come to rest on the faces drawn.
    const NK2dLib::CDrawable* roll = dice->FindControl("S0000_Kneipe_Wuerfeln_Wuerfel_Btn");
    ASSERT_NE(roll, nullptr);
    ClickOn(*roll);
    EXPECT_EQ(controller->GetDiceState(), 1);
    m_session->PumpCommands();
    EXPECT_EQ(World::GetHaendler(0)->money, 100000 - 100) << "the stake is paid";
    for (std::size_t die = 0; die < 5; ++die)
        EXPECT_TRUE(dice->GetDie(die)->IsRolling()) << die;
    Frame(100);
    Grab();
    KeepWhole("tavern_dice_rolling");
    for (int i = 0; i < 40 && controller->IsDiceLocked(); ++i)
        Frame(100);
    EXPECT_FALSE(controller->IsDiceLocked()) << "every die came to rest";
    for (std::size_t die = 0; die < 5; ++die)
    {
        EXPECT_FALSE(dice->GetDie(die)->IsRolling()) << die;
        EXPECT_EQ(dice->GetDie(die)->GetValue(), controller->GetDiceFaces()[die]) << die;
    }
    Frame();
    Grab();
    KeepWhole("tavern_dice_stopped");
    controller->CloseKneipeZentrale();
    Frame();
    controller->Update();
}

// ---------------------------------------------------------------------------------------------------------------
// A walk into a town with the real controller over the sample world's layouts, pictures and wording: entering the
// town shows its nation's view with its buildings, the market under the pointer shows its highlight, and a click on
// the flag through the window layer opens the town gate with the town's production; a click on the shipyard opens
// its centre, whose sale page shows the convoy's ships on the panel pair one at a time with the side menu.

namespace
{
using namespace NSampleWorld;

class TownEndToEndTest : public TradeFrameTest
{
protected:
    void SetUp() override
    {
        TradeFrameTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(LoadTownPartMaps());
        for (FixedPoint16& r : World::GetHaendler(0)->reputation)
            r = FixedPoint16::FromInt(50);
        CStadt& town = *World::GetStadt(kTown);
        town.situation |= STADT_SITUATION_COLONIAL;
        // Wares 0, 3 and 12 are made in the town.
        town.productionMask = 0x1009;
    }
    // Into the town, with the side minimap where display mode 0 puts it: without the game's application it would
    // stay at its layout's place over the town's top left and the centres' rails.
    void Enter()
    {
        controller->EnterTown(kTown);
        if (CSidemenuMinimapScreen* minimap = controller->GetSideMinimap())
            minimap->MoveTo({768, 0});
    }
};
} // namespace

// The bar of the town's three symbol buttons stands packed at the top left over the town's picture, also when the
// bar is older than the picture because the game came from the chart, the town-info menu below it and the side
// menu's convoy panel over the picture.
TEST_F(TownEndToEndTest, TheTownsTopMenusStandOverTheTownView)
{
    for (const bool fromChart : {false, true})
    {
        SCOPED_TRACE(fromChart ? "from the chart" : "straight into the town");
        if (fromChart)
        {
            controller->SetMode(0);
            controller->Update();
            Frame();
        }
        Enter();
        ASSERT_NE(controller->GetTownView(), nullptr);
        CTopMenusScreen* top = controller->GetTopMenus();
        ASSERT_NE(top, nullptr);
        ASSERT_NE(top->GetScreen(), nullptr);
        ASSERT_EQ(top->GetShownButtons(), (std::vector<int>{0, 1, 6}));
        ASSERT_NE(controller->GetSideMinimap(), nullptr);
        ASSERT_NE(controller->GetTownInfoMenu(), nullptr);
        controller->GetTownInfoMenu()->MoveTo({10, 10});
        controller->Update();
        Frame();
        Frame();
        Grab();
        KeepWhole(fromChart ? "town_top_menus_from_chart" : "town_top_menus");
        ExpectTopMenusPacked(*top, [this](const SRect& rect, bool checked)
                             { return Count(rect, LookColour(checked ? ELook::ButtonPressed : ELook::ButtonNeutral)); });
        // The town-info menu, at display mode 0's place, stands below the bar: its ground shows where the bar's
        // first button would cover it.
        const NK2dLib::CDrawable* info = controller->GetTownInfoMenu()->FindControl("TM_StadtInfos_BG");
        ASSERT_NE(info, nullptr);
        NK2dLib::CScreenPoint corner{0, 0};
        info->LocalToScreen(corner);
        EXPECT_GE(corner.y, top->GetShownButton(0)->GetRect().Height()) << "below the bar";
        EXPECT_EQ(At(corner.x + 30, corner.y + 4), LookColour(ELook::Frame) & 0xFFFFFFu) << "the menu's ground";
        // The side menu's convoy panel, whose screen hangs under the strip's, stands over the town view too.
        const CSidemenuKonvoiScreen* panel = controller->GetSideMenu()->GetConvoyPanel();
        ASSERT_NE(panel, nullptr);
        NK2dLib::CScreenPoint panelCorner{0, 0};
        panel->GetScreen()->LocalToScreen(panelCorner);
        EXPECT_EQ(At(panelCorner.x + 3, panelCorner.y + 3), LookColour(ELook::Panel) & 0xFFFFFFu) << "the convoy panel";
        controller->SetMode(0);
        controller->Update();
        Frame();
    }
}

TEST_F(TownEndToEndTest, TheTownViewLightsTheMarketAndItsFlagOpensTheGate)
{
    Enter();
    CTownViewScreen* view = controller->GetTownView();
    ASSERT_NE(view, nullptr) << "the player's convoy lies in the town";
    ASSERT_NE(view->GetScreen(), nullptr);
    EXPECT_EQ(view->GetScreen()->GetWindowName(), "TownViewFRA");
    controller->Update();
    Frame();
    Grab();
    KeepWhole("town_walk_view");
    const TownView::SNation& france = TownView::Nations()[1];
    const TownView::SBuilding& market = TownView::FindBuilding("Handel");
    const int x = market.rect.x + market.rect.width / 8;
    const int y = market.rect.y + market.rect.height * 9 / 10;
    EXPECT_EQ(At(x, y), france.wall & 0xFFFFFFu);

    MoveMouse(x, y);
    controller->Update();
    Frame();
    Grab();
    KeepWhole("town_walk_market");
    EXPECT_EQ(At(x, y), TownView::Lighter(france.wall) & 0xFFFFFFu) << "the market's highlight under the pointer";

    const TownView::SBuilding& flag = TownView::FindBuilding("Flagge");
    MoveMouse(790, 590);
    Click(flag.rect.x + 1, flag.rect.y + flag.rect.height / 2);
    CStadttorScreen* gate = controller->GetStadttor();
    ASSERT_NE(gate, nullptr) << "the flag opens the town gate";
    ASSERT_NE(gate->GetScreen(), nullptr);
    EXPECT_EQ(gate->GetEffectiveProduction(), (std::vector<std::uint8_t>{0, 3, 12}));
    controller->Update();
    Frame();
    Grab();
    KeepWhole("town_walk_gate");
    const NK2dLib::CScreenPoint origin = gate->GetScreen()->GetPosition();
    for (std::size_t k = 0; k < 3; ++k)
    {
        const NK2dLib::CScreenPoint at = gate->GetPlacementPoint(k);
        EXPECT_NE(At(origin.x + at.x + 10, origin.y + at.y + 10), LookColour(ELook::Panel)) << "icon " << k;
    }
    EXPECT_EQ(At(origin.x + gate->GetPlacementPoint(3).x + 10, origin.y + gate->GetPlacementPoint(3).y + 10),
              LookColour(ELook::Panel))
        << "no fourth icon";
    controller->CloseStadttor();
}

TEST_F(TownEndToEndTest, TheShipyardsSalePageStepsThroughTheConvoysShipsOnThePanelPairAndTheSideMenuFollows)
{
    // A pinnace joins the frigate; the frigate's type ranks first.
    const std::uint16_t frigate = World::GetKonvoi(m_convoy)->firstShip;
    const std::uint16_t pinnace = World::AddSchiff(kTown, 0, SCHIFF_PINASSE);
    World::GetSchiff(pinnace)->maxHull = 100 << 16;
    World::GetSchiff(pinnace)->hull = 60 << 16;
    World::GetKonvoi(m_convoy)->AddSchiff(pinnace);
    Enter();
    ASSERT_NE(controller->GetTownView(), nullptr);
    controller->Update();
    Frame();

    const TownView::SBuilding& yard = TownView::FindBuilding("Werft");
    MoveMouse(790, 590);
    Click(yard.rect.x + yard.rect.width / 2, yard.rect.y + yard.rect.height / 2);
    CTemplateZentraleScreen* centre = controller->GetShipyardCentre();
    ASSERT_NE(centre, nullptr) << "the shipyard opens its centre";
    ASSERT_NE(centre->GetScreen(), nullptr);
    // The centre opens on its repair page; its rail's other button shows the sale.
    const std::vector<ZentraleButtonEntry*>& rail = centre->GetEntries();
    const auto saleButton =
        std::find_if(rail.begin(), rail.end(), [](const ZentraleButtonEntry* entry) { return entry->id == 0; });
    ASSERT_NE(saleButton, rail.end());
    controller->Update();
    Frame();
    const auto [railX, railY] = MiddleOf(*(*saleButton)->button);
    Click(railX, railY);
    CWerftSchiffVerkaufenScreen* sale = controller->GetWerftSchiffVerkaufen();
    ASSERT_NE(sale, nullptr) << "the sale page";
    ASSERT_NE(sale->GetScreen(), nullptr);
    EXPECT_EQ(sale->GetScreen()->GetParent(), centre->GetScreen()) << "inside the centre";
    EXPECT_EQ(controller->GetWerftSchiffReparatur(), nullptr);

    const PanelPairController& pair = *controller->GetPanelPair();
    ASSERT_EQ(pair.GetEntryCount(), 2);
    EXPECT_EQ(pair.GetEntryValue(0), frigate);
    EXPECT_EQ(pair.GetEntryValue(1), pinnace);
    EXPECT_EQ(pair.GetCurrentIndex(), 0);
    const CGebaeudeSchiffsauswahlScreen& shipPanel = *pair.GetKind0Panel();
    ASSERT_NE(shipPanel.GetScreen(), nullptr);
    EXPECT_TRUE(shipPanel.IsVisible());
    EXPECT_FALSE(pair.GetKind1Panel()->IsVisible());
    EXPECT_EQ(shipPanel.GetScreen()->GetParent(), sale->GetScreen());
    EXPECT_EQ(shipPanel.GetScreen()->GetPosition(), sale->GetListAnchor()) << "the ship panel at the list anchor";
    CSideMenuScreen* side = controller->GetSideMenu();
    ASSERT_NE(side, nullptr);
    EXPECT_EQ(side->GetSelectedShip(), frigate);
    // The picture fades in as the page opens.
    controller->Update();
    for (int frame = 0; frame < 40; ++frame)
        Frame(16);
    Grab();
    KeepWhole("town_walk_shipyard_sale");
    const SRect panel = RectOf(*shipPanel.GetScreen());
    EXPECT_GT(Count(panel, LookColour(ELook::Field)), panel.width * panel.height / 2) << "the ship panel shows";
    const SRect picture = RectOf(*sale->GetShipPicture());
    // The sample ship pictures' mast colour.
    const int frigateMasts = Count(picture, 0x503820u);
    EXPECT_GT(frigateMasts, 50) << "the frigate's picture";
    const auto price = [](std::uint16_t ship)
    {
        const std::string text = std::to_string(World::GetStadt(kTown)->GetShipSalePrice(ship, 0));
        return std::u16string(text.begin(), text.end());
    };
    EXPECT_EQ(TextOf(*sale, "S0000_Werft_Verkaufen_Preis_Txt"), price(frigate));

    // The right arrow: the pinnace, in the panel, the picture, the price and the side menu.
    const SRect right = RectOf(*sale->GetRightButton());
    Click(right.x + right.width / 2, right.y + right.height / 2);
    EXPECT_EQ(pair.GetCurrentIndex(), 1);
    EXPECT_EQ(side->GetSelectedShip(), pinnace) << "the side menu follows";
    EXPECT_EQ(sale->GetShipPicture()->GetShipType(), SCHIFF_PINASSE);
    EXPECT_FALSE(sale->GetRightButton()->IsEnabled()) << "the last ship";
    EXPECT_TRUE(sale->GetLeftButton()->IsEnabled());
    EXPECT_EQ(TextOf(*sale, "S0000_Werft_Verkaufen_Preis_Txt"), price(pinnace));
    controller->Update();
    // The picture fades in again with the pinnace.
    for (int frame = 0; frame < 40; ++frame)
        Frame(16);
    Grab();
    KeepWhole("town_walk_shipyard_next");
    EXPECT_TRUE(shipPanel.IsVisible());
    const int pinnaceMasts = Count(picture, 0x503820u);
    EXPECT_GT(pinnaceMasts, 20);
    EXPECT_LT(pinnaceMasts, frigateMasts) << "the pinnace has fewer masts";

    controller->CloseWerftZentrale();
    EXPECT_EQ(controller->GetPanelPair(), nullptr);
    EXPECT_EQ(side->GetSelectedShip(), -1) << "the pair's end selects no ship";
}
