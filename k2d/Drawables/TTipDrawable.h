#pragma once

#include "Drawable.h"

#include <cstdint>
#include <string>

namespace NK2dLib
{
// Base of the drawables that show tooltips: the window manager fills in the text, asks for a layout, places
// it (above the mouse while it follows the mouse) and draws it last.
class CTTipDrawable : public CDrawable
{
public:
    static constexpr std::uint32_t kRecordSize = 24;

    CTTipDrawable(const std::string& name, CObject* parent, std::int32_t definitionId);
    ~CTTipDrawable() override;

    bool LoadProperties(const char* iniFile) override;
    // The common part, then the "TTIPDWB" record with the follow-mouse flag.
    bool Load(CChunkStream& stream) override;
    bool Save(CChunkStream& stream) override;
    void ResetProperties() override;

    void SetText(const std::u16string& text) { m_text = text; }
    const std::u16string& GetText() const { return m_text; }
    // Sizes the tooltip to its text; the base keeps its size.
    virtual void UpdateLayout();
    bool GetFollowMouse() const { return m_followMouse; }
    void SetFollowMouse(bool follow) { m_followMouse = follow; }

private:
    std::u16string m_text;
    bool m_followMouse = true;
};

// The time the mouse rests on a drawable before its tooltip shows, handed to the window manager.
void SetTooltipDelay(std::uint32_t milliseconds);
} // namespace NK2dLib
