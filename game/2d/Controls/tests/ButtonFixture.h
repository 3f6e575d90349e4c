#pragma once

// The game's buttons without a device: the widget fixture with a small bitmap font (ascent 12, descent -4) whose
// measured runs are 8 pixels a character, a page of three solid state pictures with their animations, and the
// mouse messages the window manager sends; the debugger lines are kept.

#include "k2d/Src/Messages.h"

#include "Button.h"
#include "ControlRecords.h"
#include "ControlResources.h"
#include "FontWriter.h"
#include "GameWidgetFixture.h"
#include "K2dFileWriter.h"
#include "MessageSink.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

// Keeps the debugger lines.
class CDebugLineSink : public NWin32::IMessageSink
{
public:
    int MessageBox(HWND, std::string_view, std::string_view, UINT) override { return 1; }
    void DebugOutput(std::string_view text) override { lines += text; }
    std::string lines;
};

class ButtonFixture : public GameWidgetFixture
{
protected:
    static constexpr std::uint32_t kNeutral = 0xFFC00000u;
    static constexpr std::uint32_t kPressed = 0xFF00C000u;
    static constexpr std::uint32_t kHover = 0xFF0000C0u;

    void SetUp() override
    {
        GameWidgetFixture::SetUp();
        m_states = WriteSolidPage(
            "states", {{"neutral", 20, 10, kNeutral}, {"pressed", 20, 10, kPressed}, {"hover", 20, 10, kHover}},
            {.animations = true});
        WriteBlockFontFiles("fonts/small", 8, 16, 0xFFFFFFFFu);
        CK2dFileWriter font;
        font.U32(632).String("fonts\\small.vyr").String("fonts\\small.fnt").I32(0).I32(8).I32(16);
        font.U16(0).I32(12).I32(-4);
        WriteFile("small.font", font.Bytes());
        m_renderer.measureAdvance = 8;
        NWin32::SetMessageSink(&m_sink);
    }
    void TearDown() override
    {
        NWin32::SetMessageSink(nullptr);
        GameWidgetFixture::TearDown();
    }

    // A button record with the three state pictures (neutral, pressed, hover) and the small font.
    SButtonRecord StateRecord() const
    {
        SButtonRecord record;
        record.font = "small.font";
        record.images[1] = m_states.animations[0];
        record.images[2] = m_states.animations[1];
        record.images[3] = m_states.animations[2];
        return record;
    }
    static NK2dLib::CResourceRef Font() { return NK2dLib::AcquireSharedFont("small.font"); }

public:
    // The messages of the window manager, delivered through the drawable's handler.
    static void Enter(NK2dLib::CDrawable& drawable)
    {
        NK2dLib::CMouseMessage message(NK2dLib::MSG_MOUSEENTER, 0, 10, 5, 0, 0, 0, 1);
        drawable.HandleMessage(message);
    }
    static void Leave(NK2dLib::CDrawable& drawable)
    {
        NK2dLib::CMouseMessage message(NK2dLib::MSG_MOUSELEAVE, 0, 10, 5, 0, 0, 0, 0);
        drawable.HandleMessage(message);
    }
    static void Press(NK2dLib::CDrawable& drawable)
    {
        NK2dLib::CMouseMessage message(NK2dLib::MSG_BUTTONDOWN, 1, 10, 5, 0, 0, 0, 1);
        drawable.HandleMessage(message);
    }
    // The left button released, over the drawable or not.
    static void Release(NK2dLib::CDrawable& drawable, bool over = true)
    {
        NK2dLib::CMouseMessage message(NK2dLib::MSG_BUTTONUP, 1, 10, 5, 0, 0, 0, over ? 1 : 0);
        drawable.HandleMessage(message);
    }

protected:
    // The text runs drawn (measuring left out): "x y colour" of the pen and the colour of each.
    static std::vector<std::string> TextRuns(const std::vector<std::string>& calls) { return RecordedTextRuns(calls); }

    SSolidPage m_states;
    CDebugLineSink m_sink;
};
