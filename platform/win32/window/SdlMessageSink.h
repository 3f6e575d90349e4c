#pragma once

#include "MessageSink.h"

#include <SDL_messagebox.h>

#include <functional>

namespace NWin32
{
// The windowed program's message boxes: a modal SDL message box over the owner's window, with the buttons,
// default button and icon of the box's type, where a display shows it. Without one (no video device, or a
// driver that draws nowhere, as the offscreen one), or when SDL cannot show the box, the box goes to the sink it
// was made over; debugger output always does.
class CSdlMessageSink : public IMessageSink
{
public:
    // SDL_ShowMessageBox's form: 0 with the chosen button's id (-1 when the box was closed without one), or a
    // negative value when no box could be shown.
    using ShowBox = std::function<int(const SDL_MessageBoxData& data, int& buttonId)>;
    // Whether a display can show a box now.
    using HasDisplay = std::function<bool()>;

    explicit CSdlMessageSink(IMessageSink& fallback);
    // For tests: the box and the display check in place of SDL's.
    CSdlMessageSink(IMessageSink& fallback, ShowBox show, HasDisplay hasDisplay);

    int MessageBox(HWND owner, std::string_view text, std::string_view caption, UINT type) override;
    void DebugOutput(std::string_view text) override;

    // SDL's video is up (or starts now) on a driver that shows windows to someone.
    static bool DisplayShowsBoxes();

private:
    IMessageSink& m_fallback;
    ShowBox m_show;
    HasDisplay m_hasDisplay;
};
} // namespace NWin32
