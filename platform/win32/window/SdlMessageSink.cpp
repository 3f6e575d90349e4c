/*
 * Shows Windows message boxes through SDL, and hands them to a fallback sink when no usable
 * display exists or SDL fails to show the box. MessageBox takes the button set and default from
 * CStderrMessageSink, adds the Enter and Escape roles, converts the texts to UTF-8 and returns the
 * Windows id of the chosen button. Debug output goes straight to the fallback, which is held by
 * reference and so must outlive this sink.
 */
#include "SdlMessageSink.h"

#include "StderrMessageSink.h"
#include "Text.h"
#include "Win32Window.h"
#include "platform/win32/Messages.h"

#include <SDL.h>

#include <cstring>
#include <string>
#include <vector>

namespace NWin32
{
namespace
{
const char* SdlButtonText(int id)
{
    switch (id)
    {
    case IDOK:
        return "OK";
    case IDCANCEL:
        return "Cancel";
    case IDABORT:
        return "Abort";
    case IDRETRY:
        return "Retry";
    case IDIGNORE:
        return "Ignore";
    case IDYES:
        return "Yes";
    case IDNO:
        return "No";
    }
    return "OK";
}

Uint32 SdlBoxIcon(UINT type)
{
    // The mask keeps the icon bits and drops those for buttons and defaults. SDL has no question
    // icon, so a question shows as information.
    switch (type & 0xF0)
    {
    case MB_ICONERROR:
        return SDL_MESSAGEBOX_ERROR;
    case MB_ICONWARNING:
        return SDL_MESSAGEBOX_WARNING;
    case MB_ICONINFORMATION:
    case MB_ICONQUESTION:
        return SDL_MESSAGEBOX_INFORMATION;
    }
    return 0;
}

// The button that Escape (or closing the box) chooses, as Windows lets a box be dismissed: OK alone, or Cancel
// where the box has one; none for the boxes Windows keeps open until a button is pressed.
int EscapeButton(const std::vector<int>& buttons)
{
    if (buttons.size() == 1)
        return buttons.front();
    for (int id : buttons)
        if (id == IDCANCEL)
            return id;
    // Zero is no button id, so no button gets the Escape role; a Yes/No box ends here.
    return 0;
}
} // namespace

CSdlMessageSink::CSdlMessageSink(IMessageSink& fallback)
    : CSdlMessageSink(
          fallback, [](const SDL_MessageBoxData& data, int& buttonId) { return SDL_ShowMessageBox(&data, &buttonId); },
          &CSdlMessageSink::DisplayShowsBoxes)
{
}

// Takes the box and the display check as functions, so both can be replaced without a real screen.
CSdlMessageSink::CSdlMessageSink(IMessageSink& fallback, ShowBox show, HasDisplay hasDisplay)
    : m_fallback(fallback), m_show(std::move(show)), m_hasDisplay(std::move(hasDisplay))
{
}

bool CSdlMessageSink::DisplayShowsBoxes()
{
    // Video may not be started yet when an early message appears, so it is opened here; if that
    // fails, the fallback takes over.
    if (!SDL_WasInit(SDL_INIT_VIDEO) && !OpenVideoDevice(nullptr))
        return false;
    const char* driver = SDL_GetCurrentVideoDriver();
    // These drivers draw into memory: a box there would wait for a click nobody can give.
    return driver && std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0 &&
           std::strcmp(driver, "evdev") != 0;
}

int CSdlMessageSink::MessageBox(HWND owner, std::string_view text, std::string_view caption, UINT type)
{
    if (!m_hasDisplay())
        return m_fallback.MessageBox(owner, text, caption, type);
    const std::vector<int> ids = CStderrMessageSink::Buttons(type);
    const int enter = CStderrMessageSink::DefaultButton(type);
    const int escape = EscapeButton(ids);
    std::vector<SDL_MessageBoxButtonData> buttons;
    for (int id : ids)
    {
        // One button can hold both roles: a lone OK answers to Enter as well as Escape.
        Uint32 flags = 0;
        if (id == enter)
            flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        if (id == escape)
            flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        buttons.push_back(SDL_MessageBoxButtonData{flags, id, SdlButtonText(id)});
    }
    // The box data keeps only pointers into these strings and the button list, so they must live
    // until the box has closed.
    const std::string title = NText::Cp1252ToUtf8(caption);
    const std::string message = NText::Cp1252ToUtf8(text);
    SDL_MessageBoxData data{};
    data.flags = SdlBoxIcon(type) | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    data.window = SdlWindowFromHwnd(owner);
    data.title = title.c_str();
    data.message = message.c_str();
    data.numbuttons = static_cast<int>(buttons.size());
    data.buttons = buttons.data();
    // Stays at -1 unless a button is reported, which sets a dismissed box apart from a chosen id.
    int chosen = -1;
    if (m_show(data, chosen) < 0)
        return m_fallback.MessageBox(owner, text, caption, type);
    // A box closed without a button answers as Escape would; where Escape has no button, as with
    // Yes/No, the default button is returned so that the caller still gets a valid id.
    if (chosen == -1)
        return escape != 0 ? escape : enter;
    return chosen;
}

void CSdlMessageSink::DebugOutput(std::string_view text)
{
    m_fallback.DebugOutput(text);
}
} // namespace NWin32
