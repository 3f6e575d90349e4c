#pragma once

// The library's headers whose names the Win32 and signal layers share, by their paths.
#include "k2d/Src/Messages.h"
#include "k2d/Src/Object.h"

#include "EngineResrcRef.h"
#include "ScreenPoint.h"
#include "SoundButton.h"

#include <cstdint>
#include <string>

// The main menu's text-only entry: a clicking button that draws none of its state images, only the caption of
// its state in its bitmap font, over a stack of shadow copies, doubled in white in the normal state, shifted when
// pressed, and, with the glow on, haloed in light yellow for two short phases after the pointer enters and faded
// from the hover colour back to the normal one after it leaves. Screens cannot save it.
class CPolyTextButton : public CSoundButton3
{
public:
    static constexpr std::uint32_t kLightYellow = 0xFFFFFF7Du;
    static constexpr std::uint32_t kClearYellow = 0x00FFFF7Du;
    // One step of a glow phase, in milliseconds.
    static constexpr std::uint32_t kStepTime = 50;

    CPolyTextButton(const std::string& name, NK2dLib::CObject* parent, std::int32_t definitionId);
    ~CPolyTextButton() override;

    const std::string& GetClassName() const override;
    bool Save(NK2dLib::CChunkStream& stream) override;
    void OnMouseEnter(NK2dLib::CMessage& message) override;
    void OnMouseLeave(NK2dLib::CMessage& message) override;
    void OnDraw(NK2dLib::CDrawMessage& message) override;

    // Holds the engine's "fontface" (type 14) of the face file at that size in place of the face held before.
    // The caption stays in the bitmap font. A face the engine cannot make leaves none held: false.
    bool SetFace(const char* faceFile, std::int32_t width, std::int32_t height, std::uint32_t flags);
    void SetGlowEnabled(bool enabled) { m_glowEnabled = enabled ? 1 : 0; }
    bool IsGlowEnabled() const { return m_glowEnabled != 0; }

    // The white of the normal state's double print: fading in over a phase while the glow runs.
    std::uint32_t GetNormalWhite() const;
    CBaseResrc* GetFace() const { return m_face.Get(); }
    const NK2dLib::CScreenPoint& GetCaptionOffset() const { return m_captionOffset; }
    std::int32_t GetAnimationSteps() const { return m_animationSteps; }
    std::int32_t GetStepCounter() const { return m_stepCounter; }
    std::uint32_t GetGlowColor() const { return m_glowColour; }
    bool IsAnimating() const { return m_animating != 0; }
    bool IsEntering() const { return m_entering != 0; }
    bool IsFirstPhase() const { return m_firstPhase != 0; }

private:
    // Starts a phase of the glow at the colour.
    void StartPhase(std::int32_t steps, std::uint32_t colour);
    // Steps the glow by the 50-ms steps gone since the last one.
    void Animate();

    NK2dLib::CScreenPoint m_captionOffset;
    std::int32_t m_animationSteps = 0;
    NK2dLib::CEngineResrcRef m_face;
    std::uint8_t m_glowEnabled = 0;
    std::uint8_t m_animating = 0;
    std::int32_t m_stepCounter = 0;
    std::uint32_t m_glowColour = 0;
    std::uint32_t m_lastStepTime = 0;
    std::uint8_t m_entering = 0;
    std::uint8_t m_firstPhase = 0;
};
