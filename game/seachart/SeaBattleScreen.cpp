/*
 * Connects the battle view with the rest of the game: it creates the view, listens to its messages
 * and passes on what happens there through signals. Init must come first, then ShowBattle picks
 * the battle, and Close undoes Init. In between, each draw-begin message that reaches
 * FilterMessage runs FrameUpdate, which copies the view's camera, advances the zoom and reports
 * both. Mouse messages are turned into the view's numeric codes on the same path.
 */
#include "SeaBattleScreen.h"

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "Application.h"
#include "CInGameController.h"
#include "ChartKeys.h"
#include "DrawableFactory.h"
#include "LibraryGlobals.h"
#include "SeaBattle.h"
#include "SeaBattleView.h"
#include "World.h"
#include "platform/win32/window/Win32Window.h"

#include <stdexcept>

using namespace NK2dLib;

namespace
{
constexpr int kPageUp = 33;
constexpr int kPageDown = 34;
constexpr std::uint32_t kLeftButton = 1;

} // namespace

CSeaBattleScreen::CSeaBattleScreen(int) {}

CSeaBattleView* CSeaBattleScreen::GetView() const
{
    // Null before Init, after Close or when the screen is of another class, so callers test the
    // result.
    return dynamic_cast<CSeaBattleView*>(GetScreen());
}

void CSeaBattleScreen::Init(CDrawable*)
{
    CDrawable* made =
        g_pDrawableFactory ? g_pDrawableFactory->CreateDrawable("CSeaBattleView", "SeaBattleView", nullptr) : nullptr;
    auto* view = dynamic_cast<CSeaBattleView*>(made);
    if (!view)
    {
        // A drawable of the wrong class would be lost here; deleting null does nothing.
        delete made;
        throw std::runtime_error("The sea battle screen could not create its view");
    }
    g_pSeaBattleView = view;
    SetScreen(view);
    const std::int32_t width = g_pApplication ? g_pApplication->GetScreenWidth() : 0;
    const std::int32_t height = g_pApplication ? g_pApplication->GetScreenHeight() : 0;
    view->SetSize(width, height);
    view->SetPosition(0, 0);
    view->Create();
    if (!view->IsEnabled())
        view->SetEnabled(true);
    view->pointSignal.connect(SigC::slot(*this, &CSeaBattleScreen::ForwardPoint));
    view->rectSignal.connect(SigC::slot(*this, &CSeaBattleScreen::ForwardRect));
    // From here on the view's messages pass through FilterMessage, whose draw-begin branch drives
    // the whole frame update.
    view->AddMessageFilter(this);
}

void CSeaBattleScreen::Close()
{
    if (CSeaBattleView* view = GetView())
    {
        // The filter goes first, so that nothing sent during Destroy comes back here. After
        // Destroy the pointer is compared but no longer followed.
        view->RemoveMessageFilter(this);
        view->Destroy();
        if (g_pSeaBattleView == view)
            g_pSeaBattleView = nullptr;
    }
    SetScreen(nullptr);
}

std::int32_t CSeaBattleScreen::ForwardPoint(CScreenPoint point, std::uint32_t code)
{
    return battlePointSignal.emit(point, code);
}

std::int32_t CSeaBattleScreen::ForwardRect(CScreenRect rect, std::uint32_t code)
{
    return battleRectSignal.emit(rect, code);
}

void CSeaBattleScreen::ShowBattle(std::uint16_t battle)
{
    CSeaBattleView* view = GetView();
    if (!view)
        return;
    view->SetBattle(battle);
    const SeaBattleBase* shown = dynamic_cast<const SeaBattleBase*>(World::GetSeaBattle(battle));
    const std::int32_t area = shown ? shown->GetViewRange() : 8000;
    // The clamp reads the battle through the global view, so SetBattle has to come before. An area
    // of 8000 asks for the point 4256, 4000.
    SetCameraPosition(area / 2 + 256, area / 2);
    view->SetVisible(true);
}

std::uint16_t CSeaBattleScreen::GetBattleNumber()
{
    return g_pSeaBattleView ? g_pSeaBattleView->GetBattleIndex() : 0xFFFF;
}

void CSeaBattleScreen::SetCameraPosition(std::int32_t x, std::int32_t y)
{
    m_camera = CScreenPoint(x, y);
    const CSeaBattleView* view = g_pSeaBattleView;
    const auto* battle =
        view ? dynamic_cast<const SeaBattleBase*>(World::GetSeaBattle(view->GetBattleIndex())) : nullptr;
    if (!battle || !g_pApplication)
        return;
    const auto area = static_cast<float>(battle->GetViewRange());
    const float zoom = view->GetZoom();
    // Keeps half the visible size between the camera and each edge. With an area of 8000, a screen
    // 1024 wide and zoom 1.5, half is 768: 500 becomes 768 and 7800 becomes 7232.
    const auto clamp = [&](std::int32_t& value, float size)
    {
        const float half = size * zoom * 0.5f;
        if (half > static_cast<float>(value))
            value = static_cast<std::int32_t>(half);
        else if (area - size * zoom * 0.5f < static_cast<float>(value))
            value = static_cast<std::int32_t>(area - size * zoom * 0.5f);
    };
    clamp(m_camera.x, static_cast<float>(g_pApplication->GetScreenWidth()));
    clamp(m_camera.y, static_cast<float>(g_pApplication->GetScreenHeight()));
}

void CSeaBattleScreen::EmitZoom()
{
    if (const CSeaBattleView* view = GetView())
        zoomChanged.emit(view->GetZoom(), m_camera.x, m_camera.y);
}

void CSeaBattleScreen::ZoomOut()
{
    CSeaBattleView* view = GetView();
    if (!view)
        return;
    view->ZoomOut();
    // Takes the first step of the zoom at once, so the zoom reported next has already moved.
    view->AnimateZoom();
    EmitZoom();
}

void CSeaBattleScreen::ZoomIn()
{
    CSeaBattleView* view = GetView();
    if (!view)
        return;
    view->ZoomIn();
    view->AnimateZoom();
    EmitZoom();
}

void CSeaBattleScreen::ZoomStep(std::int16_t wheel)
{
    if (wheel > 0)
        ZoomIn();
    else if (wheel < 0)
        ZoomOut();
}

bool CSeaBattleScreen::FilterMessage(CObject*, CMessage& message)
{
    CSeaBattleView* view = GetView();
    if (!view)
        return false;
    const std::uint32_t type = message.GetType();
    if (type == MSG_DRAWBEGIN)
    {
        FrameUpdate();
        return false;
    }
    const auto* mouse = dynamic_cast<const CMouseMessage*>(&message);
    if (!mouse || (type != MSG_MOUSEMOVE && type != MSG_BUTTONDOWN && type != MSG_BUTTONUP))
        return false;
    const CScreenPoint point(mouse->GetX(), mouse->GetY());
    // A press or release without the left bit counts as the right button. Codes 0 and 1 are left
    // down and up, 2 and 3 right down and up, 255 a move.
    const bool left = (mouse->GetButtons() & kLeftButton) != 0;
    if (type == MSG_MOUSEMOVE)
        view->OnMouse(point, 255);
    else if (type == MSG_BUTTONDOWN)
    {
        view->OnMouse(point, left ? 0 : 2);
        if (!left)
            rightButtonPressed.emit();
    }
    else
    {
        view->OnMouse(point, left ? 1 : 3);
        if (!left)
            rightButtonReleased.emit();
    }
    return false;
}

void CSeaBattleScreen::FrameUpdate()
{
    // Not tested for null, because FilterMessage has just done so.
    CSeaBattleView* view = GetView();
    CScreenPoint centre;
    view->GetCameraCentre(centre);
    m_camera = centre;
    const CInGameController* controller = CInGameController::Get();
    if (controller && !controller->HasOpenDialogs())
    {
        // A held key advances the zoom inside ZoomOut or ZoomIn. The plain AnimateZoom is left for
        // frames without a key, so the zoom moves at most one step a frame.
        if (ChartKeyHeld(kPageDown))
            ZoomOut();
        else if (ChartKeyHeld(kPageUp))
            ZoomIn();
        else if (view->AnimateZoom())
        {
            SetCameraPosition(centre.x, centre.y);
            EmitZoom();
        }
    }
    cameraMoved.emit(static_cast<std::int16_t>(m_camera.x), static_cast<std::int16_t>(m_camera.y));
}
