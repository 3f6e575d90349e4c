/*
 * Checks CTextBoxEx, a text box whose text carries tags, from its stored record through layout to
 * copying. A box is filled from a record or by setters, then created, and the first draw of a
 * created box with a font splits the text into pieces. From the pieces come child text boxes and
 * copies of screen graphics, while a draw adds the border box as a further child. Layout flags
 * remember which steps are done, and clearing one makes a later draw repeat that step. Children
 * are named after their box and the created ones are found by name in the global window manager.
 */
#include "RichTextFixture.h"

#include "ByteReader.h"
#include "FixedField.h"
#include "Font.h"
#include "Static.h"
#include "TextBox.h"

#include <algorithm>

using namespace NK2dLib;

namespace
{
// Adds ways to look at a box's children to the shared fixture. The cases compare children by name
// and in list order, because that order also shows which graphic was put at the back.
class CTextBoxExTest : public RichTextFixture
{
protected:
    // A destroyed child can stay in the list until the window manager has run its frames, so
    // counting the raw list would mix children of an earlier layout with the present ones. The
    // result keeps the order of the child list.
    static std::vector<CDrawable*> LiveChildren(const CDrawable& box)
    {
        std::vector<CDrawable*> live;
        // The list pointer is null for a drawable that has had no child, so it is tested before
        // the loop; such a box gives an empty result.
        if (const std::list<CObject*>* children = box.GetChildren())
            for (CObject* child : *children)
                if (child->IsDrawable() && !static_cast<CDrawable*>(child)->IsDestroyed())
                    live.push_back(static_cast<CDrawable*>(child));
        return live;
    }
    // Keeps the order of its input, so a comparison with a list of names checks the stacking order
    // as well as which children exist.
    static std::vector<std::string> Names(const std::vector<CDrawable*>& drawables)
    {
        std::vector<std::string> names;
        for (const CDrawable* drawable : drawables)
            names.push_back(drawable->GetWindowName());
        return names;
    }
    // A box of the window manager, created: its first draw lays it out.
    std::unique_ptr<CTextBoxEx> CreatedBox(std::int32_t width, std::int32_t height, const std::u16string& text,
                                           const STextBoxExRecord& record = Plain(), const char* name = "Box")
    {
        // The name is set before Create, since the window manager finds created drawables by name
        // and the sub-boxes build their names from it. A case that has two boxes alive together
        // passes different names for that reason.
        std::unique_ptr<CTextBoxEx> box = MakeBox(width, height, record);
        box->SetWindowName(name);
        box->SetText(text);
        box->Create();
        return box;
    }
};

TEST_F(CTextBoxExTest, DefaultsAndTheFactory)
{
    // Neither a record nor a property is given here, so these are the values the constructor alone
    // sets. The text is the word "empty" and not an empty string.
    CTextBoxEx box("b", nullptr, -1);
    EXPECT_EQ(box.GetClassName(), "CTextBoxEx");
    EXPECT_EQ(box.GetRect(), CScreenRect(0, 0, 0, 0));
    EXPECT_EQ(box.GetPosition(), CScreenPoint(0, 0));
    EXPECT_EQ(box.GetText(), u"empty");
    EXPECT_EQ(box.GetFont(), nullptr);
    EXPECT_EQ(box.GetTextOrigin(), CScreenPoint(0, 0));
    EXPECT_EQ(box.GetBackgroundColor(), 0u);
    EXPECT_EQ(box.GetDefaultTextColor(), 0xFF000000u);
    EXPECT_EQ(box.GetDefaultShadowColor(), 0xFF000000u);
    EXPECT_EQ(box.GetHorizontalAlignment(), 2);
    EXPECT_EQ(box.GetVerticalAlignment(), 1);
    for (int side = 0; side < 4; ++side)
    {
        EXPECT_EQ(box.GetBorderWidth(side), 0);
        EXPECT_EQ(box.GetBorderColor(side), 0xFF000000u);
    }
    EXPECT_EQ(box.GetDefaultShadowType(), 0);
    EXPECT_EQ(box.GetDefaultShadowSize(), 0);
    EXPECT_EQ(box.GetLayoutBottom(), 0);
    EXPECT_EQ(box.GetLayoutFlags(), 0);

    std::string className;
    // The numeric id and the class name have to lead to the same class: id 15 gives the name, and
    // the name then gives a real CTextBoxEx.
    ASSERT_TRUE(g_pDrawableFactory->GetClassNameById(15, className));
    EXPECT_EQ(className, "CTextBoxEx");
    std::unique_ptr<CDrawable> made(g_pDrawableFactory->CreateDrawable("CTextBoxEx", "made", nullptr));
    ASSERT_NE(dynamic_cast<CTextBoxEx*>(made.get()), nullptr);
    EXPECT_TRUE(made->IsFactoryCreated());

    // A reset brings the defaults back and lets the font go; the font name stays.
    std::unique_ptr<CTextBoxEx> loaded = MakeBox(50, 40);
    // Two properties are moved off their defaults first; without that the checks after the reset
    // would pass even if it did nothing.
    loaded->SetDefaultTextColor(1);
    loaded->SetBorderWidth(CTextBoxEx::BORDER_LEFT, 3);
    loaded->ResetProperties();
    EXPECT_EQ(loaded->GetRect(), CScreenRect(0, 0, 0, 0));
    EXPECT_EQ(loaded->GetFont(), nullptr);
    EXPECT_EQ(loaded->GetFontName(), "small.font");
    EXPECT_EQ(loaded->GetDefaultTextColor(), 0xFF000000u);
    EXPECT_EQ(loaded->GetBorderWidth(CTextBoxEx::BORDER_LEFT), 0);
    EXPECT_EQ(loaded->GetText(), u"empty");
}

// The text origin, shadow size and border widths came from the record unchecked: the background's size, the
// box less its borders, overflowed (found by the screen file fuzz target).
TEST_F(CTextBoxExTest, GeometryOfItsOwnRecordPastTheDisplaysRangeIsRefused)
{
    // Each case starts from a record that loads and alters one part of it, so a refusal can be
    // traced to that part.
    const auto with = [](auto change)
    {
        STextBoxExRecord record = Plain();
        change(record);
        return record;
    };
    // The accepted range is the same on both sides of zero: a border of -32768 is refused here,
    // while -32767 passes further down. A shadow size of 32768 is likewise one past the limit.
    const STextBoxExRecord refused[] = {
        with(
            [](STextBoxExRecord& r) {
                r.borderWidths = {0, 1701143909, 0, 0};
            }),
        with(
            [](STextBoxExRecord& r) {
                r.borderWidths = {0, 0, 0, -32768};
            }),
        with([](STextBoxExRecord& r) { r.originX = 2147483647; }),
        with([](STextBoxExRecord& r) { r.originY = -40000; }),
        with([](STextBoxExRecord& r) { r.shadowSize = 32768; }),
    };
    for (const STextBoxExRecord& record : refused)
    {
        // A new parent for each record, so its child list is still null if the refused box was
        // never attached. A box that was attached and then dropped would leave a list behind or a
        // dangling child.
        CDrawable parent("parent", nullptr, -1);
        CMemoryChunkStream in(Record(WriteTextBoxExRecord(record)));
        EXPECT_EQ(CTextBoxEx::LoadInstance("Box", &parent, &in), nullptr);
        EXPECT_EQ(parent.GetChildren(), nullptr);
    }
    // The outermost values of both signs load, which pins the limit from the inside: 32767 for the
    // top border and -32767 for the left one.
    const STextBoxExRecord kept = with([](STextBoxExRecord& r) { r.borderWidths = {32767, 1, 2, -32767}; });
    CDrawable parent("parent", nullptr, -1);
    CMemoryChunkStream in(Record(WriteTextBoxExRecord(kept)));
    EXPECT_NE(CTextBoxEx::LoadInstance("Box", &parent, &in), nullptr);
}

TEST_F(CTextBoxExTest, TheRecordLoadsAndSavesAtItsOffsets)
{
    // String id 7 of the record is looked up in this list, and its text is expected with the tag
    // still in it, because loading does not interpret tags.
    LoadTexts("texts", {{7, u"seven <n> lines"}});
    STextBoxExRecord record;
    record.size = 12; // not checked
    record.font = "small.font";
    record.stringId = 7;
    record.textColour = 0xFF010203u;
    record.shadowColour = 0xFF040506u;
    record.backgroundColour = 0x80070809u;
    record.shadowType = 2;
    record.shadowSize = 3;
    record.originX = 4;
    record.originY = -5;
    record.horizontalAlignment = 3;
    record.verticalAlignment = 2;
    record.borderColours = {0xFF111111u, 0xFF222222u, 0xFF333333u, 0xFF444444u};
    record.borderWidths = {1, 2, 3, 4};
    // The last two arguments are the width and height of the common record; they come back as the
    // rectangle 0, 0, 80, 20.
    CMemoryChunkStream in(Record(WriteTextBoxExRecord(record), 13, 80, 20));
    CTextBoxEx box("b", nullptr, -1);
    ASSERT_TRUE(box.Load(in));
    // Nothing may be left over: in a screen file the next child starts right where this record
    // ends, so a load that reads too little or too much spoils what follows.
    EXPECT_EQ(in.Remaining(), 0u);
    EXPECT_EQ(box.GetText(), u"seven <n> lines");
    ASSERT_NE(box.GetFont(), nullptr);
    EXPECT_EQ(box.GetFontName(), "small.font");
    // The whole flag word is compared, not one bit: a freshly loaded box has its font but is not
    // laid out and has no border box settled.
    EXPECT_EQ(box.GetLayoutFlags(), CTextBoxEx::kHasFont);
    EXPECT_EQ(box.GetDefaultTextColor(), 0xFF010203u);
    EXPECT_EQ(box.GetDefaultShadowColor(), 0xFF040506u);
    EXPECT_EQ(box.GetBackgroundColor(), 0x80070809u);
    EXPECT_EQ(box.GetDefaultShadowType(), 2);
    EXPECT_EQ(box.GetDefaultShadowSize(), 3);
    EXPECT_EQ(box.GetTextOrigin(), CScreenPoint(4, -5));
    EXPECT_EQ(box.GetHorizontalAlignment(), 3);
    EXPECT_EQ(box.GetVerticalAlignment(), 2);
    // Borders are stored in the order top, right, bottom, left, so the bottom colour is the third
    // entry and the left width the fourth.
    EXPECT_EQ(box.GetBorderColor(CTextBoxEx::BORDER_BOTTOM), 0xFF333333u);
    EXPECT_EQ(box.GetBorderWidth(CTextBoxEx::BORDER_LEFT), 4);
    EXPECT_EQ(box.GetRect(), CScreenRect(0, 0, 80, 20));

    CMemoryChunkStream out;
    ASSERT_TRUE(box.Save(out));
    // The box's own part is 596 bytes: 4 for the size word, 512 for the font name and 20 words of
    // 4 bytes, so 4 + 512 + 80.
    ASSERT_EQ(out.Bytes().size(), CDrawable::kLongRecordSize + 596u);
    CByteReader own(out.Bytes().data() + CDrawable::kLongRecordSize, 596);
    EXPECT_EQ(own.U32(), 596u);
    EXPECT_EQ(FixedFieldText(out.Bytes().data() + CDrawable::kLongRecordSize + 4, 512), "small.font");
    // Skips the size word and the name field, 4 + 512 bytes, to the first of the 20 words.
    own.Seek(516);
    // The first word is the string id. It is written as -1 although 7 was loaded, so a saved
    // record does not bring the text back by its id. The two zeros at the end are part of the
    // fixed length.
    const std::uint32_t expected[] = {0xFFFFFFFFu, 0xFF010203u, 0xFF040506u, 0x80070809u,
                                      2,           3,           4,           static_cast<std::uint32_t>(-5),
                                      3,           2,           0xFF111111u, 0xFF222222u,
                                      0xFF333333u, 0xFF444444u, 1,           2,
                                      3,           4,           0,           0};
    // The offset in a failure message is taken after the read, so it lies 4 past the word that
    // differs; a wrong first word is reported as 520.
    for (std::uint32_t value : expected)
        EXPECT_EQ(own.U32(), value) << own.Offset();

    // Saved without a font it names none; read back, that keeps the box without one.
    CTextBoxEx plain("p", nullptr, -1);
    CMemoryChunkStream saved;
    ASSERT_TRUE(plain.Save(saved));
    EXPECT_EQ(FixedFieldText(saved.Bytes().data() + CDrawable::kLongRecordSize + 4, 512), "-none-");
    CMemoryChunkStream again(saved.Bytes());
    CTextBoxEx reloaded("r", nullptr, -1);
    ASSERT_TRUE(reloaded.Load(again));
    EXPECT_EQ(reloaded.GetFont(), nullptr);
    EXPECT_EQ(reloaded.GetText(), u"empty");
    // With the stream refusing writes, Save has to pass the failure on to its caller instead of
    // reporting success.
    saved.failWrites = true;
    EXPECT_FALSE(plain.Save(saved));
}

TEST_F(CTextBoxExTest, RecordsThatLoadWithoutAFontOrNotAtAll)
{
    // No string id and no font: the default text, no font, and no layout when drawn.
    STextBoxExRecord none;
    CMemoryChunkStream in(Record(WriteTextBoxExRecord(none)));
    CTextBoxEx box("Box", nullptr, -1);
    ASSERT_TRUE(box.Load(in));
    EXPECT_EQ(box.GetText(), u"empty");
    EXPECT_EQ(box.GetFont(), nullptr);
    EXPECT_EQ(box.GetLayoutFlags() & CTextBoxEx::kHasFont, 0);
    box.Create();
    int layouts = 0;
    // Connected after Create, so the counter holds just the layouts caused by the draws and by the
    // direct call below.
    box.LayoutChanged.connect([&] { ++layouts; });
    Draw(box);
    Draw(box);
    EXPECT_EQ(layouts, 0);
    EXPECT_TRUE(box.GetPieces().empty());
    EXPECT_TRUE(LiveChildren(box).empty());
    // Asked for, it lays out to nothing and says so.
    box.UpdateLayout();
    EXPECT_EQ(layouts, 1);
    EXPECT_TRUE(box.GetPieces().empty());
    EXPECT_EQ(box.GetLayoutBottom(), 0);

    // A font no file gives leaves the box without one; the rest of the record is taken.
    STextBoxExRecord unknown = Plain();
    unknown.font = "nosuch.font";
    unknown.textColour = 0xFF0000FFu;
    CMemoryChunkStream unknownIn(Record(WriteTextBoxExRecord(unknown)));
    CTextBoxEx other("o", nullptr, -1);
    ASSERT_TRUE(other.Load(unknownIn));
    EXPECT_EQ(other.GetFont(), nullptr);
    EXPECT_EQ(other.GetDefaultTextColor(), 0xFF0000FFu);

    // A record cut short, and a common record that is refused, do not load.
    std::vector<std::uint8_t> bytes = Record(WriteTextBoxExRecord(Plain()));
    // The 100 bytes are taken from the end, so the common record is still whole and the load fails
    // inside the box's own 596 bytes.
    bytes.resize(bytes.size() - 100);
    CMemoryChunkStream cut(bytes);
    CTextBoxEx shortBox("s", nullptr, -1);
    EXPECT_FALSE(shortBox.Load(cut));
}

// A box whose load failed came back from its creator all the same, so a screen took it as a child and read
// its next child from the middle of the box's record.
TEST_F(CTextBoxExTest, ABoxWhoseLoadFailsIsNotHandedToTheScreen)
{
    std::vector<std::uint8_t> refused = Record(WriteTextBoxExRecord(Plain()));
    // The common record's size word, 304, made 48.
    ASSERT_EQ(refused[9], 1);
    // The size word starts at byte 8 with its low byte first: 304 is 0x0130, stored as 30 01.
    // Clearing byte 9 leaves 0x0030, which is 48.
    refused[9] = 0;
    std::vector<std::uint8_t> cut = Record(WriteTextBoxExRecord(Plain()));
    cut.resize(cut.size() - 100);
    // The two failures happen at different depths, one in the common record and one in the box's
    // own, and both must end with no box and no child.
    for (const std::vector<std::uint8_t>& bytes : {refused, cut})
    {
        CDrawable parent("parent", nullptr, -1);
        CMemoryChunkStream in(bytes);
        EXPECT_EQ(CTextBoxEx::LoadInstance("Box", &parent, &in), nullptr);
        EXPECT_EQ(parent.GetChildren(), nullptr);
    }

    SScreenDrawable screen;
    screen.className = "CScreen";
    screen.windowName = "Harbour";
    screen.isScreen = true;
    screen.width = 320;
    screen.height = 200;
    SScreenDrawable text;
    text.className = "CTextBoxEx";
    text.windowName = "RichText";
    text.width = 100;
    text.height = 40;
    text.ownData = WriteTextBoxExRecord(Plain());
    SScreenDrawable picture;
    picture.className = "CStatic";
    picture.windowName = "Picture";
    picture.width = 20;
    picture.height = 20;
    picture.ownData = WriteStaticRecord();
    // The text box comes before the picture on purpose for this check: the picture is the child
    // that would be read from the wrong place if a failed text box were kept.
    screen.children = {text, picture};
    std::vector<std::uint8_t> file = WriteScreenFile(screen);
    WriteFile("good.screen", std::string(file.begin(), file.end()));
    // The text box's common record follows its class record, whose window name lies 80 bytes in.
    const std::string name = "RichText";
    // Finds the first place where the name occurs. The screen's own name and the class names do
    // not contain it, so the hit is the window name of the text box.
    const auto found = std::search(file.begin(), file.end(), name.begin(), name.end());
    ASSERT_NE(found, file.end());
    // Going back 80 bytes reaches the start of the class record, 416 more lead past it to the
    // common record, and 8 further is the size word. The assertion below stops the test if one of
    // these lengths changes.
    const std::size_t sizeWord = static_cast<std::size_t>(found - file.begin()) - 80 + 416 + 8;
    ASSERT_EQ(file[sizeWord + 1], 1) << "304";
    file[sizeWord + 1] = 0;
    WriteFile("broken.screen", std::string(file.begin(), file.end()));

    CDrawable parent("parent", nullptr, -1);
    // One child that does not load fails the whole screen, and the given parent stays without
    // children.
    EXPECT_EQ(g_pDrawableFactory->LoadScreenFile("broken.screen", &parent), nullptr);
    EXPECT_EQ(parent.GetChildren(), nullptr) << "no garbage child stays behind";

    // The same file without the changed byte loads with both children in order, which shows that
    // the one byte is what makes the other file fail.
    std::unique_ptr<CDrawable> good(g_pDrawableFactory->LoadScreenFile("good.screen", nullptr));
    ASSERT_NE(good, nullptr);
    ASSERT_NE(good->GetChildren(), nullptr);
    ASSERT_EQ(good->GetChildren()->size(), 2u);
    EXPECT_NE(dynamic_cast<CTextBoxEx*>(good->GetChildren()->front()), nullptr);
    EXPECT_NE(dynamic_cast<CStatic*>(good->GetChildren()->back()), nullptr);
    EXPECT_TRUE(static_cast<CDrawable*>(good->GetChildren()->front())->IsFactoryCreated());
}

TEST_F(CTextBoxExTest, TheFirstDrawAfterCreationMakesTheFirstLayout)
{
    std::unique_ptr<CTextBoxEx> box = MakeBox(200, 100);
    box->SetText(u"aa bb");
    int layouts = 0;
    box->LayoutChanged.connect([&] { ++layouts; });
    // Before Create the call does nothing, not even signal. A created box without a font differs:
    // it signals a layout with no pieces.
    box->UpdateLayout();
    EXPECT_EQ(layouts, 0) << "not created yet";
    EXPECT_TRUE(box->GetPieces().empty());
    box->Create();
    EXPECT_EQ(layouts, 0) << "the layout of the create message comes before the created bit";
    EXPECT_EQ(box->GetLayoutFlags() & CTextBoxEx::kLaidOut, 0);
    Draw(*box);
    EXPECT_EQ(layouts, 1);
    // Two words parted by a space make two pieces; the space itself gets none.
    EXPECT_EQ(box->GetPieces().size(), 2u);
    EXPECT_EQ(box->GetLayoutFlags() & CTextBoxEx::kLaidOut, CTextBoxEx::kLaidOut);
    Draw(*box);
    EXPECT_EQ(layouts, 1) << "laid out once";
}

TEST_F(CTextBoxExTest, EachTextPieceBecomesAShownTextBox)
{
    std::unique_ptr<CTextBoxEx> box =
        CreatedBox(200, 100, u"<wt:SHADOW_OUTLINE><ws:2><wc:0xFF00FF00>a <o:0xFFFF0000><ws:-1>bb");
    // Lays out directly instead of through a draw, so the sub-boxes are seen as the layout leaves
    // them.
    box->UpdateLayout();
    const std::vector<CTextBox*>& subs = box->GetSubBoxes();
    ASSERT_EQ(subs.size(), 2u);
    struct SExpected
    {
        const char* name;
        std::u16string text;
        std::uint32_t colour;
        std::int32_t effectSize;
        CScreenPoint position;
        CScreenRect rect;
    };
    // "a" is outlined by 2 (8 + 4 by 16 + 4); "bb", a space after it, has a size below 0, which leaves the
    // text box's own.
    const SExpected expected[] = {
        {"Box_TEXBOXEX_SUB0", u"a", kInk, 2, CScreenPoint(0, 0), CScreenRect(0, 0, 12, 20)},
        {"Box_TEXBOXEX_SUB1", u"bb", kRed, 0, CScreenPoint(20, 0), CScreenRect(0, 0, 16, 16)},
    };
    for (std::size_t k = 0; k < 2; ++k)
    {
        const CTextBox& sub = *subs[k];
        const SExpected& e = expected[k];
        EXPECT_EQ(sub.GetWindowName(), e.name);
        EXPECT_EQ(sub.GetParent(), box.get());
        EXPECT_EQ(sub.GetText(), e.text);
        EXPECT_EQ(sub.GetFont(), box->GetFont());
        EXPECT_EQ(sub.GetHorizontalAlignment(), CTextBox::ALIGN_LEFT);
        EXPECT_EQ(sub.GetVerticalAlignment(), CTextBox::VALIGN_BOTTOM);
        EXPECT_EQ(sub.GetTextOffset(), CScreenPoint(0, 0));
        EXPECT_EQ(sub.GetTextColor(), e.colour);
        EXPECT_EQ(sub.GetBackgroundColor(), 0u);
        EXPECT_EQ(sub.GetEffectKind(), 1);
        EXPECT_EQ(sub.GetEffectSize(), e.effectSize);
        // The outline kind and its colour hold on to the second word, since the tags between the
        // words change just the text colour and the size.
        EXPECT_EQ(sub.GetEffectColor(), 0xFF00FF00u);
        for (int side = 0; side < 4; ++side)
            EXPECT_EQ(sub.GetBorderWidth(side), 0);
        EXPECT_EQ(sub.GetPosition(), e.position);
        EXPECT_EQ(sub.GetRect(), e.rect);
        EXPECT_TRUE(sub.IsVisible());
        EXPECT_FALSE(sub.IsCreated());
        EXPECT_EQ(g_pWindowManager->FindDrawable(e.name), nullptr) << "shown without being created";
    }
}

TEST_F(CTextBoxExTest, TwoLayoutsLeaveOneSetOfChildrenAndSignalTwice)
{
    std::unique_ptr<CTextBoxEx> box = CreatedBox(200, 100, u"a <g:coin.screen>b");
    int layouts = 0;
    box->LayoutChanged.connect([&] { ++layouts; });
    box->UpdateLayout();
    // The second run has to take down the children of the first. Numbering starts again at 0 as
    // well; had it gone on, the names would end in 4, 6 and 7.
    box->UpdateLayout();
    EXPECT_EQ(layouts, 2);
    // The names count on: "a" 0, the coin 2 (it took 1 when made), "b" 3.
    EXPECT_EQ(Names(LiveChildren(*box)),
              (std::vector<std::string>{"Box_TEXBOXEX_SUB0", "Box_TEXBOXEX_SUB2", "Box_TEXBOXEX_SUB3"}));
    EXPECT_EQ(box->GetSubBoxes().size(), 2u);
    // The earlier graphic is destroyed and waits for the window manager; the earlier text boxes are gone.
    EXPECT_EQ(box->GetChildren()->size(), 4u);
    // Two frames are run before the count is taken again; after them the destroyed coin is gone
    // and the three live children are left.
    g_pWindowManager->UpdateFrame();
    g_pWindowManager->UpdateFrame();
    EXPECT_EQ(box->GetChildren()->size(), 3u);
}

TEST_F(CTextBoxExTest, GraphicsBecomeCreatedCopiesOfTheirScreensDrawable)
{
    // The tags cover the cases in one line: a graphic in the text, one for the background, and one
    // whose screen file does not exist. A graphic uses up two numbers, so the names jump from 0 to
    // 2 and from 3 to 5, while the missing one uses none.
    std::unique_ptr<CTextBoxEx> box =
        CreatedBox(200, 100, u"a <g:coin.screen>b <gs:TEXTFLUSS_HINTERGRUND:30,0><g:tall.screen>c <g:missing.screen>d");
    box->UpdateLayout();
    const std::vector<CDrawable*> live = LiveChildren(*box);
    // The background graphic goes to the back; the missing one makes nothing and "d" follows "c".
    EXPECT_EQ(Names(live), (std::vector<std::string>{"Box_TEXBOXEX_SUB5", "Box_TEXBOXEX_SUB0", "Box_TEXBOXEX_SUB2",
                                                     "Box_TEXBOXEX_SUB3", "Box_TEXBOXEX_SUB6", "Box_TEXBOXEX_SUB7"}));
    ASSERT_EQ(live.size(), 6u);
    struct SExpected
    {
        const char* className;
        CScreenPoint position;
        CScreenRect rect;
        bool created;
    };
    // Each graphic stands a space after the text before it; the text right behind a graphic's tag touches it.
    const SExpected expected[] = {
        {"CStatic", CScreenPoint(52, 0), CScreenRect(0, 0, 30, 30), true},
        {"CTextBox", CScreenPoint(0, 0), CScreenRect(0, 0, 8, 16), false},
        {"CStatic", CScreenPoint(16, 0), CScreenRect(0, 0, 20, 10), true},
        {"CTextBox", CScreenPoint(36, 0), CScreenRect(0, 0, 8, 16), false},
        {"CTextBox", CScreenPoint(82, 0), CScreenRect(0, 0, 8, 16), false},
        {"CTextBox", CScreenPoint(98, 0), CScreenRect(0, 0, 8, 16), false},
    };
    for (std::size_t k = 0; k < live.size(); ++k)
    {
        EXPECT_EQ(live[k]->GetClassName(), expected[k].className) << k;
        EXPECT_EQ(live[k]->GetPosition(), expected[k].position) << k;
        EXPECT_EQ(live[k]->GetRect(), expected[k].rect) << k;
        EXPECT_EQ(live[k]->IsCreated(), expected[k].created) << k;
        EXPECT_TRUE(live[k]->IsVisible()) << k;
        // Being created and being known to the window manager go together: the graphics are found
        // under their names, the text boxes are not.
        EXPECT_EQ(g_pWindowManager->FindDrawable(live[k]->GetWindowName()) == live[k], expected[k].created) << k;
    }
}

TEST_F(CTextBoxExTest, TheBorderBoxCoversTheWholeBoxWhenAnyWidthIsSet)
{
    // Drawn twice because a framed box needs two draws to show its border box; a single draw would
    // prove nothing about its absence.
    std::unique_ptr<CTextBoxEx> plain = CreatedBox(100, 50, u"a");
    Draw(*plain);
    Draw(*plain);
    EXPECT_EQ(Names(LiveChildren(*plain)), (std::vector<std::string>{"Box_TEXBOXEX_SUB0"}));
    // The bit is set although no border box was made. It says that the question is settled, so it
    // must not be read as proof that such a child exists.
    EXPECT_EQ(plain->GetLayoutFlags() & CTextBoxEx::kHasBorderBox, CTextBoxEx::kHasBorderBox);

    STextBoxExRecord record = Plain();
    // One side is enough: just the bottom is set, and the border box still covers the full 100 by
    // 50 and takes over the four widths and colours.
    record.borderWidths = {0, 0, 3, 0};
    record.borderColours = {0xFF110000u, 0xFF220000u, 0xFF330000u, 0xFF440000u};
    std::unique_ptr<CTextBoxEx> framed = CreatedBox(100, 50, u"a", record, "Framed");
    // The layout of the first draw takes down every child, the border box made just before it too; the next
    // draw makes it again.
    Draw(*framed);
    Draw(*framed);
    auto* border = dynamic_cast<CTextBox*>(g_pWindowManager->FindDrawable("Framed_TEXBOXEX_SUB_BORDER"));
    ASSERT_NE(border, nullptr);
    EXPECT_EQ(border->GetParent(), framed.get());
    EXPECT_EQ(border->GetPosition(), CScreenPoint(0, 0));
    EXPECT_EQ(border->GetRect(), CScreenRect(0, 0, 100, 50));
    EXPECT_TRUE(border->IsVisible());
    EXPECT_TRUE(border->GetText().empty());
    EXPECT_EQ(border->GetBackgroundColor(), 0u);
    for (int side = 0; side < 4; ++side)
    {
        EXPECT_EQ(border->GetBorderWidth(side), record.borderWidths[static_cast<std::size_t>(side)]);
        EXPECT_EQ(border->GetBorderColor(side), record.borderColours[static_cast<std::size_t>(side)]);
    }
    EXPECT_EQ(Names(LiveChildren(*framed)),
              (std::vector<std::string>{"Framed_TEXBOXEX_SUB0", "Framed_TEXBOXEX_SUB_BORDER"}));
}

TEST_F(CTextBoxExTest, TheBackgroundFillsInsideTheBorders)
{
    STextBoxExRecord record = Plain();
    // Four different widths, so that swapping two sides would change the expected rectangle.
    record.borderWidths = {1, 2, 3, 4};
    for (std::uint32_t colour : {0u, 0x00FFFFFFu, 0xFF336699u})
    {
        record.backgroundColour = colour;
        std::unique_ptr<CTextBoxEx> box = MakeBox(100, 50, record);
        // Drawn at 10, 20 the fill starts at 10 + 4 and 20 + 1. Its size is 100 - 4 - 2 = 94 by 50
        // - 1 - 3 = 46.
        const std::vector<std::string> calls = Only(Draw(*box, 10, 20), {"DrawRect", "Color"});
        ASSERT_FALSE(calls.empty());
        char hex[16];
        std::snprintf(hex, sizeof hex, "%08X", colour);
        EXPECT_EQ(calls.front(), std::string("Color ") + hex);
        // The top byte is the alpha. With 0 there the colour is still set, but no rectangle is
        // drawn, even for white.
        if (colour >> 24)
            EXPECT_EQ(Only(calls, {"DrawRect"}), (std::vector<std::string>{"DrawRect 14 21 94 46"}));
        else
            EXPECT_TRUE(Only(calls, {"DrawRect"}).empty()) << "no alpha, nothing to see";
    }
}

TEST_F(CTextBoxExTest, ACopyIsLaidOutAndFramedByItsOwnDraw)
{
    STextBoxExRecord record = Plain();
    record.borderWidths = {2, 2, 2, 2};
    record.backgroundColour = 0xFF000080u;
    std::unique_ptr<CTextBoxEx> source = CreatedBox(100, 50, u"aa <n>bb", record, "Source");
    source->UpdateLayout();
    // The bottom is the top border of 2 plus two lines of 16, as the tag starts a second line.
    ASSERT_EQ(source->GetLayoutBottom(), 34);
    // Its size, text and borders differ from the source's, so values left over from before the
    // copy would be noticed.
    std::unique_ptr<CTextBoxEx> target = CreatedBox(10, 10, u"old", Plain(), "Copy");

    source->CopyTo(target.get());
    EXPECT_EQ(target->GetText(), u"aa <n>bb");
    EXPECT_EQ(target->GetFont(), source->GetFont());
    EXPECT_EQ(target->GetFontName(), "small.font");
    EXPECT_EQ(target->GetRect(), CScreenRect(0, 0, 100, 50));
    EXPECT_EQ(target->GetBackgroundColor(), 0xFF000080u);
    EXPECT_EQ(target->GetBorderWidth(CTextBoxEx::BORDER_TOP), 2);
    EXPECT_EQ(target->GetPieces().size(), 2u) << "the pieces are copied";
    EXPECT_EQ(target->GetLayoutBottom(), 0) << "the bottom is not";
    EXPECT_TRUE(target->GetSubBoxes().empty()) << "nor are the sub-boxes";
    // Neither the laid-out nor the border bit travels. If they did, the draw below would skip its
    // work and the copy would stay without children.
    EXPECT_EQ(target->GetLayoutFlags(), CTextBoxEx::kHasFont);

    Draw(*target);
    EXPECT_EQ(target->GetLayoutBottom(), 34);
    ASSERT_EQ(target->GetSubBoxes().size(), 2u);
    EXPECT_EQ(target->GetSubBoxes()[0]->GetWindowName(), "Copy_TEXBOXEX_SUB0");
    EXPECT_EQ(target->GetSubBoxes()[0]->GetParent(), target.get());
    // A second draw is needed, because the layout in the first one takes down a border box made
    // just before it.
    Draw(*target);
    EXPECT_NE(g_pWindowManager->FindDrawable("Copy_TEXBOXEX_SUB_BORDER"), nullptr);
    EXPECT_EQ(source->GetSubBoxes().size(), 2u) << "the source keeps its own";
}

// Copying into a box that shows its border box cleared the border bit but left that box registered: the next
// draw could not create a border box of the same name, and the old one stayed with the old borders.
TEST_F(CTextBoxExTest, CopyingIntoAFramedBoxGivesItTheSourcesBorders)
{
    // Without fonts, so that no layout takes the old children down on the way.
    STextBoxExRecord old;
    old.borderWidths = {1, 1, 1, 1};
    old.borderColours = {0xFF0000FFu, 0xFF0000FFu, 0xFF0000FFu, 0xFF0000FFu};
    STextBoxExRecord fresh = old;
    fresh.borderWidths = {2, 2, 2, 2};
    fresh.borderColours = {0xFFFF0000u, 0xFFFF0000u, 0xFFFF0000u, 0xFFFF0000u};
    // The source is never created or drawn; copying needs its properties and not its children.
    std::unique_ptr<CTextBoxEx> source = MakeBox(60, 30, fresh);
    std::unique_ptr<CTextBoxEx> target = CreatedBox(60, 30, u"old", old, "Tip");
    Draw(*target);
    ASSERT_NE(g_pWindowManager->FindDrawable("Tip_TEXBOXEX_SUB_BORDER"), nullptr);
    // The first round replaces the target's old borders. The later ones copy over a border box
    // that already has the source's look, so the name must become free again in every round.
    for (int round = 0; round < 3; ++round)
    {
        source->CopyTo(target.get());
        EXPECT_NO_THROW(Draw(*target)) << round;
        auto* border = dynamic_cast<CTextBox*>(g_pWindowManager->FindDrawable("Tip_TEXBOXEX_SUB_BORDER"));
        ASSERT_NE(border, nullptr) << round;
        EXPECT_EQ(border->GetBorderColor(CTextBox::BORDER_TOP), 0xFFFF0000u) << round;
        EXPECT_EQ(border->GetBorderWidth(CTextBox::BORDER_TOP), 2) << round;
        EXPECT_EQ(Names(LiveChildren(*target)), (std::vector<std::string>{"Tip_TEXBOXEX_SUB_BORDER"})) << round;
    }
}

TEST_F(CTextBoxExTest, ANewDefaultColourShowsAfterTheSubBoxesGo)
{
    std::unique_ptr<CTextBoxEx> box = CreatedBox(200, 50, u"plain <o:0xFFFF0000>red");
    Draw(*box);
    ASSERT_EQ(box->GetSubBoxes().size(), 2u);
    EXPECT_EQ(box->GetSubBoxes()[0]->GetTextColor(), kInk);
    // As the credits fade a box: a new alpha, the sub-boxes dropped, the next draw lays out again.
    box->SetDefaultTextColor(0x40101010u);
    // Dropping the sub-boxes also clears the laid-out and border bits. That is what makes the next
    // draw build them again, now with the new default colour.
    box->DestroySubBoxes();
    EXPECT_TRUE(box->GetSubBoxes().empty());
    EXPECT_EQ(box->GetLayoutFlags() & (CTextBoxEx::kLaidOut | CTextBoxEx::kHasBorderBox), 0);
    Draw(*box);
    ASSERT_EQ(box->GetSubBoxes().size(), 2u);
    EXPECT_EQ(box->GetSubBoxes()[0]->GetTextColor(), 0x40101010u);
    // A colour given by a tag wins over the default, alpha included, so this word does not fade
    // with the rest.
    EXPECT_EQ(box->GetSubBoxes()[1]->GetTextColor(), kRed);
}

// An unknown font and a screen file that ends early made the registry and the factory throw out of the
// layout, and so out of the window manager's frame.
TEST_F(CTextBoxExTest, BadFontsAndGraphicsInTheTextDoNotEndTheFrame)
{
    std::unique_ptr<CTextBoxEx> box = CreatedBox(200, 100, u"a <f:nosuch.font>b <g:cut.screen>c");
    g_pWindowManager->UpdateFrame();
    EXPECT_NO_THROW(g_pWindowManager->Frame());
    // The cut graphic takes no room: "b" ends at 24, one space of 8 follows, and "c" starts at 32.
    // The unknown font leaves "b" at the usual 8 by 16.
    EXPECT_EQ(Places(box->GetPieces()), (std::vector<std::string>{"a 0 0 8 16 0", "b 16 0 24 16 0", "c 32 0 40 16 0"}));
    EXPECT_EQ(box->GetSubBoxes().size(), 3u);
    // A further frame, now with the layout in place, has to pass as well.
    EXPECT_NO_THROW(g_pWindowManager->Frame());
}
} // namespace
