#include "LogbuchEinwohnerzahlScreen.h"

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "Button.h"
#include "Drawable.h"
#include "DrawableFactory.h"
#include "LibraryGlobals.h"
#include "ScreenText.h"
#include "WindowManager.h"

#include <string>

using namespace NK2dLib;

namespace
{
constexpr const char* kDiagramName = "S0000_Logbuch_Einwohnerzahl_Diagramm";
}

CLogbuchEinwohnerzahlScreen::CLogbuchEinwohnerzahlScreen(int) {}

void CLogbuchEinwohnerzahlScreen::Init(CDrawable* parent)
{
    if (!LoadScreen(parent, "Logbuch_Einwohnerzahl_800x600.screen"))
        return;
    if (auto* months = FindControl<CButton>("S0000_Logbuch_Einwohnerzahl_Monate_Btn"))
        months->ConnectClicked([this] { PressView(0); }, false);
    if (auto* years = FindControl<CButton>("S0000_Logbuch_Einwohnerzahl_Jahre_Btn"))
        years->ConnectClicked([this] { PressView(1); }, false);
    // The placeholder's parent is the diagram's, so that it moves with the page.
    CDrawable* under = GetScreen();
    if (CDrawable* place = FindControl("S0000_Logbuch_Einwohnerzahl_Diagramm_PH"))
    {
        m_diagramRect = place->GetRect();
        m_diagramPosition = place->GetPosition();
        if (auto* owner = dynamic_cast<CDrawable*>(place->GetParent()))
            under = owner;
    }
    // A layout may hold the diagram itself; the lookup is quiet, as most hold only the placeholder.
    m_diagram = dynamic_cast<CStormhelmDiagramm*>(g_pWindowManager->FindDrawable(kDiagramName));
    if (m_diagram)
    {
        m_diagramRect = m_diagram->GetRect();
        return;
    }
    m_diagram = dynamic_cast<CStormhelmDiagramm*>(
        g_pDrawableFactory->CreateDrawable("CStormhelmDiagramm", kDiagramName, under));
    if (!m_diagram)
        return;
    m_diagram->SetPosition(m_diagramPosition.x, m_diagramPosition.y);
    m_diagram->SetSize(m_diagramRect.Width(), m_diagramRect.Height());
    m_diagram->Create();
}

void CLogbuchEinwohnerzahlScreen::Close()
{
    m_diagram = nullptr;
    ScreenController::Close();
}

void CLogbuchEinwohnerzahlScreen::SetLegend(std::size_t nation, const std::u16string& name, const std::u16string& value)
{
    if (nation >= m_legendNames.size())
        return;
    m_legendNames[nation] = name;
    m_legendValues[nation] = value;
    const std::string number = std::to_string(nation + 1);
    ShowScreenText(FindControl("S0000_Logbuch_Einwohnerzahl_Nation_" + number + "_Txt"), name);
    ShowScreenText(FindControl("S0000_Logbuch_Einwohnerzahl_Wert_" + number + "_Txt"), value);
}

void CLogbuchEinwohnerzahlScreen::SetCaption(const std::u16string& text)
{
    m_caption = text;
    ShowScreenText(FindControl("S0000_Logbuch_Einwohnerzahl_Ueberschrift"), text);
}

void CLogbuchEinwohnerzahlScreen::ShowNoDataNote(bool shown)
{
    m_noData = shown;
    if (CDrawable* note = FindControl("S0000_Logbuch_Einwohnerzahl_KeineDaten_Txt"))
        note->SetVisible(shown);
}
