#pragma once

#include "Animation.h"
#include "Drawable.h"

#include <cstdint>
#include <string>

namespace NK2dLib
{
// A passive drawable showing one frame animation, which plays by itself while the static is shown: decorations,
// backgrounds, animated symbols.
class CStatic : public CDrawable
{
public:
    static constexpr std::uint32_t kRecordSize = 268;
    static constexpr std::uint32_t kNameSize = 264;

    CStatic(const std::string& name, CObject* parent, std::int32_t definitionId);
    ~CStatic() override;

    static CDrawable* LoadInstance(const std::string& windowName, CObject* parent, CChunkStream* file);
    static CDrawable* CreateInstance(const std::string& windowName, CObject* parent);
    static CDrawable* CreateWithProperties(const std::string& windowName, CObject* parent, std::int32_t definitionId,
                                           const char* iniFile);

    const std::string& GetClassName() const override;
    // The animation of the "ANIM<id>" description and the section's "Pos"; false when the animation file
    // cannot be made or loaded.
    bool LoadProperties(const char* iniFile) override;
    bool Load(CChunkStream& stream) override;
    // The static does not keep the name of its animation, so the record always says "-none-".
    bool Save(CChunkStream& stream) override;
    void ResetProperties() override;
    void CopyTo(CDrawable* other) override;
    void OnDraw(CDrawMessage& message) override;
    void OnSize(CSizeMessage& message) override;
    void OnShow(CMessage& message) override;
    void OnHide(CMessage& message) override;

    CAnimation& GetAnimation() { return m_animation; }
    // Cleared by screens that drive the animation themselves.
    void SetAutoPlay(bool autoPlay) { m_autoPlay = autoPlay; }
    bool GetAutoPlay() const { return m_autoPlay; }
    // The colour the animation is drawn in; white unless set.
    void SetColour(std::uint32_t colour) { m_colour = colour; }
    std::uint32_t GetColour() const { return m_colour; }

private:
    CAnimation m_animation;
    bool m_autoPlay = true;
    std::uint32_t m_colour = 0xFFFFFFFFu;
};
} // namespace NK2dLib
