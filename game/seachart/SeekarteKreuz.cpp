/*
 * Plays the cross's animation when it is created or shown again, and passes its end on to the
 * listeners.
 */
#include "SeekarteKreuz.h"

#include "RenderData.h"
#include "Renderer2D.h"
#include "SeekartePicture.h"

using namespace NK2dLib;

CSeekarteKreuz::CSeekarteKreuz(const std::string& name, CObject* parent, std::int32_t definitionId)
    : CDrawable(name, parent, definitionId), m_animation("", nullptr)
{
    LoadSeekarteAnimation(m_animation, kAnimationFile, "The chart's target cross", m_frame);
    m_animation.ConnectFinished(
        [this]
        {
            // Set before the signal, so that a listener asking IsPlaying already gets false and
            // showing the cross again restarts it.
            m_ended = true;
            m_finished.emit();
        });
}

CSeekarteKreuz::~CSeekarteKreuz() = default;

void CSeekarteKreuz::OnCreate(CCreateMessage& message)
{
    CDrawable::OnCreate(message);
    // The size comes from the frame rectangle handed to the animation's loading in the
    // constructor.
    SetSize(m_frame.Width(), m_frame.Height());
    Play();
}

void CSeekarteKreuz::OnShow(CMessage& message)
{
    CDrawable::OnShow(message);
    if (!IsPlaying())
        Play();
}

void CSeekarteKreuz::Play()
{
    // Without this reset IsPlaying would stay false after the first run.
    m_ended = false;
    m_animation.Play(true);
}

void CSeekarteKreuz::OnDraw(CDrawMessage& message)
{
    CRenderData* context = message.GetRenderData();
    CRenderer2D* renderer = context ? context->GetRenderer2D() : nullptr;
    if (!renderer)
        return;
    renderer->SetRenderMode(6);
    m_animation.Draw(*context, CScreenPoint(0, 0));
    renderer->SetTextAlign(2);
}
