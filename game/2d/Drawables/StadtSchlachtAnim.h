#pragma once

// The library's headers whose names the Win32 and signal layers share, by their paths.
#include "k2d/Src/Messages.h"
#include "k2d/Src/Object.h"

#include "Drawable.h"
#include "EngineResrcRef.h"

#include <cstdint>
#include <string>

// The soldier picture of a town battle. Nothing picks a soldier frame or starts an animation: it shows its
// background, opaque, and only holds the page of soldier frames.
class CStadtSchlachtAnim : public NK2dLib::CDrawable
{
public:
    // Throws the engine's exception when one of the two images is missing.
    CStadtSchlachtAnim(const std::string& name, NK2dLib::CObject* parent, std::int32_t definitionId);
    ~CStadtSchlachtAnim() override;

    const std::string& GetClassName() const override;
    void OnDraw(NK2dLib::CDrawMessage& message) override;

    CBaseResrc* GetSoldierPage() const { return m_soldierPage.Get(); }
    CBaseResrc* GetBackground() const { return m_background.Get(); }

private:
    NK2dLib::CEngineResrcRef m_soldierPage;
    NK2dLib::CEngineResrcRef m_background;
};
