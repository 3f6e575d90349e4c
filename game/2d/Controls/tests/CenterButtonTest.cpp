/*
 * Checks the symbol of a centre button through the calls a recording renderer keeps: which file
 * and place an index stands for, what is drawn and in which order, and what is left after a symbol
 * fails to load. Each test writes the symbol files it needs, loads a button from a record in
 * memory, sets a symbol or a state and compares the recorded lines. A blit reads "BlitRect", then
 * x, y, width and height on the target, then the same four on the source page.
 */
#include "k2d/Src/Messages.h"

#include "CenterButton.h"

#include "ButtonFixture.h"
#include "PartMap.h"

#include <algorithm>
#include <memory>

using namespace NK2dLib;

namespace
{
// The symbol lies on a page of its own, apart from the state pictures, so its blits can be told
// from theirs by the source image alone.
class CenterButtonTest : public ButtonFixture
{
protected:
    void SetUp() override
    {
        // The base comes first: it writes the state pictures and the font that StateRecord names,
        // without which Button has nothing to load.
        ButtonFixture::SetUp();
        m_symbols = WriteSolidPage("symbols", {{"coins", 16, 12, 0xFFE0C000u}}, {.animations = true});
    }
    // The symbol's animation file in the place the table names for the index.
    void WriteSymbol(int index, const std::string& animation)
    {
        // The table's names have backslashes; the file is written under forward slashes, so
        // "scripts\menu\Symbol_Muenzen.anim" becomes "scripts/menu/Symbol_Muenzen.anim".
        std::string file = CCenterButton::SymbolFile(index);
        std::replace(file.begin(), file.end(), '\\', '/');
        WriteFile(file, ReadFile(animation));
    }
    // A 60 x 40 centre button with the state pictures.
    std::unique_ptr<CCenterButton> Button()
    {
        auto button = std::make_unique<CCenterButton>("ZC_Btn_1", nullptr, -1);
        CMemoryChunkStream in(Record(WriteButtonRecord(StateRecord(), 13), 60, 40));
        // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
        // function that returns one.
        EXPECT_TRUE(button->Load(in));
        return button;
    }
    // The blits of the symbol's page.
    static std::vector<std::string> SymbolBlits(const std::vector<std::string>& calls)
    {
        std::vector<std::string> blits;
        // A blit belongs to the latest SourceImage call before it, so the flag is set or cleared
        // at each of those and the blits in between follow it. Blits before the first source image
        // are left out.
        bool symbol = false;
        for (const std::string& call : calls)
        {
            if (call.rfind("SourceImage ", 0) == 0)
                symbol = call == "SourceImage symbols.vyr";
            else if (symbol && call.rfind("BlitRect ", 0) == 0)
                blits.push_back(call);
        }
        return blits;
    }

    SSolidPage m_symbols;
};

TEST_F(CenterButtonTest, TheTableNamesEverySymbolsFileAndPlace)
{
    // The expected rows are written out here and not taken from kSymbols, so a change to the table
    // has to be made in both places.
    const struct
    {
        const char* file;
        std::int32_t x;
        std::int32_t y;
    } rows[] = {
        {"scripts\\menu\\Symbol_Muenzen.anim", 11, 15},       {"scripts\\menu\\Symbol_Geschenk.anim", 15, 8},
        {"scripts\\menu\\Symbol_Frachthandel.anim", 6, 10},   {"scripts\\menu\\Symbol_SymbolPraemie.anim", 5, 5},
        {"scripts\\menu\\Symbol_Gluecksspiel.anim", 8, 7},    {"scripts\\menu\\Symbol_Warenhandel.anim", 11, 2},
        {"scripts\\menu\\Symbol_BeuteAufteilen.anim", 11, 7}, {"scripts\\menu\\Symbol_Doppelpfeil.anim", 15, 12},
        {"scripts\\menu\\Symbol_Haus.anim", 7, 10},           {"scripts\\menu\\Symbol_SchiffRepariern.anim", 15, 14},
        {"scripts\\menu\\Symbol_Quit.anim", 12, 8},           {"scripts\\menu\\Symbol_Chronik.anim", 8, 4},
        {"scripts\\menu\\Symbol_Logbuch.anim", 5, 5},         {"scripts\\menu\\Symbol_TM.anim", 5, 5},
        {"scripts\\menu\\Symbol_Optionen.anim", 15, 10},      {"scripts\\menu\\Symbol_Mensch.anim", 15, 2},
        {"scripts\\menu\\Symbol_Entern.anim", 10, 7},         {"scripts\\menu\\Symbol_Vendralsteckbrief.anim", 14, 9},
        {"scripts\\menu\\Symbol_Kapitulation.anim", 12, 7},   {"scripts\\menu\\Symbol_karibik karte.anim", 12, 12},
        {"scripts\\menu\\Symbol_kartenTeile.anim", 11, 6},    {"scripts\\menu\\Symbol_gemahlin.anim", 13, 9},
        {"scripts\\menu\\Symbol_Gouv.anim", 11, 16},          {"scripts\\menu\\Symbol_Persoenliches.anim", 14, 8},
        {"scripts\\menu\\Symbol_Entern_rot.anim", 10, 7},     {"scripts\\menu\\Symbol_Entern_gruen.anim", 10, 7},
        {"scripts\\menu\\Symbol_NoFlag.anim", 12, 7},         {"scripts\\menu\\Symbol_Statistik.anim", 14, 8},
    };
    // The loop reads rows up to kSymbolCount, so a difference in length has to end the test before
    // it.
    ASSERT_EQ(std::size(rows), static_cast<std::size_t>(CCenterButton::kSymbolCount));
    for (int i = 0; i < CCenterButton::kSymbolCount; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(CCenterButton::SymbolFile(i), rows[i].file);
        EXPECT_EQ(CCenterButton::kSymbols[static_cast<std::size_t>(i)].x, rows[i].x);
        EXPECT_EQ(CCenterButton::kSymbols[static_cast<std::size_t>(i)].y, rows[i].y);
        // Every symbol finds its file, the blank in "karibik karte" included.
        WriteSymbol(i, m_symbols.animations[0]);
        // A new button for each index, so the position read below cannot be left over from the
        // symbol before. All the files hold the same coins picture: what is tested is that each
        // name is found, not what it shows.
        std::unique_ptr<CCenterButton> button = Button();
        EXPECT_TRUE(button->SetSymbol(i));
        EXPECT_EQ(button->GetSymbolPosition(), CScreenPoint(rows[i].x, rows[i].y));
    }
}

TEST_F(CenterButtonTest, TheSymbolIsDrawnAtItsPlaceOverTheStatePicture)
{
    WriteSymbol(0, m_symbols.animations[0]);
    std::unique_ptr<CCenterButton> button = Button();
    EXPECT_EQ(button->GetClassName(), "CCenterButton");
    ASSERT_TRUE(button->SetSymbol(0));
    EXPECT_TRUE(button->IsSymbolShown());
    // No state moves the picture, so the place on the target is just the draw position plus the
    // symbol's place.
    for (int state = 0; state < 6; ++state)
        EXPECT_EQ(button->GetStateOffset(state), CScreenPoint(0, 0));
    // At the draw position (100, 50) + (11, 15), at its own size, after the neutral picture.
    const std::vector<std::string> calls = Draw(*button, 100, 50);
    EXPECT_EQ(SymbolBlits(calls), std::vector<std::string>{"BlitRect 111 65 16 12 0 0 16 12"});
    // Calls are recorded in the order they are made, so the earlier one is painted underneath. The
    // symbol's blit is known to be there from the check above, the state's from the ASSERT below.
    const auto state = std::find(calls.begin(), calls.end(), "BlitRect 100 50 20 10 0 0 20 10");
    const auto symbol = std::find(calls.begin(), calls.end(), "BlitRect 111 65 16 12 0 0 16 12");
    ASSERT_NE(state, calls.end()) << ::testing::PrintToString(calls);
    EXPECT_LT(state, symbol);

    // A position passed in replaces the table's (11, 15): 100 + 3 and 50 + 4 give 103 and 54.
    const CScreenPoint given(3, 4);
    ASSERT_TRUE(button->SetSymbol(0, &given));
    EXPECT_EQ(SymbolBlits(Draw(*button, 100, 50)), std::vector<std::string>{"BlitRect 103 54 16 12 0 0 16 12"});
}

TEST_F(CenterButtonTest, TheSymbolPlaysOnItsOwnAndTheRendererIsSetFirst)
{
    WriteSymbol(0, m_symbols.animations[0]);
    std::unique_ptr<CCenterButton> button = Button();
    ASSERT_TRUE(button->SetSymbol(0));
    // Setting the symbol does not start its animation; the first draw does.
    EXPECT_FALSE(button->GetSymbol()->IsPlaying());
    // Both are set to something other than what the draw should choose, so the calls expected
    // below must come from the draw and cannot be a state that happened to fit.
    m_renderer.SetClipMode(1);
    m_renderer.SetColor(0x80102030u);
    const std::vector<std::string> calls = Draw(*button);
    EXPECT_TRUE(button->GetSymbol()->IsPlaying());
    // Four calls must exist before begin() + 4 may be formed.
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + 4),
              (std::vector<std::string>{"Mode 7", "Color FFFFFFFF", "ClipMode 0", "Mode 7"}))
        << "the drawable's mode, opaque white and the whole target before anything is drawn";
    EXPECT_EQ(m_renderer.ClipMode(), 0);
}

TEST_F(CenterButtonTest, AnIndexOutsideTheTableOrASymbolThatCannotBeHadLeavesNoSymbol)
{
    WriteSymbol(0, m_symbols.animations[0]);
    std::unique_ptr<CCenterButton> button = Button();
    // One below the table, the first past its last index 27, and one far beyond.
    for (std::int32_t index : {-1, 28, 1000})
    {
        SCOPED_TRACE(index);
        // A good symbol is set in each round, so the refused index has something to clear;
        // otherwise the checks would hold even if SetSymbol left the old symbol alone.
        ASSERT_TRUE(button->SetSymbol(0));
        EXPECT_FALSE(button->SetSymbol(index));
        EXPECT_FALSE(button->IsSymbolShown());
        EXPECT_EQ(button->GetSymbol(), nullptr);
        EXPECT_TRUE(SymbolBlits(Draw(*button)).empty());
    }
    // No file for symbol 1.
    EXPECT_FALSE(button->SetSymbol(1));
    EXPECT_FALSE(button->IsSymbolShown());
    EXPECT_TRUE(SymbolBlits(Draw(*button)).empty());
}

// A symbol file naming a part the loaded part maps lack raised the part map's exception out of SetSymbol, and so
// did a part beyond its page and a part whose page file is missing: each ended the program.
TEST_F(CenterButtonTest, ASymbolNamingAPartThePartMapsLackIsNoSymbol)
{
    // Both files are written, so a refusal below comes from the part maps and not from a missing
    // animation file.
    WriteSymbol(0, m_symbols.animations[0]);
    WriteSymbol(1, m_symbols.animations[0]);
    std::unique_ptr<CCenterButton> button = Button();
    // Part maps without the symbol's part, with it at an index its page does not have, and with it on a page
    // file that is not there, which raised the registry's exception.
    // The animation's cell names its part by the name the page's description gives it.
    const char* const cellPart = "symbols.vyr.00000000";
    CPartMap without;
    CPartMap beyond;
    CPartMap missing;
    ASSERT_TRUE(beyond.AddPart(m_symbols.file.c_str(), "coins", 7));
    ASSERT_TRUE(missing.AddPart("missing.page", cellPart, 0));
    for (CPartMap* partMap : {&without, &beyond, &missing})
    {
        // The global is exchanged only around SetSymbol and put back before anything is checked or
        // drawn. EXPECT_NO_THROW catches an exception, so the line that restores it always runs;
        // otherwise later code would be left with a pointer to a local map that is gone.
        CPartMap* const loaded = g_pPartMap;
        g_pPartMap = partMap;
        // Starts as true, so a SetSymbol that throws and assigns nothing fails the check below as
        // well.
        bool shown = true;
        EXPECT_NO_THROW(shown = button->SetSymbol(1));
        g_pPartMap = loaded;
        EXPECT_FALSE(shown);
        EXPECT_FALSE(button->IsSymbolShown());
        EXPECT_TRUE(SymbolBlits(Draw(*button)).empty());
    }
    EXPECT_TRUE(button->SetSymbol(0)) << "with the part maps back the symbol is there";
}

TEST_F(CenterButtonTest, AChangedStateStopsTheOldPictureBeforeTheNewOneIsDrawn)
{
    std::unique_ptr<CCenterButton> button = Button();
    // Entering brings the hover state, and the draw after it starts the hover picture, which the
    // later draw then has to stop.
    Enter(*button);
    Draw(*button);
    EXPECT_TRUE(button->GetImage(CButton::STATE_HOVER).IsPlaying());
    // Set from outside, as the window manager's capture does: nothing has stopped the hover picture yet.
    button->SetState(CButton::STATE_PRESSED);
    const std::vector<std::string> calls = Draw(*button, 100, 50);
    // The pressed picture starts at x = 20 of the states page, after the 20 pixels of the neutral
    // one, hence the source 20 0 20 10; a hover picture still drawn would add a second blit.
    EXPECT_FALSE(button->GetImage(CButton::STATE_HOVER).IsPlaying());
    EXPECT_TRUE(button->GetImage(CButton::STATE_PRESSED).IsPlaying());
    EXPECT_EQ(Only(calls, {"BlitRect"}), std::vector<std::string>{"BlitRect 100 50 20 10 20 0 20 10"})
        << "only the pressed picture";
}
} // namespace
