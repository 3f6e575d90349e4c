/*
 * Fills a dialog from a loaded layout whose hidden controls also serve as templates. Init wires
 * the six choice buttons and hides them together with the templates, flags and ship pictures. The
 * setters then keep what they are given, note their call in m_order and show it, and SetShips
 * clones one column of controls for each ship. Those clones are tracked in m_rows and destroyed by
 * hand before a new list, on Close and in the destructor. A click passes through Choose to
 * choiceSignal as a number.
 */
#include "PrepareSeabattleScreen.h"

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "Button.h"
#include "Drawable.h"
#include "DrawableFactory.h"
#include "LibraryGlobals.h"
#include "Schiff.h"
#include "ScreenText.h"
#include "TextFormatting.h"

#include <cstdio>

namespace
{
// Builds a control name from one or two numbers. A format with a single placeholder ignores b, so
// "PR_NAT_%i" with 3 gives "PR_NAT_3". The result is cut at 63 characters.
std::string PrepareName(const char* format, int a, int b = 0)
{
    char name[64];
    std::snprintf(name, sizeof name, format, a, b);
    return name;
}

// The six choice buttons, by the modes that show them.
struct SPrepareButton
{
    const char* name;
    // The number emitted on a click. Both attack buttons send 0, so a listener can't tell them
    // apart.
    std::int32_t choice;
    std::int32_t mode;
};
constexpr SPrepareButton kPrepareButtons[] = {
    {"PR_Angreifen", 0, 0}, {"PR_Gruessen", 2, 0}, {"PR_Weitersegeln", 3, 0},
    {"PR_Angreifen2", 0, 1}, {"PR_Fluechten", 1, 1}, {"PR_Ok", 4, 2},
};
} // namespace

CPrepareSeabattleScreen::CPrepareSeabattleScreen(int) {}

CPrepareSeabattleScreen::~CPrepareSeabattleScreen()
{
    // After Close this finds m_rows empty and does nothing.
    DestroyRows();
}

void CPrepareSeabattleScreen::Init(NK2dLib::CDrawable* parent)
{
    if (!LoadScreen(parent, "prepare_seabattle_800x600.screen"))
        return;
    for (const SPrepareButton& b : kPrepareButtons)
        if (auto* button = FindControl<NK2dLib::CButton>(b.name))
        {
            // The choice is bound into the slot, so one handler serves all six buttons.
            button->ConnectClicked(sigc::bind(SigC::slot(*this, &CPrepareSeabattleScreen::Choose), b.choice), false);
            button->SetVisible(false);
        }
    for (const char* name : {"PR_Besatzung_Icn", "PR_Kanonen", "PR_MatrosenCnt", "PR_KanonenCnt"})
        if (NK2dLib::CDrawable* drawable = FindControl(name))
            drawable->SetVisible(false);
    // Each flag consists of two controls, for example "PR_NAT_2" and "PR_NAT_2_2", which are
    // hidden and shown together.
    for (int k = 1; k <= 5; ++k)
        for (const std::string& name : {PrepareName("PR_NAT_%i", k), PrepareName("PR_NAT_%i_%i", k, k)})
            if (NK2dLib::CDrawable* flag = FindControl(name))
                flag->SetVisible(false);
    for (int type = 1; type <= 14; ++type)
        if (NK2dLib::CDrawable* picture = FindControl(PrepareName("PR_SchiffsTyp_%02i", type)))
            picture->SetVisible(false);
}

void CPrepareSeabattleScreen::Close()
{
    // The clones go first, before the base class closes the screen they were made for.
    DestroyRows();
    ScreenController::Close();
}

void CPrepareSeabattleScreen::DestroyRows()
{
    // A row holds plain pointers, so freeing it would leave its drawables on the screen; each one
    // has to be destroyed explicitly. Null entries come from clones that could not be made.
    for (const std::unique_ptr<PrepareShipRow>& row : m_rows)
        for (NK2dLib::CDrawable* drawable :
             {row->picture, row->cannonIcon, row->crewIcon, row->cannonCount, row->sailorCount, row->typeName})
            if (drawable)
                drawable->Destroy();
    m_rows.clear();
}

SigC::Connection CPrepareSeabattleScreen::ConnectChoice(const SigC::Slot1<void, std::int32_t>& slot)
{
    return choiceSignal.connect(slot);
}

void CPrepareSeabattleScreen::SetMode(std::int32_t mode)
{
    m_mode = mode;
    // The setters only append here, so filling the dialog twice lists the names twice.
    m_order.emplace_back("mode");
    for (const SPrepareButton& b : kPrepareButtons)
        if (NK2dLib::CDrawable* button = FindControl(b.name))
            button->SetVisible(b.mode == mode);
}

NK2dLib::CDrawable* CPrepareSeabattleScreen::CloneTemplate(std::int32_t column, const std::string& templateName,
                                                          std::int32_t x)
{
    NK2dLib::CDrawable* model = FindControl(templateName);
    NK2dLib::CDrawable* screen = GetScreen();
    if (!model || !screen || !NK2dLib::g_pDrawableFactory)
        return nullptr;
    // The template's name becomes part of the format, so it must not contain a percent sign.
    // "PR_Kanonen" in column 2 gives "PR_Kanonen_2".
    NK2dLib::CDrawable* clone = NK2dLib::g_pDrawableFactory->CloneDrawable(
        model->GetClassName(), PrepareName((templateName + "_%i").c_str(), column), screen, model);
    if (!clone)
        return nullptr;
    clone->Create();
    const NK2dLib::CScreenRect& rect = clone->GetRect();
    // Half the width is rounded down: a clone 41 wide centred on 100 starts at 80.
    clone->SetPosition(x - (rect.right - rect.left) / 2, model->GetPosition().y);
    clone->SetVisible(true);
    return clone;
}

void CPrepareSeabattleScreen::SetShips(const std::vector<CSchiff*>& ships)
{
    m_order.emplace_back("ships");
    // The old columns go before the early return, so an empty list clears them; the flags then
    // stay as they were.
    DestroyRows();
    // Copies the pointers only; nothing here deletes the ships.
    m_ships = ships;
    NK2dLib::CDrawable* screen = GetScreen();
    if (ships.empty() || !screen)
        return;
    const NK2dLib::CScreenRect& area = screen->GetRect();
    // Whole pixels only: a screen 800 wide with three ships gives columns of 266 with centres at
    // 133, 399 and 665, and the last two pixels stay unused.
    const std::int32_t column = (area.right - area.left) / static_cast<std::int32_t>(ships.size());
    const auto width = [](const NK2dLib::CDrawable* d) { return d->GetRect().right - d->GetRect().left; };
    for (std::size_t i = 0; i < ships.size(); ++i)
    {
        const CSchiff* ship = ships[i];
        const auto index = static_cast<std::int32_t>(i);
        const std::int32_t x = column * index + column / 2;
        auto row = std::make_unique<PrepareShipRow>();
        // A null ship still gets its column, with type 0 and zero cannons and crew.
        const std::uint32_t type = ship ? ship->type : 0;
        row->typeName = CloneTemplate(index, "PR_ShipType_Tmpl", x);
        std::u16string text;
        FormatShipTypeName(text, type);
        ShowScreenText(row->typeName, text);
        // Types count from 0 but the pictures from 1: type 0 uses "PR_SchiffsTyp_01".
        row->picture = CloneTemplate(index, PrepareName("PR_SchiffsTyp_%02i", static_cast<int>(type + 1)), x);
        // The icons end on the column's centre, the counts begin there.
        row->cannonIcon = CloneTemplate(index, "PR_Kanonen", x);
        row->crewIcon = CloneTemplate(index, "PR_Besatzung_Icn", x);
        // CloneTemplate has centred them, so only x is corrected: an icon 30 wide at centre 133
        // moves to 103.
        for (NK2dLib::CDrawable* icon : {row->cannonIcon, row->crewIcon})
            if (icon)
                icon->SetPosition(x - width(icon), icon->GetPosition().y);
        row->cannonCount = CloneTemplate(index, "PR_KanonenCnt", x);
        row->sailorCount = CloneTemplate(index, "PR_MatrosenCnt", x);
        for (NK2dLib::CDrawable* count : {row->cannonCount, row->sailorCount})
            if (count)
                count->SetPosition(x, count->GetPosition().y);
        FormatText6666(text, ship ? ship->cannons : 0);
        ShowScreenText(row->cannonCount, text);
        FormatText6664(text, ship ? ship->crew : 0);
        ShowScreenText(row->sailorCount, text);
        // Stored even if some clones are null, so row i belongs to ship i.
        m_rows.push_back(std::move(row));
    }
    // The first ship alone decides the flag. Nation 2 shows the controls numbered 3, while 255,
    // used for a null ship, matches none of 0 to 4.
    const std::uint8_t nation = ships.front() ? ships.front()->GetNation() : 255;
    for (int k = 1; k <= 5; ++k)
        for (const std::string& name : {PrepareName("PR_NAT_%i", k), PrepareName("PR_NAT_%i_%i", k, k)})
            if (NK2dLib::CDrawable* flag = FindControl(name))
                flag->SetVisible(nation == k - 1);
}

void CPrepareSeabattleScreen::SetText(const std::u16string& text)
{
    m_text = text;
    m_order.emplace_back("text");
    ShowScreenText(FindControl("PR_Text"), text);
}

void CPrepareSeabattleScreen::SetAttacker(const std::u16string& name)
{
    m_attacker = name;
    m_order.emplace_back("attacker");
    ShowScreenText(FindControl("PR_Angreifer"), name);
}

void CPrepareSeabattleScreen::SetRatio(const std::u16string& line)
{
    m_ratio = line;
    m_order.emplace_back("ratio");
    ShowScreenText(FindControl("PR_Verhaeltnis"), line);
}
