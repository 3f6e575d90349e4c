#include "ScreenController.h"

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "Drawable.h"
#include "DrawableFactory.h"
#include "LibraryGlobals.h"

using namespace NK2dLib;

ScreenController::ScreenController() : CObject("", nullptr) {}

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
    m_screen = nullptr;
    if (m_modalBackground)
        m_modalBackground->Destroy();
    m_modalBackground = nullptr;
}

CDrawable* ScreenController::LoadScreen(CDrawable* parent, const char* fileName)
{
    if (!g_pDrawableFactory)
        return nullptr;
    CDrawable* screen = g_pDrawableFactory->LoadScreenFile(fileName, parent);
    if (!screen)
        return nullptr;
    screen->Create();
    m_screen = screen;
    return screen;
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
    if (m_modalBackground)
        m_modalBackground->PlaceUnder(m_screen);
}

namespace
{
CDrawable* FindInTree(CDrawable* drawable, const std::string& name)
{
    if (drawable->GetWindowName() == name)
        return drawable;
    if (const auto* children = drawable->GetChildren())
        for (CObject* child : *children)
            if (child && child->IsDrawable())
                if (CDrawable* found = FindInTree(static_cast<CDrawable*>(child), name))
                    return found;
    return nullptr;
}
} // namespace

CDrawable* ScreenController::FindControl(const std::string& name) const
{
    return m_screen ? FindInTree(m_screen, name) : nullptr;
}

SigC::Connection ScreenController::ConnectClosed(const SigC::Slot0<void>& slot)
{
    return m_closed.connect(slot);
}

void ScreenController::EmitClosed()
{
    m_closed.emit();
}
