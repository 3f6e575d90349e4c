/*
 * Declares a button built around one state number, m_buttonState, whose named values match the
 * indexes of the image array, while texts and text colours have five slots of their own. An
 * instance comes from a chunk stream, from a name alone or from an ini section; mouse, timer and
 * enable messages then reach it through the overrides, and owners listen by connecting slots to
 * its signals. The inline setters only store their value: none of them calls LayoutText, starts an
 * image or touches the repeat timer.
 */
#pragma once

#include "Animation.h"
#include "Drawable.h"
#include "ResourceRef.h"
#include "ScreenPoint.h"
#include "SigC.h"

#include <array>
#include <cstdint>
#include <string>

namespace NK2dLib
{
class CFont;
class CTimerEntry;

// The push and check button: seven state images, the texts of the first four states in one shared font with
// an optional outline or shadow, auto-repeat while held, and the signals through which screens learn of it.
class CButton : public CDrawable
{
public:
    // The values double as indexes into the image arrays, so the enum and the count of seven in
    // kImageCount have to change together.
    enum EState : std::int32_t
    {
        STATE_DISABLED = 0,
        STATE_NEUTRAL = 1,
        STATE_PRESSED = 2,
        STATE_HOVER = 3,
        STATE_HOVER_IN = 4,
        STATE_HOVER_OUT = 5,
        STATE_CHECK_OVERLAY = 6,
    };
    enum EType : std::int32_t
    {
        TYPE_NORMAL = 0,
        TYPE_CHECK = 1,
    };
    // Single bits of one word: the default is 2 | 4 = 6, and adding auto-repeat makes it 14.
    static constexpr std::uint32_t kFlagText = 2;
    static constexpr std::uint32_t kFlagImage = 4;
    static constexpr std::uint32_t kFlagAutoRepeat = 8;

    // The lengths step from 2132 by 1024 to 3156, and from there by 12 to 3168.
    static constexpr std::uint32_t kRecordSize = 3168;
    static constexpr std::uint32_t kRecordSizeV3 = 3156;
    static constexpr std::uint32_t kRecordSizeV2 = 2132;
    static constexpr std::uint32_t kNameSize = 256;
    static constexpr int kImageCount = 7;
    // Fewer than the images: slots run from 0 to 4, so states 5 and 6 are no valid index for the
    // text or colour arrays.
    static constexpr int kTextCount = 5;

    CButton(const std::string& name, CObject* parent, std::int32_t definitionId);
    ~CButton() override;

    static CDrawable* LoadInstance(const std::string& windowName, CObject* parent, CChunkStream* file);
    static CDrawable* CreateInstance(const std::string& windowName, CObject* parent);
    static CDrawable* CreateWithProperties(const std::string& windowName, CObject* parent, std::int32_t definitionId,
                                           const char* iniFile);

    void OnTimer(CTimerMessage& message) override;
    const std::string& GetClassName() const override;
    // The "Button<id>" section of the definition file.
    bool LoadProperties(const char* iniFile) override;
    bool Load(CChunkStream& stream) override;
    // The button keeps neither its text ids nor its file names, so the record names none of them.
    bool Save(CChunkStream& stream) override;
    void ResetProperties() override;
    void CopyTo(CDrawable* other) override;
    void OnMouseDown(CMouseMessage& message) override;
    void OnMouseUp(CMouseMessage& message) override;
    void OnMouseEnter(CMessage& message) override;
    void OnMouseLeave(CMessage& message) override;
    void OnDraw(CDrawMessage& message) override;
    void OnEnable(CMessage& message) override;
    void OnDisable(CMessage& message) override;

    void SetAutoRepeat(bool autoRepeat);
    // Sixteen bits hold at most 65535 ms; a larger number wraps on the way in, so 70000 would
    // arrive as 4464.
    void SetRepeatDelay(std::uint16_t milliseconds) { m_repeatDelay = milliseconds; }
    void SetRepeatStartDelay(std::uint16_t milliseconds) { m_repeatStartDelay = milliseconds; }
    SigC::Connection ConnectClicked(const SigC::Slot0<void>& slot, bool right);
    SigC::Connection ConnectPressed(const SigC::Slot0<void>& slot, bool right);
    SigC::Connection ConnectToggled(const SigC::Slot1<void, bool>& slot);
    SigC::Connection ConnectEntered(const SigC::Slot0<void>& slot);
    // All five text slots.
    void SetText(const std::u16string& text);
    // One state's text; a slot outside the five changes nothing.
    void SetText(int slot, const std::u16string& text);
    // A check button's only.
    void SetChecked(bool checked);
    bool IsChecked() const;
    // Stores the number as given, without checking it against EState, starting that state's image
    // or laying out its text.
    void SetState(std::int32_t state) { m_buttonState = state; }
    std::int32_t GetButtonState() const { return m_buttonState; }

    // The text position of the current state, relative to the button; only with a font.
    void LayoutText();
    // Returns images 4 and 5 to hover and neutral at their last frame.
    void BindTransition(int image);

    // The index must be 0 to 6, as std::array's operator[] promises no range check. An image
    // object exists for each state whether or not a file was loaded into it, so ask IsImageLoaded
    // first.
    CAnimation& GetImage(int state) { return m_images[static_cast<std::size_t>(state)]; }
    bool IsImageLoaded(int state) const { return m_imageLoaded[static_cast<std::size_t>(state)] != 0; }
    // Refers to the button's own string, so copy it if it has to outlast the next SetText. The
    // slot must be 0 to 4.
    const std::u16string& GetText(int slot) const { return m_texts[static_cast<std::size_t>(slot)]; }
    CFont* GetFont() const;
    void SetFont(const CResourceRef& font);
    bool HasFont() const { return m_hasFont; }
    std::int32_t GetHorizontalAlignment() const { return m_horizontalAlignment; }
    void SetHorizontalAlignment(std::int32_t alignment) { m_horizontalAlignment = alignment; }
    std::int32_t GetVerticalAlignment() const { return m_verticalAlignment; }
    void SetVerticalAlignment(std::int32_t alignment) { m_verticalAlignment = alignment; }
    std::int32_t GetType() const { return m_type; }
    void SetType(std::int32_t type) { m_type = type; }
    bool GetCheckOverlay() const { return m_checkOverlay; }
    const CScreenPoint& GetTextOffset() const { return m_textOffset; }
    void SetTextOffset(const CScreenPoint& offset) { m_textOffset = offset; }
    std::uint32_t GetTextColor(int slot) const { return m_textColours[static_cast<std::size_t>(slot)]; }
    void SetTextColor(int slot, std::uint32_t colour) { m_textColours[static_cast<std::size_t>(slot)] = colour; }
    std::uint32_t GetEffectColor() const { return m_effectColour; }
    void SetEffectColor(std::uint32_t colour) { m_effectColour = colour; }
    std::int32_t GetShadowDistance() const { return m_shadowDistance; }
    void SetShadowDistance(std::int32_t distance) { m_shadowDistance = distance; }
    std::int32_t GetTextEffect() const { return m_textEffect; }
    void SetTextEffect(std::int32_t effect) { m_textEffect = effect; }
    std::uint32_t GetFlags() const { return m_buttonFlags; }
    // Replaces the whole word: passing kFlagAutoRepeat alone would drop the text and image bits,
    // so combine it with GetFlags().
    void SetFlags(std::uint32_t flags) { m_buttonFlags = flags; }
    const CScreenPoint& GetTextPosition() const { return m_textPosition; }
    const CScreenPoint& GetPressedShift() const { return m_pressedShift; }
    void SetPressedShift(const CScreenPoint& shift) { m_pressedShift = shift; }
    CTimerEntry* GetRepeatTimer() const { return m_repeatTimer; }
    std::uint16_t GetRepeatDelay() const { return m_repeatDelay; }
    std::uint16_t GetRepeatStartDelay() const { return m_repeatStartDelay; }

private:
    void OnHoverInFrame(std::int32_t frame);
    void OnHoverOutFrame(std::int32_t frame);
    void StopCurrentImage();
    void KillRepeatTimer();
    // Both halves matter, as SetType leaves m_checked alone: a checked button turned into
    // TYPE_NORMAL keeps the flag but no longer counts as checked here.
    bool IsCheckedCheckButton() const { return m_type == TYPE_CHECK && m_checked; }
    // Reads one image of the definition: false when its file could not be had.
    void LoadDefinitionImage(const char* idText, const char* baseText, int state);

    std::array<std::u16string, kTextCount> m_texts;
    std::array<CAnimation, kImageCount> m_images;
    // Declared after m_images and therefore destroyed before them, while the animations still
    // exist.
    std::array<SigC::ScopedConnection, 2> m_transitionConnections;
    CResourceRef m_font;
    std::int32_t m_horizontalAlignment = 2;
    std::int32_t m_verticalAlignment = 0;
    std::int32_t m_type = TYPE_NORMAL;
    bool m_checkOverlay = false;
    CScreenPoint m_textOffset;
    std::array<std::uint32_t, kTextCount> m_textColours;
    std::uint32_t m_effectColour = 0xFF000000u;
    std::uint32_t m_imageColour = 0xFFFFFFFFu;
    std::int32_t m_shadowDistance = 0;
    std::int32_t m_textEffect = 0;
    std::uint32_t m_buttonFlags = kFlagText | kFlagImage;
    std::array<std::uint8_t, kImageCount> m_imageLoaded{};
    bool m_checked = false;
    bool m_pressed = false;
    bool m_enteredWithButton = false;
    // Has to agree with m_font, since HasFont answers from this flag and does not look at the
    // reference.
    bool m_hasFont = false;
    std::int32_t m_buttonState = STATE_NEUTRAL;
    std::int32_t m_savedState = STATE_NEUTRAL;
    std::array<std::int32_t, kImageCount> m_frameCounts{};
    CScreenPoint m_textPosition;
    CScreenPoint m_pressedShift;
    // Clicked and pressed come in pairs, matching the right argument of their Connect methods;
    // toggled and entered have one signal each, and toggled hands a bool to its slots.
    SigC::Signal<void> m_clicked;
    SigC::Signal<void> m_rightClicked;
    SigC::Signal<void, bool> m_toggled;
    SigC::Signal<void> m_pressedSignal;
    SigC::Signal<void> m_rightPressed;
    SigC::Signal<void> m_entered;
    CTimerEntry* m_repeatTimer = nullptr;
    std::uint16_t m_repeatDelay = 200;
    std::uint16_t m_repeatStartDelay = 1000;
    std::uint8_t m_repeatFlags = 0;
};
} // namespace NK2dLib
