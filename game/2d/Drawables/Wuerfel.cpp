/*
 * Rolls a die by stepping the shown face on a repeating timer until it has met the result often
 * enough. Roll stores the result at once and starts the timer, OnTimer counts the meetings down,
 * and drawing follows the shown face until that count is zero. The timer pointer doubles as the
 * mark of a running roll.
 */
#include "Wuerfel.h"

#include "LibraryGlobals.h"
#include "RenderData.h"
#include "Renderer2D.h"
#include "TexturePage.h"
#include "TimerManager.h"
#include "WidgetPictures.h"

using namespace NK2dLib;

namespace
{
constexpr const char* kWuerfelFaces[CWuerfel::kFaceCount] = {
    "imagesSD\\menu\\Wuerfel_1.vyr", "imagesSD\\menu\\Wuerfel_2.vyr", "imagesSD\\menu\\Wuerfel_3.vyr",
    "imagesSD\\menu\\Wuerfel_4.vyr", "imagesSD\\menu\\Wuerfel_5.vyr", "imagesSD\\menu\\Wuerfel_6.vyr"};

bool IsFace(std::uint8_t face)
{
    return face >= 1 && face <= CWuerfel::kFaceCount;
}
} // namespace

CWuerfel::CWuerfel(const std::string& name, CObject* parent, std::int32_t definitionId)
    : CDrawable(name, parent, definitionId)
{
    // Face n sits at index n - 1 in both arrays, which OnDraw relies on.
    for (std::size_t face = 0; face < m_facePages.size(); ++face)
        m_facePages[face] = FindWidgetPart(kWuerfelFaces[face], m_faceParts[face]);
}

// The object's own destructor kills the timer.
CWuerfel::~CWuerfel() = default;

const std::string& CWuerfel::GetClassName() const
{
    static const std::string name = "CWuerfel";
    return name;
}

void CWuerfel::StartTimer()
{
    // A roll begun during another keeps the running timer, so the faces never step at double
    // speed.
    if (!m_timer && g_pTimerManager)
        m_timer = g_pTimerManager->AddTimer(this, kRollInterval, true, false, kTimerUserId);
}

void CWuerfel::StopTimer()
{
    if (m_timer && g_pTimerManager)
        g_pTimerManager->KillTimer(m_timer);
    // Cleared even without a timer manager, because IsRolling reads this pointer.
    m_timer = nullptr;
}

void CWuerfel::Roll(std::uint8_t result)
{
    if (!IsFace(result))
        return;
    // Must come before m_value takes the new result, since the roll starts from the old value.
    m_shownFace = m_value;
    m_passesLeft = kPasses;
    m_value = result;
    StartTimer();
}

void CWuerfel::OnTimer(CTimerMessage&)
{
    // Steps 1 to 6 and back to 1. A roll from 1 to 3 meets the result on the second tick and stops
    // on the eighth, after about 800 ms.
    m_shownFace = static_cast<std::uint8_t>(m_shownFace % kFaceCount + 1);
    if (m_shownFace != m_value || m_passesLeft == 0)
        return;
    if (--m_passesLeft != 0)
        return;
    // The die is at rest before its slots run, so that one of them may roll it again or delete it.
    StopTimer();
    RollFinished.emit();
}

void CWuerfel::CopyTo(CDrawable* other)
{
    CDrawable::CopyTo(other);
    auto* target = dynamic_cast<CWuerfel*>(other);
    if (!target || target == this)
        return;
    // The timer pointer is not copied: each die owns its timer, which calls back only that die.
    target->m_facePages = m_facePages;
    target->m_faceParts = m_faceParts;
    target->m_value = m_value;
    target->m_passesLeft = m_passesLeft;
    target->m_shownFace = m_shownFace;
    // A copy left on a rolling face without a timer would never come to rest.
    if (target->m_passesLeft != 0)
        target->StartTimer();
    else
        target->StopTimer();
}

void CWuerfel::OnDraw(CDrawMessage& message)
{
    CDrawable::OnDraw(message);
    CRenderData* context = message.GetRenderData();
    CRenderer2D* renderer = context ? context->GetRenderer2D() : nullptr;
    if (!renderer)
        return;
    renderer->SetColor(0xFFFFFFFFu);
    const std::uint8_t face = GetFace();
    if (!IsFace(face))
        return;
    const auto index = static_cast<std::size_t>(face - 1);
    DrawTextureRect(static_cast<CTexturePage*>(m_facePages[index].Get()), m_faceParts[index], renderer,
                    context->GetOrigin().x, context->GetOrigin().y, -1, -1, 0);
}
