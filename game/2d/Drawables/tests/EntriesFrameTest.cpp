// The ship entries, the scroll object and the die on the real device of the offscreen driver and llvmpipe, with the
// mouse as SDL events, read back from the back buffer; a failed frame is kept as a PNG beside the test folder.
#include "k2d/Src/Messages.h"

#include "SchiffListeSchiff.h"
#include "SchiffListeSchiffDrag.h"
#include "SchiffsListeKapitaen.h"
#include "ScrollObject.h"
#include "Wuerfel.h"

#include "Archiver.h"
#include "EntryParts.h"
#include "Font.h"
#include "GameScreenRig.h"
#include "NamedObjectRegistry.h"
#include "PartMap.h"
#include "WindowManager.h"

#include <memory>

using namespace NK2dLib;

namespace
{
constexpr std::uint32_t kPanel = 0xFF3070D0u;

class EntriesFrameTest : public GameScreenRig
{
protected:
    EntriesFrameTest()
    {
        // The whole back buffer, so that the mouse reaches every entry.
        m_windowWidth = kBackBufferWidth;
        m_windowHeight = kBackBufferHeight;
    }
    void SetUp() override
    {
        GameScreenRig::SetUp();
        if (HasFatalFailure())
            return;
        WriteEntryPages();
    }
    void TearDown() override
    {
        m_owned.clear();
        GameScreenRig::TearDown();
    }

    template <class T> T* Make(const std::string& name, std::int32_t x, std::int32_t y)
    {
        auto* drawable = new T(name, nullptr, -1);
        m_owned.emplace_back(drawable);
        drawable->Create();
        drawable->SetPosition(x, y);
        return drawable;
    }
    void Input(Uint32 type, int x, int y)
    {
        Mouse(type, x, y);
        EXPECT_TRUE(m_app->PumpMessages());
    }
    void Shoot(const char* name, DWORD milliseconds = 16)
    {
        Frame(milliseconds);
        m_frame = BackBuffer();
        KeepFrame(name, m_frame, kBackBufferWidth, kBackBufferWidth, kBackBufferHeight);
    }
    std::uint32_t At(int x, int y) const { return m_frame[static_cast<std::size_t>(y * kBackBufferWidth + x)]; }
    int Count(const CScreenRect& rect, std::uint32_t colour) const
    {
        int found = 0;
        for (int y = rect.top; y < rect.bottom; ++y)
            for (int x = rect.left; x < rect.right; ++x)
                found += At(x, y) == (colour & 0xFFFFFFu) ? 1 : 0;
        return found;
    }
    static std::uint32_t Colour(std::size_t part) { return EntryParts()[part].colour & 0xFFFFFFu; }

    std::vector<std::unique_ptr<CDrawable>> m_owned;
};

TEST_F(EntriesFrameTest, AShipDraggedFromTheLeftColumnShowsAtThePointerAndDropsOnTheRight)
{
    const std::uint16_t ships[4] = {7, 8, 3, 4};
    const CScreenPoint places[4] = {{10, 10}, {10, 60}, {300, 10}, {300, 60}};
    std::vector<CSchiffListeSchiffDrag*> entries;
    for (int i = 0; i < 4; ++i)
    {
        entries.push_back(Make<CSchiffListeSchiffDrag>("SchiffsListe_Seite_" + std::to_string(i / 2) + "_Schiff_" +
                                                           std::to_string(ships[i]),
                                                       places[i].x, places[i].y));
        entries.back()->SetShipId(ships[i]);
        entries.back()->SetShip(i);
        entries.back()->SetBarValue(100 - 25 * i);
        entries.back()->SetInfoValue(i + 1);
    }
    std::vector<std::uint32_t> dropped;
    entries[2]->ConnectDropped([&](std::uint32_t ship) { dropped.push_back(ship); });
    Shoot("ship_drag_before");
    // Column 113 of an entry, right of the bar, shows its background.
    EXPECT_EQ(At(433, 40), 0u);
    EXPECT_EQ(At(300 + 113, 10 + 20), Colour(PART_NORMAL));

    Input(SDL_MOUSEMOTION, 20, 20);
    Input(SDL_MOUSEBUTTONDOWN, 20, 20);
    Input(SDL_MOUSEMOTION, 320, 20);
    Shoot("ship_drag_during");
    // The copy at the pointer over the hovered right entry: its background, its picture of type 0 and its bar.
    EXPECT_EQ(At(320 + 113, 20 + 20), Colour(PART_NORMAL));
    EXPECT_EQ(At(320 + 5, 20 + 3), Colour(PART_NORMAL));
    EXPECT_EQ(Count(CScreenRect(320 + 10, 20 + 37 - ShipPictureHeight(0), ShipPictureWidth(0), ShipPictureHeight(0)),
                    ShipPictureColour(0)),
              ShipPictureWidth(0) * ShipPictureHeight(0));
    EXPECT_EQ(Count(CScreenRect(320 + 101, 20 + 7, 10, 31), Colour(PART_GREEN)), 10 * 31) << "a full bar";
    EXPECT_EQ(At(305, 13), Colour(PART_HOVER)) << "the entry under the pointer";
    EXPECT_EQ(At(15, 13), Colour(PART_NORMAL)) << "the source stays in its list";
    EXPECT_TRUE(dropped.empty());

    Input(SDL_MOUSEBUTTONUP, 320, 20);
    Shoot("ship_drag_after");
    EXPECT_EQ(dropped, std::vector<std::uint32_t>{7});
    EXPECT_EQ(At(320 + 113, 20 + 20), 0u) << "the copy is gone";
    EXPECT_EQ(Count(CScreenRect(417, 10, 30, 52), 0), 30 * 52);
    EXPECT_EQ(At(305, 13), Colour(PART_HOVER));
    EXPECT_EQ(g_pWindowManager->GetDragObject(), nullptr);
}

TEST_F(EntriesFrameTest, AScrollObjectShowsItsChildrenOnlyInsideItsRectangle)
{
    auto* scroller = Make<CScrollObject>("CreditsScroller", 0, 0);
    scroller->SetRect(CScreenRect(100, 300, 200, 100));
    auto* panel = new CPainted("Panel", scroller, -1);
    panel->colour = kPanel;
    panel->SetSize(300, 60);
    panel->SetPosition(-50, 20);
    panel->Create();
    scroller->CaptureItemPositions();
    scroller->SetScrollParams(CScrollObject::ORIENTATION_VERTICAL, 100, 10, 16, 2);
    Shoot("scroll_clip_start");
    // The panel from (50, 330) to (350, 390), seen from x 100 to 300.
    EXPECT_EQ(Count(CScreenRect(100, 330, 200, 60), kPanel), 200 * 60);
    EXPECT_EQ(Count(CScreenRect(0, 250, 400, 200), kPanel), 200 * 60) << "nothing outside the scroller";

    scroller->StartScroll(CScrollObject::MODE_DOWN);
    for (int step = 0; step < 9; ++step)
        Frame(16);
    Shoot("scroll_clip_ten_steps");
    EXPECT_EQ(scroller->GetPosition(), 10 + 10 * 2);
    // Twenty rows further down: from 350 to the scroller's bottom edge at 400.
    EXPECT_EQ(Count(CScreenRect(100, 350, 200, 50), kPanel), 200 * 50);
    EXPECT_EQ(Count(CScreenRect(0, 250, 400, 200), kPanel), 200 * 50);
    EXPECT_EQ(Count(CScreenRect(100, 300, 200, 50), 0), 200 * 50);
}

// The red part of a ship entry's bar set a clip of its own in place of the scroller's: inside a scroll object the
// bars of entries scrolled half out were drawn over what lies above and below the scroller.
TEST_F(EntriesFrameTest, TheBarsOfEntriesScrolledHalfOutStayInsideTheScroller)
{
    auto* scroller = Make<CScrollObject>("TopMenuScroller", 0, 0);
    const CScreenRect inside(100, 100, 300, 120);
    scroller->SetRect(inside);
    // Cut by the top edge, wholly inside, cut by the bottom edge; a quarter full, so the red part is the bar's top
    // 23 of 31 rows.
    const CScreenPoint places[3] = {{10, -20}, {10, 40}, {150, 100}};
    for (int i = 0; i < 3; ++i)
    {
        auto* entry = new CSchiffListeSchiff("SM_SchiffsListe_Schiff_0" + std::to_string(i), scroller, -1);
        entry->Create();
        entry->SetPosition(places[i].x, places[i].y);
        entry->SetShip(i);
        entry->SetBarValue(25);
    }
    scroller->CaptureItemPositions();
    scroller->SetScrollParams(CScrollObject::ORIENTATION_VERTICAL, 100, 0, 16, 2);
    Shoot("scroll_bars_cut");
    const CScreenRect all(0, 0, kBackBufferWidth, kBackBufferHeight);
    EXPECT_EQ(Count(all, Colour(PART_RED)), Count(inside, Colour(PART_RED))) << "no red outside the scroller";
    // The bars' columns: entry x + 101 on the scroller's x; their red rows from entry y + 7, 23 of them.
    EXPECT_EQ(Count(CScreenRect(211, 100, 10, 10), Colour(PART_RED)), 10 * 10) << "below the top edge";
    EXPECT_EQ(Count(CScreenRect(211, 80, 10, 20), Colour(PART_RED)), 0) << "above it";
    EXPECT_EQ(Count(CScreenRect(211, 147, 10, 23), Colour(PART_RED)), 10 * 23);
    EXPECT_EQ(Count(CScreenRect(211, 170, 10, 8), Colour(PART_GREEN)), 10 * 8);
    EXPECT_EQ(Count(CScreenRect(351, 207, 10, 13), Colour(PART_RED)), 10 * 13) << "above the bottom edge";
    EXPECT_EQ(Count(CScreenRect(351, 220, 10, 20), Colour(PART_RED)), 0) << "below it";
    EXPECT_EQ(Count(CScreenRect(0, 0, kBackBufferWidth, 100), 0), kBackBufferWidth * 100) << "nothing above";
}

TEST_F(EntriesFrameTest, ADieFillsItsRectangleWithTheFaceShown)
{
    auto* die = Make<CWuerfel>("S0000_Kneipe_Wuerfeln_Wuerfel_01_Dwb", 500, 100);
    die->SetSize(24, 24);
    Shoot("die_face_one");
    EXPECT_EQ(Count(CScreenRect(500, 100, 24, 24), FaceColour(1)), 24 * 24);
    EXPECT_EQ(Count(CScreenRect(490, 90, 44, 44), 0), 44 * 44 - 24 * 24);
    die->Roll(3);
    Frame(100);
    Shoot("die_face_three", 100);
    EXPECT_EQ(die->GetShownFace(), 3);
    EXPECT_EQ(Count(CScreenRect(500, 100, 24, 24), FaceColour(3)), 24 * 24);
    for (int frame = 0; frame < 10; ++frame)
        Frame(100);
    Shoot("die_face_rest");
    EXPECT_FALSE(die->IsRolling());
    EXPECT_EQ(Count(CScreenRect(500, 100, 24, 24), FaceColour(3)), 24 * 24);
}

// The sample world's own pictures, as the game shows them: ship entries of every type, captains of every rank and
// the six faces.
class SampleWorldEntriesFrameTest : public EntriesFrameTest
{
protected:
    void SetUp() override
    {
        GameScreenRig::SetUp();
        if (HasFatalFailure())
            return;
        MountArchiveFile("SampleEntriesFrame", VENDRAL_SAMPLE_WORLD "/smain.cpr");
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(g_pPartMap->LoadPartMap("scripts\\menu\\partmap.007"));
    }
};

TEST_F(SampleWorldEntriesFrameTest, EntriesCaptainsAndDiceOfTheSampleWorld)
{
    // The entries stand on a screen, whose drawing sets the render mode they draw in, as the side menu's does.
    auto* screen = Make<CDrawable>("Screen", 0, 0);
    screen->SetSize(800, 600);
    const auto child = [](auto* drawable, std::int32_t x, std::int32_t y)
    {
        drawable->Create();
        drawable->SetPosition(x, y);
        return drawable;
    };
    std::vector<CSchiffListeSchiff*> ships;
    for (int type = 0; type < 14; ++type)
    {
        auto* entry = child(new CSchiffListeSchiff("SM_SchiffsListe_Schiff_" + std::to_string(type), screen, -1),
                            10 + 130 * (type / 7), 10 + 48 * (type % 7));
        entry->SetShip(type);
        entry->SetBarValue(100 - 8 * type);
        entry->SetInfoValue(type % 5);
        ships.push_back(entry);
    }
    ships[2]->SetSelected(true);
    ships[4]->SetHover(true);
    // The names in blocks of the rig's font: where they stand is what counts here.
    WriteBlockFont("names");
    const CResourceRef font(g_pNamedObjectRegistry->Acquire(new CFont, "names.font", 0));
    ASSERT_NE(font.Get(), nullptr);
    const char16_t* names[5] = {u"Jan Pieterszoon", u"Francis Drake", u"Piet Heyn", u"Henry Morgan", u"De Ruyter"};
    for (int rank = 0; rank < 5; ++rank)
    {
        auto* captain =
            child(new CSchiffsListeKapitaen("Kapitaen_" + std::to_string(rank), screen, -1), 300, 10 + 32 * rank);
        captain->SetFont(font);
        captain->SetText(names[rank]);
        captain->SetUserValue(rank);
        captain->SetSize(200, 26);
    }
    std::vector<CWuerfel*> dice;
    for (int face = 1; face <= 6; ++face)
    {
        auto* die = child(new CWuerfel("S0000_Kneipe_Wuerfeln_Wuerfel_0" + std::to_string(face) + "_Dwb", screen, -1),
                          300 + 36 * (face - 1), 200);
        die->SetSize(28, 28);
        die->Roll(static_cast<std::uint8_t>(face));
        dice.push_back(die);
    }
    for (int frame = 0; frame < 13; ++frame)
        Frame(100);
    Shoot("sample_entries");
    for (CSchiffListeSchiff* entry : ships)
    {
        SCOPED_TRACE(entry->GetWindowName());
        const CScreenPoint place = entry->CDrawable::GetPosition();
        EXPECT_NE(At(place.x + 5, place.y + 20), 0u) << "the background";
        EXPECT_NE(At(place.x + 105, place.y + 36), 0u) << "the bar's bottom row";
    }
    for (int face = 1; face <= 6; ++face)
    {
        SCOPED_TRACE(face);
        EXPECT_FALSE(dice[static_cast<std::size_t>(face - 1)]->IsRolling());
        // Odd faces have the centre pip.
        const std::uint32_t centre = At(300 + 36 * (face - 1) + 14, 214);
        if (face % 2)
            EXPECT_LT(centre & 0xFF, 0x40u);
        else
            EXPECT_GT(centre & 0xFF, 0xC0u);
    }
}
} // namespace
