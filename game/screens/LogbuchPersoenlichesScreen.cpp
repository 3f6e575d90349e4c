/*
 * Fills a log-book page with one trader's name, rank, wife, counters, relations to the four
 * nations and the five most populous towns. SetTrader stores the trader's index and Init loads the
 * layout; both end in Refresh, which writes nothing until a trader and a screen are there. Refresh
 * reads the world's records afresh and writes them through SetField and SetWrappedField, which
 * find controls by name. The page keeps no copy of the figures, so a later change in the world
 * shows only after another Refresh.
 */
#include "LogbuchPersoenlichesScreen.h"

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "Drawable.h"
#include "EngineRenderers.h"
#include "Font.h"
#include "GameSetup.h"
#include "Haendler.h"
#include "HaendlerStatistik.h"
#include "LibraryGlobals.h"
#include "NPC.h"
#include "Namensregister.h"
#include "Nation.h"
#include "ScreenText.h"
#include "Stadt.h"
#include "TextBox.h"
#include "TextBoxEx.h"
#include "TextFormatting.h"
#include "TextTable.h"
#include "UPReport.h"
#include "World.h"

#include <cstdio>
#include <vector>

using namespace NK2dLib;

namespace
{
constexpr std::uint8_t kNations = 4;
constexpr std::uint8_t kPersonalReports = 20;

// Widens byte by byte, which is right for the digits and separators passed here but does not
// decode UTF-8. The step through unsigned char keeps bytes above 127 from being sign-extended.
std::u16string Wide(const char* text)
{
    std::u16string wide;
    for (const char* c = text; *c; ++c)
        wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(*c)));
    return wide;
}

// Joins the values with a slash between them: {3, 10} gives "3 / 10", a single value stands alone.
std::u16string Numbers(std::initializer_list<std::int32_t> values)
{
    std::string text;
    for (std::int32_t value : values)
        text += (text.empty() ? "" : " / ") + std::to_string(value);
    return Wide(text.c_str());
}

// A negative index means the name has no number and is returned unformatted. Otherwise
// "LP_Nation_Kriege_%02i" with 2 gives "LP_Nation_Kriege_02"; results over 95 characters are cut.
std::string ControlName(const char* format, std::int32_t index)
{
    if (index < 0)
        return format;
    char name[96];
    std::snprintf(name, sizeof name, format, static_cast<int>(index));
    return name;
}

std::u16string Name(std::uint32_t kind, std::uint32_t number)
{
    std::u16string name;
    CNamensregister::Get().GetName(kind, number, name);
    return name;
}
} // namespace

CLogbuchPersoenlichesScreen::CLogbuchPersoenlichesScreen(int) {}

void CLogbuchPersoenlichesScreen::Init(CDrawable* parent)
{
    if (LoadScreen(parent, "logbuch_persoenliches_800x600.screen"))
        Refresh();
}

void CLogbuchPersoenlichesScreen::Close()
{
    // Forgetting the trader first makes any later Refresh stop at its guard until SetTrader is
    // called again.
    m_trader = NoTrader;
    ScreenController::Close();
}

void CLogbuchPersoenlichesScreen::SetTrader(std::int32_t trader)
{
    // The range is checked before the cast, which would otherwise wrap 65536 to trader 0. A
    // rejected index leaves the former trader and the fields as they were.
    if (trader < 0 || trader >= World::GetHaendlerCount() || !World::GetHaendler(static_cast<std::uint16_t>(trader)))
        return;
    m_trader = trader;
    Refresh();
}

void CLogbuchPersoenlichesScreen::SetField(const char* format, const std::u16string& text, bool shown,
                                           std::int32_t index)
{
    CDrawable* control = FindControl(ControlName(format, index));
    if (!control)
        return;
    ShowScreenText(control, text);
    ShowControl(control, shown);
}

void CLogbuchPersoenlichesScreen::SetWrappedField(const char* format, const std::u16string& text, bool shown,
                                                  std::int32_t index)
{
    auto* box = FindControl<CTextBoxEx>(ControlName(format, index));
    if (!box)
        return;
    box->SetText(text);
    box->UpdateLayout();
    ShowControl(box, shown);
}

// Needs a valid m_trader, since the record is dereferenced unchecked; Refresh tests it just before
// the call.
void CLogbuchPersoenlichesScreen::ShowName()
{
    const CHaendler& trader = *World::GetHaendler(static_cast<std::uint16_t>(m_trader));
    std::u16string name = Name(0, trader.firstName) + u" " + Name(1, trader.familyName);
    auto* box = FindControl<CTextBox>("LP_Name");
    if (!box)
        return;
    CFont* font = box->GetFont();
    // Without a font or renderer the width can't be measured and the name stays on one line. A
    // name wider than the box gets a single break, and the parts are not measured again.
    if (font && g_pRenderer2D && font->GetTextWidth(g_pRenderer2D, name.c_str()) > box->GetRect().Width())
    {
        std::u16string first;
        std::u16string rest;
        SplitFirstWord(name, first, rest);
        name = first + u"\n" + rest;
    }
    box->SetText(name);
}

void CLogbuchPersoenlichesScreen::ShowTowns()
{
    std::vector<std::uint8_t> candidates;
    // The 32-bit counter can reach a count of 256, where an 8-bit one would wrap to 0 and loop on.
    for (std::uint32_t town = 0; town < World::GetTownCount(); ++town)
        if (World::GetStadt(static_cast<std::uint8_t>(town)))
            candidates.push_back(static_cast<std::uint8_t>(town));
    // Each pass takes the largest remaining town and erases it, keeping the others in index order.
    // Populations 500, 900, 900 for towns 0, 1, 2 come out as 2, 1, 0.
    for (std::int32_t row = 1; row <= 5; ++row)
    {
        // With fewer than five towns these stay empty, so the spare rows are blanked instead of
        // keeping old text.
        std::u16string name;
        std::u16string inhabitants;
        if (!candidates.empty())
        {
            // Of equal towns the last in the list: the higher index comes first.
            std::size_t best = 0;
            for (std::size_t i = 1; i < candidates.size(); ++i)
                if (World::GetStadt(candidates[i])->population >= World::GetStadt(candidates[best])->population)
                    best = i;
            const std::uint8_t town = candidates[best];
            candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(best));
            GetNameText(name, town);
            inhabitants = Wide(std::to_string(World::GetStadt(town)->population).c_str());
        }
        SetField("LP_GroessteStadt_%02i", name, true, row);
        SetField("LP_GroessteStadt_Einwohner_%02i", inhabitants, true, row);
    }
}

void CLogbuchPersoenlichesScreen::Refresh()
{
    if (m_trader == NoTrader || !GetScreen())
        return;
    const CHaendler* record = World::GetHaendler(static_cast<std::uint16_t>(m_trader));
    if (!record)
        return;
    const CHaendler& trader = *record;
    ShowName();

    // The rank serves both as a number in the name register and as an offset from the first
    // reputation text.
    const std::uint8_t rank = trader.GetRank();
    SetField("LP_Rang", Name(12, rank), true);
    SetField("LP_Ruf", NTextTable::Get(ReputationTexts + rank), true);

    std::u16string wife = u"-";
    // The spouse index is checked against the table size before the lookup; if no person results,
    // the dash stays.
    const CNPC* person =
        trader.HasWife() && trader.spouse < World::GetNPCTableSize() ? World::GetNPC(trader.spouse) : nullptr;
    if (person)
    {
        std::u16string first;
        if (person->GetFlagBit2())
            first = NTextTable::Get(UnnamedWifeText);
        else
            GetNameText(first, person->firstName);
        wife = NTextTable::Format(WifeText, Name(8, person->familyName), first);
    }
    SetField("LP_Ehefrau", wife, true);
    SetField("LP_Missionen", Numbers({trader.cappedCounter, trader.cappedCounterLimit}), true);
    SetField("LP_Versenkt", Numbers({trader.attacksOnOthers, trader.attacksOnKind2, trader.attacksOnKind0}), true);
    // Counts the report slots that hold a report on this trader; empty slots are skipped.
    std::int32_t reports = 0;
    for (std::uint8_t i = 0; i < kPersonalReports; ++i)
        if (const CUPReport* report = World::GetUPReport(i); report && report->trader == m_trader)
            ++reports;
    SetField("LP_VendralWesch", Numbers({trader.attacksOnBuccaneers, reports}), true);
    const CHaendlerStatistik* statistics = trader.GetStatistics();
    // A trader without a statistics record shows 0 towns taken.
    SetField("LP_Annektionen", Numbers({statistics ? statistics->townsTaken : 0, GameSetupTable::Chosen().targetTowns}),
             true);

    for (std::uint8_t n = 0; n < kNations; ++n)
    {
        // Nations count from 0 but the controls from 1, so nation 0 goes to "LP_Verhaeltnis_01".
        SetField("LP_Verhaeltnis_%02i", NTextTable::Get(RelationTexts + trader.GetReputationLevel(n)), true, n + 1);
        std::u16string wars;
        std::u16string letters;
        // If the nation has no record, its war list stays empty, while the letters of marque, read
        // from the trader, are still listed.
        const CNation* nation = World::GetNation(n);
        for (std::uint8_t m = 0; m < kNations; ++m)
        {
            if (nation && nation->IsAtWarWith(m))
                wars += NTextTable::Get(NationTexts + m) + u" ";
            if (trader.HasLetterOfMarque(n, m))
                letters += NTextTable::Get(NationTexts + m) + u" ";
        }
        SetWrappedField("LP_Nation_Kriege_%02i", wars, true, n + 1);
        SetWrappedField("LP_Nation_Kaper_%02i", letters, true, n + 1);
    }
    ShowTowns();
}
