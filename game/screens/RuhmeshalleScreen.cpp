/*
 * Fills a ten-row table of the best games once, while the screen is being built. Init binds four
 * text boxes per row by name, blanks them, then copies the hall's entries into them in the order
 * the hall keeps them. The highlight index is shared with the hall: Init frames that row through
 * MarkRow and then resets the index to -1. Leaving goes through OnBack, which sets the next menu
 * and then signals that the screen is closed.
 */
#include "RuhmeshalleScreen.h"

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "Button.h"
#include "CInGameController.h"
#include "Font.h"
#include "HallOfFame.h"
#include "MenuNavigator.h"
#include "EngineRenderers.h"
#include "TextBox.h"
#include "TextFormatting.h"
#include "TextIds.h"

#include <cstdio>
#include <string>

namespace
{
std::string RowName(const char* pattern, std::int32_t row)
{
    char name[48];
    std::snprintf(name, sizeof name, pattern, row);
    return name;
}

std::u16string ScoreNumber(std::int32_t value)
{
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

void SetBoxText(NK2dLib::CTextBox* box, const std::u16string& text)
{
    if (box)
        box->SetText(text);
}

// Without a font nothing can be measured, so the answer is false and the name stays unabbreviated.
bool WiderThanBox(const NK2dLib::CTextBox& box, const std::u16string& text)
{
    NK2dLib::CFont* font = box.GetFont();
    return font && font->GetTextWidth(NK2dLib::g_pRenderer2D, text.c_str()) > box.GetRect().Width();
}
} // namespace

void CRuhmeshalleScreen::Init(NK2dLib::CDrawable* parent)
{
    if (!LoadScreen(parent, "RUHMESHALLE_800x600.screen"))
        return;
    for (std::int32_t row = 1; row <= 10; ++row)
    {
        // Layout names count from 1 and the array from 0: row 1 looks up "RH_Name_Tmpl_01" and is
        // kept in rows[0].
        HallOfFameRow& bound = rows[static_cast<std::size_t>(row - 1)];
        bound.name = FindControl<NK2dLib::CTextBox>(RowName("RH_Name_Tmpl_%02i", row));
        bound.points = FindControl<NK2dLib::CTextBox>(RowName("RH_Punkte_Tmpl_%02i", row));
        bound.annexations = FindControl<NK2dLib::CTextBox>(RowName("RH_Annek_Tmpl_%02i", row));
        bound.ships = FindControl<NK2dLib::CTextBox>(RowName("RH_Schiffe_Tmpl_%02i", row));
        for (NK2dLib::CTextBox* box : {bound.name, bound.points, bound.annexations, bound.ships})
            SetBoxText(box, u"");
    }
    if (auto* back = FindControl<NK2dLib::CButton>("RH_Zurueck"))
    {
        back->ConnectClicked(SigC::slot(*this, &CRuhmeshalleScreen::OnBack), false);
        CInGameController* controller = CInGameController::Get();
        // During a running game the button takes the main menu text; otherwise it keeps the
        // layout's caption.
        if (MenuNavigator* navigator = controller ? controller->GetMenuNavigator() : nullptr;
            navigator && navigator->IsInGame())
        {
            std::u16string caption;
            GetPlainText(NTextIds::MainMenuCaption, caption);
            back->SetText(caption);
        }
    }

    HallOfFame& hall = HallOfFame::Get();
    const auto& entries = hall.GetEntries();
    const std::int32_t bestAnnexations = hall.IndexOfMaxValueA();
    const std::int32_t bestShips = hall.IndexOfMaxValueB();
    // Only the low 24 bits are kept, because each row gets its own alpha below. The colour is read
    // before the loop changes the first row's.
    const std::uint32_t pointsColour = rows[0].points ? rows[0].points->GetEffectColor() & 0x00FFFFFFu : 0u;
    for (std::size_t k = 0; k < entries.size() && k < rows.size(); ++k)
    {
        const HallOfFameEntry& entry = entries[k];
        HallOfFameRow& row = rows[k];
        if (row.name)
        {
            std::u16string name = entry.name;
            if (WiderThanBox(*row.name, name))
                AbbreviateFirstName(name);
            row.name->SetText(name);
        }
        if (row.points)
        {
            row.points->SetText(ScoreNumber(entry.score));
            // Opacity falls by 20 a row: k = 0 gives 240, k = 9 gives 240 - 180 = 60. With ten
            // rows at most the unsigned subtraction cannot wrap.
            const std::uint32_t alpha = 0xF0u - 0x14u * static_cast<std::uint32_t>(k);
            row.points->SetEffectColor(alpha << 24 | pointsColour);
        }
        if (row.annexations)
        {
            row.annexations->SetText(ScoreNumber(entry.valueA));
            if (static_cast<std::int32_t>(k) == bestAnnexations)
                row.annexations->SetTextColor(BestAnnexationColour);
        }
        if (row.ships)
        {
            row.ships->SetText(ScoreNumber(entry.valueB));
            if (static_cast<std::int32_t>(k) == bestShips)
                row.ships->SetTextColor(BestShipColour);
        }
    }
    if (hall.GetHighlight() != -1)
        MarkRow(hall.GetHighlight());
    // Cleared even when MarkRow refused the index, so that the next opening does not frame an old
    // entry again.
    hall.SetHighlight(-1);
}

void CRuhmeshalleScreen::MarkRow(std::int32_t row)
{
    // A row has to exist on the screen and also hold an entry: with three entries, row 3 is
    // refused although its boxes exist.
    if (row < 0 || row >= static_cast<std::int32_t>(rows.size()) ||
        static_cast<std::size_t>(row) >= HallOfFame::Get().GetEntries().size())
        return;
    const HallOfFameRow& marked = rows[static_cast<std::size_t>(row)];
    for (NK2dLib::CTextBox* box : {marked.name, marked.points, marked.annexations, marked.ships})
        if (box)
            box->SetBackgroundColor(AddedLastFrame);
}

void CRuhmeshalleScreen::OnBack()
{
    // The next menu is set first, so it is already in place when the closed signal goes out.
    if (CInGameController* controller = CInGameController::Get(); controller && controller->GetMenuNavigator())
        controller->GetMenuNavigator()->SetNextMenu(1);
    EmitClosed();
}
