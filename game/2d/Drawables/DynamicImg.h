#pragma once

// The library's headers whose names the Win32 and signal layers share, by their paths.
#include "k2d/Src/Messages.h"
#include "k2d/Src/Object.h"

#include "Drawable.h"
#include "EngineResrcRef.h"
#include "ScreenRect.h"

#include <cstdint>
#include <string>

class CImageBase;

namespace NK2dLib
{
class CTimerEntry;
}

// A picture chosen at run time (credits logos, new-game portraits, side-menu pictures), drawn from the display
// box's corner on, scaled into the box's size, with an alpha set directly or faded over the fade time. Two of them
// cross-fade when one fades in while the other fades out.
class CDynamicImg : public NK2dLib::CDrawable
{
public:
    // The fade timer's user id.
    static constexpr std::uint32_t kFadeTimerId = 0xFFFFFFFFu;

    CDynamicImg(const std::string& name, NK2dLib::CObject* parent, std::int32_t definitionId);
    // Clears the loaded flag, kills a running fade and gives the picture back.
    ~CDynamicImg() override;

    const std::string& GetClassName() const override;
    // One step of the fade on its own timer; other timers change nothing.
    void OnTimer(NK2dLib::CTimerMessage& message) override;
    void OnDraw(NK2dLib::CDrawMessage& message) override;

    // The picture of the archives' entry, held as the engine's dynamic image of that name; the display box becomes
    // the whole picture. An entry that cannot be mapped, decoded or converted leaves the widget as it was and gives
    // false.
    bool LoadImage(const char* name);
    // As LoadImage, but the file is read by the image library, and every pixel of the key's value becomes
    // transparent.
    bool LoadImageWithKey(const char* name, std::uint32_t key);
    void SetDisplayBox(const NK2dLib::CScreenRect& box) { m_displayBox = box; }
    void SetAlpha(std::uint8_t alpha) { m_alpha = alpha; }
    void SetFadeTime(std::int32_t milliseconds) { m_fadeTime = milliseconds; }
    // Both only with a picture: from alpha 0 up, or from 255 down, one step every fade time / 255 ms; below 255 ms
    // no fade runs and the alpha stays where it starts.
    void FadeIn();
    void FadeOut();

    CBaseResrc* GetImage() const { return m_image.Get(); }
    const NK2dLib::CScreenRect& GetDisplayBox() const { return m_displayBox; }
    bool IsLoaded() const { return m_loaded != 0; }
    std::uint8_t GetAlpha() const { return m_alpha; }
    bool IsFadingOut() const { return m_fadingOut != 0; }
    std::int32_t GetFadeTime() const { return m_fadeTime; }
    NK2dLib::CTimerEntry* GetFadeTimer() const { return m_fadeTimer; }

private:
    // The converted picture into the dynamic image of that name, which then takes the old one's place.
    bool TakePicture(const char* name, CImageBase* picture);
    void StartFade();
    void StopFade();

    NK2dLib::CEngineResrcRef m_image;
    NK2dLib::CScreenRect m_displayBox;
    std::uint8_t m_loaded = 0;
    std::uint8_t m_alpha = 255;
    std::uint8_t m_fadingOut = 0;
    std::int32_t m_fadeTime = 0;
    NK2dLib::CTimerEntry* m_fadeTimer = nullptr;
};
