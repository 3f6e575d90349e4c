// The parchments on the device of the offscreen driver: a dialog closed by its own button, pressed through the
// window manager, is gone from the next frame and its screen deleted once the emission is over; a failed frame
// is kept as a PNG beside the test folder.

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "GameScreenRig.h"

#include "ControllerFixture.h"
#include "PergamentAllgemeinScreen.h"
#include "TextBox.h"

namespace
{
constexpr std::uint32_t kParchmentColour = 0xFFE8D8A8u;
constexpr std::uint32_t kButtonColours[4] = {0xFF606060u, 0xFF8A3A1Au, 0xFF3A8A1Au, 0xFFC05A2Au};
constexpr std::uint32_t kTextColour = 0xFF201008u;
constexpr std::int32_t kWidth = 400;
constexpr std::int32_t kHeight = 300;
constexpr std::int32_t kRowTop = 250;
constexpr std::int32_t kButtonWidth = 100;
constexpr std::int32_t kButtonHeight = 30;

class DialogFrameTest : public GameScreenRig
{
protected:
    void SetUp() override
    {
        GameScreenRig::SetUp();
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
        GameScreenRig::TearDown();
    }

    static SScreenDrawable Drawable(const std::string& name, const std::string& className, std::int32_t x,
                                    std::int32_t y, std::int32_t width, std::int32_t height)
    {
        SScreenDrawable drawable;
        drawable.className = className;
        drawable.windowName = name;
        drawable.x = x;
        drawable.y = y;
        drawable.width = width;
        drawable.height = height;
        return drawable;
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
        SScreenDrawable parchment = Drawable("Pergament", "CScreen", 0, 0, kWidth, kHeight);
        SScreenDrawable picture = Drawable("Picture", "CStatic", 0, 0, kWidth, kHeight);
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
            SScreenDrawable row = Drawable(name, "CScreen", 0, kRowTop, kWidth, 40);
            for (std::size_t b = 0; b < buttons.size(); ++b)
            {
                SScreenDrawable control =
                    Drawable(std::string("S0000_Pergament_Allgemein_Sub_") + buttons[b], "CButton",
                             ButtonLeft(static_cast<std::int32_t>(b)), 5, kButtonWidth, kButtonHeight);
                control.ownData = WriteButtonRecord(button, 13);
                row.children.push_back(control);
            }
            Write(std::string("Pergament_Allgemein_Sub_") + name + "_800x600.screen", row);
        }
    }
    static std::int32_t ButtonLeft(std::int32_t button) { return 20 + 125 * button; }

    // A left click at the middle of the row's button of a parchment at that place, through the window manager.
    void Press(const NK2dLib::CScreenPoint& parchment, std::int32_t button)
    {
        const int x = parchment.x + ButtonLeft(button) + kButtonWidth / 2;
        const int y = parchment.y + kRowTop + 5 + kButtonHeight / 2;
        Mouse(SDL_MOUSEMOTION, x, y);
        Mouse(SDL_MOUSEBUTTONDOWN, x, y);
        Mouse(SDL_MOUSEBUTTONUP, x, y);
        EXPECT_TRUE(m_app->PumpMessages());
    }

    // Pixels of the colour in the rectangle of the grabbed frame.
    int Count(const NK2dLib::CScreenRect& rect, std::uint32_t colour) const
    {
        int found = 0;
        for (int y = rect.top; y < rect.bottom; ++y)
            for (int x = rect.left; x < rect.right; ++x)
                found += m_frame[static_cast<std::size_t>(y * kBackBufferWidth + x)] == (colour & 0xFFFFFFu) ? 1 : 0;
        return found;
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
    const NK2dLib::CScreenPoint place{(kBackBufferWidth - kWidth) / 2 - 128, (kBackBufferHeight - kHeight) / 2};
    EXPECT_EQ(parchment->GetScreen()->GetPosition(), place);

    Frame();
    m_frame = BackBuffer();
    KeepWhole("event_parchment");
    const NK2dLib::CScreenRect area(place.x, place.y, kWidth, kHeight);
    EXPECT_GT(Count(area, kParchmentColour), kWidth * kHeight / 2) << "the parchment is drawn where it stands";
    EXPECT_GT(Count(area, kTextColour), 0) << "with its texts";
    EXPECT_GT(Count(NK2dLib::CScreenRect(place.x + ButtonLeft(0), place.y + kRowTop + 5, kButtonWidth, kButtonHeight),
                    kButtonColours[1]),
              kButtonWidth * kButtonHeight / 2)
        << "the Yes button, neutral";

    Press(place, 0);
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
    const NK2dLib::CScreenPoint place{(kBackBufferWidth - kWidth) / 2, (kBackBufferHeight - kHeight) / 2};
    EXPECT_EQ(parchment->GetScreen()->GetPosition(), place);

    Frame();
    m_frame = BackBuffer();
    KeepWhole("message");
    const NK2dLib::CScreenRect area(place.x, place.y, kWidth, kHeight);
    EXPECT_GT(Count(area, kParchmentColour), kWidth * kHeight / 2);

    Press(place, 1);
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
