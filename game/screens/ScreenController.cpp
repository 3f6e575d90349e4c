/*
 * Carries out what the game screens share: loading a layout, showing and placing it, laying a
 * modal background behind it, finding its controls and passing on the closed signal. LoadScreen
 * sets the screen pointer on which the placing and modal methods depend; without it they do
 * nothing. Close and the destructor both end in DestroyDrawables, which hands the drawables to the
 * window manager. Control lookups go through the window manager by name, and failures are logged
 * with the layout's name.
 */
#include "ScreenController.h"

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "Drawable.h"
#include "DrawableFactory.h"
#include "LibraryGlobals.h"
#include "WindowManager.h"
#include "k2d/Src/Messages.h"
#include "platform/win32/Messages.h"

#include <cxxabi.h>

#include <algorithm>

#include <cstdlib>

using namespace NK2dLib;

ScreenController::ScreenController() : CObject("", nullptr) {}

// After a Close both pointers are null, so nothing is destroyed a second time.
ScreenController::~ScreenController()
{
    DestroyDrawables();
}

void ScreenController::Init(CDrawable*) {}

void ScreenController::Close()
{
    if (!m_screen)
        return;
    DestroyDrawables();
}

void ScreenController::DestroyDrawables()
{
    // The window manager deletes what was destroyed.
    if (m_screen)
        m_screen->Destroy();
    // Cleared at once, because the window manager deletes the drawable later and the pointer would
    // then dangle.
    m_screen = nullptr;
    if (m_modalBackground)
        m_modalBackground->Destroy();
    m_modalBackground = nullptr;
}

CDrawable* ScreenController::LoadScreen(CDrawable* parent, const char* fileName)
{
    // The members are set only after a successful load, so a failed one leaves the former screen
    // and layout name in place.
    if (!g_pDrawableFactory)
        return nullptr;
    CDrawable* screen = g_pDrawableFactory->LoadScreenFile(fileName, parent);
    if (!screen)
        return nullptr;
    screen->Create();
    m_screen = screen;
    m_layoutName = fileName ? fileName : "";
    return screen;
}

void ScreenController::ShowControl(CDrawable* control, bool visible)
{
    if (control)
        control->SetVisible(visible);
}

void ScreenController::Show()
{
    if (m_screen)
        m_screen->SetVisible(true);
}

void ScreenController::Hide()
{
    if (m_screen)
        m_screen->SetVisible(false);
}

bool ScreenController::IsVisible() const
{
    return m_screen && m_screen->IsVisible();
}

void ScreenController::CenterOnDisplay()
{
    if (!m_screen || !g_pApplication)
        return;
    const CScreenRect& rect = m_screen->GetRect();
    // The edges may be stored in either order, so the size is the larger minus the smaller. A
    // screen 800 wide on a display of 1024 gets x = (1024 - 800) / 2 = 112.
    const std::int32_t width = rect.right > rect.left ? rect.right - rect.left : rect.left - rect.right;
    const std::int32_t height = rect.bottom > rect.top ? rect.bottom - rect.top : rect.top - rect.bottom;
    m_screen->SetPosition((g_pApplication->GetScreenWidth() - width) / 2,
                          (g_pApplication->GetScreenHeight() - height) / 2);
}

void ScreenController::MoveTo(const CScreenPoint& point)
{
    if (m_screen)
        m_screen->SetPosition(point.x, point.y);
}

void ScreenController::MoveBy(std::int32_t dx, std::int32_t dy)
{
    if (m_screen)
        m_screen->SetPosition(m_screen->GetPosition().x + dx, m_screen->GetPosition().y + dy);
}

void ScreenController::SetModal(bool on)
{
    if (!m_screen)
        return;
    if (!on)
    {
        if (m_modalBackground)
            m_modalBackground->Destroy();
        m_modalBackground = nullptr;
        return;
    }
    // The background is built once and kept for later calls. It has no parent, so its position and
    // size are those of the whole display and not relative to the screen.
    if (!m_modalBackground && g_pDrawableFactory && g_pApplication)
    {
        m_modalBackground =
            g_pDrawableFactory->CreateDrawable("CDrawable", m_screen->GetWindowName() + "MODAL_BG", nullptr);
        if (m_modalBackground)
        {
            m_modalBackground->Create();
            m_modalBackground->SetPosition(0, 0);
            m_modalBackground->SetSize(g_pApplication->GetScreenWidth(), g_pApplication->GetScreenHeight());
        }
    }
    // Runs on every call with on, even when the background already exists, and so puts it right
    // behind the screen again.
    if (m_modalBackground)
        m_modalBackground->PlaceUnder(m_screen);
}

CDrawable* ScreenController::FindRegistered(const std::string& name) const
{
    CDrawable* found = g_pWindowManager ? g_pWindowManager->FindDrawable(name) : nullptr;
    if (!found)
        OutputDebugStringA(("(" + m_layoutName + "): control " + name + " missing\n").c_str());
    return found;
}

void ScreenController::ReportWrongClass(const std::string& name, const std::type_info& expected) const
{
    // The class as the library names it, without its namespace.
    int status = 0;
    // The demangler allocates its result with malloc and returns null on failure. The text is
    // therefore copied into a string before the free, which accepts null as well; on failure the
    // raw type name is used.
    char* demangled = abi::__cxa_demangle(expected.name(), nullptr, nullptr, &status);
    std::string className = status == 0 && demangled ? demangled : expected.name();
    std::free(demangled);
    // Cuts everything through the last double colon: NK2dLib::CTextBox becomes CTextBox.
    if (const std::size_t colons = className.rfind("::"); colons != std::string::npos)
        className.erase(0, colons + 2);
    OutputDebugStringA(("(" + m_layoutName + "): control " + name + " is not a " + className + "\n").c_str());
}

SigC::Connection ScreenController::ConnectClosed(const SigC::Slot0<void>& slot)
{
    return m_closed.connect(slot);
}

void ScreenController::EmitClosed()
{
    m_closed.emit();
}

void ScreenController::InsetBarsForGame(std::initializer_list<const char*> names) const
{
    for (const char* name : names)
        if (NK2dLib::CDrawable* bar = FindControl(name))
        {
            // Both sizes are worked out before the bar moves, since the rectangle is a reference.
            // A bar 400 wide at x = 100 becomes 370 wide at 115; one narrower than 30 ends at
            // width 0 instead of a negative one. Each call starts from the current size, so a
            // second call narrows the bar again.
            const NK2dLib::CScreenRect& rect = bar->GetRect();
            const std::int32_t height = std::abs(rect.bottom - rect.top);
            const std::int32_t width = std::max(0, std::abs(rect.Width()) - 30);
            bar->SetPosition(bar->GetPosition().x + 15, bar->GetPosition().y);
            bar->SetSize(width, height);
        }
}
