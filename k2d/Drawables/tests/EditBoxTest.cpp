/*
 * Drives CEditBox by keys, typed characters, mouse releases, focus changes, timer updates, binary
 * records and ini sections, then checks its text, caret, signals and recorded draw calls. Most
 * tests take a box from the fixture, change its public fields or settings, send input and compare
 * state or the list of call strings that Draw returns. The fixture's signal list, timers and name
 * registry are shared by the steps of a test, so a test that loops over cases clears what it
 * compares. Expected pixel positions rest on a test font with characters 8 pixels wide and a
 * height of 16. Order matters in many tests: focus starts an edit, and a draw while editing
 * measures the character widths that later clicks use.
 */
#include "EditBoxFixture.h"

#include "Application.h"
#include "IniReader.h"
#include "NamedObjectRegistry.h"
#include "TimerEntry.h"

#include <array>
#include <cstring>
#include <functional>
#include <string_view>

using namespace NK2dLib;

namespace
{
// Adds to the fixture a round trip from a record structure to a loaded box, and a filter for the
// filled rectangles of a draw.
class EditBoxTest : public EditBoxFixture
{
protected:
    // Returns null when the loader refuses the record, so callers must check before using the box.
    // The default size of 80 x 20 enters the expected values: a width limit of 60 fits into it and
    // 81 does not, and a caret 16 high is centred 2 pixels down.
    std::unique_ptr<CEditBox> LoadRecord(const SEditBoxRecord& record, std::uint32_t version = 13,
                                         std::int32_t width = 80, std::int32_t height = 20)
    {
        // The version is passed three times because the box's own layout, the data wrapped around
        // it and the stream must agree, or the fields would be read at wrong offsets.
        CMemoryChunkStream in(Record(WriteEditBoxRecord(record, version), version, width, height), version);
        std::unique_ptr<CEditBox> box(static_cast<CEditBox*>(CEditBox::LoadInstance("eb", nullptr, &in)));
        // Null is an expected result for some callers. The leftover bytes count only for a loaded
        // box, since a refused record may have been left half read.
        if (box)
        {
            EXPECT_EQ(in.Remaining(), 0u) << "the whole record is read";
        }
        return box;
    }
    // The caret rectangles drawn while editing: the fills after the last colour with the caret's alpha.
    std::vector<std::string> CaretFills(CEditBox& box, std::int32_t x = 0, std::int32_t y = 0)
    {
        // Keeps the DrawRect calls in drawing order, so a test that compares the whole list also
        // fails if the box fills a further rectangle.
        return Only(Draw(box, x, y), {"DrawRect"});
    }
};

// Each row builds a fresh box, sets the caret, runs its setup, sends its keys one by one and
// compares the final text, caret, signals and visibility. The row's name is printed with a
// failure, as the loop has no other trace of where it is.
TEST_F(EditBoxTest, KeySequences)
{
    using Setup = std::function<void(CEditBox&)>;
    const Setup none = [](CEditBox&) {};
    struct SCase
    {
        const char* name;
        std::u16string text;
        std::uint32_t caret;
        // Runs after the text and the caret are set, so it can start an edit on that text or
        // replace the text behind the caret.
        Setup setup;
        // Keys by name: letters and digits, "<" Left, ">" Right, "D" Delete, "B" Backspace, "E" Escape,
        // "R" Enter, "1" F1 by 0x170, "k" focus lost, "c" a composition opened, "h" Home.
        std::vector<std::string> keys;
        std::u16string expectedText;
        // With right alignment the caret's last place is one before the end: in "abc" Right stops
        // at 2. Delete at 2 takes the "c", leaves two characters and so moves the caret to 1. With
        // the other alignments the last place is the length itself, 3 for "abc".
        std::uint32_t expectedCaret;
        // In the order sent, counted from the setup on, which is why rows that focus the box begin
        // with "started". A refused key sends nothing: with a maximum of 3, "x" then "y" typed
        // into "ab" gives a single "changed".
        std::vector<std::string> expectedSignals;
        bool visible;
    };
    // An edit traced: focusing "abc" sends "started", "d" sends "changed", Escape sends
    // "cancelled" and the text is "abc" again with the caret at 3. Enter after that still sends
    // "finished", while losing the focus instead does not. Without the Escape, Enter keeps "abcd"
    // with the caret at 4.
    const SCase cases[] = {
        {"accepted digits refuse a letter",
         u"12",
         2,
         [](CEditBox& b) { b.acceptedChars = u"0123456789"; },
         {"a"},
         u"12",
         2,
         {},
         true},
        {"accepted digits take a digit",
         u"12",
         1,
         [](CEditBox& b) { b.acceptedChars = u"0123456789"; },
         {"5"},
         u"152",
         2,
         {"changed"},
         true},
        {"the non-numeric set refuses letters and takes digits",
         u"",
         0,
         [](CEditBox& b) { b.refusedChars = CEditBox::GetNonNumericChars(); },
         {"a", "7", "x"},
         u"7",
         1,
         {"changed"},
         true},
        {"at the maximum length a character is refused",
         u"abc",
         3,
         [](CEditBox& b) { b.maxLength = 3; },
         {"d"},
         u"abc",
         3,
         {},
         true},
        {"below it one is taken",
         u"ab",
         1,
         [](CEditBox& b) { b.maxLength = 3; },
         {"x", "y"},
         u"axb",
         2,
         {"changed"},
         true},
        {"Right stops one before the end with right alignment",
         u"abc",
         0,
         [](CEditBox& b) { b.SetHorizontalAlignment(CEditBox::ALIGN_RIGHT); },
         {">", ">", ">", ">"},
         u"abc",
         2,
         {},
         true},
        {"Right reaches the end otherwise", u"abc", 0, none, {">", ">", ">", ">"}, u"abc", 3, {}, true},
        {"Delete after the first character moves the caret left with right alignment",
         u"abc",
         2,
         [](CEditBox& b) { b.SetHorizontalAlignment(CEditBox::ALIGN_RIGHT); },
         {"D"},
         u"ab",
         1,
         {"changed"},
         true},
        {"Delete keeps the caret otherwise", u"abc", 1, none, {"D"}, u"ac", 1, {"changed"}, true},
        {"Delete at the end does nothing", u"abc", 3, none, {"D"}, u"abc", 3, {}, true},
        {"Backspace at the start does nothing", u"abc", 0, none, {"B"}, u"abc", 0, {}, true},
        {"Backspace removes the character before the caret", u"abc", 2, none, {"B"}, u"ac", 1, {"changed"}, true},
        {"Left stops at the start", u"ab", 1, none, {"<", "<"}, u"ab", 0, {}, true},
        {"navigation keys edit nothing", u"ab", 1, none, {"h"}, u"ab", 1, {}, true},
        {"Escape then Enter brings the old text back and finishes",
         u"abc",
         3,
         [this](CEditBox& b) { Focus(b, true); },
         {"d", "E", "R"},
         u"abc",
         3,
         {"started", "changed", "cancelled", "finished"},
         true},
        {"Escape then losing the focus brings it back without finishing",
         u"abc",
         3,
         [this](CEditBox& b) { Focus(b, true); },
         {"d", "E", "k"},
         u"abc",
         3,
         {"started", "changed", "cancelled"},
         true},
        {"Enter commits what was typed",
         u"abc",
         3,
         [this](CEditBox& b) { Focus(b, true); },
         {"d", "R"},
         u"abcd",
         4,
         {"started", "changed", "finished"},
         true},
        {"only the low byte of the key counts: 0x170 is F1 and hides the box",
         u"ab",
         2,
         none,
         {"1"},
         u"ab",
         2,
         {},
         false},
        {"while composing characters, Delete and Backspace change nothing",
         u"abc",
         1,
         [](CEditBox& b) { b.StartComposition(false, u"", 0); },
         {"x", "D", "B"},
         u"abc",
         1,
         {},
         true},
        {"a shorter text assigned behind the caret: typing appends",
         u"abcdef",
         6,
         [](CEditBox& b) { b.text = u"ab"; },
         {"c"},
         u"abc",
         3,
         {"changed"},
         true},
    };
    for (const SCase& c : cases)
    {
        // The list belongs to the fixture and outlives a row; without this a row would also be
        // compared with the signals of the rows before it.
        signals.clear();
        std::unique_ptr<CEditBox> box = Make(c.text);
        box->caretIndex = c.caret;
        // Must come after the caret assignment: the last row shortens the text to "ab" while the
        // caret stays at 6, and typing has to cope with that.
        c.setup(*box);
        // A string without a branch of its own is typed as a character. The names "1", "h" and "k"
        // are therefore taken and cannot be typed in a row, and a new key name needs its branch
        // ahead of the final one.
        for (const std::string& key : c.keys)
        {
            if (key == "<")
                Key(*box, 0x25);
            else if (key == ">")
                Key(*box, 0x27);
            else if (key == "D")
                Key(*box, 0x2E);
            else if (key == "B")
                Key(*box, 0x08);
            else if (key == "E")
                Key(*box, 0x1B);
            else if (key == "R")
                Key(*box, 0x0D);
            else if (key == "1")
                Key(*box, 0x170);
            else if (key == "h")
                Key(*box, 0x24);
            else if (key == "k")
                Focus(*box, false);
            else
                Type(*box, key);
        }
        EXPECT_EQ(box->text, c.expectedText) << c.name;
        EXPECT_EQ(box->caretIndex, c.expectedCaret) << c.name;
        EXPECT_EQ(signals, c.expectedSignals) << c.name;
        EXPECT_EQ(box->IsVisible(), c.visible) << c.name;
    }
}

TEST_F(EditBoxTest, TheNonNumericSetHoldsTheLatinOneLetters)
{
    const std::u16string& set = CEditBox::GetNonNumericChars();
    // The exact size catches a character added or lost that is not among the samples below.
    EXPECT_EQ(set.size(), 78u);
    // The cast makes a failure print the character's code, since a char16_t is not written as text
    // to a narrow stream.
    for (char16_t c : {u'\u00F6', u'\u00E4', u'\u00FC', u'\u00D6', u'\u00C4', u'\u00DC', u'\u00A7', u'?', u'z'})
        EXPECT_NE(set.find(c), std::u16string::npos) << static_cast<int>(c);
    // The view leaves out the terminating zero, which a loop over the bare literal would visit
    // too. The space is tested with the digits: it is not in the set, so refusing this set alone
    // does not keep spaces out.
    for (char16_t c : std::u16string_view(u"0123456789 "))
        EXPECT_EQ(set.find(c), std::u16string::npos) << static_cast<int>(c);
}

TEST_F(EditBoxTest, AFreshBoxAndItsReset)
{
    CEditBox box("fresh", nullptr, -1);
    EXPECT_EQ(box.text, u"empty");
    EXPECT_EQ(box.normalColour, 0xFFFFFFFFu);
    EXPECT_EQ(box.caretColour, 0xFFFFFFFFu);
    EXPECT_EQ(box.GetHorizontalAlignment(), CEditBox::ALIGN_CENTER);
    EXPECT_EQ(box.GetEditState(), 0x94);
    EXPECT_EQ(box.compositionColour, 0x780000C8u);
    // The colour in use is separate from normalColour: it starts as opaque black beside a white
    // normal colour. Loading a record or an ini section makes the two equal, as the tests below
    // check.
    EXPECT_EQ(box.GetCurrentColor(), 0xFF000000u);
    EXPECT_EQ(box.maxLength, CEditBox::kNoLimit);
    EXPECT_EQ(box.GetFontName(), "-none-");
    EXPECT_EQ(box.GetStringId(), -1);
    EXPECT_EQ(box.GetPendingCandidate(), -1);
    EXPECT_TRUE(box.IsImeAllowed());
    // The effect colour of construction is replaced by the reset the constructor runs.
    EXPECT_EQ(box.effectColour, 0xFFFFFFFFu);
    // The size must be set before the reset, because the reset takes the caret's height from the
    // box: 30 here, with a width of 1.
    box.SetSize(50, 30);
    box.ResetProperties();
    EXPECT_EQ(box.GetCaretRect().Width(), 1);
    EXPECT_EQ(box.GetCaretRect().Height(), 30);
}

TEST_F(EditBoxTest, ALockedBoxShowsTheFocusedColourButNoCaretAndStartsNoEdit)
{
    std::unique_ptr<CEditBox> box = Make(u"abc");
    box->focusedColour = 0xFF00FF00u;
    box->SetOptions(CEditBox::kOptionLocked);
    EXPECT_EQ(Focus(*box, true), 1);
    EXPECT_EQ(box->GetCurrentColor(), 0xFF00FF00u);
    // These are the traces a started edit leaves in the other tests: the editing flag, a blink
    // timer, the "started" signal and a caret fill. A locked box takes the focus and its colour
    // but must show none of them.
    EXPECT_FALSE(box->IsEditing());
    EXPECT_EQ(box->GetBlinkTimer(), nullptr);
    EXPECT_TRUE(signals.empty());
    EXPECT_TRUE(CaretFills(*box).empty());
}

TEST_F(EditBoxTest, TheBlinkTimerLivesOnlyWhileEditingAndFadesAndHolds)
{
    std::unique_ptr<CEditBox> box = Make(u"abc");
    // The first time is the hold at alpha 0, the second the hold at alpha 255 and the third the
    // fade time. Different holds let the phases below tell the two apart.
    box->SetBlinkTimes(500, 300, 2000);
    EXPECT_EQ(box->GetBlinkTimer(), nullptr);
    Focus(*box, true);
    ASSERT_NE(box->GetBlinkTimer(), nullptr);
    EXPECT_EQ(box->GetBlinkTimer()->interval, 20u);
    EXPECT_TRUE(box->GetBlinkTimer()->IsRepeating());
    EXPECT_FALSE(box->GetBlinkTimer()->IsPaused());
    EXPECT_EQ(box->GetBlinkTimer()->userId, 0xFFFFFFFFu);
    m_timers.Update(0);
    // Fade time 2000: a tick every 20 ms, a step of 255 / 20 = 12.
    m_timers.Update(19);
    // At 19 ms the first interval of 20 is not over, so the alpha has not moved yet.
    EXPECT_EQ(box->GetCaretAlpha(), 0);
    std::string phases;
    std::vector<int> alphas;
    for (int tick = 1; tick <= 54; ++tick)
    {
        // The first pass adds only the 1 ms missing from the 19 already counted; after that each
        // pass is one whole interval and thus one tick.
        m_timers.Update(tick == 1 ? 1 : 20);
        const std::uint8_t state = box->GetEditState();
        // The hold is tested first, so a tick that ends inside a hold is written as "H" whatever
        // the fade direction says.
        phases += (state & CEditBox::kStateHold) ? 'H' : (state & CEditBox::kStateFadeIn) ? '+' : '-';
        alphas.push_back(box->GetCaretAlpha());
    }
    // 21 steps up to 252, held at 255 until 300 units are counted (the third tick of the hold ends it), 21
    // steps down to 3, held at 0 until 500 are counted, then up again.
    EXPECT_EQ(phases, std::string(21, '+') + "HHH" + std::string(22, '-') + "HHHHH" + std::string(3, '+'));
    // The index is the tick less one. The tick that ends a hold only switches the phase, and the
    // alpha moves on the next one: entry 24 is already "-" but still 255, entry 25 is 255 - 12 =
    // 243. The way down ends at 255 - 21 * 12 = 3, where another step would pass below 0, so the
    // value is set to 0 and held.
    EXPECT_EQ(alphas[0], 12);
    EXPECT_EQ(alphas[20], 252);
    EXPECT_EQ(alphas[21], 255);
    EXPECT_EQ(alphas[24], 255);
    EXPECT_EQ(alphas[25], 243);
    EXPECT_EQ(alphas[45], 3);
    EXPECT_EQ(alphas[46], 0);
    EXPECT_EQ(alphas[51], 0);
    EXPECT_EQ(alphas[52], 12);

    // The caret is drawn in the caret colour with the blink alpha in place of its own.
    box->caretColour = 0x80123456u;
    const std::vector<std::string> calls = Draw(*box);
    const std::vector<std::string> colours = Only(calls, {"Color"});
    ASSERT_FALSE(colours.empty());
    // The loop stopped at tick 54, the second step up after the hold at 0, so the alpha is 24, or
    // 0x18. It takes the place of the 0x80 in the caret colour, and the last colour set in the
    // draw is the caret's.
    EXPECT_EQ(colours.back(), "Color 18123456");

    Focus(*box, false);
    // The box gives up its timer as soon as the focus goes; the count of active timers is read
    // after one more update.
    EXPECT_EQ(box->GetBlinkTimer(), nullptr);
    m_timers.Update(20);
    EXPECT_EQ(m_timers.GetActiveCount(), 0u);
    EXPECT_TRUE(CaretFills(*box).empty());
}

// A fade time is kept from 101 to 3999 and otherwise becomes 2000. A hold time is kept from 0
// upwards and becomes 1000 when negative. Each value is judged alone: {101, -1, 7} loads as 101,
// 1000 and 7.
TEST_F(EditBoxTest, RecordsTakeTheirFadeAndHoldTimesOnlyInRange)
{
    struct SCase
    {
        std::int32_t fade;
        std::int32_t holdA;
        std::int32_t holdB;
        std::int32_t expectedFade;
        std::int32_t expectedA;
        std::int32_t expectedB;
    };
    const SCase cases[] = {
        {100, 5, 6, 2000, 5, 6},      {4000, 0, 0, 2000, 0, 0},       {101, -1, 7, 101, 1000, 7},
        {3999, 8, -5, 3999, 8, 1000}, {-3, -1, -1, 2000, 1000, 1000},
    };
    for (const SCase& c : cases)
    {
        SEditBoxRecord record;
        record.fadeTime = c.fade;
        record.holdTimeA = c.holdA;
        record.holdTimeB = c.holdB;
        std::unique_ptr<CEditBox> box = LoadRecord(record);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->GetFadeTime(), c.expectedFade) << c.fade;
        EXPECT_EQ(box->GetHoldTimeA(), c.expectedA) << c.fade;
        EXPECT_EQ(box->GetHoldTimeB(), c.expectedB) << c.fade;
    }
}

TEST_F(EditBoxTest, RecordsInBothLayoutsLoadAndSaveBack)
{
    // The text table must be there before the records load, because the box's text is looked up by
    // string id 42 and not stored in the record.
    LoadTexts("texts", {{42, u"Kapit\u00E4n"}});
    SEditBoxRecord record;
    record.textOffsetX = 3;
    record.textOffsetY = 4;
    record.font = "small.font";
    record.normalColour = 0xFF010203u;
    record.focusedColour = 0xFF040506u;
    record.effectColour = 0xFF070809u;
    record.caretColour = 0xFF0A0B0Cu;
    // The vertical edges stand at index 0 and 2, the horizontal ones at 1 and 3. {2, 0, 18, 2}
    // thus loads as x 0, y 2, width 2 - 0 = 2 and height 18 - 2 = 16.
    record.caretRect = {2, 0, 18, 2};
    record.maxLength = 12;
    record.locked = 1;
    // Outside the known alignments, so that loading falls back to centre; the save then writes the
    // 2 of centre and not this 7.
    record.horizontalAlignment = 7;
    record.effectMode = 2;
    record.effectSize = 2;
    record.stringId = 42;
    for (std::uint32_t version : {13u, 1u})
    {
        std::unique_ptr<CEditBox> box = LoadRecord(record, version);
        ASSERT_NE(box, nullptr) << version;
        EXPECT_EQ(box->GetTextOffset(), CScreenPoint(3, 4));
        EXPECT_NE(box->GetFont(), nullptr);
        EXPECT_EQ(box->GetEditState() & CEditBox::kStateHasFont, CEditBox::kStateHasFont);
        EXPECT_EQ(box->GetFontName(), "-none-") << "the stored name is never updated";
        EXPECT_EQ(box->normalColour, 0xFF010203u);
        EXPECT_EQ(box->GetCurrentColor(), 0xFF010203u);
        EXPECT_EQ(box->focusedColour, 0xFF040506u);
        EXPECT_EQ(box->effectColour, 0xFF070809u);
        EXPECT_EQ(box->caretColour, 0xFF0A0B0Cu);
        EXPECT_EQ(box->GetCaretRect(), CScreenRect(0, 2, 2, 16));
        EXPECT_EQ(box->maxLength, 12u);
        EXPECT_EQ(box->GetOptions() & CEditBox::kOptionLocked, CEditBox::kOptionLocked);
        EXPECT_EQ(box->GetHorizontalAlignment(), CEditBox::ALIGN_CENTER);
        EXPECT_EQ(box->GetEffectMode(), 2);
        EXPECT_EQ(box->GetEffectSize(), 2);
        EXPECT_EQ(box->text, u"Kapit\u00E4n");
        // Only the newer layout places the caret: the box's y 6 plus (20 - 16) / 2.
        EXPECT_EQ(box->GetCaretPosition().y, version == 1 ? 0 : 8);

        // Saving uses the newer layout for both passes, so the box from the version 1 record must
        // give the same bytes as the one from version 13.
        CMemoryChunkStream out({}, 13);
        ASSERT_TRUE(box->Save(out));
        SEditBoxRecord saved = record;
        // The expected bytes differ from the loaded record where loading does not keep a value:
        // the font is in use, but its name is not remembered.
        saved.font = "-none-";
        saved.horizontalAlignment = 2;
        // The loaded x, y, width and height are turned back into edges: y 2 and height 16 give 2
        // and 18 again.
        saved.caretRect = {2, 0, 18, 2};
        const std::vector<std::uint8_t> own = WriteEditBoxRecord(saved, 13);
        const std::vector<std::uint8_t>& bytes = out.Bytes();
        // Stepping back from the end by the record's length is valid only if the output is at
        // least that long. Only this tail is compared, as Save may write other data ahead of the
        // box's own record.
        ASSERT_GE(bytes.size(), own.size());
        EXPECT_EQ(std::vector<std::uint8_t>(bytes.end() - static_cast<std::ptrdiff_t>(own.size()), bytes.end()), own);
    }
    // The width limit is taken when the length is negative and the limit fits the box.
    SEditBoxRecord limited;
    limited.maxLength = -1;
    limited.widthLimit = 60;
    // The box is 80 wide by default, so 60 is taken, while 81 is one pixel too wide and leaves -1,
    // which stands for no limit.
    EXPECT_EQ(LoadRecord(limited)->GetWidthLimit(), 60);
    limited.widthLimit = 81;
    EXPECT_EQ(LoadRecord(limited)->GetWidthLimit(), -1);
}

TEST_F(EditBoxTest, ARecordThatEndsEarlyIsRefusedAndAWrongSizeIsOnlyReported)
{
    std::vector<std::uint8_t> bytes = Record(WriteEditBoxRecord(SEditBoxRecord(), 13));
    // Cutting 10 bytes off the end makes the stream run out inside the record, and the loader must
    // then give no box at all.
    bytes.resize(bytes.size() - 10);
    CMemoryChunkStream in(bytes, 13);
    EXPECT_EQ(CEditBox::LoadInstance("eb", nullptr, &in), nullptr);
    SEditBoxRecord odd;
    // The size field is not what steers the reading: with a wrong 5 in it the later fields still
    // load, and LoadRecord checks that the whole record was consumed.
    odd.size = 5;
    odd.maxLength = 4;
    std::unique_ptr<CEditBox> box = LoadRecord(odd);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->maxLength, 4u);
}

// The caret's corners came from the record unchecked, and their difference overflowed (found by the screen
// file fuzz target).
TEST_F(EditBoxTest, ACaretPastTheDisplaysRangeRefusesTheRecord)
{
    // In the first row the difference 1392508928 + 1606270650 = 2998779578 does not fit a signed
    // 32-bit value. The other two are just one past the range, one upwards and one downwards, so
    // they fail by the limit and not by overflow.
    const std::array<std::int32_t, 4> refused[] = {
        {-1606270650, 0, 1392508928, 1}, {0, 0, 32768, 1}, {0, -32768, 20, 1}};
    for (const auto& caret : refused)
    {
        SEditBoxRecord record;
        record.caretRect = caret;
        EXPECT_EQ(LoadRecord(record), nullptr) << caret[0] << " " << caret[2];
    }
    SEditBoxRecord kept;
    // Both vertical edges sit on the last accepted values. The height is 32767 + 32767 = 65534, so
    // the extent must be kept in more than 16 signed bits.
    kept.caretRect = {-32767, 0, 32767, 2};
    std::unique_ptr<CEditBox> box = LoadRecord(kept);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetCaretRect().Height(), 65534);
}

// Names that fill their whole field end there, not in the bytes after them.
TEST_F(EditBoxTest, ACraftedRecordWithoutZeroBytesLoadsItsNamesToTheirFieldEnds)
{
    std::vector<std::uint8_t> own = WriteEditBoxRecord(SEditBoxRecord(), 13);
    // The offsets belong to the version 13 layout and must move with it. The two name fields are
    // 256 bytes each, 16 to 272 and 312 to 568; filled to the end they hold no zero, so reading
    // them has to stop by length.
    std::fill(own.begin() + 16, own.begin() + 272, static_cast<std::uint8_t>('f'));
    std::fill(own.begin() + 308, own.begin() + 312, static_cast<std::uint8_t>(1));
    std::fill(own.begin() + 312, own.begin() + 568, static_cast<std::uint8_t>('a'));
    // The stream is built here and not through LoadRecord because the bytes are changed after the
    // record was written.
    CMemoryChunkStream in(Record(own), 13);
    std::unique_ptr<CEditBox> box(static_cast<CEditBox*>(CEditBox::LoadInstance("eb", nullptr, &in)));
    ASSERT_NE(box, nullptr);
    // Exactly 256 characters shows that reading stopped at the field's end. Neither made-up name
    // leads to a resource, and the box loads all the same, without font or animation.
    EXPECT_EQ(box->GetAnimationName(), std::string(256, 'a'));
    EXPECT_EQ(box->GetFont(), nullptr);
    EXPECT_FALSE(box->GetAnimation().IsLoaded());
}

// A list naming a ".fnt" that is not there leaves the box without that font; the rest of its section loads.
TEST_F(EditBoxTest, AFontWhoseMetricFileIsMissingIsLeftOut)
{
    WriteFile("scripts/fonts.ini", "[Font7]\nFont=fonts\\small.vyr\nFntFile=fonts\\gone.fnt\n");
    WriteFile("scripts/edit.ini", "[TextBox1]\nSize=60 30\nFont=7\nTextColor0=0xFF112233\n");
    // The font list must be named before the box is created: Font=7 in the box's section is
    // resolved during creation through [Font7] of that list.
    m_names.SetFontBaseName("scripts/fonts.ini");
    std::unique_ptr<CEditBox> box;
    EXPECT_NO_THROW(
        box.reset(static_cast<CEditBox*>(CEditBox::CreateWithProperties("one", nullptr, 1, "scripts/edit.ini"))));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetFont(), nullptr);
    // The size comes before the failing font in the section and the colour after it, so both
    // checks together show that reading went on.
    EXPECT_EQ(box->GetRect(), CScreenRect(0, 0, 60, 30));
    EXPECT_EQ(box->normalColour, 0xFF112233u);
}

TEST_F(EditBoxTest, IniSectionsSizePlaceAndAlign)
{
    WriteFile("scripts/fonts.ini", "[Font3]\nFont=fonts\\small.vyr\nFntFile=fonts\\small.fnt\n");
    // The odd spellings are deliberate inputs: a negative width loads as 60, blanks and a tab
    // around "top" are ignored, and [TEXTBOX2] is found for id 2 despite its capitals. The id
    // given to CreateWithProperties picks the section.
    WriteFile("scripts/edit.ini", "[TextBox1]\nSize=-60 30\nCursorSize=2 14\nPos=7 8\nTextColor0=0xFF112233\n"
                                  "TextColor1=0xFF445566\nTextColor2=0x80000000\nCursorCol=0xFFABCDEF\nFont=3\n"
                                  "VAlign= top\t\nHAlign=left\n"
                                  "[TEXTBOX2]\nVAlign=bottom\nHAlign=sideways\n"
                                  "[TextBox3]\nSize=40 10\nVAlign=vcenter\nHAlign=\n"
                                  "[TextBox4]\nSize=40 30\nFont=3\nVAlign=bottom\n[TextBox5]\nSize=40 30\nFont=3\n");
    m_names.SetFontBaseName("scripts/fonts.ini");
    std::unique_ptr<CEditBox> first(
        static_cast<CEditBox*>(CEditBox::CreateWithProperties("one", nullptr, 1, "scripts/edit.ini")));
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->IsFactoryCreated());
    EXPECT_EQ(first->GetRect(), CScreenRect(0, 0, 60, 30));
    EXPECT_EQ(first->GetPosition(), CScreenPoint(7, 8));
    EXPECT_EQ(first->GetCaretRect().Width(), 2);
    EXPECT_EQ(first->GetCaretRect().Height(), 14);
    EXPECT_EQ(first->normalColour, 0xFF112233u);
    EXPECT_EQ(first->GetCurrentColor(), 0xFF112233u);
    EXPECT_EQ(first->focusedColour, 0xFF445566u);
    EXPECT_EQ(first->effectColour, 0x80000000u);
    EXPECT_EQ(first->caretColour, 0xFFABCDEFu);
    ASSERT_NE(first->GetFont(), nullptr);
    // "top": 30 / 2 + 16 / 2 with the font's height of 16.
    EXPECT_EQ(first->GetFont()->GetHeight(), 16);
    EXPECT_EQ(first->GetTextOffset().y, 23);
    EXPECT_EQ(first->GetHorizontalAlignment(), CEditBox::ALIGN_LEFT);
    // Sections name no hold times, and the value left is 2000, not the 1000 that a record's
    // negative time falls back to.
    EXPECT_EQ(first->GetHoldTimeA(), 2000);
    EXPECT_EQ(first->GetHoldTimeB(), 2000);
    EXPECT_EQ(first->GetEditState() & 0x1C, CEditBox::kStateFadeIn);

    // Without "Size" 1 x 1, without "Pos" at (-1, -1); "bottom" with the same font id 0, which has no font.
    std::unique_ptr<CEditBox> second(
        static_cast<CEditBox*>(CEditBox::CreateWithProperties("two", nullptr, 2, "scripts/edit.ini")));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetRect(), CScreenRect(0, 0, 1, 1));
    EXPECT_EQ(second->GetPosition(), CScreenPoint(-1, -1));
    EXPECT_EQ(second->GetFont(), nullptr);
    EXPECT_EQ(second->GetTextOffset().y, 0);
    EXPECT_EQ(second->GetHorizontalAlignment(), CEditBox::ALIGN_CENTER) << "another word leaves it";
    EXPECT_EQ(second->normalColour, 0xFFFFFFFFu);

    std::unique_ptr<CEditBox> third(
        static_cast<CEditBox*>(CEditBox::CreateWithProperties("three", nullptr, 3, "scripts/edit.ini")));
    ASSERT_NE(third, nullptr);
    // This section names no font, so only half the box's height remains: 10 / 2 = 5. The empty
    // HAlign leaves the centre alignment, as an unknown word does.
    EXPECT_EQ(third->GetTextOffset().y, 5);
    EXPECT_EQ(third->GetHorizontalAlignment(), CEditBox::ALIGN_CENTER);
    // "bottom", and the "vcenter" of a section without the key: 30 / 2 - 16 / 2.
    for (std::int32_t id : {4, 5})
    {
        std::unique_ptr<CEditBox> aligned(
            static_cast<CEditBox*>(CEditBox::CreateWithProperties("aligned", nullptr, id, "scripts/edit.ini")));
        ASSERT_NE(aligned, nullptr);
        ASSERT_NE(aligned->GetFont(), nullptr);
        EXPECT_EQ(aligned->GetTextOffset().y, 7) << id;
    }
    // Acquire gives null when nothing is registered under the name, so each creation above must
    // have released its reader. One still held would stay shared after the test.
    EXPECT_EQ(nullptr, g_pNamedObjectRegistry->Acquire(nullptr, "scripts/edit.ini", 0)) << "the reader went back";
}

// Sets up alignment, vertical mode and caret, then calls UpdateTextPosition directly, with no
// draw. With the offset of 3, "abc" at 24 pixels gives 100 - 24 + 3 = 79 on the right, and (99 -
// 24) / 2 + 3 = 40 in the centre with integer division.
TEST_F(EditBoxTest, TextPositions)
{
    struct SCase
    {
        const char* name;
        std::int32_t alignment;
        std::int32_t mode;
        std::u16string text;
        bool editing;
        // Matters only while editing a text that is too wide. Such a text is moved so that the
        // caret is at the right edge: at 15 that is 100 - 120 = -20. The offset of 3 is not added
        // then, and when not editing the text's end takes the caret's place.
        std::uint32_t caret;
        std::int32_t width;
        std::int32_t height;
        CScreenPoint expected;
    };
    // 20 characters of 8 pixels are 160, more than the width of 100, which brings in the overflow
    // rules of left alignment.
    const std::u16string longText(20, u'w');
    const SCase cases[] = {
        // Left: 3 + nothing when the 24 pixels fit.
        {"left fitting", 0, 0, u"abc", false, 3, 100, 20, {3, 16}},
        // 160 pixels: with the caret at 5, 100 - 40 > 0 gives the offset; at 15, 100 - 120.
        {"left overflowing, caret inside near the start", 0, 0, longText, true, 5, 100, 20, {3, 16}},
        {"left overflowing, caret inside near the end", 0, 0, longText, true, 15, 100, 20, {-20, 16}},
        {"left overflowing, caret at the end", 0, 0, longText, true, 20, 100, 20, {-60, 16}},
        {"left overflowing, not editing", 0, 0, longText, false, 5, 100, 20, {-60, 16}},
        {"right", 1, 0, u"abc", false, 0, 100, 20, {79, 16}},
        {"centre", 2, 0, u"abc", false, 0, 99, 20, {40, 16}},
        {"centre of an empty text measures a 1", 2, 0, u"", false, 0, 100, 20, {49, 16}},
        {"top", 2, 1, u"abc", false, 0, 100, 30, {41, 12}},
        {"bottom", 2, 2, u"abc", false, 0, 100, 30, {41, 26}},
        {"vertical centre", 2, 0, u"abc", false, 0, 100, 30, {41, 21}},
    };
    for (const SCase& c : cases)
    {
        std::unique_ptr<CEditBox> box = Make(c.text, c.width, c.height);
        box->SetTextOffset(CScreenPoint(3, 9));
        box->SetHorizontalAlignment(c.alignment);
        box->SetVerticalMode(c.mode);
        if (c.editing)
            Focus(*box, true);
        // Set after the focus, so that the position is worked out from the row's caret and not
        // from one the start of the edit may have left.
        box->caretIndex = c.caret;
        box->UpdateTextPosition();
        EXPECT_EQ(box->GetTextPosition(), c.expected) << c.name;
    }
}

TEST_F(EditBoxTest, TheCaretFollowsClicksAndStaysInsideTheBox)
{
    std::unique_ptr<CEditBox> box = Make(u"abcd");
    box->SetPosition(10, 0);
    box->SetHorizontalAlignment(CEditBox::ALIGN_LEFT);
    Focus(*box, true);
    // A draw while editing measures the characters; the check below makes sure the widths are
    // there before the clicks depend on them.
    Draw(*box, 10, 0);
    ASSERT_EQ(box->GetCharacterWidths(), (std::vector<std::int32_t>{8, 8, 8, 8}));
    struct SCase
    {
        // With the text starting at 10, x = 23 is 13 pixels in: one width reaches 8, two reach 16,
        // so the caret is 1. The bound is inclusive: 18 is exactly 8 in and still belongs to the
        // first character, giving 0.
        std::int32_t x;
        std::uint32_t caret;
    };
    // Left of the text, right of it, and inside: the character whose widths reach the point.
    for (const SCase c : {SCase{5, 0}, SCase{50, 4}, SCase{23, 1}, SCase{18, 0}, SCase{34, 2}})
    {
        // No click in the list leads to 3, so a release that was ignored would be noticed.
        box->caretIndex = 3;
        CMouseMessage up(MSG_BUTTONUP, 1, static_cast<std::int16_t>(c.x), 5, 0, 0, 0, 1);
        box->HandleMessage(up);
        EXPECT_EQ(box->caretIndex, c.caret) << c.x;
    }
    // A release that began elsewhere leaves the caret.
    box->caretIndex = 3;
    CMouseMessage away(MSG_BUTTONUP, 1, 5, 5, 0, 0, 0, 0);
    box->HandleMessage(away);
    EXPECT_EQ(box->caretIndex, 3u);

    // The caret at x = 10 + 8 * caret, 1 pixel wide, vertically centred; at the end of a text that fills the
    // box it is moved left by what passes the right edge.
    box->caretIndex = 2;
    EXPECT_EQ(CaretFills(*box, 10, 0), (std::vector<std::string>{"DrawRect 26 0 1 20"}));
    // The text is as wide as the box: the caret would start at 3 * 8 = 24 and end at 25, one past
    // the edge, so it is drawn at 23.
    std::unique_ptr<CEditBox> full = Make(u"abc", 24, 20, "full");
    full->SetHorizontalAlignment(CEditBox::ALIGN_LEFT);
    Focus(*full, true);
    EXPECT_EQ(CaretFills(*full), (std::vector<std::string>{"DrawRect 23 0 1 20"}));
}

// The save name as the player meets it: drawn, not editing, then clicked in the middle and typed into.
TEST_F(EditBoxTest, AClickIntoATextNeverDrawnInEditingPutsTheCaretAtTheClickedCharacter)
{
    struct SCase
    {
        const char* text;
        std::int32_t x;
        std::uint32_t caret;
        // Typing after the click shows that the caret is the real insertion point and not just a
        // number: x = 38 is 28 pixels into the text, inside the fourth character, so "x" lands
        // after "abc".
        const char16_t* typed;
    };
    // Characters are 8 pixels wide from x = 10: a click in the fourth character puts the caret before it.
    for (const SCase c : {SCase{"abc1.Mar1570", 10 + 8 * 3 + 4, 3, u"abcx1.Mar1570"},
                          SCase{"abc1.Mar1570", 10 + 8 * 12 + 20, 12, u"abc1.Mar1570x"},
                          SCase{"abc1.Mar1570", 4, 0, u"xabc1.Mar1570"}, SCase{"ab", 10 + 9, 1, u"axb"}})
    {
        SCOPED_TRACE(c.text + std::string(" at ") + std::to_string(c.x));
        std::unique_ptr<CEditBox> box = Make(std::u16string(c.text, c.text + std::strlen(c.text)), 200, 20);
        box->SetPosition(10, 0);
        box->SetHorizontalAlignment(CEditBox::ALIGN_LEFT);
        Draw(*box, 10, 0);
        ASSERT_TRUE(box->GetCharacterWidths().empty()) << "no width is measured before the editing draw";
        Focus(*box, true);
        CMouseMessage up(MSG_BUTTONUP, 1, static_cast<std::int16_t>(c.x), 5, 0, 0, 0, 1);
        // No draw may stand between the focus and this release. It would measure the widths, and
        // the test would no longer cover a click that has to do without them.
        box->HandleMessage(up);
        EXPECT_EQ(box->caretIndex, c.caret);
        Type(*box, "x");
        EXPECT_EQ(box->text, std::u16string(c.typed));
    }
}

TEST_F(EditBoxTest, TheDrawClipsToTheBoxAndABoxPartlyOffTheScreenDrawsNothing)
{
    std::unique_ptr<CEditBox> box = Make(u"ab", 100, 20);
    box->SetPosition(30, 40);
    box->SetHorizontalAlignment(CEditBox::ALIGN_LEFT);
    box->normalColour = 0xFF00FF00u;
    // Losing the focus makes normalColour the colour in use; assigning the field alone would leave
    // the text in the colour the box had before.
    Focus(*box, false);
    const std::vector<std::string> calls = Draw(*box, 30, 40);
    EXPECT_EQ(Only(calls, {"ClipMode 1", "ClipRect"}).front(), "ClipMode 1");
    const std::vector<std::string> clips = Only(calls, {"ClipRect", "ClipMode 1", "ClipMode 0"});
    // On, the box's rectangle, and at the end off with the rectangle there was; measuring switches clipping
    // off and back for itself.
    ASSERT_GE(clips.size(), 4u);
    // The clip rectangle is given by its edges, not its size: 30 + 100 = 130 and 40 + 20 = 60.
    EXPECT_EQ(clips[1], "ClipRect 30 40 130 60");
    EXPECT_EQ(clips[clips.size() - 2], "ClipMode 0");
    EXPECT_EQ(clips.back(), "ClipRect 0 0 0 0");
    EXPECT_EQ(TextRuns(calls), (std::vector<std::string>{"30 56 FF00FF00"}));

    for (const CScreenPoint at : {CScreenPoint(750, 10), CScreenPoint(-1, 10), CScreenPoint(10, 590)})
    {
        // Each place crosses one side: the right edge at 750 + 100 = 850, the left at -1, the
        // bottom at 590 + 20 = 610. An empty list means that not even clipping was touched.
        box->SetPosition(at.x, at.y);
        EXPECT_TRUE(Draw(*box, at.x, at.y).empty()) << at.x << " " << at.y;
    }
}

TEST_F(EditBoxTest, EffectCopiesGoBeforeTheText)
{
    std::unique_ptr<CEditBox> box = Make(u"ab");
    box->SetHorizontalAlignment(CEditBox::ALIGN_LEFT);
    box->effectColour = 0x80000000u;
    Focus(*box, false);
    // Eight copies go round the text's own place at (0, 16), clockwise from the one above it, and
    // the text is drawn last so that it covers them.
    box->SetEffect(CEditBox::EFFECT_OUTLINE, 1);
    std::vector<std::string> runs = TextRuns(Draw(*box));
    EXPECT_EQ(runs, (std::vector<std::string>{"0 15 80000000", "1 15 80000000", "1 16 80000000", "1 17 80000000",
                                              "0 17 80000000", "-1 17 80000000", "-1 16 80000000", "-1 15 80000000",
                                              "0 16 FFFFFFFF"}));
    // A shadow of size 2 is two copies down the diagonal, the farthest first, so that nearer ones
    // lie over it.
    box->SetEffect(CEditBox::EFFECT_SHADOW, 2);
    runs = TextRuns(Draw(*box));
    EXPECT_EQ(runs, (std::vector<std::string>{"2 18 80000000", "1 17 80000000", "0 16 FFFFFFFF"}));
}

// A caret left behind a shorter text is clamped before it is used; the width of more characters than the
// text has is the whole text's.
TEST_F(EditBoxTest, ACaretBeyondTheTextIsClampedBeforeItIsUsed)
{
    std::unique_ptr<CEditBox> box = Make(u"abcdef");
    box->SetHorizontalAlignment(CEditBox::ALIGN_LEFT);
    Focus(*box, true);
    box->text = u"ab";
    EXPECT_EQ(box->caretIndex, 6u) << "assigning the text leaves the caret";
    EXPECT_EQ(CaretFills(*box), (std::vector<std::string>{"DrawRect 16 0 1 20"}));
    // The draw stores the clamped caret and does not only use it for the rectangle, so later input
    // starts from 2.
    EXPECT_EQ(box->caretIndex, 2u);
    EXPECT_EQ(box->GetTextWidthUpTo(9), 16);
    // The same state without a draw in between: typing must clamp for itself, from 9 to 2, before
    // it inserts.
    box->caretIndex = 9;
    Type(*box, "c");
    EXPECT_EQ(box->text, u"abc");
    EXPECT_EQ(box->caretIndex, 3u);

    // A click inside the text whose character widths are those of a longer, older text.
    Draw(*box);
    // The widths still describe "abc". They reach x = 20 at the third character, which would give
    // a caret of 2, while the new text has room for 1 at most.
    box->text = u"a";
    box->caretIndex = 7;
    CMouseMessage up(MSG_BUTTONUP, 1, 20, 5, 0, 0, 0, 1);
    box->HandleMessage(up);
    EXPECT_LE(box->caretIndex, 1u);
}

TEST_F(EditBoxTest, TheEditMessageGoesToTheBoxAndEveryDrawableBelowIt)
{
    // Counts the edit messages that reach a drawable which is not an edit box itself.
    struct CWatcher : public CDrawable
    {
        using CDrawable::CDrawable;
        void OnEditEnd(CEditMessage&) override { ++edits; }
        int edits = 0;
    };
    std::unique_ptr<CEditBox> box = Make(u"ab");
    box->caretIndex = 1;
    auto* child = new CWatcher("child", box.get(), -1);
    // One level deeper than the first watcher, so the message has to be handed on past the direct
    // children.
    auto* grandchild = new CWatcher("grandchild", child, -1);
    Key(*box, 0x25);
    EXPECT_EQ(child->edits, 1);
    EXPECT_EQ(grandchild->edits, 1);
    Key(*box, 0x27);
    EXPECT_EQ(grandchild->edits, 2);
    // The caret goes from 1 to 2 here, the third move after Left and Right. The next Right finds
    // it at the end, changes nothing and must send no message.
    Key(*box, 0x27);
    Key(*box, 0x27);
    EXPECT_EQ(grandchild->edits, 3) << "a step past the end sends nothing";
}

TEST_F(EditBoxTest, CopiesTakeTheSettingsButNotTheAcceptedSet)
{
    std::unique_ptr<CEditBox> source = Make(u"abc");
    source->acceptedChars = u"abc";
    source->refusedChars = u"x";
    source->maxLength = 9;
    source->SetHorizontalAlignment(CEditBox::ALIGN_RIGHT);
    source->SetBlinkTimes(1, 2, 300);
    // Locked is a setting and is copied; composing is a passing state of the source, and a copy
    // that took it would begin in the middle of a composition.
    source->SetOptions(CEditBox::kOptionLocked | CEditBox::kOptionComposing);
    CEditBox target("target", nullptr, -1);
    source->CopyTo(&target);
    EXPECT_EQ(target.text, u"abc");
    EXPECT_EQ(target.refusedChars, u"x");
    EXPECT_TRUE(target.acceptedChars.empty());
    EXPECT_EQ(target.maxLength, 9u);
    EXPECT_EQ(target.GetHorizontalAlignment(), CEditBox::ALIGN_RIGHT);
    EXPECT_EQ(target.GetFadeTime(), 300);
    EXPECT_EQ(target.GetOptions(), CEditBox::kOptionLocked);
    // Both boxes refer to the same font object, and the state bit must follow the pointer, as the
    // target had no font of its own.
    EXPECT_EQ(target.GetFont(), source->GetFont());
    EXPECT_EQ(target.GetEditState() & CEditBox::kStateHasFont, CEditBox::kStateHasFont);
}

TEST_F(EditBoxTest, TheFactoryMakesEditBoxes)
{
    std::unique_ptr<CDrawable> made(g_pDrawableFactory->CreateDrawable("CEditBox", "made", nullptr));
    // The cast also gives null for a null pointer, so this one check covers both a factory that
    // makes nothing and one that makes another class.
    ASSERT_NE(dynamic_cast<CEditBox*>(made.get()), nullptr);
    EXPECT_EQ(made->GetClassName(), "CEditBox");
    EXPECT_TRUE(made->IsFactoryCreated());
}
} // namespace
