#pragma once

#include "ScreenController.h"
#include "StormhelmDiagramm.h"

#include <array>
#include <cstdint>
#include <string>

// The log book's population page: the nations' line diagram with a legend line per nation, a caption, a note for
// too little history, and its two view buttons (0 the last months, 1 the years).
class CLogbuchEinwohnerzahlScreen : public ScreenController
{
public:
    static constexpr std::int32_t DiagramWidth = 400;
    static constexpr std::int32_t DiagramHeight = 260;

    explicit CLogbuchEinwohnerzahlScreen(int argument = 1);

    // "Logbuch_Einwohnerzahl_800x600.screen" under the parent, with the diagram the layout holds, or else one made
    // on the layout's placeholder (or at the page's top-left corner without one).
    void Init(NK2dLib::CDrawable* parent) override;
    // The diagram goes with the screen.
    void Close() override;

    // Null without a screen.
    CStormhelmDiagramm* GetDiagram() const { return m_diagram; }
    // The diagram's place on the page; its size is that of the layout's placeholder when there is one.
    const NK2dLib::CScreenRect& GetDiagramRect() const { return m_diagramRect; }
    void SetLegend(std::size_t nation, const std::u16string& name, const std::u16string& value);
    const std::u16string& GetLegendName(std::size_t nation) const { return m_legendNames.at(nation); }
    const std::u16string& GetLegendValue(std::size_t nation) const { return m_legendValues.at(nation); }
    void SetCaption(const std::u16string& text);
    const std::u16string& GetCaption() const { return m_caption; }
    void ShowNoDataNote(bool shown);
    bool IsNoDataNoteShown() const { return m_noData; }

    void PressView(std::int32_t view) { viewSignal.emit(view); }
    SigC::Signal1<void, std::int32_t> viewSignal;

private:
    CStormhelmDiagramm* m_diagram = nullptr;
    NK2dLib::CScreenRect m_diagramRect{0, 0, DiagramWidth, DiagramHeight};
    NK2dLib::CScreenPoint m_diagramPosition{0, 0};
    std::array<std::u16string, 4> m_legendNames;
    std::array<std::u16string, 4> m_legendValues;
    std::u16string m_caption;
    bool m_noData = false;
};
