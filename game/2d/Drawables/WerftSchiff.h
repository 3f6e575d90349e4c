#pragma once

// The library's headers whose names the Win32 and signal layers share, by their paths.
#include "k2d/Src/Messages.h"
#include "k2d/Src/Object.h"

#include "Drawable.h"
#include "EngineResrcRef.h"
#include "ScreenPoint.h"

#include <cstdint>
#include <string>

// The shipyard's picture of a ship type, standing on the widget's bottom edge and centred across it, which can
// fade in by the frame time.
class CWerftSchiff : public NK2dLib::CDrawable
{
public:
    // The ship types with a place in the picture table; 12 and 13 have no picture.
    static constexpr std::uint8_t kShipTypes = 14;
    static constexpr std::uint8_t kPictures = 12;
    // Fade states, in the fade word's bits 14 and 15 above the opacity.
    static constexpr std::uint16_t kFadeNone = 0;
    static constexpr std::uint16_t kFadingIn = 1;
    static constexpr std::uint16_t kFadingOut = 2;

    // Throws the engine's exception when the first ship's picture is missing.
    CWerftSchiff(const std::string& name, NK2dLib::CObject* parent, std::int32_t definitionId);
    ~CWerftSchiff() override;

    const std::string& GetClassName() const override;
    // The fade's step by the frame time.
    void OnDrawBegin(NK2dLib::CDrawMessage& message) override;
    void OnDraw(NK2dLib::CDrawMessage& message) override;

    // Types 14 and above are ignored; a running fade goes on with the new picture. A missing picture file throws
    // the engine's exception and leaves the old one.
    void SetShipType(std::uint8_t type);
    void StartFadeIn() { m_fadeWord = kFadingIn << 14; }

    CBaseResrc* GetPicture() const { return m_picture.Get(); }
    std::uint8_t GetShipType() const { return m_shipType; }
    std::uint16_t GetFadeWord() const { return m_fadeWord; }
    std::uint16_t GetFadeState() const { return m_fadeWord >> 14; }
    // The low 14 bits as the signed number they hold.
    std::int32_t GetOpacity() const;
    // Where the picture stood at the last draw.
    const NK2dLib::CScreenPoint& GetPictureOffset() const { return m_pictureOffset; }

    // "images\Werft\Schiff_01.vyr" to "..._12.vyr" for types 0 to 11, empty for the others.
    static std::string PictureFile(std::uint8_t type);

private:
    void SetOpacity(std::int32_t opacity);

    NK2dLib::CEngineResrcRef m_picture;
    std::uint8_t m_shipType = 0;
    std::uint16_t m_fadeWord = 255;
    NK2dLib::CScreenPoint m_pictureOffset;
};
