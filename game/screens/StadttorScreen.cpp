/*
 * Shows one of two pages that share a layout and differ in headings, standing texts and the points
 * their icons stand on. Init binds the controls by name and turns the layout's placeholders into
 * points of the screen; the setters then count the call, keep the value for the getters and pass
 * it to the control. The production icons are clones of hidden models, made anew for each list and
 * placed by the page selected at that moment, so SelectPage has to come before
 * SetEffectiveProduction.
 */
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
template <class... A> std::string GateName(const char* format, A... arguments)
{
    char name[64];
    std::snprintf(name, sizeof name, format, arguments...);
    return name;
}
} // namespace

CStadttorScreen::CStadttorScreen(int) {}

// The position is relative to the placeholder's parent, while the copies placed with it are direct
// children of the screen. For a deeper placeholder the point therefore goes through global
// coordinates and back into those of the screen.
CScreenPoint CStadttorScreen::PointInScreen(const CDrawable* placeholder) const
{
    CDrawable* screen = GetScreen();
    CScreenPoint at = placeholder->GetPosition();
    // A placeholder may lie deeper in the layout than the screen's own children.
    if (auto* parent = dynamic_cast<CDrawable*>(placeholder->GetParent()); parent && screen && parent != screen)
    {
        parent->LocalToScreen(at);
        at = screen->ScreenToLocal(at);
    }
    return at;
}

void CStadttorScreen::Init(CDrawable* parent)
{
    if (!LoadScreen(parent, "STADTTOR_800x600.screen"))
        return;
    m_titleBox = FindControl("S0000_Stadttor_Ueberschrift");
    m_generalInfoBox = FindControl("S0000_Stadttor_Allgemeine_Infos_TxtEx");
    m_standingTitleBox = FindControl("S0000_Stadttor_Stellung_Ueberschrift");
    m_standingTextBox = FindControl("S0000_Stadttor_Stellung_Txt");
    auto* leave = FindControl<CButton>("S0000_Stadttor_Verlassen");
    m_townHeading = FindControl("S0000_Stadttor_Efektive_Ueberschrift");
    m_hideoutHeading = FindControl("S0000_Stadttor_Versteck_Efektive_Ueberschrift");
    // The button feeds the public signal, so listeners connect to Leave and need not know the
    // control.
    if (leave)
        leave->ConnectClicked(Leave.make_slot(), false);
    // Assigns and tests in one step: a model the layout lacks stays null, and
    // SetEffectiveProduction later skips its ware.
    for (std::size_t ware = 0; ware < kModelCount; ++ware)
        if ((m_models[ware] = FindControl(GateName("S0000_ST_Produktrion_%02d", static_cast<int>(ware + 1)))))
        {
            m_models[ware]->SetVisible(false);
            m_models[ware]->SetTooltipId(kWareTooltips + static_cast<std::uint32_t>(ware));
        }
    // Both pages share one array: the town's points take 0 to 9, the hideout's 10 to 19. A missing
    // placeholder leaves its point unchanged.
    for (std::size_t k = 0; k < kPointsPerPage; ++k)
    {
        const int number = static_cast<int>(k + 1);
        if (const CDrawable* town = FindControl(GateName("S0000_ST_Produktrion_Effektiv_%02d_PH", number)))
            m_points[k] = PointInScreen(town);
        if (const CDrawable* hideout = FindControl(GateName("S0000_ST_Produktrion_Versteck_Effektiv_%02d_PH", number)))
            m_points[kPointsPerPage + k] = PointInScreen(hideout);
        if (const CDrawable* normal = FindControl(GateName("S0000_ST_Produktrion_Normal_%02d_PH", number)))
            m_normalPoints[k] = PointInScreen(normal);
    }
    for (std::size_t ware = 0; ware < kWareCount; ++ware)
    {
        const int number = static_cast<int>(ware + 1);
        m_consumptionBoxes[ware] = FindControl(GateName("S0000_ST_Tagesverbrauch_Txt_%02d", number));
        if (CDrawable* icon = FindControl(GateName("S0000_ST_Tagesverbrauch_Icn_%02i", number)))
            icon->SetTooltipId(kWareTooltips + static_cast<std::uint32_t>(ware));
    }
    for (int nation = 1; nation <= 4; ++nation)
        for (const std::string& flag : {GateName("ST_NAT_%i", nation), GateName("ST_NAT_%i_%i", nation, nation)})
            ShowControl(FindControl(flag), false);
    // Comes after the headings and standing boxes are bound, since it shows and hides them.
    SelectPage(0);
}

void CStadttorScreen::Close()
{
    // The copies are the screen's children and go with it.
    m_copies.clear();
    m_wares.clear();
    // Only the controls are forgotten; the kept texts, the nation, the page and the call counts
    // outlast the close.
    m_titleBox = m_generalInfoBox = m_standingTitleBox = m_standingTextBox = nullptr;
    m_townHeading = m_hideoutHeading = nullptr;
    m_models.fill(nullptr);
    m_consumptionBoxes.fill(nullptr);
    ScreenController::Close();
}

// For replacing the icons while the screen stays open, where the copies must be destroyed one by
// one. Both lists are emptied together because the ware at an index belongs to the copy at the
// same index.
void CStadttorScreen::DestroyCopies()
{
    for (CDrawable* copy : m_copies)
        copy->Destroy();
    m_copies.clear();
    m_wares.clear();
}

void CStadttorScreen::SelectPage(std::int32_t page)
{
    // The page is a factor in the point index, so a value other than 0 or 1 would reach past the
    // twenty points.
    if (page != 0 && page != 1)
        return;
    // Copies already shown keep their places; only the next SetEffectiveProduction uses the new
    // page.
    m_page = page;
    ShowControl(m_townHeading, page == 0);
    ShowControl(m_hideoutHeading, page == 1);
    ShowControl(m_standingTitleBox, page == 0);
    ShowControl(m_standingTextBox, page == 0);
}

void CStadttorScreen::SetTitle(const std::u16string& text)
{
    ++m_calls.heading;
    // Kept apart from the control, so the getter answers even when the layout lacks the box.
    m_title = text;
    ShowScreenText(m_titleBox, text);
}

void CStadttorScreen::SetGeneralInfo(const std::u16string& text)
{
    ++m_calls.generalInfo;
    m_generalInfo = text;
    ShowScreenText(m_generalInfoBox, text);
}

void CStadttorScreen::SetStandingTitle(const std::u16string& text)
{
    ++m_calls.standingHeading;
    m_standingTitle = text;
    ShowScreenText(m_standingTitleBox, text);
}

void CStadttorScreen::SetStandingText(const std::u16string& text)
{
    ++m_calls.standingText;
    m_standingText = text;
    ShowScreenText(m_standingTextBox, text);
}

void CStadttorScreen::SetEffectiveProduction(const std::vector<std::uint8_t>& wares)
{
    ++m_calls.productionIcons;
    // Done before the checks, so the old icons go even when no new ones can be made.
    DestroyCopies();
    CDrawable* screen = GetScreen();
    if (!screen || !g_pDrawableFactory)
        return;
    for (const std::uint8_t ware : wares)
    {
        // The count of copies made is tested, not the position in the list, so skipped wares do
        // not shorten the row.
        if (m_copies.size() == kPointsPerPage)
            break;
        if (ware >= kModelCount || !m_models[ware])
            continue;
        CDrawable* model = m_models[ware];
        // The name carries the ware's number from 1; a ware listed twice gives two copies of the
        // same name.
        CDrawable* copy = g_pDrawableFactory->CloneDrawable(model->GetClassName(),
                                                            GateName("Stadttor_Effektiv_%d", ware + 1), screen, model);
        if (!copy)
            continue;
        copy->SetVisible(true);
        copy->Create();
        // The size before the push is the next free place: the second copy on the hideout page
        // gets point 1 + 10 * 1 = 11.
        copy->SetPositionPt(m_points[m_copies.size() + kPointsPerPage * static_cast<std::size_t>(m_page)]);
        m_copies.push_back(copy);
        m_wares.push_back(ware);
    }
}

void CStadttorScreen::SetConsumptionText(std::uint32_t ware, const std::u16string& text)
{
    // Tested before the counter, so a rejected ware does not count as a call.
    if (ware >= kWareCount)
        return;
    ++m_calls.consumption;
    m_consumption[ware] = text;
    ShowScreenText(m_consumptionBoxes[ware], text);
}

void CStadttorScreen::ShowNation(std::uint8_t nation)
{
    ++m_calls.nationFlag;
    m_nation = nation;
    // The comparison is made in int: 255 becomes 256 and matches no flag instead of wrapping to 0.
    // Nation 0 shows "ST_NAT_1" and "ST_NAT_1_1".
    for (int n = 1; n <= 4; ++n)
        for (const std::string& flag : {GateName("ST_NAT_%i", n), GateName("ST_NAT_%i_%i", n, n)})
            ShowControl(FindControl(flag), n == nation + 1);
}
