// The edit box and the spinner on the real device of the offscreen driver: focus by a click, keys and their
// text through SDL's events, a composition and a candidate list through the input method. Frames that come out
// wrong are written as PNG files beside the test folder (every frame with VENDRAL_KEEP_FRAMES set).

#include "ScreenFixture.h"

#include "Button.h"
#include "ControlRecords.h"
#include "EditBox.h"
#include "ListBox.h"
#include "ScreenWriter.h"
#include "Spinner.h"
#include "WindowManager.h"

#include <string>
#include <vector>

using namespace NK2dLib;

namespace
{
constexpr std::uint32_t kCaretGreen = 0xFF00FF00u;
constexpr std::uint32_t kCandidateRow = 0xFF303060u;
constexpr std::uint32_t kCandidateSelected = 0xFFC08000u;

// A press of the key with the text SDL's text input makes of it.
void TypeKey(HWND window, SDL_Scancode scancode, const char* text)
{
    const Uint32 id = SDL_GetWindowID(NWin32::SdlWindowFromHwnd(window));
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.windowID = id;
    event.key.state = SDL_PRESSED;
    event.key.keysym.scancode = scancode;
    ASSERT_EQ(1, SDL_PushEvent(&event));
    if (text)
    {
        SDL_Event typed{};
        typed.type = SDL_TEXTINPUT;
        typed.text.windowID = id;
        SDL_strlcpy(typed.text.text, text, sizeof typed.text.text);
        ASSERT_EQ(1, SDL_PushEvent(&typed));
    }
    event.type = SDL_KEYUP;
    event.key.state = SDL_RELEASED;
    ASSERT_EQ(1, SDL_PushEvent(&event));
}

bool IsCaretGreen(D3DCOLOR pixel)
{
    return pixel == (kCaretGreen & 0xFFFFFF);
}

// The composition colour, alpha 120 of blue 200, over the black screen.
bool IsCompositionBlue(D3DCOLOR pixel)
{
    const int r = static_cast<int>((pixel >> 16) & 0xFF);
    const int g = static_cast<int>((pixel >> 8) & 0xFF);
    const int b = static_cast<int>(pixel & 0xFF);
    return r < 8 && g < 8 && b > 80 && b < 110;
}

SEditBoxRecord EntryRecord()
{
    SEditBoxRecord record;
    record.font = "block.font";
    record.normalColour = 0xFFC0C0C0u;
    record.focusedColour = 0xFFFFFFFFu;
    record.caretColour = kCaretGreen;
    // Two pixels wide, sixteen high.
    record.caretRect = {0, 0, 16, 2};
    record.horizontalAlignment = 0;
    return record;
}

// A suite of this file's own: the screen fixture is file-local to each file that includes it, and one suite name
// over two files' fixtures is refused when the files do not share a unity batch.
class EditBoxEndToEndTest : public ScreenEndToEndTest
{
};

// A click on the box gives it the focus; three keys typed through SDL put the caret behind three 8-pixel cells,
// and a composition of two characters lies behind the composition colour over exactly their cells.
TEST_F(EditBoxEndToEndTest, AnEditBoxTakesTheFocusShowsItsCaretAfterTypedTextAndHighlightsAComposition)
{
    ASSERT_TRUE(UseEngineImages());
    WriteBlockFont("block");
    std::unique_ptr<CDrawable> loaded = ShowOneControl("Entry", "CEditBox", "Name", CScreenRect(20, 40, 200, 24),
                                                       WriteEditBoxRecord(EntryRecord(), 13));
    ASSERT_NE(loaded, nullptr);
    auto* box = dynamic_cast<CEditBox*>(g_pWindowManager->FindDrawable("Name"));
    ASSERT_NE(box, nullptr);
    ASSERT_NE(box->GetFont(), nullptr);
    box->text.clear();
    box->caretIndex = 0;
    Frame();

    Mouse(SDL_MOUSEMOTION, 60, 50);
    Mouse(SDL_MOUSEBUTTONDOWN, 60, 50);
    Mouse(SDL_MOUSEBUTTONUP, 60, 50);
    EXPECT_TRUE(m_app->PumpMessages());
    ASSERT_TRUE(box->IsEditing()) << "the click gave the box the focus";
    TypeKey(m_window, SDL_SCANCODE_K, "k");
    TypeKey(m_window, SDL_SCANCODE_SEMICOLON, "\xc3\xb6");
    TypeKey(m_window, SDL_SCANCODE_2, "\xc3\xa9");
    EXPECT_TRUE(m_app->PumpMessages());
    Frame();
    Grab();
    EXPECT_EQ(box->text, u"k\u00F6\u00E9") << "the characters of the player's layout";
    EXPECT_EQ(box->caretIndex, 3u);
    // The caret: 20 + 3 * 8 = 44, two wide; 40 + (24 - 16) / 2 = 44, sixteen high.
    for (int y = 44; y < 60; ++y)
    {
        EXPECT_TRUE(IsCaretGreen(Px(44, y))) << y;
        EXPECT_TRUE(IsCaretGreen(Px(45, y))) << y;
        EXPECT_FALSE(IsCaretGreen(Px(43, y))) << y;
        EXPECT_FALSE(IsCaretGreen(Px(46, y))) << y;
    }
    EXPECT_FALSE(IsCaretGreen(Px(44, 43)));
    EXPECT_FALSE(IsCaretGreen(Px(44, 60)));
    Keep("editbox_caret");

    // A composition of two characters through the input method, the caret after both.
    m_inputMethod.strings[GCS_COMPSTR] = u"xy";
    m_inputMethod.cursor = 2;
    m_app->WindowProc(m_window, WM_IME_STARTCOMPOSITION, 0, 0);
    m_app->WindowProc(m_window, WM_IME_COMPOSITION, 0, GCS_COMPSTR | GCS_CURSORPOS);
    Frame();
    Grab();
    EXPECT_EQ(box->text, u"k\u00F6\u00E9xy");
    EXPECT_TRUE(box->IsComposing());
    int inside = 0;
    bool first = false;
    bool second = false;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            if (IsCompositionBlue(Px(x, y)))
            {
                if (x >= 44 && x < 60 && y >= 44 && y < 60)
                {
                    ++inside;
                    first = first || x < 52;
                    second = second || x >= 52;
                }
                else
                    ADD_FAILURE() << "composition colour outside its cells at " << x << "," << y;
            }
    EXPECT_GT(inside, 0);
    EXPECT_TRUE(first && second) << "over both characters' cells";
    Keep("editbox_composition");
    m_app->WindowProc(m_window, WM_IME_ENDCOMPOSITION, 0, 0);
    loaded.reset();
}

// The candidate list cloned from the screen's template opens above the box with the selected candidate in the
// template's last row; the spinner beside it shows its value between its buttons.
TEST_F(EditBoxEndToEndTest, ACandidateListOpensBesideTheEditBoxAndASpinnerShowsItsValue)
{
    ASSERT_TRUE(UseEngineImages());
    WriteBlockFont("block");
    std::vector<SSolidBlock> blocks = {{0xFF4060A0u, 16, 20}, {0xFFA06040u, 16, 20}, {0xFF202020u, 76, 24}};
    const std::vector<std::string> images = SolidAnimations(m_folder, blocks);
    ASSERT_EQ(images.size(), 3u);

    SScreenDrawable screen;
    screen.className = "CScreen";
    screen.windowName = "Entries";
    screen.isScreen = true;
    screen.width = 320;
    screen.height = 200;

    // The template: text-box rows 60 wide and 16 high, the selected row last, a vertical slider.
    SListBoxRecord list;
    list.columns = 1;
    list.rows = 2;
    list.templateColumns = 1;
    list.templateRows = 2;
    for (std::int32_t row = 0; row < 2; ++row)
    {
        STextBoxRecord cell;
        cell.font = "block.font";
        cell.textColour = 0xFFFFFFFFu;
        cell.horizontalAlignment = 0;
        cell.backgroundColour = row == 0 ? kCandidateRow : kCandidateSelected;
        list.templates.push_back({0, row, TextBoxDrawable(row == 0 ? "normal" : "selected", 60, 16, cell, 13)});
    }
    list.verticalSlider.x = 60;
    list.verticalSlider.width = 12;
    list.verticalSlider.height = 60;
    list.verticalSliderRecord.flags = 8;
    list.verticalSliderRecord.increase = {0, 48, 12, 12};
    list.verticalSliderRecord.decrease = {0, 0, 12, 12};
    list.verticalSliderRecord.drag = {0, 12, 12, 12};
    SScreenDrawable candidates;
    candidates.className = "CListBox";
    candidates.windowName = "System_IMECandidateTemplate";
    candidates.width = 72;
    candidates.height = 60;
    candidates.flags = 1;
    candidates.ownData = WriteListBoxRecord(list, 13, candidates.windowName);

    SScreenDrawable entry;
    entry.className = "CEditBox";
    entry.windowName = "Name";
    entry.x = 20;
    entry.y = 120;
    entry.width = 120;
    entry.height = 24;
    entry.ownData = WriteEditBoxRecord(EntryRecord(), 13);

    SSpinnerRecord spinnerRecord;
    spinnerRecord.lowest = 0;
    spinnerRecord.highest = 99;
    spinnerRecord.decrease = {0, 2, 16, 20};
    spinnerRecord.edit = {18, 0, 40, 24};
    spinnerRecord.increase = {60, 2, 16, 20};
    spinnerRecord.background = {0, 0, 76, 24};
    spinnerRecord.decreaseRecord.images[1] = images[0];
    spinnerRecord.increaseRecord.images[1] = images[1];
    spinnerRecord.backgroundAnimation = images[2];
    spinnerRecord.editRecord = EntryRecord();
    spinnerRecord.editRecord.horizontalAlignment = 2;
    SScreenDrawable spinner;
    spinner.className = "CSpinner";
    spinner.windowName = "Amount";
    spinner.x = 200;
    spinner.y = 120;
    spinner.width = 76;
    spinner.height = 24;
    spinner.ownData = WriteSpinnerRecord(spinnerRecord, 13, spinner.windowName);

    screen.children = {candidates, entry, spinner};
    const std::vector<std::uint8_t> bytes = WriteScreenFile(screen);
    m_folder.Write("entries.screen", std::string(bytes.begin(), bytes.end()));
    std::unique_ptr<CDrawable> loaded(g_pDrawableFactory->LoadScreenFile("entries.screen", nullptr));
    ASSERT_NE(loaded, nullptr);
    loaded->Create();
    auto* box = dynamic_cast<CEditBox*>(g_pWindowManager->FindDrawable("Name"));
    auto* amount = dynamic_cast<CSpinner*>(g_pWindowManager->FindDrawable("Amount"));
    ASSERT_NE(box, nullptr);
    ASSERT_NE(amount, nullptr);
    ASSERT_NE(box->GetCandidateList(), nullptr) << "cloned from the screen's template";
    box->text = u"Kap";
    box->caretIndex = 3;
    amount->SetValue(42);
    Frame();
    box->SetFocus();
    ASSERT_TRUE(box->IsEditing());

    m_inputMethod.strings[GCS_COMPSTR] = u"ab";
    m_inputMethod.cursor = 2;
    m_app->WindowProc(m_window, WM_IME_STARTCOMPOSITION, 0, 0);
    m_app->WindowProc(m_window, WM_IME_COMPOSITION, 0, GCS_COMPSTR | GCS_CURSORPOS);
    m_inputMethod.candidateBytes = NWin32::CScriptedInputMethod::CandidateList({u"aa", u"ab", u"ac", u"ad"}, 1, 0, 4);
    m_app->WindowProc(m_window, WM_IME_NOTIFY, IMN_OPENCANDIDATE, 1);
    CListBox* shown = box->GetCandidateList();
    ASSERT_TRUE(shown->IsVisible());
    // Four rows of 16 and the slider's 36 of buttons: 64 high, 12 + 16 + 10 wide, above the box.
    EXPECT_EQ(shown->GetRect(), CScreenRect(0, 0, 38, 64));
    EXPECT_EQ(shown->GetPosition(), CScreenPoint(22, 58));
    Frame();
    Frame();
    Grab();
    // The selected candidate is the second row, 16 pixels below the list's top.
    EXPECT_EQ(Px(42, 59), kCandidateRow & 0xFFFFFF);
    EXPECT_EQ(Px(42, 75), kCandidateSelected & 0xFFFFFF);
    EXPECT_EQ(Px(42, 91), kCandidateRow & 0xFFFFFF);
    // The spinner's buttons on either side of its box.
    EXPECT_EQ(Px(205, 130), 0x4060A0u);
    EXPECT_EQ(Px(270, 130), 0xA06040u);
    EXPECT_EQ(amount->GetEditBox()->text, u"42");
    // The background lies behind the buttons and the box, though the file holds it after the buttons.
    EXPECT_EQ(Px(217, 121), 0x202020u);
    EXPECT_EQ(Px(250, 142), 0x202020u);
    Keep("editbox_candidates_spinner");
    m_app->WindowProc(m_window, WM_IME_NOTIFY, IMN_CLOSECANDIDATE, 1);
    m_app->WindowProc(m_window, WM_IME_ENDCOMPOSITION, 0, 0);
    loaded.reset();
}
} // namespace
