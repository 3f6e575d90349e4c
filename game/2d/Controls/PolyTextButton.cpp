/*
 * Draws a caption in layers and runs a timed glow around it when the pointer enters or leaves. The
 * mouse handlers only set up a phase through StartPhase; OnDraw calls Animate, so the glow
 * advances only while the button is being drawn. A phase counts m_stepCounter down from
 * m_animationSteps, and both the glow colour and the white of the normal state are worked out from
 * these two. m_entering tells the yellow halo from the fade after leaving, and m_firstPhase tells
 * whether a second halo phase still follows.
 */
#include "PolyTextButton.h"

#include "Font.h"
#include "IBaseException.h"
#include "LibraryGlobals.h"
#include "RenderData.h"
#include "Renderer2D.h"
#include "ResrcManager.h"
#include "ResrcTrueTypeFontFace.h"
#include "Timer.h"
#include "platform/win32/Messages.h"

#include <cstdlib>
#include <string>

using namespace NK2dLib;

namespace
{
constexpr std::uint32_t kPolyTextWhite = 0xFFFFFFFFu;

CScreenPoint PolyTextShifted(const CScreenPoint& point, std::int32_t by)
{
    return CScreenPoint(point.x + by, point.y + by);
}

// Channel by channel from b (counter = steps) to a (counter = 0).
std::uint32_t BlendPolyTextColour(std::uint32_t a, std::uint32_t b, std::int32_t steps, std::int32_t counter)
{
    std::uint32_t colour = 0;
    for (int shift = 0; shift < 32; shift += 8)
    {
        const float from = static_cast<float>((a >> shift) & 0xFFu);
        const float to = static_cast<float>((b >> shift) & 0xFFu);
        // From clear to light yellow in 4 steps, the alpha at counter 3 is (0 - 255) / 4 * 3 + 255
        // = 63.75, cut to 63. The division needs steps above zero; the phases use 4 and 25.
        const float channel = (to - from) / static_cast<float>(steps) * static_cast<float>(counter) + from;
        colour |= (static_cast<std::uint32_t>(channel) & 0xFFu) << shift;
    }
    return colour;
}
} // namespace

CPolyTextButton::CPolyTextButton(const std::string& name, CObject* parent, std::int32_t definitionId)
    : CSoundButton3(name, parent, definitionId)
{
}

CPolyTextButton::~CPolyTextButton() = default;

const std::string& CPolyTextButton::GetClassName() const
{
    static const std::string name = "CPolyTextButton";
    return name;
}

// Writes nothing and reports failure, so a button of this class is not stored with a screen.
bool CPolyTextButton::Save(CChunkStream&)
{
    return false;
}

bool CPolyTextButton::SetFace(const char* faceFile, std::int32_t width, std::int32_t height, std::uint32_t flags)
{
    if (!g_pResrcManager)
        return false;
    STrueTypeFaceParams parameters{width, height, flags, faceFile, 0};
    CBaseResrc* created = nullptr;
    try
    {
        created = g_pResrcManager->GetResource("fontface", CResrcTrueTypeFontFace::kTypeId, &parameters, false);
    }
    catch (NGantrova::IBaseException* exception)
    {
        // The face is only held, never drawn: the menu goes on without it.
        OutputDebugStringA(
            (std::string("CPolyTextButton::SetFace: ") + exception->StrErrorDescription() + "\n").c_str());
        exception->Delete();
        m_face.Reset();
        return false;
    }
    // The holder's count is added before the one from GetResource is given back, so the face
    // cannot lose its last user in between.
    m_face = CEngineResrcRef(g_pResrcManager->AddRef(created));
    g_pResrcManager->Release(created);
    return m_face.Get() != nullptr;
}

void CPolyTextButton::StartPhase(std::int32_t steps, std::uint32_t colour)
{
    m_animationSteps = steps;
    m_stepCounter = steps;
    m_glowColour = colour;
    m_animating = 1;
    m_lastStepTime = timeGetTime();
}

void CPolyTextButton::OnMouseEnter(CMessage& message)
{
    CSoundButton3::OnMouseEnter(message);
    // Ends a fade still running from the last leave, even when the glow has since been switched
    // off.
    m_animating = 0;
    if (!m_glowEnabled)
        return;
    StartPhase(4, kClearYellow);
    m_entering = 1;
    m_firstPhase = 1;
}

void CPolyTextButton::OnMouseLeave(CMessage& message)
{
    CSoundButton3::OnMouseLeave(message);
    if (!m_glowEnabled)
        return;
    StartPhase(25, GetTextColor(STATE_HOVER));
    m_entering = 0;
    // Were this left set, the end of the fade would start the second yellow phase in Animate.
    m_firstPhase = 0;
}

void CPolyTextButton::Animate()
{
    const std::uint32_t now = timeGetTime();
    // The unsigned difference stays right when the millisecond clock wraps round to zero.
    const std::uint32_t elapsed = now - m_lastStepTime;
    if (elapsed <= kStepTime)
        return;
    m_lastStepTime = now;
    // Late draws skip steps: 120 ms take off two, and the 20 ms left over are dropped because the
    // time of the last step is already set to now.
    m_stepCounter -= static_cast<std::int32_t>(elapsed / kStepTime);
    if (m_stepCounter >= 0)
    {
        if (m_entering && m_firstPhase)
            m_glowColour = BlendPolyTextColour(kLightYellow, kClearYellow, m_animationSteps, m_stepCounter);
        else if (m_entering)
            m_glowColour = BlendPolyTextColour(kClearYellow, kLightYellow, m_animationSteps, m_stepCounter);
        else
            m_glowColour = BlendPolyTextColour(GetTextColor(STATE_NEUTRAL), GetTextColor(STATE_HOVER), m_animationSteps,
                                               m_stepCounter);
        return;
    }
    // The counter has run below zero, so the phase is over. After the first phase, which brings
    // the halo in, a second of 4 steps fades it out from light yellow; after any other phase the
    // glow ends.
    if (m_firstPhase)
    {
        m_firstPhase = 0;
        StartPhase(4, kLightYellow);
        return;
    }
    m_stepCounter = 0;
    m_animating = 0;
    m_entering = 0;
}

std::uint32_t CPolyTextButton::GetNormalWhite() const
{
    if (!m_animating)
        return kPolyTextWhite;
    // With 4 steps the alpha is 0 at counter 4, 63 at counter 3 and 255 at counter 0. Animate
    // never leaves the counter below zero, so the value stays within a byte.
    const float alpha = 255.0f - 255.0f / static_cast<float>(m_animationSteps) * static_cast<float>(m_stepCounter);
    return (static_cast<std::uint32_t>(alpha) & 0xFFu) << 24 | 0x00FFFFFFu;
}

void CPolyTextButton::OnDraw(CDrawMessage& message)
{
    // Goes straight to CDrawable, past the drawing of the button classes in between.
    CDrawable::OnDraw(message);
    CRenderData* context = message.GetRenderData();
    CRenderer2D* renderer = context ? context->GetRenderer2D() : nullptr;
    if (!renderer)
        return;
    const std::uint32_t saved = renderer->Color();
    CFont* font = GetFont();
    const std::int32_t state = GetButtonState();
    // Without a font that can measure, or in a state without a caption of its own, there is nothing to print.
    if (!font || font->GetType() == CFont::TYPE_NONE || state < 0 || state >= kTextCount)
    {
        renderer->SetColor(saved);
        return;
    }
    const std::u16string& caption = GetText(state);

    CScreenRect measured;
    font->MeasureText(renderer, caption.c_str(), measured);
    const std::int32_t textWidth = std::abs(measured.right - measured.left);
    const std::int32_t width = std::abs(m_rect.Width());
    const std::int32_t height = std::abs(m_rect.Height());
    // With a button 200 wide and a caption of 120, alignment 1 gives an offset of 80, alignment 2
    // gives 40 and the rest 0.
    switch (GetHorizontalAlignment())
    {
    case 1:
        m_captionOffset.x = width - textWidth;
        break;
    case 2:
        m_captionOffset.x = (width - textWidth) / 2;
        break;
    default:
        m_captionOffset.x = 0;
        break;
    }
    switch (GetVerticalAlignment())
    {
    case 1:
        m_captionOffset.y = measured.top;
        break;
    case 2:
        m_captionOffset.y = height + measured.bottom;
        break;
    default:
        m_captionOffset.y = (height - measured.top) / 2;
        break;
    }

    const bool pressed = state == STATE_PRESSED;
    CScreenPoint at = m_captionOffset;
    if (pressed)
        at = PolyTextShifted(at, 2);
    renderer->SetColor(kPolyTextWhite);
    renderer->SetTextureFilter(2);
    renderer->SetRenderMode(7);
    const auto print = [&](const CScreenPoint& position, std::uint32_t colour)
    { font->DrawText(*context, caption.c_str(), position, colour, false); };
    // Both shifts together put a pressed caption 4 to the right and 4 down, and it gets neither
    // shadows nor the white double print.
    if (pressed)
        at = PolyTextShifted(at, 2);
    else
    {
        // The farthest shadow goes first so that nearer ones lie over it; a distance of 3 prints
        // at shifts 5, 4 and 3.
        for (std::int32_t k = GetShadowDistance(); k >= 1; --k)
            print(PolyTextShifted(at, k + 2), GetEffectColor());
        if (state == STATE_NEUTRAL)
        {
            const std::uint32_t white = GetNormalWhite();
            print(at, white);
            print(PolyTextShifted(at, 1), white);
        }
    }
    // Stepped before the halo and the caption are printed, so both use this frame's colour and
    // flags.
    if (m_animating)
        Animate();
    // Four copies make the halo: two at the caption's own place and one shifted by 1 each way
    // along the diagonal.
    if (m_entering)
        for (std::int32_t i = 0; i < 2; ++i)
        {
            print(PolyTextShifted(at, i), m_glowColour);
            print(PolyTextShifted(at, -i), m_glowColour);
        }
    // After a leave there is no halo; the caption itself takes the blended colour until the phase
    // ends.
    const bool fading = m_glowEnabled && m_animating && !m_entering;
    print(at, fading ? m_glowColour : GetTextColor(state));
    renderer->SetColor(saved);
}
