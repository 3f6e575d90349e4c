#pragma once

#include "ScreenPoint.h"
#include "k2d/Src/Object.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace NK2dLib
{
// One run of the mark-up vocabulary's text.
struct CTextRun
{
    std::int32_t values[3] = {0, 0, 0};
    std::u16string text;
    std::string face;
    std::int32_t more[3] = {0, 0, 0};
};

// The library's holder of an HTML-like mark-up vocabulary (paragraphs and a base font with size, colour and
// face). A start-up singleton: its tables are filled once and nothing parses against them; the extended
// text box renders a mark-up language of its own.
class CTextparser : public CObject
{
public:
    CTextparser();
    ~CTextparser() override;

    const std::string& GetClassName() const override;

    const std::map<std::int32_t, std::u16string>& GetTags() const { return m_tags; }
    const std::map<std::int32_t, std::u16string>& GetAttributes() const { return m_attributes; }
    const std::vector<CTextRun>& GetRuns() const { return m_runs; }
    const std::string& GetFace() const { return m_face; }
    const CScreenPoint& GetPen() const { return m_pen; }
    std::int32_t GetCurrentValue() const { return m_currentValue; }

private:
    std::map<std::int32_t, std::u16string> m_tags;
    std::map<std::int32_t, std::u16string> m_attributes;
    std::vector<CTextRun> m_runs;
    std::string m_face;
    CScreenPoint m_pen;
    std::int32_t m_currentValue = -1;
};
} // namespace NK2dLib
