#pragma once

// The library's headers whose names the Win32 and signal layers share, by their paths.
#include "k2d/Src/Messages.h"
#include "k2d/Src/Object.h"

#include "Animation.h"
#include "Drawable.h"

#include <cstdint>
#include <string>

// One frame animation placed on a screen as a drawable of its own; the screen that owns it loads and runs the
// animation, the wrapper only draws its frame at its own corner.
class CAnimWrapper : public NK2dLib::CDrawable
{
public:
    CAnimWrapper(const std::string& name, NK2dLib::CObject* parent, std::int32_t definitionId);
    ~CAnimWrapper() override;

    const std::string& GetClassName() const override;
    // The animation sets its own render mode.
    void OnDraw(NK2dLib::CDrawMessage& message) override;

    NK2dLib::CAnimation& GetAnimation() { return m_animation; }

private:
    NK2dLib::CAnimation m_animation;
};
