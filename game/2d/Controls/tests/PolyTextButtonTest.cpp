/*
 * Checks the menu caption button: its glow, the order and colours of its text prints, its placing,
 * and the font face it holds. Time comes from a manual clock that the fixture installs, and the
 * animation advances when the button is drawn, so a test sets the clock, sends a mouse event or
 * draws, and then reads the button's state and the recorded renderer calls. The face tests watch
 * the fake resource manager's requests and releases to follow reference counts. Expected prints
 * are built by small helpers in the order in which they must appear.
 */
#include "k2d/Src/Messages.h"

#include "PolyTextButton.h"

#include "ButtonFixture.h"
#include "FakeEngine.h"
#include "Font.h"
#include "ManualClock.h"
#include "ResrcTrueTypeFontFace.h"

#include <algorithm>
#include <memory>

using namespace NK2dLib;

namespace
{
// Colours are 0xAARRGGBB. The values differ from one another, so a print in the wrong state's
// colour shows up in the comparison.
constexpr std::uint32_t kNormal = 0xFF102030u;
constexpr std::uint32_t kHoverText = 0xFFC08040u;
constexpr std::uint32_t kPressedText = 0xFF405060u;
constexpr std::uint32_t kShadow = 0xFF202020u;

class PolyTextButtonTest : public ButtonFixture
{
protected:
    void SetUp() override
    {
        ButtonFixture::SetUp();
        // The clock is global and points into this fixture, so TearDown has to unset it before the
        // member goes.
        NWin32::SetClock(&m_clock);
    }
    void TearDown() override
    {
        NWin32::SetClock(nullptr);
        ButtonFixture::TearDown();
    }

    // A 100 x 30 entry as the main menu's screen gives it: centred, five colours, a shadow three deep; its caption
    // "Laden" measures 40 pixels.
    std::unique_ptr<CPolyTextButton> Entry(std::int32_t horizontal = 2, std::int32_t vertical = 0)
    {
        SButtonRecord record = StateRecord();
        // The order matters: index 1 is the normal caption, 2 the pressed one and 3 the hovered
        // one.
        record.textColours = {0xFF808080u, kNormal, kPressedText, kHoverText, 0xFF000000u};
        record.effectColour = kShadow;
        record.shadowDistance = 3;
        record.horizontalAlignment = horizontal;
        record.verticalAlignment = vertical;
        auto entry = std::make_unique<CPolyTextButton>("HM_BT_LADEN", nullptr, -1);
        CMemoryChunkStream in(Record(WriteButtonRecord(record, 13), 100, 30));
        // EXPECT and not ASSERT, since an ASSERT returns without a value and cannot stand in a
        // function that returns one.
        EXPECT_TRUE(entry->Load(in));
        entry->SetText(u"Laden");
        return entry;
    }
    std::vector<std::string> DrawAt(CPolyTextButton& entry, DWORD now)
    {
        // The clock is set before drawing because the draw reads it to work out how many 50 ms
        // steps have passed.
        m_clock.Set(now);
        return Draw(entry, 100, 50);
    }

    NWin32::CManualClock m_clock{0};
};

std::string TextRun(int x, int y, std::uint32_t colour)
{
    // Large enough for the longest result: two numbers of 11 characters, 8 hex digits, two spaces
    // and the terminator make 33. The format must match what TextRuns extracts from the calls, as
    // the two are compared as strings.
    char text[40];
    std::snprintf(text, sizeof text, "%d %d %08X", x, y, colour);
    return text;
}

// The caption sits at P = (130, 59): the draw position (100, 50) and the centred offset ((100 - 40) / 2,
// (30 - 12) / 2). Shadows at P + (k + 2, k + 2) for k = 3, 2, 1.
std::vector<std::string> Shadows()
{
    // The farthest shadow is printed first, so the nearer ones lie over it; the comparison is by
    // order.
    return {TextRun(135, 64, kShadow), TextRun(134, 63, kShadow), TextRun(133, 62, kShadow)};
}
std::vector<std::string> Halo(std::uint32_t colour)
{
    // The glow is four prints under the caption: two on the spot, one a pixel right and down, one
    // a pixel left and up.
    return {TextRun(130, 59, colour), TextRun(130, 59, colour), TextRun(131, 60, colour), TextRun(129, 58, colour)};
}
std::vector<std::string> Joined(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Steps are whole 50 ms units. The fade-in and the fade-out have 4 each and the fade back has 25.
// A phase counts its time from the draw that started it: with that draw at 1290, a draw at 1450 is
// 160 ms on, so 3 steps pass and the counter goes from 4 to 1. The surplus of the phase before is
// dropped.
TEST_F(PolyTextButtonTest, TheGlowStepsByTheClockAndThePrintsFollowIt)
{
    enum EAction
    {
        ENTER,
        LEAVE,
        PRESS,
        DRAW,
    };
    struct SStep
    {
        EAction action;
        // Clock reading in milliseconds, counted from zero and not from the step before.
        DWORD at;
    };
    // Colours worked by hand from c = (B - A) / steps * counter + A and alpha = 255 - 255 / steps * counter, e.g.
    // 130 ms into the fade-in: 4 - 130 / 50 = 2, alpha (0 - 255) / 4 * 2 + 255 = 127.5 -> 0x7F.
    const struct
    {
        const char* name;
        bool glow;
        std::vector<SStep> steps;
        // Steps left in the running phase; 0 when nothing runs.
        std::int32_t counter;
        // Stays 0 until the glow first runs. Afterwards it keeps its last value, even when it is
        // no longer printed.
        std::uint32_t glowColour;
        // White under a normal caption, opaque at rest. While a phase runs its alpha grows as the
        // counter falls: with 4 steps, counter 2 gives 255 - 127.5, cut to 0x7F, and counter 1
        // gives 255 - 63.75, cut to 0xBF.
        std::uint32_t white;
        bool animating;
        // True through both phases of the glow on entering, false while the caption fades back
        // after leaving.
        bool entering;
        // Prints of the last draw only. A normal caption prints its white before it steps, so the
        // row for the end of the fade back needs one more draw, at 2360, to show the white opaque.
        std::vector<std::string> lastPrints;
    } cases[] = {
        {"without the glow entering changes only the state",
         false,
         {{ENTER, 0}, {DRAW, 130}},
         0,
         0,
         0xFFFFFFFFu,
         false,
         false,
         Joined({Shadows(), {TextRun(130, 59, kHoverText)}})},
        {"without the glow leaving changes only the state",
         false,
         {{ENTER, 0}, {LEAVE, 100}, {DRAW, 200}},
         0,
         0,
         0xFFFFFFFFu,
         false,
         false,
         Joined(
             {Shadows(), {TextRun(130, 59, 0xFFFFFFFFu), TextRun(131, 60, 0xFFFFFFFFu), TextRun(130, 59, kNormal)}})},
        {"40 ms after entering nothing steps",
         true,
         {{ENTER, 1000}, {DRAW, 1040}},
         4,
         0x00FFFF7Du,
         0x00FFFFFFu,
         true,
         true,
         Joined({Shadows(), Halo(0x00FFFF7Du), {TextRun(130, 59, kHoverText)}})},
        {"130 ms after entering the counter goes from 4 to 2",
         true,
         {{ENTER, 1000}, {DRAW, 1130}},
         2,
         0x7FFFFF7Du,
         0x7FFFFFFFu,
         true,
         true,
         Joined({Shadows(), Halo(0x7FFFFF7Du), {TextRun(130, 59, kHoverText)}})},
        {"160 ms after entering: one step left of the fade-in, 255 - 63.75",
         true,
         {{ENTER, 1000}, {DRAW, 1160}},
         1,
         0xBFFFFF7Du,
         0xBFFFFFFFu,
         true,
         true,
         Joined({Shadows(), Halo(0xBFFFFF7Du), {TextRun(130, 59, kHoverText)}})},
        {"the end of the fade-in starts the fade-out at opaque light yellow",
         true,
         {{ENTER, 1000}, {DRAW, 1130}, {DRAW, 1290}},
         4,
         0xFFFFFF7Du,
         0x00FFFFFFu,
         true,
         true,
         Joined({Shadows(), Halo(0xFFFFFF7Du), {TextRun(130, 59, kHoverText)}})},
        {"one step left of the fade-out: 255 / 4 * 1 = 63.75",
         true,
         {{ENTER, 1000}, {DRAW, 1290}, {DRAW, 1450}},
         1,
         0x3FFFFF7Du,
         0xBFFFFFFFu,
         true,
         true,
         Joined({Shadows(), Halo(0x3FFFFF7Du), {TextRun(130, 59, kHoverText)}})},
        {"the end of the fade-out stops the glow",
         true,
         {{ENTER, 1000}, {DRAW, 1290}, {DRAW, 1550}},
         0,
         0xFFFFFF7Du,
         0xFFFFFFFFu,
         false,
         false,
         Joined({Shadows(), {TextRun(130, 59, kHoverText)}})},
        // 130 ms into the fade back: counter 23; R (0xC0 - 0x10) / 25 * 23 + 0x10 = 177.92, G 120.32, B 62.72;
        // the white prints come before the step, at counter 25 (alpha 0), the white after it 255 - 234.6 = 20.4.
        {"leaving fades the caption from the hover colour back",
         true,
         {{ENTER, 1000}, {LEAVE, 1010}, {DRAW, 1140}},
         23,
         0xFFB1783Eu,
         0x14FFFFFFu,
         true,
         false,
         Joined({Shadows(),
                 {TextRun(130, 59, 0x00FFFFFFu), TextRun(131, 60, 0x00FFFFFFu), TextRun(130, 59, 0xFFB1783Eu)}})},
        {"the fade back ends at the normal colour",
         true,
         {{ENTER, 1000}, {LEAVE, 1010}, {DRAW, 2300}, {DRAW, 2360}},
         0,
         kNormal,
         0xFFFFFFFFu,
         false,
         false,
         Joined(
             {Shadows(), {TextRun(130, 59, 0xFFFFFFFFu), TextRun(131, 60, 0xFFFFFFFFu), TextRun(130, 59, kNormal)}})},
        {"a pressed caption has no shadow and no white and sits 4 pixels right and down",
         false,
         {{ENTER, 0}, {PRESS, 10}, {DRAW, 20}},
         0,
         0,
         0xFFFFFFFFu,
         false,
         false,
         {TextRun(134, 63, kPressedText)}},
        {"a normal caption: shadows, white twice, then the caption",
         true,
         {{DRAW, 0}},
         0,
         0,
         0xFFFFFFFFu,
         false,
         false,
         Joined(
             {Shadows(), {TextRun(130, 59, 0xFFFFFFFFu), TextRun(131, 60, 0xFFFFFFFFu), TextRun(130, 59, kNormal)}})},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new button for each row, so no counter or colour carries over from the row before.
        std::unique_ptr<CPolyTextButton> entry = Entry();
        entry->SetGlowEnabled(c.glow);
        std::vector<std::string> calls;
        for (const SStep& step : c.steps)
        {
            // Events need the time as well: entering and leaving take the start of their phase
            // from the clock.
            m_clock.Set(step.at);
            switch (step.action)
            {
            case ENTER:
                Enter(*entry);
                break;
            case LEAVE:
                Leave(*entry);
                break;
            case PRESS:
                Press(*entry);
                break;
            case DRAW:
                // Each draw replaces the calls of the one before; earlier draws in a row serve
                // only to move the animation on.
                calls = DrawAt(*entry, step.at);
                break;
            }
        }
        EXPECT_EQ(entry->GetStepCounter(), c.counter);
        EXPECT_EQ(entry->GetGlowColor(), c.glowColour) << std::hex << entry->GetGlowColor();
        EXPECT_EQ(entry->GetNormalWhite(), c.white) << std::hex << entry->GetNormalWhite();
        EXPECT_EQ(entry->IsAnimating(), c.animating);
        EXPECT_EQ(entry->IsEntering(), c.entering);
        EXPECT_EQ(TextRuns(calls), c.lastPrints);
    }
}

TEST_F(PolyTextButtonTest, TheStatesFollowTheButtonAndTheFadeInRunsTwoPhases)
{
    std::unique_ptr<CPolyTextButton> entry = Entry();
    entry->SetGlowEnabled(true);
    m_clock.Set(500);
    Enter(*entry);
    EXPECT_EQ(entry->GetButtonState(), CButton::STATE_HOVER);
    EXPECT_EQ(entry->GetAnimationSteps(), 4);
    EXPECT_TRUE(entry->IsFirstPhase());
    // 300 ms are 6 steps, past the 4 of the first phase, yet this one draw does not end the
    // entering: the second phase has begun.
    DrawAt(*entry, 800);
    EXPECT_FALSE(entry->IsFirstPhase()) << "the second phase runs";
    EXPECT_TRUE(entry->IsEntering());
    m_clock.Set(810);
    // Leaving cuts the second phase short and replaces it with the 25-step fade, 1250 ms long,
    // which starts from the hover colour.
    Leave(*entry);
    EXPECT_EQ(entry->GetButtonState(), CButton::STATE_NEUTRAL);
    EXPECT_EQ(entry->GetAnimationSteps(), 25);
    EXPECT_EQ(entry->GetGlowColor(), kHoverText);
    EXPECT_FALSE(entry->IsEntering());
    // The animation only runs while the button is drawn: a long pause ends it at the next draw.
    DrawAt(*entry, 100000);
    EXPECT_FALSE(entry->IsAnimating());
}

TEST_F(PolyTextButtonTest, TheCaptionIsPlacedByBothAlignments)
{
    // A 40-pixel caption in 100 x 30; the font's top 12 and bottom -4.
    const std::int32_t xs[3] = {0, 60, 30};
    // Vertical 0 centres by the font's top, (30 - 12) / 2 = 9; 1 gives the top itself, 12; 2 gives
    // the box height plus the bottom, 30 - 4 = 26. Across, 0 is left, 1 is right with 100 - 40 =
    // 60, and 2 is centred at 30.
    const std::int32_t ys[3] = {9, 12, 26};
    for (std::int32_t horizontal = 0; horizontal < 3; ++horizontal)
        for (std::int32_t vertical = 0; vertical < 3; ++vertical)
        {
            std::unique_ptr<CPolyTextButton> entry = Entry(horizontal, vertical);
            const std::vector<std::string> runs = TextRuns(DrawAt(*entry, 0));
            const CScreenPoint expected(xs[horizontal], ys[vertical]);
            EXPECT_EQ(entry->GetCaptionOffset(), expected) << horizontal << " " << vertical;
            ASSERT_FALSE(runs.empty());
            // The caption is printed last, over shadows and white, so the last run carries its
            // true position.
            EXPECT_EQ(runs.back(), TextRun(100 + expected.x, 50 + expected.y, kNormal))
                << horizontal << " " << vertical;
        }
}

TEST_F(PolyTextButtonTest, PrintsRunFilteredAndTheColourGoesBack)
{
    std::unique_ptr<CPolyTextButton> entry = Entry();
    // Neither value is one the button would set itself, so both a restored colour and a changed
    // filter can be told apart.
    m_renderer.SetColor(0xFF336699u);
    m_renderer.SetTextureFilter(0);
    const std::vector<std::string> calls = DrawAt(*entry, 0);
    const auto filter = std::find(calls.begin(), calls.end(), "Filter 2");
    const auto firstPrint = std::find_if(
        calls.begin(), calls.end(), [](const std::string& call) { return call.rfind("PrintW \"Laden\" 1 1", 0) == 0; });
    ASSERT_NE(filter, calls.end());
    // Without this check a missing print would be the end iterator, and the order test below would
    // pass for nothing.
    ASSERT_NE(firstPrint, calls.end());
    EXPECT_LT(filter, firstPrint);
    EXPECT_EQ(Only(calls, {"Filter"}).size(), 1u);
    // Unlike the colour, the filter is not put back after the draw.
    EXPECT_EQ(m_renderer.TextureFilter(), 2);
    EXPECT_EQ(m_renderer.Color(), 0xFF336699u) << "the saved colour is back";
    EXPECT_EQ(calls.back(), "Color FF336699");
}

TEST_F(PolyTextButtonTest, WithoutAFontThatMeasuresTheButtonPrintsNothing)
{
    CK2dFileWriter broken;
    broken.U32(632).String("fonts\\none.vyr").String("fonts\\none.fnt").I32(0).I32(8).I32(16);
    broken.U16(0).I32(12).I32(-4);
    WriteFile("broken.font", broken.Bytes());
    const CResourceRef brokenFont = AcquireSharedFont("broken.font");
    ASSERT_NE(brokenFont.Get(), nullptr);
    // The font resource exists but has no usable type, which is a different case from a button
    // with no font at all; both are drawn below.
    ASSERT_EQ(static_cast<CFont*>(brokenFont.Get())->GetType(), CFont::TYPE_NONE);

    CPolyTextButton bare("Bare", nullptr, -1);
    bare.SetSize(100, 30);
    bare.SetText(u"Laden");
    m_renderer.SetColor(0xFF336699u);
    // The colour is still saved and put back although nothing is printed, so these two calls are
    // all that remains.
    EXPECT_EQ(Draw(bare), (std::vector<std::string>{"Mode 7", "Color FF336699"}));
    std::unique_ptr<CPolyTextButton> entry = Entry();
    entry->SetFont(brokenFont);
    EXPECT_EQ(Draw(*entry), (std::vector<std::string>{"Mode 7", "Color FF336699"}));
}

TEST_F(PolyTextButtonTest, ScreensCannotSaveIt)
{
    std::unique_ptr<CPolyTextButton> entry = Entry();
    CMemoryChunkStream out;
    EXPECT_FALSE(entry->Save(out));
    // The return value alone would not show a record begun and then given up, which would leave
    // bytes in the stream.
    EXPECT_TRUE(out.Bytes().empty());
}

TEST_F(PolyTextButtonTest, TheFaceIsHeldOnceAndGivenBack)
{
    Mount({{"fonts/title.ttf", "a face is read when it is first drawn"}});
    // Kept here, so that the buttons' going gives back nothing of the font's.
    const CResourceRef font = Font();
    std::vector<std::string> asked;
    m_manager->onRequest = [&asked](const char* name, unsigned type, void* parameters)
    {
        // Requests of other types pass by, since the parameters may be read as face parameters
        // only for this type.
        if (type != CResrcTrueTypeFontFace::kTypeId || !parameters)
            return;
        const auto* face = static_cast<const STrueTypeFaceParams*>(parameters);
        asked.push_back(std::string(name) + " " + std::to_string(face->width) + " " + std::to_string(face->height) +
                        " " + std::to_string(face->flags) + " " + face->font + " " + std::to_string(face->faceIndex));
    };
    std::unique_ptr<CPolyTextButton> entry = Entry();
    ASSERT_TRUE(entry->SetFace("fonts\\title.ttf", 50, 50, 518));
    EXPECT_EQ(asked, std::vector<std::string>{"fontface 50 50 518 fonts\\title.ttf 0"});
    // A borrowed pointer: the test takes no count, so the counts below are those of the buttons.
    CBaseResrc* face = entry->GetFace();
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->RefCount(), 1u) << "the creation's count went back";

    m_manager->released.clear();
    ASSERT_TRUE(entry->SetFace("fonts\\title.ttf", 50, 50, 518));
    // Asking for the same face again takes two counts, the creation's and the button's, and gives
    // two back: 1 + 2 - 2 = 1.
    EXPECT_EQ(std::count(m_manager->released.begin(), m_manager->released.end(), face), 2)
        << "the old face and the creation's count";
    EXPECT_EQ(entry->GetFace(), face);
    EXPECT_EQ(face->RefCount(), 1u);

    std::unique_ptr<CPolyTextButton> other = Entry();
    ASSERT_TRUE(other->SetFace("fonts\\title.ttf", 50, 50, 518));
    EXPECT_EQ(face->RefCount(), 2u) << "the engine shares the face";
    other.reset();
    EXPECT_EQ(face->RefCount(), 1u);
    m_manager->released.clear();
    entry.reset();
    // The face may be gone by now, so the pointer is only compared as an address and not followed.
    EXPECT_EQ(std::count(m_manager->released.begin(), m_manager->released.end(), face), 1)
        << "the destructor gave the last back";
}

// A face file missing from the archives made the engine's exception end the program from the main menu's set-up,
// although the face is never drawn.
TEST_F(PolyTextButtonTest, AFaceTheEngineCannotMakeIsReportedAndNoneIsHeld)
{
    Mount({{"fonts/title.ttf", "a face"}});
    std::unique_ptr<CPolyTextButton> entry = Entry();
    // Only title.ttf is mounted, so this request fails in the engine; SetFace has to turn that
    // into false and a log line.
    EXPECT_FALSE(entry->SetFace("fonts\\missing.ttf", 50, 50, 518));
    EXPECT_EQ(entry->GetFace(), nullptr);
    EXPECT_NE(m_sink.lines.find("CPolyTextButton::SetFace"), std::string::npos) << m_sink.lines;
    EXPECT_EQ(entry->SetFace("fonts\\title.ttf", 0, 50, 518), false) << "a height or width of 0";

    // A face held before goes, and the exception is disposed of once.
    ASSERT_TRUE(entry->SetFace("fonts\\title.ttf", 50, 50, 518));
    CBaseResrc* face = entry->GetFace();
    int deletes = 0;
    CRecordingException refused;
    // Counts how often the exception is disposed of: 0 would be a leak, 2 a double disposal.
    refused.deletes = &deletes;
    m_manager->throwOnGetResource = &refused;
    m_manager->released.clear();
    m_sink.lines.clear();
    // The arguments are those that worked just before, so the refusal is the only difference; the
    // old face is let go even so.
    EXPECT_FALSE(entry->SetFace("fonts\\title.ttf", 50, 50, 518));
    // Unset before the local exception goes out of scope, as the manager holds its address.
    m_manager->throwOnGetResource = nullptr;
    EXPECT_EQ(deletes, 1);
    EXPECT_EQ(entry->GetFace(), nullptr);
    EXPECT_EQ(std::count(m_manager->released.begin(), m_manager->released.end(), face), 1);
    EXPECT_NE(m_sink.lines.find("test exception"), std::string::npos) << m_sink.lines;
}
} // namespace
