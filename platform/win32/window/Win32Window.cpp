/*
 * Gives the Win32 window, message, keyboard, mouse and cursor calls on top of SDL, with an HWND
 * being the SDL_Window pointer itself. All state sits in one SLayer that no lock guards, so
 * callers stay on one thread. SDL events are pumped on demand by calls such as PeekMessageA,
 * GetFocus and GetAsyncKeyState; they update the key, cursor and focus state and append messages
 * to the queue. PeekMessageA hands those messages out and DispatchMessageA passes them to the
 * window's procedure. A class must be registered before a window can be made from it, and video
 * starts with the first call that needs it.
 */
#include "Win32Window.h"

#include "Clock.h"
#include "Imm.h"
#include "LastError.h"
#include "PictureFit.h"
#include "ProgramResources.h"
#include "Text.h"
#include "VirtualKeys.h"
#include "WindowDirectory.h"
#include "platform/win32/Messages.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{
// A registered class. The name is owned here because the stored info has its own name pointer
// cleared on registration.
struct SClass
{
    std::string name;
    WNDCLASSEXA info;
    ATOM atom;
};

// What the layer knows of a window beyond what SDL can tell. The procedure and class style are
// copied from the class at creation.
struct SWindow
{
    WNDPROC proc;
    UINT classStyle;
    DWORD style;
    // Kept here as well, since not every SDL video driver minimises.
    bool minimised = false;
    // Set and cleared by ShowWindow alone, and read by IsWindowMaximised.
    bool maximised = false;
    bool hasRegion = false;
    RECT region = {0, 0, 0, 0};
};

// Key table entry: bit 7 held down, bit 0 toggled (as GetKeyState reports them); bit 1 pressed since the
// last GetAsyncKeyState.
constexpr BYTE kDown = 0x80;
constexpr BYTE kToggled = 0x01;
// Set on each press and cleared when GetAsyncKeyState reads the key. GetKeyboardState masks it
// out, so it never reaches the program's key table.
constexpr BYTE kPressedSince = 0x02;

struct SLayer
{
    bool videoReady = false;
    std::vector<SClass> classes;
    std::map<HWND, SWindow> windows;
    std::deque<MSG> queue;
    // WM_QUIT is a flag and a code rather than a queue entry, so it can be held back until the
    // queue has nothing else that matches.
    bool quitPending = false;
    int quitCode = 0;
    // Indexed by virtual-key code, masked to 0-255. Mouse buttons are kept here too, under
    // VK_LBUTTON and its siblings.
    BYTE keys[256] = {};
    // In screen coordinates; each posted message is stamped with it.
    POINT cursor = {0, 0};
    HWND focus = nullptr;
    // The last window given to SetForegroundWindow, until it is destroyed. SDL's focus events
    // change only the focus above.
    HWND foreground = nullptr;
    // A size set through SetScreenSize, which sets both values or zeroes both, so testing the
    // width alone is enough. 0 means the desktop's size is asked from SDL.
    int screenWidth = 0;
    int screenHeight = 0;
    NWin32::DefWindowProcObserver defObserver = nullptr;
    void* defObserverContext = nullptr;
    int cursorCount = 0;
    // Region handles are just this counter. It starts at 1 because a null HRGN means "no region"
    // to SetWindowRgn.
    std::uintptr_t nextRegion = 1;
    std::map<HRGN, RECT> regions;
    // The text SDL's text input gave for the press of each key whose key message was taken last, in the player's
    // layout; a key pressed through SDL without text has an empty one. The presses whose key messages still wait
    // keep their own texts in order, so two presses of one key between two takes each type their own; the last
    // key pressed waits for its text.
    std::map<UINT, std::u16string> pressTexts;
    // One key press on its way from SDL's key event to the program. It is marked taken when the
    // program removed the key message while the press could still receive its text.
    struct SPressText
    {
        UINT key;
        std::u16string text;
        bool taken;
    };
    std::deque<SPressText> waitingPresses;
    // The virtual key of the last press that has had no text event yet, or -1 when no press is
    // waiting for one.
    int textPending = -1;
};

SLayer& Layer()
{
    static SLayer layer;
    return layer;
}

bool SameName(const std::string& a, const char* b)
{
    // Differing lengths end the comparison early, so the loop can index both strings by the same
    // count. The casts to unsigned char matter: tolower is undefined for negative values, which
    // bytes above 0x7F become where char is signed.
    const std::size_t length = std::char_traits<char>::length(b);
    if (a.size() != length)
        return false;
    for (std::size_t i = 0; i < length; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Icon and cursor handles carry what they stand for, so they need no table: a tag, a system bit and the id.
constexpr std::uintptr_t kCursorTag = 0x5643000000;
constexpr std::uintptr_t kIconTag = 0x5649000000;
constexpr std::uintptr_t kTagMask = 0xFFFF000000;
constexpr std::uintptr_t kSystemBit = 0x10000;

// Id 0x65 with the icon tag gives 0x5649000065; system id 32512 (0x7F00) with the cursor tag gives
// 0x5643017F00. DescribeHandle takes the same fields apart again.
std::uintptr_t ResourceHandle(std::uintptr_t tag, bool system, WORD id)
{
    return tag | (system ? kSystemBit : 0) | id;
}

UINT DescribeHandle(std::uintptr_t value, std::uintptr_t tag, bool* system)
{
    // A handle counts only if no bit lies outside the tag, the system bit and the 16-bit id, and
    // the tag is the expected one, so an icon handle is refused where a cursor is asked for.
    // Refused values give 0 and clear the system flag.
    const bool ours = (value & ~(kTagMask | kSystemBit | 0xFFFF)) == 0 && (value & kTagMask) == tag;
    if (system)
        *system = ours && (value & kSystemBit) != 0;
    return ours ? static_cast<UINT>(value & 0xFFFF) : 0;
}

// A system resource (null instance): only the arrow; else a program resource the program registered.
std::uintptr_t LoadResourceHandle(const char* call, std::uintptr_t tag, HINSTANCE instance, LPCSTR name, bool cursor)
{
    if (!IS_INTRESOURCE(name))
    {
        OutputDebugStringA((std::string(call) + ": resources by name are not provided\n").c_str());
        SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
        return 0;
    }
    const WORD id = static_cast<WORD>(reinterpret_cast<std::uintptr_t>(name));
    if (instance == nullptr)
    {
        if (id != 32512)
        {
            OutputDebugStringA(
                (std::string(call) + ": system resource " + std::to_string(id) + " is not provided\n").c_str());
            SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
            return 0;
        }
        return ResourceHandle(tag, true, id);
    }
    // A program resource has to be listed by id for its own kind, icons and cursors apart, and the
    // instance must be the program's. Otherwise the load fails with the same error as an unknown
    // system resource.
    const NWin32::CProgramResources resources = NWin32::ProgramResources();
    const std::set<UINT>& ids = cursor ? resources.cursors : resources.icons;
    if (!NWin32::IsProgramInstance(instance) || ids.count(id) == 0)
    {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return 0;
    }
    return ResourceHandle(tag, false, id);
}

// Quiet: the reason is SDL's.
// Whether the comma-separated driver list names the driver, in any letter case.
bool ListNamesDriver(const char* list, const std::string& driver)
{
    // Names are gathered up to each comma and compared there. With "x11,offscreen", "x11" is
    // compared at the comma and "offscreen" at the terminating zero, which is handled like a comma
    // so that the last name is not missed. Spaces are not trimmed.
    std::string name;
    for (const char* c = list;; ++c)
    {
        if (*c == ',' || *c == '\0')
        {
            if (SDL_strcasecmp(name.c_str(), driver.c_str()) == 0)
                return true;
            if (*c == '\0')
                return false;
            name.clear();
        }
        else
            name += *c;
    }
}

// Starts SDL's video once and reports whether it is up. Later calls return at once; after a
// failure videoReady stays false, so the next call tries again.
bool StartVideo(std::string* reason)
{
    SLayer& layer = Layer();
    if (!layer.videoReady)
    {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        {
            if (reason)
                *reason = SDL_GetError();
            return false;
        }
        // Where no display answers, SDL falls back on a driver that shows nothing: that is a display only when
        // asked for by name.
        const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
        const char* named = SDL_GetHint(SDL_HINT_VIDEODRIVER);
        if ((driver == "offscreen" || driver == "dummy") && (named == nullptr || !ListNamesDriver(named, driver)))
        {
            // The subsystem did start, so it is shut down again to balance the SDL_InitSubSystem
            // above. ResetWindowLayer only quits it when videoReady was set.
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            if (reason)
                *reason = "no display answered; SDL offers only its " + driver + " driver, which shows nothing";
            return false;
        }
        layer.videoReady = true;
        // The tracked position starts from the real pointer, so GetCursorPos has a sensible answer
        // before the first mouse event.
        int x = 0;
        int y = 0;
        SDL_GetGlobalMouseState(&x, &y);
        layer.cursor = {x, y};
    }
    return true;
}

// StartVideo for callers with no way to pass on a reason: the reason goes to debugger output
// instead.
bool EnsureVideo()
{
    std::string reason;
    if (StartVideo(&reason))
        return true;
    OutputDebugStringA(("Win32 window layer: no video: " + reason + "\n").c_str());
    return false;
}

SDL_Window* Sdl(HWND window)
{
    return reinterpret_cast<SDL_Window*>(window);
}

// Null for a handle the layer does not know, which is how the public calls check their window
// argument. The pointer is into a std::map, so adding other windows leaves it valid; destroying
// this one does not.
const SWindow* Find(HWND window)
{
    SLayer& layer = Layer();
    auto it = layer.windows.find(window);
    return it == layer.windows.end() ? nullptr : &it->second;
}

// Calls the window's procedure directly, bypassing the queue. An unknown or destroyed window gives
// 0. The record is not touched after the call, because the procedure may destroy its own window
// and with it the record.
LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const SWindow* record = Find(window);
    if (!record || !record->proc)
        return 0;
    return record->proc(window, message, wParam, lParam);
}

void Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    SLayer& layer = Layer();
    // The time and pointer position are those of the moment of posting, not of when the program
    // takes the message.
    MSG msg{window, message, wParam, lParam, NWin32::CurrentClock().Milliseconds(), layer.cursor};
    layer.queue.push_back(msg);
}

bool KeyDown(int virtualKey)
{
    return (Layer().keys[virtualKey & 0xFF] & kDown) != 0;
}

void SetKey(int virtualKey, bool down)
{
    BYTE& key = Layer().keys[virtualKey & 0xFF];
    if (down)
    {
        // The toggle flips only on the change from up to down, so auto-repeat does not flip it.
        // From 0x00 a press gives 0x83, a repeat leaves 0x83, the release gives 0x03, and the next
        // press gives 0x82.
        if (!(key & kDown))
            key ^= kToggled;
        key |= kDown | kPressedSince;
    }
    else
        key &= static_cast<BYTE>(~kDown);
}

// Records a key and, for Shift, Ctrl and Alt, the side-independent key as well. Other keys stop at
// the default case after their own entry is set.
void SetModifierKey(int sideKey, bool down)
{
    SetKey(sideKey, down);
    int left = 0;
    int right = 0;
    switch (NWin32::GenericVirtualKey(sideKey))
    {
    case VK_SHIFT:
        left = VK_LSHIFT, right = VK_RSHIFT;
        break;
    case VK_CONTROL:
        left = VK_LCONTROL, right = VK_RCONTROL;
        break;
    case VK_MENU:
        left = VK_LMENU, right = VK_RMENU;
        break;
    default:
        return;
    }
    // The generic key is down while either side is. Releasing left Shift with right Shift still
    // held therefore leaves VK_SHIFT down.
    SetKey(NWin32::GenericVirtualKey(sideKey), KeyDown(left) || KeyDown(right));
}

WPARAM MouseKeyFlags()
{
    WPARAM flags = 0;
    if (KeyDown(VK_LBUTTON))
        flags |= MK_LBUTTON;
    if (KeyDown(VK_RBUTTON))
        flags |= MK_RBUTTON;
    if (KeyDown(VK_MBUTTON))
        flags |= MK_MBUTTON;
    if (KeyDown(VK_SHIFT))
        flags |= MK_SHIFT;
    if (KeyDown(VK_CONTROL))
        flags |= MK_CONTROL;
    return flags;
}

// Null for a window SDL no longer has or one the layer did not create. Events of such windows are
// dropped by the converters.
HWND WindowOfEvent(Uint32 windowId)
{
    SDL_Window* window = SDL_GetWindowFromID(windowId);
    HWND handle = reinterpret_cast<HWND>(window);
    return window && Find(handle) ? handle : nullptr;
}

// Turns a position in the window into a screen position by adding the window's origin. It takes
// raw window pixels, not the picture pixels that the mouse messages carry.
void TrackCursor(HWND window, int x, int y)
{
    int wx = 0;
    int wy = 0;
    SDL_GetWindowPosition(Sdl(window), &wx, &wy);
    Layer().cursor = {wx + x, wy + y};
}

// Turns an SDL key event into a Windows key message. The key table is updated first, then the
// message is built from it, and a press is also entered in waitingPresses so that the text event
// behind it can be matched to it.
void ConvertKey(const SDL_KeyboardEvent& event)
{
    HWND window = WindowOfEvent(event.windowID);
    const NWin32::SWindowsKey key = NWin32::WindowsKeyFromScancode(event.keysym.scancode);
    if (!window || key.virtualKey == 0)
        return;
    const bool down = event.type == SDL_KEYDOWN;
    // Read before the table is updated, since afterwards a first press and a repeat would look the
    // same.
    const bool wasDown = KeyDown(key.virtualKey);
    SetModifierKey(key.virtualKey, down);
    // Alt held (or F10 alone) makes a system key, as Windows reports menu keys.
    const bool alt = KeyDown(VK_MENU);
    // Alt is already marked up when its own release gets here, so the last test is what makes that
    // release a WM_SYSKEYUP.
    const bool system = alt || key.virtualKey == VK_F10 || NWin32::GenericVirtualKey(key.virtualKey) == VK_MENU;
    // The low word is the repeat count, always 1 here, and bits 16-23 are the scan code. For scan
    // code 0x1E without Alt, the first press gives 0x001E0001, a repeat 0x401E0001 and the release
    // 0xC01E0001. Bit 24 marks an extended key and bit 29 a held Alt.
    DWORD lParam = 1u | (static_cast<DWORD>(key.scanCode & 0xFF) << 16);
    if (key.extended)
        lParam |= 1u << 24;
    if (alt)
        lParam |= 1u << 29;
    if (down && (wasDown || event.repeat))
        lParam |= 1u << 30;
    if (!down)
        lParam |= (1u << 30) | (1u << 31);
    const UINT message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    // The message carries VK_SHIFT, VK_CONTROL or VK_MENU, as Windows sends it; the left and right
    // codes show only in the key table.
    const UINT posted = static_cast<UINT>(NWin32::GenericVirtualKey(key.virtualKey));
    if (down)
    {
        // Key messages a program never takes leave their presses here; the oldest go first.
        std::deque<SLayer::SPressText>& waiting = Layer().waitingPresses;
        // A press taken before its text came and followed by none typed nothing more.
        if (!waiting.empty() && waiting.back().taken)
            waiting.pop_back();
        // Bounds the list at 256 presses when the program does not take its key messages.
        if (waiting.size() >= 256)
            waiting.pop_front();
        waiting.push_back({posted, {}, false});
        Layer().textPending = static_cast<int>(posted);
    }
    Post(window, message, static_cast<WPARAM>(posted), static_cast<LPARAM>(lParam));
}

// A key message taken: its press's text becomes the one ToUnicode gives for the key.
void TakePressText(const MSG& message)
{
    if (message.message != WM_KEYDOWN && message.message != WM_SYSKEYDOWN)
        return;
    SLayer& layer = Layer();
    const UINT key = static_cast<UINT>(message.wParam);
    // The oldest untaken press of the key is the one whose message is being taken, because both
    // lists are in the order of the presses. Of two waiting presses of one key, the first take
    // gets the first text and the second take the second.
    for (auto it = layer.waitingPresses.begin(); it != layer.waitingPresses.end(); ++it)
    {
        if (it->key != key || it->taken)
            continue;
        layer.pressTexts[key] = it->text;
        // Only the newest press can still be waiting for its text event. It stays in the list,
        // marked taken, so that ConvertText can complete pressTexts when the text comes; any other
        // press is finished and is removed.
        const bool awaitsText =
            std::next(it) == layer.waitingPresses.end() && layer.textPending == static_cast<int>(key);
        if (awaitsText)
            it->taken = true;
        else
            layer.waitingPresses.erase(it);
        return;
    }
}

void ConvertText(const SDL_TextInputEvent& event)
{
    HWND window = WindowOfEvent(event.windowID);
    if (!window)
        return;
    // The end of a composition brings its result as text: the input method hands it over instead.
    const int pressed = Layer().textPending;
    // Cleared before the input method is asked, so that a composition's result uses up the wait
    // and is not credited to a key. Further text events without a new press still post characters
    // but change no press's text.
    Layer().textPending = -1;
    if (NWin32::ImeTextInput(window, event.text))
        return;
    std::deque<SLayer::SPressText>& waiting = Layer().waitingPresses;
    if (pressed >= 0 && !waiting.empty() && waiting.back().key == static_cast<UINT>(pressed))
    {
        // The press keeps the full UTF-16 text, while the characters posted below are limited to
        // Windows-1252.
        waiting.back().text = NText::Utf8ToUtf16(event.text);
        // Its key message was taken before the text came.
        if (waiting.back().taken)
        {
            Layer().pressTexts[waiting.back().key] = waiting.back().text;
            waiting.pop_back();
        }
    }
    // An ANSI window gets its characters in Windows-1252; what that code page lacks arrives as '?'.
    for (unsigned char c : NText::Utf8ToCp1252(event.text))
        Post(window, WM_CHAR, c, 1);
}

// A window pixel as the pixel of the picture shown there: a device that presents a picture of another size than
// the window shows it fitted between bars, and the program hears of the pixel it drew under the pointer.
POINT PicturePosition(HWND window, int x, int y)
{
    SDL_Window* sdl = Sdl(window);
    // The picture size is attached to the SDL window under kPictureSizeKey. If there is none, if
    // it is empty, or if it equals the window's size, the position passes through unchanged.
    const auto* picture = static_cast<const NWin32::SPictureSize*>(SDL_GetWindowData(sdl, NWin32::kPictureSizeKey));
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(sdl, &width, &height);
    if (!picture || picture->width <= 0 || picture->height <= 0 ||
        (picture->width == width && picture->height == height))
        return POINT{x, y};
    return NWin32::PicturePoint(picture->width, picture->height, width, height, x, y);
}

void ConvertButton(const SDL_MouseButtonEvent& event)
{
    HWND window = WindowOfEvent(event.windowID);
    // Mouse events that SDL makes up from touches are ignored here, and likewise for motion and
    // the wheel.
    if (!window || event.which == SDL_TOUCH_MOUSEID)
        return;
    int virtualKey = 0;
    UINT base = 0;
    switch (event.button)
    {
    case SDL_BUTTON_LEFT:
        virtualKey = VK_LBUTTON, base = WM_LBUTTONDOWN;
        break;
    case SDL_BUTTON_RIGHT:
        virtualKey = VK_RBUTTON, base = WM_RBUTTONDOWN;
        break;
    case SDL_BUTTON_MIDDLE:
        virtualKey = VK_MBUTTON, base = WM_MBUTTONDOWN;
        break;
    default:
        return;
    }
    const bool down = event.type == SDL_MOUSEBUTTONDOWN;
    TrackCursor(window, event.x, event.y);
    // The button's state is set before MouseKeyFlags reads it, so a press message includes its own
    // button and a release message does not.
    SetKey(virtualKey, down);
    // Windows numbers the messages of each button as down, up, double click: 0x201, 0x202 and
    // 0x203 for the left one. A double click replaces the second press, and only for classes with
    // CS_DBLCLKS; a third quick click is an ordinary press.
    UINT message = down ? base : base + 1;
    if (down && event.clicks == 2 && (Find(window)->classStyle & CS_DBLCLKS))
        message = base + 2;
    const POINT at = PicturePosition(window, event.x, event.y);
    Post(window, message, MouseKeyFlags(), MAKELPARAM(at.x, at.y));
}

void ConvertMotion(const SDL_MouseMotionEvent& event)
{
    HWND window = WindowOfEvent(event.windowID);
    if (!window || event.which == SDL_TOUCH_MOUSEID)
        return;
    TrackCursor(window, event.x, event.y);
    const POINT at = PicturePosition(window, event.x, event.y);
    Post(window, WM_MOUSEMOVE, MouseKeyFlags(), MAKELPARAM(at.x, at.y));
}

void ConvertWheel(const SDL_MouseWheelEvent& event)
{
    HWND window = WindowOfEvent(event.windowID);
    if (!window || event.which == SDL_TOUCH_MOUSEID || event.y == 0)
        return;
    int y = event.y;
    // A flipped wheel reports the opposite sign, so it is turned back. One notch is WHEEL_DELTA
    // (120), so two notches away from the user arrive as 240 in the high word.
    if (event.direction == SDL_MOUSEWHEEL_FLIPPED)
        y = -y;
    // The wheel message carries screen coordinates, unlike the other mouse messages.
    const POINT at = Layer().cursor;
    Post(window, WM_MOUSEWHEEL, MAKEWPARAM(static_cast<int>(MouseKeyFlags()), y * WHEEL_DELTA), MAKELPARAM(at.x, at.y));
}

void ConvertWindowEvent(const SDL_WindowEvent& event)
{
    HWND window = WindowOfEvent(event.windowID);
    if (!window)
        return;
    SLayer& layer = Layer();
    // Only a close request becomes a message. Focus and minimise events just update the state that
    // GetFocus and IsIconic report.
    switch (event.event)
    {
    case SDL_WINDOWEVENT_CLOSE:
        Post(window, WM_CLOSE, 0, 0);
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        layer.focus = window;
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        // The focus is cleared only if this window still holds it, since another window may have
        // gained it already.
        if (layer.focus == window)
            layer.focus = nullptr;
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        layer.windows[window].minimised = true;
        break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
        layer.windows[window].minimised = false;
        break;
    default:
        break;
    }
}

// Empties SDL's event queue into the layer. It does nothing until video is up, so the calls that
// pump can be used before any window exists.
void PumpSdlEvents()
{
    if (!Layer().videoReady)
        return;
    SDL_Event event;
    while (SDL_PollEvent(&event))
    {
        switch (event.type)
        {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            ConvertKey(event.key);
            break;
        case SDL_TEXTINPUT:
            ConvertText(event.text);
            break;
        case SDL_TEXTEDITING:
            if (HWND window = WindowOfEvent(event.edit.windowID))
                NWin32::ImeTextEditing(window, event.edit.text, event.edit.start);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            ConvertButton(event.button);
            break;
        case SDL_MOUSEMOTION:
            ConvertMotion(event.motion);
            break;
        case SDL_MOUSEWHEEL:
            ConvertWheel(event.wheel);
            break;
        case SDL_WINDOWEVENT:
            ConvertWindowEvent(event.window);
            break;
        case SDL_QUIT:
            // Ctrl+C or a terminate signal: every window is asked to close, as the window manager's close would.
            for (const auto& entry : Layer().windows)
                Post(entry.first, WM_CLOSE, 0, 0);
            break;
        default:
            break;
        }
    }
}

// The PeekMessageA filter. Handle -1 selects messages without a window, null selects those of
// every window, and a range of 0 to 0 lets every message through.
bool Matches(const MSG& msg, HWND window, UINT filterMin, UINT filterMax)
{
    if (window == reinterpret_cast<HWND>(-1))
    {
        if (msg.hwnd)
            return false;
    }
    else if (window && msg.hwnd != window)
        return false;
    if (filterMin == 0 && filterMax == 0)
        return true;
    return msg.message >= filterMin && msg.message <= filterMax;
}
} // namespace

// Returns 0 for a missing name, a wrong cbSize or a name already registered in any letter case.
// Classes are only added until ResetWindowLayer, so the count gives each a fresh atom: 0xC000,
// 0xC001 and so on.
ATOM RegisterClassExA(const WNDCLASSEXA* windowClass)
{
    if (!windowClass || !windowClass->lpszClassName || windowClass->cbSize != sizeof(WNDCLASSEXA))
        return 0;
    SLayer& layer = Layer();
    for (const SClass& known : layer.classes)
        if (SameName(known.name, windowClass->lpszClassName))
            return 0;
    // Atoms of registered classes live in 0xC000-0xFFFF.
    const ATOM atom = static_cast<ATOM>(0xC000 + layer.classes.size());
    SClass entry{windowClass->lpszClassName, *windowClass, atom};
    // The caller's string may be gone after this call, so the pointer is not kept; the copy in the
    // entry's name is used instead.
    entry.info.lpszClassName = nullptr;
    layer.classes.push_back(entry);
    return atom;
}

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, void* param)
{
    SLayer& layer = Layer();
    if (!className)
        return nullptr;
    const SClass* found = nullptr;
    // The pointer found is into the class vector, which a later registration can reallocate. It is
    // last used before the window procedure first runs, since the procedure may register classes.
    for (const SClass& known : layer.classes)
        if (SameName(known.name, className))
            found = &known;
    if (!found)
    {
        OutputDebugStringA((std::string("CreateWindowExA: unknown window class ") + className + "\n").c_str());
        return nullptr;
    }
    if (style & WS_CHILD)
    {
        OutputDebugStringA("CreateWindowExA: child windows are not provided\n");
        return nullptr;
    }
    if (!EnsureVideo())
        return nullptr;
    if (x == CW_USEDEFAULT)
        x = static_cast<int>(SDL_WINDOWPOS_UNDEFINED), y = static_cast<int>(SDL_WINDOWPOS_UNDEFINED);
    if (width == CW_USEDEFAULT)
        width = 640, height = 480;
    // Every window can carry a Direct3D device, so every window can take an OpenGL context.
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
    // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME together, so both have to be set for a
    // caption; a plain non-zero test would accept a bare border.
    if ((style & WS_CAPTION) != WS_CAPTION)
        flags |= SDL_WINDOW_BORDERLESS;
    if (style & WS_THICKFRAME)
        flags |= SDL_WINDOW_RESIZABLE;
    // The window is made hidden and at least 1 by 1 pixel. It is shown only after its procedure
    // has accepted WM_NCCREATE and WM_CREATE.
    SDL_Window* sdl =
        SDL_CreateWindow(windowName ? windowName : "", x, y, std::max(width, 1), std::max(height, 1), flags);
    if (!sdl)
    {
        OutputDebugStringA((std::string("CreateWindowExA: ") + SDL_GetError() + "\n").c_str());
        return nullptr;
    }
    HWND handle = reinterpret_cast<HWND>(sdl);
    // The record must be in place before the first Send, which finds the procedure through it.
    layer.windows[handle] = SWindow{found->info.lpfnWndProc, found->info.style, style};
    NWin32::PublishWindow(handle, found->name, windowName ? windowName : "");

    // CREATESTRUCTA puts height before width and y before x. The structure lives on this stack
    // frame, so the procedure may use the pointer only while it handles the two messages.
    CREATESTRUCTA create{param,      instance,  menu,   parent, height, width, y, x, static_cast<LONG>(style),
                         windowName, className, exStyle};
    LPARAM createParam = reinterpret_cast<LPARAM>(&create);
    // WM_NCCREATE refuses with 0, WM_CREATE with -1. A refused window goes through DestroyWindow,
    // so its procedure still gets WM_DESTROY and WM_NCDESTROY.
    if (Send(handle, WM_NCCREATE, 0, createParam) == 0 || Send(handle, WM_CREATE, 0, createParam) == -1)
    {
        DestroyWindow(handle);
        return nullptr;
    }
    if (style & WS_VISIBLE)
        ShowWindow(handle, (style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED : SW_SHOW);
    return handle;
}

BOOL DestroyWindow(HWND window)
{
    SLayer& layer = Layer();
    if (!Find(window))
        return FALSE;
    // Both messages go out while the record still exists, since Send drops messages for unknown
    // windows.
    Send(window, WM_DESTROY, 0, 0);
    Send(window, WM_NCDESTROY, 0, 0);
    layer.windows.erase(window);
    NWin32::WithdrawWindow(window);
    if (layer.focus == window)
        layer.focus = nullptr;
    if (layer.foreground == window)
        layer.foreground = nullptr;
    // Done after the two sends, so messages the procedure posted to its own window while closing
    // go too. SDL may give a later window the same address, and leftovers would then reach the
    // wrong window. A pending quit is not in the queue and survives.
    std::erase_if(layer.queue, [window](const MSG& msg) { return msg.hwnd == window; });
    SDL_DestroyWindow(Sdl(window));
    return TRUE;
}

BOOL IsWindow(HWND window)
{
    return Find(window) ? TRUE : FALSE;
}

BOOL ShowWindow(HWND window, int showCommand)
{
    if (!Find(window))
        return FALSE;
    SLayer& layer = Layer();
    SWindow& record = layer.windows[window];
    SDL_Window* sdl = Sdl(window);
    // Read before anything changes, because the result is whether the window was visible earlier,
    // not whether the call succeeded.
    const BOOL wasVisible = (SDL_GetWindowFlags(sdl) & SDL_WINDOW_SHOWN) ? TRUE : FALSE;
    // As on Windows, the commands that activate give the window the keyboard focus.
    bool activates = true;
    switch (showCommand)
    {
    case SW_HIDE:
        SDL_HideWindow(sdl);
        activates = false;
        if (layer.focus == window)
            layer.focus = nullptr;
        break;
    case SW_SHOWMAXIMIZED:
        SDL_ShowWindow(sdl);
        SDL_MaximizeWindow(sdl);
        record.minimised = false;
        record.maximised = true;
        break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
        SDL_ShowWindow(sdl);
        SDL_MinimizeWindow(sdl);
        record.minimised = true;
        record.maximised = false;
        // Of the three minimising commands only SW_SHOWMINIMIZED leaves the window with the focus;
        // the other two take it away if this window had it.
        activates = showCommand == SW_SHOWMINIMIZED;
        if (!activates && layer.focus == window)
            layer.focus = nullptr;
        break;
    case SW_RESTORE:
    case SW_SHOWNORMAL:
    case SW_SHOWDEFAULT:
        SDL_ShowWindow(sdl);
        // The record is asked as well as SDL, because a driver that does not minimise never sets
        // the SDL flag.
        if (record.minimised || (SDL_GetWindowFlags(sdl) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_MAXIMIZED)))
            SDL_RestoreWindow(sdl);
        record.minimised = false;
        record.maximised = false;
        break;
    case SW_SHOWNOACTIVATE:
    case SW_SHOWNA:
        SDL_ShowWindow(sdl);
        activates = false;
        break;
    default:
        SDL_ShowWindow(sdl);
        break;
    }
    if (activates)
        layer.focus = window;
    return wasVisible;
}

BOOL UpdateWindow(HWND window)
{
    // Nothing is ever invalidated: the device draws the whole client area each frame, so there is no
    // paint to send.
    return Find(window) ? TRUE : FALSE;
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL)
{
    if (!Find(window))
        return FALSE;
    SDL_Window* sdl = Sdl(window);
    int oldX = 0, oldY = 0, oldWidth = 0, oldHeight = 0;
    SDL_GetWindowPosition(sdl, &oldX, &oldY);
    SDL_GetWindowSize(sdl, &oldWidth, &oldHeight);
    SDL_SetWindowPosition(sdl, x, y);
    SDL_SetWindowSize(sdl, std::max(width, 1), std::max(height, 1));
    int newWidth = 0, newHeight = 0;
    // The size is read back because SDL may not grant the one asked for, and WM_SIZE reports the
    // actual size. All SDL calls come before the sends, since the procedure may destroy the window
    // while handling WM_MOVE.
    SDL_GetWindowSize(sdl, &newWidth, &newHeight);
    if (oldX != x || oldY != y)
        Send(window, WM_MOVE, 0, MAKELPARAM(x, y));
    if (oldWidth != newWidth || oldHeight != newHeight)
        Send(window, WM_SIZE, 0, MAKELPARAM(newWidth, newHeight));
    return TRUE;
}

BOOL GetClientRect(HWND window, RECT* rect)
{
    if (!Find(window) || !rect)
        return FALSE;
    int width = 0, height = 0;
    SDL_GetWindowSize(Sdl(window), &width, &height);
    *rect = RECT{0, 0, width, height};
    return TRUE;
}

BOOL GetWindowRect(HWND window, RECT* rect)
{
    if (!Find(window) || !rect)
        return FALSE;
    // SDL does not tell the frame of every platform, so the window's rectangle is its client area.
    int x = 0, y = 0, width = 0, height = 0;
    SDL_GetWindowPosition(Sdl(window), &x, &y);
    SDL_GetWindowSize(Sdl(window), &width, &height);
    *rect = RECT{x, y, x + width, y + height};
    return TRUE;
}

BOOL ClientToScreen(HWND window, POINT* point)
{
    if (!Find(window) || !point)
        return FALSE;
    int x = 0, y = 0;
    SDL_GetWindowPosition(Sdl(window), &x, &y);
    point->x += x;
    point->y += y;
    return TRUE;
}

int GetSystemMetrics(int index)
{
    if (index != SM_CXSCREEN && index != SM_CYSCREEN)
    {
        OutputDebugStringA(("GetSystemMetrics: metric " + std::to_string(index) + " is not provided\n").c_str());
        return 0;
    }
    // A size set by SetScreenSize answers without starting video.
    if (Layer().screenWidth > 0)
        return index == SM_CXSCREEN ? Layer().screenWidth : Layer().screenHeight;
    if (!EnsureVideo())
        return 0;
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0)
    {
        OutputDebugStringA((std::string("GetSystemMetrics: ") + SDL_GetError() + "\n").c_str());
        return 0;
    }
    return index == SM_CXSCREEN ? mode.w : mode.h;
}

BOOL IsWindowVisible(HWND window)
{
    if (!Find(window))
        return FALSE;
    return (SDL_GetWindowFlags(Sdl(window)) & SDL_WINDOW_SHOWN) ? TRUE : FALSE;
}

BOOL IsIconic(HWND window)
{
    const SWindow* record = Find(window);
    if (!record)
        return FALSE;
    return (record->minimised || (SDL_GetWindowFlags(Sdl(window)) & SDL_WINDOW_MINIMIZED)) ? TRUE : FALSE;
}

HWND GetFocus()
{
    // Focus changes that SDL has queued are applied first, so the answer is current.
    PumpSdlEvents();
    return Layer().focus;
}

HRGN CreateRectRgn(int left, int top, int right, int bottom)
{
    SLayer& layer = Layer();
    HRGN region = reinterpret_cast<HRGN>(layer.nextRegion++);
    layer.regions[region] = RECT{left, top, right, bottom};
    return region;
}

int SetWindowRgn(HWND window, HRGN region, BOOL)
{
    SLayer& layer = Layer();
    auto window_ = layer.windows.find(window);
    if (window_ == layer.windows.end())
        return 0;
    if (!region)
    {
        window_->second.hasRegion = false;
        return 1;
    }
    auto found = layer.regions.find(region);
    if (found == layer.regions.end())
        return 0;
    // The window owns the region from here on, as on Windows.
    window_->second.hasRegion = true;
    window_->second.region = found->second;
    // The rectangle now lives in the window's record and the handle is spent: using it in a second
    // SetWindowRgn call returns 0.
    layer.regions.erase(found);
    return 1;
}

HKL GetKeyboardLayout(DWORD)
{
    // One layout, US English, in the form Windows gives it (language in both words).
    return reinterpret_cast<HKL>(static_cast<std::uintptr_t>(0x04090409));
}

HWND FindWindowA(LPCSTR className, LPCSTR windowName)
{
    return NWin32::FindPublishedWindow(className, windowName);
}

BOOL SetForegroundWindow(HWND window)
{
    if (!Find(window))
        return FALSE;
    SDL_RaiseWindow(Sdl(window));
    // Kept by the layer itself, so ForegroundWindow reports the request whether or not the window
    // manager raised the window.
    Layer().foreground = window;
    Layer().focus = window;
    return TRUE;
}

HWND SetFocus(HWND window)
{
    SLayer& layer = Layer();
    if (window && !Find(window))
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    // The previous holder is returned, which is null when no window had the focus. A null argument
    // is allowed and takes the focus from every window of the layer.
    HWND previous = layer.focus;
    layer.focus = window;
    return previous;
}

BOOL RegisterHotKey(HWND window, int, UINT, UINT)
{
    if (!Find(window))
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return TRUE;
}

HICON LoadIconA(HINSTANCE instance, LPCSTR name)
{
    return reinterpret_cast<HICON>(LoadResourceHandle("LoadIconA", kIconTag, instance, name, false));
}

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name)
{
    return reinterpret_cast<HCURSOR>(LoadResourceHandle("LoadCursorA", kCursorTag, instance, name, true));
}

HDC BeginPaint(HWND window, PAINTSTRUCT* paint)
{
    if (!Find(window) || !paint)
        return nullptr;
    *paint = PAINTSTRUCT{};
    GetClientRect(window, &paint->rcPaint);
    // The window handle doubles as its device context, and EndPaint checks for that same value.
    // The paint rectangle is the whole client area.
    paint->hdc = reinterpret_cast<HDC>(window);
    return paint->hdc;
}

BOOL EndPaint(HWND window, const PAINTSTRUCT* paint)
{
    return Find(window) && paint && paint->hdc == reinterpret_cast<HDC>(window) ? TRUE : FALSE;
}

// Pumps SDL, then returns the oldest queued message that passes the filter. Without PM_REMOVE the
// message stays queued and its key press does not count as taken.
BOOL PeekMessageA(MSG* message, HWND window, UINT filterMin, UINT filterMax, UINT removeMessage)
{
    SLayer& layer = Layer();
    PumpSdlEvents();
    for (auto it = layer.queue.begin(); it != layer.queue.end(); ++it)
    {
        if (!Matches(*it, window, filterMin, filterMax))
            continue;
        if (message)
            *message = *it;
        if (removeMessage & PM_REMOVE)
        {
            // Has to come before the erase, which would end the life of the message being read.
            TakePressText(*it);
            layer.queue.erase(it);
        }
        return TRUE;
    }
    // The quit message comes once the queue holds nothing else that was asked for.
    if (layer.quitPending && (window == nullptr || window == reinterpret_cast<HWND>(-1)) &&
        ((filterMin == 0 && filterMax == 0) || (filterMin <= WM_QUIT && WM_QUIT <= filterMax)))
    {
        if (message)
            *message =
                MSG{nullptr,     WM_QUIT, static_cast<WPARAM>(layer.quitCode), 0, NWin32::CurrentClock().Milliseconds(),
                    layer.cursor};
        // Without PM_REMOVE the quit stays pending and is reported again by the next call.
        if (removeMessage & PM_REMOVE)
            layer.quitPending = false;
        return TRUE;
    }
    return FALSE;
}

BOOL TranslateMessage(const MSG* message)
{
    if (!message || (message->message != WM_KEYDOWN && message->message != WM_SYSKEYDOWN))
        return FALSE;
    // Printable characters come from SDL's text input, right behind their key. The control characters that
    // Windows also makes from keys are made here, as the next message.
    int character = 0;
    switch (message->wParam)
    {
    case VK_BACK:
        character = 0x08;
        break;
    case VK_TAB:
        character = 0x09;
        break;
    case VK_RETURN:
        character = 0x0D;
        break;
    case VK_ESCAPE:
        character = 0x1B;
        break;
    default:
        break;
    }
    // Only WM_KEYDOWN makes the character, so Return gives 0x0D but Alt+Return, a WM_SYSKEYDOWN,
    // gives none. The result is TRUE for every key press, with or without a character.
    if (character && message->message == WM_KEYDOWN)
    {
        MSG msg{message->hwnd, WM_CHAR, static_cast<WPARAM>(character), message->lParam, message->time, message->pt};
        // Goes to the front of the queue, ahead of anything already waiting, so the character
        // directly follows its key. A program must therefore translate a key message before it
        // takes the next one.
        Layer().queue.push_front(msg);
    }
    return TRUE;
}

LRESULT DispatchMessageA(const MSG* message)
{
    if (!message || !message->hwnd)
        return 0;
    return Send(message->hwnd, message->message, message->wParam, message->lParam);
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A null window is accepted: such a message is found by PeekMessageA with a null or -1 handle,
    // and DispatchMessageA ignores it.
    if (window && !Find(window))
        return FALSE;
    Post(window, message, wParam, lParam);
    return TRUE;
}

void PostQuitMessage(int exitCode)
{
    // A second call before the quit is taken only replaces the exit code; one WM_QUIT is
    // delivered, with the last code.
    Layer().quitPending = true;
    Layer().quitCode = exitCode;
}

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The observer sees each message before it is acted on, so on WM_CLOSE the window still exists
    // when it is called.
    if (SLayer& layer = Layer(); layer.defObserver)
        layer.defObserver(layer.defObserverContext, window, message, wParam, lParam);
    switch (message)
    {
    case WM_NCCREATE:
        // CreateWindowExA takes 0 as a refusal, so a procedure that leaves WM_NCCREATE to this
        // default needs the TRUE for its window to be created.
        return TRUE;
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_SYSKEYDOWN:
        // Alt+F4 (bit 29 is the Alt context) asks the window to close.
        if (wParam == static_cast<WPARAM>(VK_F4) && (lParam & (1 << 29)))
            Post(window, WM_CLOSE, 0, 0);
        return 0;
    default:
        return 0;
    }
}

BOOL GetCursorPos(POINT* point)
{
    if (!point)
        return FALSE;
    // The result is not needed: without video the call still succeeds with the last position the
    // layer holds.
    EnsureVideo();
    PumpSdlEvents();
    *point = Layer().cursor;
    return TRUE;
}

SHORT GetKeyState(int virtualKey)
{
    // Unlike GetAsyncKeyState this does not pump SDL, so it reports the keys as the last pump left
    // them. A held key sets the top bit, which makes the SHORT negative.
    const BYTE key = Layer().keys[virtualKey & 0xFF];
    return static_cast<SHORT>(((key & kDown) ? 0x8000 : 0) | (key & kToggled));
}

BOOL GetKeyboardState(BYTE* keyState)
{
    if (!keyState)
        return FALSE;
    PumpSdlEvents();
    for (int i = 0; i < 256; ++i)
        keyState[i] = Layer().keys[i] & (kDown | kToggled);
    return TRUE;
}

SHORT GetAsyncKeyState(int virtualKey)
{
    PumpSdlEvents();
    BYTE& key = Layer().keys[virtualKey & 0xFF];
    const SHORT state = static_cast<SHORT>(((key & kDown) ? 0x8000 : 0) | ((key & kPressedSince) ? 1 : 0));
    // Reading uses up the mark, so a press and release between two calls is reported once, by the
    // low bit.
    key &= static_cast<BYTE>(~kPressedSince);
    return state;
}

int ShowCursor(BOOL show)
{
    SLayer& layer = Layer();
    // A counter as on Windows: it starts at 0 and the cursor shows while it is not negative, so
    // two hides need two shows.
    layer.cursorCount += show ? 1 : -1;
    if (layer.videoReady)
        SDL_ShowCursor(layer.cursorCount >= 0 ? SDL_ENABLE : SDL_DISABLE);
    return layer.cursorCount;
}

BOOL SetCursorPos(int x, int y)
{
    if (!EnsureVideo())
        return FALSE;
    // Drivers without a pointer (the offscreen one) cannot warp; the layer's position moves all the same.
    SDL_WarpMouseGlobal(x, y);
    Layer().cursor = {x, y};
    return TRUE;
}

// The way back from PicturePosition: a pixel of the picture to the window point over it.
POINT NWin32::WindowPointOverPicture(HWND window, int x, int y)
{
    SDL_Window* sdl = Find(window) ? Sdl(window) : nullptr;
    const auto* size = static_cast<const SPictureSize*>(sdl ? SDL_GetWindowData(sdl, kPictureSizeKey) : nullptr);
    if (!size || size->width <= 0 || size->height <= 0)
        return POINT{x, y};
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(sdl, &width, &height);
    const RECT shown = FitPicture(size->width, size->height, width, height);
    // Aims at the middle of the picture pixel, hence 2x + 1 over twice the width. With a 640-wide
    // picture shown 1280 wide from the left edge, x = 10 gives 21 * 1280 / 1280 = 21, inside the
    // window pixels 20 and 21 that it covers.
    return POINT{shown.left + (2 * x + 1) * (shown.right - shown.left) / (2 * size->width),
                 shown.top + (2 * y + 1) * (shown.bottom - shown.top) / (2 * size->height)};
}

SDL_Window* NWin32::SdlWindowFromHwnd(HWND window)
{
    return Find(window) ? Sdl(window) : nullptr;
}

HWND NWin32::HwndFromSdlWindow(SDL_Window* window)
{
    HWND handle = reinterpret_cast<HWND>(window);
    return Find(handle) ? handle : nullptr;
}

void NWin32::SetDefWindowProcObserver(DefWindowProcObserver observer, void* context)
{
    Layer().defObserver = observer;
    Layer().defObserverContext = context;
}

RECT NWin32::WindowRegion(HWND window, bool* present)
{
    const SWindow* record = Find(window);
    const bool has = record && record->hasRegion;
    if (present)
        *present = has;
    return has ? record->region : RECT{0, 0, 0, 0};
}

UINT NWin32::CursorResource(HCURSOR cursor, bool* system)
{
    return DescribeHandle(reinterpret_cast<std::uintptr_t>(cursor), kCursorTag, system);
}

UINT NWin32::IconResource(HICON icon, bool* system)
{
    return DescribeHandle(reinterpret_cast<std::uintptr_t>(icon), kIconTag, system);
}

// Finds a class by name in any letter case. The copied info has a null lpszClassName, since the
// registration does not keep that pointer.
bool NWin32::FindWindowClass(LPCSTR className, WNDCLASSEXA* info)
{
    if (!className)
        return false;
    for (const SClass& known : Layer().classes)
        if (SameName(known.name, className))
        {
            if (info)
                *info = known.info;
            return true;
        }
    return false;
}

bool NWin32::IsWindowMaximised(HWND window)
{
    const SWindow* record = Find(window);
    return record && record->maximised;
}

HWND NWin32::ForegroundWindow()
{
    return Layer().foreground;
}

void NWin32::SetScreenSize(int width, int height)
{
    // If either value is not positive, both become 0, which returns GetSystemMetrics to the
    // desktop's size.
    Layer().screenWidth = width > 0 && height > 0 ? width : 0;
    Layer().screenHeight = width > 0 && height > 0 ? height : 0;
}

bool NWin32::KeyPressText(UINT virtualKey, std::u16string& text)
{
    // False means that no press of the key has been taken yet; true with an empty text means that
    // the last press taken typed nothing, or that its text has not come yet.
    const auto found = Layer().pressTexts.find(virtualKey & 0xFF);
    if (found == Layer().pressTexts.end())
        return false;
    text = found->second;
    return true;
}

bool NWin32::OpenVideoDevice(std::string* reason)
{
    return StartVideo(reason);
}

// Puts the layer back to its initial state, registered classes and observer included. Unlike
// DestroyWindow it sends the window procedures nothing.
void NWin32::ResetWindowLayer()
{
    SLayer& layer = Layer();
    while (!layer.windows.empty())
    {
        HWND window = layer.windows.begin()->first;
        layer.windows.erase(layer.windows.begin());
        NWin32::WithdrawWindow(window);
        SDL_DestroyWindow(Sdl(window));
    }
    if (layer.videoReady)
    {
        SDL_Event event;
        // Events still queued in SDL are thrown away, so they cannot turn up after video is
        // started again.
        while (SDL_PollEvent(&event))
        {
        }
        // Balances the one successful start in StartVideo, after the last window is gone.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    layer = SLayer();
    NWin32::ResetInputMethod();
}
