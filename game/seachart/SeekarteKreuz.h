#pragma once

// The library's headers whose names the Win32 and signal layers share, by their paths.
#include "k2d/Src/Messages.h"
#include "k2d/Src/Object.h"

#include "Animation.h"
#include "Drawable.h"
#include "SigC.h"

#include <cstdint>
#include <string>

// The animated target cross of the large sea chart, placed where the player points a convoy; it tells its
// listeners each time its animation has run out.
class CSeekarteKreuz : public NK2dLib::CDrawable
{
public:
    static constexpr const char* kAnimationFile = "scripts/seekarte/Seekarte_Kreuz.anim";

    CSeekarteKreuz(const std::string& name, NK2dLib::CObject* parent, std::int32_t definitionId);
    ~CSeekarteKreuz() override;

    void OnDraw(NK2dLib::CDrawMessage& message) override;
    // Takes the animation's frame size and plays it forwards.
    void OnCreate(NK2dLib::CCreateMessage& message) override;
    // Starts the animation again only when it has run out.
    void OnShow(NK2dLib::CMessage& message) override;

    SigC::Connection ConnectFinished(const SigC::Slot0<void>& slot) { return m_finished.connect(slot); }

    NK2dLib::CAnimation& GetAnimation() { return m_animation; }
    // The animation's controller stays running on its end marker: a run that has ended counts as not playing.
    bool IsPlaying() const { return m_animation.IsPlaying() && !m_ended; }

private:
    SigC::Signal0<void> m_finished;
    NK2dLib::CAnimation m_animation;
    NK2dLib::CScreenRect m_frame;
    bool m_ended = false;

    void Play();
};
