/*
 * Draws a bar filled by a value's share of its range, with a bubble at the end of the filling.
 * SetRange and SetValue keep the value inside the range and end in Layout, which works out the
 * fill rectangle and the bubble's place for OnDraw. SetValue may also start a flash, which OnDraw
 * shows at its current alpha and OnDrawEnd moves on by the frame time. The constructor must have
 * found the three parts before Layout or a draw uses them.
 */
#include "XPBar.h"

#include "Application.h"
#include "ClipScope.h"
#include "FrameCounter.h"
#include "LibraryGlobals.h"
#include "RenderData.h"
#include "Renderer2D.h"
#include "ResrcStaticImage.h"
#include "TexturePage.h"
#include "WidgetPictures.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

using namespace NK2dLib;

namespace
{
constexpr unsigned kXPStaticImage = 5;

// The difference is taken in 64 bits, so no pair of 32-bit edges overflows it, and the edges may
// come in either order.
std::int64_t XPExtent(std::int32_t from, std::int32_t to)
{
    return std::llabs(std::int64_t{to} - from);
}
} // namespace

CXPBar::CXPBar(const std::string& name, CObject* parent, std::int32_t definitionId)
    : CDrawable(name, parent, definitionId)
{
    m_bubblePage = FindWidgetPart("imagesSD\\menu\\XP_Bubble.vyr", m_bubblePart);
    m_backgroundPage = FindWidgetPart("imagesSD\\menu\\XP_Bar_BG.vyr", m_backgroundPart);
    m_barPage = FindWidgetPart("imagesSD\\menu\\XP_Bar.vyr", m_barPart);
    HoldEngineResource(m_flash, "images\\XPBar Flash.vyr", kXPStaticImage, nullptr);
}

CXPBar::~CXPBar() = default;

void CXPBar::SetRange(std::int32_t a, std::int32_t b)
{
    m_minimum = std::min(a, b);
    m_maximum = std::max(a, b);
    // This has to follow the two lines above: std::clamp needs a lower bound that is not above the
    // upper one.
    m_value = std::clamp(m_value, m_minimum, m_maximum);
    Layout();
}

std::int32_t CXPBar::SetValue(std::int32_t value)
{
    if (value < m_minimum)
        m_value = m_minimum;
    else if (value > m_maximum)
        m_value = m_maximum;
    else if (value != m_value)
    {
        // Setting the value the bar already has does not get here, so repeated updates leave a
        // running pulse alone.
        StartFlash();
        m_value = value;
    }
    Layout();
    return m_value;
}

void CXPBar::StartFlash()
{
    m_flashAlpha = 0;
    // The plain assignment also clears the falling bit and the count, so a flash under way begins
    // again with its first rise.
    m_flashFlags = kFlashing;
}

void CXPBar::OnCreate(CCreateMessage& message)
{
    CDrawable::OnCreate(message);
    Layout();
}

void CXPBar::Layout()
{
    CScreenRect bubble;
    CScreenRect background;
    CScreenRect bar;
    static_cast<CTexturePage*>(m_bubblePage.Get())->CopyPartRect(m_bubblePart, bubble);
    static_cast<CTexturePage*>(m_backgroundPage.Get())->CopyPartRect(m_backgroundPart, background);
    static_cast<CTexturePage*>(m_barPage.Get())->CopyPartRect(m_barPart, bar);
    // An empty range has no share to show: the bar keeps what it showed.
    if (m_minimum >= m_maximum)
        return;
    // For the range 100 to 300, the value 150 and a bar 100 wide this is 50 * 100 / 200 = 25.
    // Dividing first would round the share down to 0.
    const std::int64_t fill =
        (std::int64_t{m_value} - m_minimum) * XPExtent(bar.left, bar.right) / (std::int64_t{m_maximum} - m_minimum);
    const auto fillWidth = static_cast<std::int32_t>(fill);
    m_fillRect = CScreenRect(0, 0, fillWidth, static_cast<std::int32_t>(XPExtent(bar.top, bar.bottom)));
    // Half the bubble's width is taken off to centre it on the end of the filling: with a fill of
    // 25 and a bubble 10 wide, x is 20.
    m_bubblePosition = CScreenPoint(static_cast<std::int32_t>(fill - XPExtent(bubble.left, bubble.right) / 2), -2);
    m_barOffset = CScreenPoint(0, 0);
    m_backgroundOffset = CScreenPoint(0, 0);
}

void CXPBar::OnDraw(CDrawMessage& message)
{
    CRenderData* context = message.GetRenderData();
    CRenderer2D* renderer = context ? context->GetRenderer2D() : nullptr;
    if (!renderer)
        return;
    const CScreenPoint origin = context->GetOrigin();
    renderer->SetRenderMode(7);
    renderer->SetColor(0xFFFFFFFFu);
    DrawTextureRect(static_cast<CTexturePage*>(m_backgroundPage.Get()), m_backgroundPart, renderer,
                    origin.x + m_backgroundOffset.x, origin.y + m_backgroundOffset.y, -1, -1, 0);
    if (m_fillRect.Width() > 0)
    {
        CScreenRect fill = m_fillRect;
        fill.Offset(origin);
        if (g_pApplication)
            fill.ClipTo(0, 0, g_pApplication->GetScreenWidth(), g_pApplication->GetScreenHeight());
        if (fill.Width() > 0 && fill.Height() > 0)
        {
            // The bar is drawn at its full size and cut off by the clip, so its picture is not
            // squeezed into the filled width.
            const CClipScope clip(*renderer, fill);
            if (clip.IsOpen())
                DrawTextureRect(static_cast<CTexturePage*>(m_barPage.Get()), m_barPart, renderer,
                                origin.x + m_barOffset.x, origin.y + m_barOffset.y, -1, -1, 0);
        }
    }
    if (m_flashFlags & kFlashing)
    {
        renderer->SetRenderMode(7);
        // The alpha goes into the top byte over white: 128 gives 0x80FFFFFF.
        renderer->SetColor(static_cast<std::uint32_t>(m_flashAlpha & 0xFF) << 24 | 0x00FFFFFFu);
        renderer->SetSourceImage(static_cast<CResrcStaticImage*>(m_flash.Get()));
        renderer->BlitAll(origin.x + m_backgroundOffset.x + 1, origin.y + m_backgroundOffset.y + 1);
    }
    renderer->SetRenderMode(7);
    // Without this the bubble would be drawn with the flash's alpha.
    renderer->SetColor(0xFFFFFFFFu);
    DrawTextureRect(static_cast<CTexturePage*>(m_bubblePage.Get()), m_bubblePart, renderer,
                    origin.x + m_bubblePosition.x, origin.y + m_bubblePosition.y, -1, -1, 0);
}

void CXPBar::OnDrawEnd(CDrawMessage&)
{
    if (!(m_flashFlags & kFlashing) || !g_pFrameCounter)
        return;
    const auto step = static_cast<std::int32_t>(g_pFrameCounter->GetFrameTime() / 2);
    int turns = m_flashFlags >> 2;
    std::uint8_t flags = m_flashFlags & (kFlashing | kFalling);
    std::int32_t alpha = m_flashAlpha;
    if (!(flags & kFalling))
    {
        alpha += step;
        // What goes beyond the limit is dropped, so a long frame ends at most one half-pulse. A
        // frame time of 16 steps by 8: the 31st step reaches 248, the 32nd gives 256 and turns at
        // 255.
        if (alpha > 255)
        {
            alpha = 255;
            flags |= kFalling;
            ++turns;
        }
    }
    else
    {
        alpha -= step;
        if (alpha < 0)
        {
            alpha = 0;
            flags &= static_cast<std::uint8_t>(~kFalling);
            ++turns;
        }
    }
    m_flashAlpha = static_cast<std::int16_t>(alpha);
    m_flashFlags = static_cast<std::uint8_t>(flags | turns << 2);
    // Odd counts end a rise, so the seventh turn is the fourth peak: the flash goes out there
    // without a last fall.
    if (turns >= kFlashTurns)
    {
        m_flashAlpha = 0;
        m_flashFlags = 0;
    }
}
