/*
 * Binds the controls of the population page and passes texts from its opener on to them. Init
 * finds the controls by name, and must run before a setter can show anything; the text setters
 * keep their value in a member first, so the getters answer even where a control is absent. A
 * choice of period runs from the button group's selection signal through a lambda to periodChosen.
 * Close drops the pointers before the base class closes the screen.
 */
#include "LogbuchEinwohnerzahlScreen.h"

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "Button.h"
#include "Drawable.h"
#include "DrawableFactory.h"
#include "LibraryGlobals.h"
#include "ScreenText.h"

#include <cstdio>
#include <string>

using namespace NK2dLib;

namespace
{
constexpr const char* kDiagramName = "S0000_LB_Einwohnerzahl_Diagramm";

// The format needs exactly one int conversion; a name is cut at 95 characters.
std::string PageLine(const char* format, int n)
{
    char name[96];
    std::snprintf(name, sizeof name, format, n);
    return name;
}
} // namespace

CLogbuchEinwohnerzahlScreen::CLogbuchEinwohnerzahlScreen(int) {}

void CLogbuchEinwohnerzahlScreen::Init(CDrawable* parent)
{
    if (!LoadScreen(parent, "scripts/LOGBUCH_EINWOHNERZAHL_800x600.screen"))
        return;
    for (int i = 0; i < NationCount; ++i)
    {
        // The layout counts the names from 1 and the population texts from 0: nation 0 has
        // "Nation_01_Name" but "Einwohner_Txt_00".
        m_nameLines[static_cast<std::size_t>(i)] =
            FindControl(PageLine("S0000_LB_Einwohnerzahl_Nation_%02d_Name", i + 1));
        m_populationLines[static_cast<std::size_t>(i)] =
            FindControl(PageLine("S0000_LB_Einwohnerzahl_Einwohner_Txt_%02d", i));
    }
    PlaceDiagram();
    m_headline = FindControl("S0000_LB_Einwohnerzahl_Ueberschrift");
    m_noDataText = FindControl("S0000_LB_Einwohnerzahl_Keine_Daten_Txt");
    // The order fixes the index that periodChosen carries, so the 12 months button has to come
    // first.
    for (const char* name : {"S0000_LB_Einwohnerzahl_12Monate_Btn", "S0000_LB_Einwohnerzahl_Spielbeginn_Btn"})
        m_periods.AddButton(FindControl<CButton>(name));
    m_periods.selectionChanged.connect(
        [this](std::int32_t index)
        {
            if (index >= 0)
                periodChosen.emit(index);
        });
}

void CLogbuchEinwohnerzahlScreen::PlaceDiagram()
{
    // A layout holds the diagram itself, or only a placeholder whose parent becomes the diagram's, so that it
    // moves with the page.
    if (auto* held = FindControl<CStormhelmDiagramm>(kDiagramName))
    {
        m_diagram = held;
        m_diagramRect = held->GetRect();
        return;
    }
    // Without a placeholder the diagram lies at 0, 0 of the page in the default 400 by 260 of
    // m_diagramRect.
    CDrawable* under = GetScreen();
    CScreenPoint position(0, 0);
    if (CDrawable* place = FindControl("S0000_Logbuch_Einwohnerzahl_Diagramm_PH"))
    {
        m_diagramRect = place->GetRect();
        position = place->GetPosition();
        // The placeholder's position is taken over unchanged, which fits because the diagram gets
        // the same parent.
        if (auto* owner = dynamic_cast<CDrawable*>(place->GetParent()))
            under = owner;
    }
    m_diagram = dynamic_cast<CStormhelmDiagramm*>(
        g_pDrawableFactory ? g_pDrawableFactory->CreateDrawable("CStormhelmDiagramm", kDiagramName, under) : nullptr);
    // No factory, or a drawable of another class, leaves the page without a diagram.
    if (!m_diagram)
        return;
    m_diagram->SetPosition(position.x, position.y);
    m_diagram->SetSize(m_diagramRect.Width(), m_diagramRect.Height());
    m_diagram->Create();
}

void CLogbuchEinwohnerzahlScreen::Close()
{
    // The names, populations and headline stay stored, so their getters still answer after
    // closing.
    m_periods.Clear();
    m_nameLines.fill(nullptr);
    m_populationLines.fill(nullptr);
    m_headline = m_noDataText = nullptr;
    m_diagram = nullptr;
    ScreenController::Close();
}

void CLogbuchEinwohnerzahlScreen::SelectPeriod(std::int32_t index)
{
    // With two buttons, -1 and 2 are dropped and the selection stays.
    if (index >= 0 && index < m_periods.GetCount())
        m_periods.Select(index);
}

void CLogbuchEinwohnerzahlScreen::SetNationName(std::int32_t nation, const std::u16string& text)
{
    if (nation < 0 || nation >= NationCount)
        return;
    // Stored before it is shown, so the text is kept even when the line is null.
    m_names[static_cast<std::size_t>(nation)] = text;
    ShowScreenText(m_nameLines[static_cast<std::size_t>(nation)], text);
}

void CLogbuchEinwohnerzahlScreen::SetPopulationText(std::int32_t nation, const std::u16string& text)
{
    if (nation < 0 || nation >= NationCount)
        return;
    m_populations[static_cast<std::size_t>(nation)] = text;
    ShowScreenText(m_populationLines[static_cast<std::size_t>(nation)], text);
}

void CLogbuchEinwohnerzahlScreen::SetHeadline(const std::u16string& text)
{
    m_headlineText = text;
    ShowScreenText(m_headline, text);
}

void CLogbuchEinwohnerzahlScreen::ShowNoDataText(bool shown)
{
    if (m_noDataText && m_noDataText->IsVisible() != shown)
        m_noDataText->SetVisible(shown);
}

SigC::Connection CLogbuchEinwohnerzahlScreen::ConnectPeriodChosen(const SigC::Slot1<void, std::int32_t>& slot)
{
    return periodChosen.connect(slot);
}
