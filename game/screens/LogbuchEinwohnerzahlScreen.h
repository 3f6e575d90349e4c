#pragma once

#include "ButtonGroup.h"
#include "ScreenController.h"
#include "StormhelmDiagramm.h"

#include <array>
#include <cstdint>
#include <string>

namespace NK2dLib
{
class CButton;
}

// The log book's population page: the nations' line diagram with a name and a population line per nation, a
// headline, a text for too little history, and its two period buttons (0 the last 12 months, 1 since the start of
// the game). It only binds its controls and offers setters; its opener fills it for the chosen period.
class CLogbuchEinwohnerzahlScreen : public ScreenController
{
public:
    static constexpr std::int32_t DiagramWidth = 400;
    static constexpr std::int32_t DiagramHeight = 260;
    static constexpr std::int32_t NationCount = 4;

    explicit CLogbuchEinwohnerzahlScreen(int argument = 1);

    // "scripts/LOGBUCH_EINWOHNERZAHL_800x600.screen" under the parent, with the diagram the layout holds, or else
    // one made on the layout's placeholder (or at the page's top-left corner without one). Nothing is hidden.
    void Init(NK2dLib::CDrawable* parent) override;
    // Forgets the bound controls; the diagram goes with the screen.
    void Close() override;

    // Null without a screen.
    CStormhelmDiagramm* GetDiagram() const { return m_diagram; }
    // The diagram's place on the page; its size is that of the layout's placeholder when there is one.
    const NK2dLib::CScreenRect& GetDiagramRect() const { return m_diagramRect; }
    // Without a signal.
    void SelectPeriod(std::int32_t index);
    // A nation outside 0 to 3, or a line the layout lacks, changes nothing.
    void SetNationName(std::int32_t nation, const std::u16string& text);
    void SetPopulationText(std::int32_t nation, const std::u16string& text);
    void SetHeadline(const std::u16string& text);
    // Nothing when the layout has no such text.
    void ShowNoDataText(bool shown);
    SigC::Connection ConnectPeriodChosen(const SigC::Slot1<void, std::int32_t>& slot);

    // What the opener last set.
    const std::u16string& GetNationName(std::size_t nation) const { return m_names.at(nation); }
    const std::u16string& GetPopulationText(std::size_t nation) const { return m_populations.at(nation); }
    const std::u16string& GetHeadline() const { return m_headlineText; }
    bool IsNoDataTextShown() const { return m_noDataText && m_noDataText->IsVisible(); }
    const ButtonGroup& GetPeriods() const { return m_periods; }

    SigC::Signal1<void, std::int32_t> periodChosen;

private:
    void PlaceDiagram();

    ButtonGroup m_periods;
    std::array<NK2dLib::CDrawable*, NationCount> m_nameLines{};
    std::array<NK2dLib::CDrawable*, NationCount> m_populationLines{};
    NK2dLib::CDrawable* m_headline = nullptr;
    NK2dLib::CDrawable* m_noDataText = nullptr;
    CStormhelmDiagramm* m_diagram = nullptr;
    NK2dLib::CScreenRect m_diagramRect{0, 0, DiagramWidth, DiagramHeight};
    std::array<std::u16string, NationCount> m_names;
    std::array<std::u16string, NationCount> m_populations;
    std::u16string m_headlineText;
};
