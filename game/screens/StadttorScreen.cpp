#include "StadttorScreen.h"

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
template <class... A> std::string Name(const char* format, A... arguments)
{
    char name[64];
    std::snprintf(name, sizeof name, format, arguments...);
    return name;
}
} // namespace

CStadttorScreen::CStadttorScreen(int) {}

void CStadttorScreen::Init(CDrawable* parent)
{
    if (!LoadScreen(parent, "STADTTOR_800x600.screen"))
        return;
    if (auto* leave = dynamic_cast<CButton*>(FindControl("S0000_Stadttor_Verlassen")))
        leave->ConnectClicked(leaveSignal.make_slot(), false);
    // The icons' models are only copied.
    for (int ware = 1; ware <= IconBits; ++ware)
        if (CDrawable* model = FindControl(Name("S0000_ST_Produktrion_%02d", ware)))
            model->SetVisible(false);
    for (int nation = 1; nation <= 4; ++nation)
        for (const std::string& flag : {Name("ST_NAT_%i", nation), Name("ST_NAT_%i_%i", nation, nation)})
            if (CDrawable* drawable = FindControl(flag))
                drawable->SetVisible(false);
}

void CStadttorScreen::Close()
{
    // The copies are the screen's children and go with it.
    m_iconCopies.clear();
    ScreenController::Close();
}

void CStadttorScreen::DestroyIcons()
{
    for (CDrawable* copy : m_iconCopies)
        copy->Destroy();
    m_iconCopies.clear();
}

void CStadttorScreen::SetPirateMode(std::int32_t mode)
{
    m_pirateMode = mode == 1 ? 1 : 0;
}

void CStadttorScreen::SetHeading(const std::u16string& text)
{
    ++m_calls.heading;
    m_heading = text;
    ShowScreenText(FindControl("S0000_Stadttor_Ueberschrift"), text);
}

void CStadttorScreen::SetGeneralInfo(const std::u16string& text)
{
    ++m_calls.generalInfo;
    m_generalInfo = text;
    ShowScreenText(FindControl("S0000_Stadttor_Allgemeine_Infos_TxtEx"), text);
}

void CStadttorScreen::SetStandingHeading(const std::u16string& text)
{
    ++m_calls.standingHeading;
    m_standingHeading = text;
    ShowScreenText(FindControl("S0000_Stadttor_Stellung_Ueberschrift"), text);
}

void CStadttorScreen::SetStandingText(const std::u16string& text)
{
    ++m_calls.standingText;
    m_standingText = text;
    ShowScreenText(FindControl("S0000_Stadttor_Stellung_Txt"), text);
}

void CStadttorScreen::SetProductionIcons(const std::vector<std::uint8_t>& bits)
{
    ++m_calls.productionIcons;
    DestroyIcons();
    m_icons.clear();
    CDrawable* screen = GetScreen();
    const char* placeholder =
        m_pirateMode == 1 ? "S0000_ST_Produktrion_Versteck_Effektiv_%02d_PH" : "S0000_ST_Produktrion_Effektiv_%02d_PH";
    for (const std::uint8_t bit : bits)
    {
        if (m_icons.size() == MaxIcons)
            break;
        if (bit >= IconBits)
            continue;
        m_icons.push_back(bit);
        CDrawable* model = FindControl(Name("S0000_ST_Produktrion_%02d", bit + 1));
        CDrawable* place = FindControl(Name(placeholder, static_cast<int>(m_icons.size())));
        if (!screen || !model || !place || !g_pDrawableFactory)
            continue;
        CDrawable* copy = g_pDrawableFactory->CloneDrawable(model->GetClassName(),
                                                            Name("Stadttor_Effektiv_%d", bit + 1), screen, model);
        if (!copy)
            continue;
        copy->SetVisible(true);
        copy->Create();
        // The placeholder may lie deeper in the layout than the screen's own children.
        CScreenPoint at = place->GetPosition();
        if (auto* placeParent = dynamic_cast<CDrawable*>(place->GetParent()); placeParent && placeParent != screen)
        {
            placeParent->LocalToScreen(at);
            at = screen->ScreenToLocal(at);
        }
        copy->SetPositionPt(at);
        m_iconCopies.push_back(copy);
    }
}

void CStadttorScreen::SetConsumptionText(std::uint32_t ware, const std::u16string& text)
{
    if (ware >= WareCount)
        return;
    ++m_calls.consumption;
    m_consumption[ware] = text;
    ShowScreenText(FindControl(Name("S0000_ST_Tagesverbrauch_Txt_%02d", static_cast<int>(ware + 1))), text);
}

void CStadttorScreen::SetNationFlag(std::uint8_t nation)
{
    ++m_calls.nationFlag;
    m_nation = nation;
    for (int n = 1; n <= 4; ++n)
        for (const std::string& flag : {Name("ST_NAT_%i", n), Name("ST_NAT_%i_%i", n, n)})
            if (CDrawable* drawable = FindControl(flag))
                drawable->SetVisible(n == nation + 1);
}
