#pragma once

// The game widgets' recording fixture with the debugger lines kept, for the drawables that say what they miss.

#include "DebugLines.h"
#include "GameWidgetFixture.h"
#include "MessageSink.h"

class WidgetLinesFixture : public GameWidgetFixture
{
protected:
    void SetUp() override
    {
        GameWidgetFixture::SetUp();
        NWin32::SetMessageSink(&m_lines);
    }
    void TearDown() override
    {
        GameWidgetFixture::TearDown();
        NWin32::SetMessageSink(nullptr);
    }
    CDebugLines m_lines;
};
