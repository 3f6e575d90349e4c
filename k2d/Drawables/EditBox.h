/*
 * Joins three kinds of state in one drawable: the text with its caret and blink times, the
 * composition and candidates of an input method, and the colours and effect of the drawing. Focus,
 * key, mouse, timer and composition messages come in through the overridden handlers, and the
 * flags are split over two bytes, m_options and m_editState. Game code listens through the signals
 * and may also assign the public fields directly, without passing through a method, so the text
 * can change while the caret index and the kept character widths still belong to the old one.
 */
#pragma once

#include "Animation.h"
#include "Drawable.h"
#include "ResourceRef.h"
#include "ScreenPoint.h"
#include "ScreenRect.h"
#include "SigC.h"

#include <cstdint>
#include <string>
#include <vector>

namespace NK2dLib
{
// Names are enough here, as the class holds and returns these types by pointer; a source file that
// uses their members has to include their headers itself.
class CFont;
class CListBox;
class CTimerEntry;

// The one-line text entry: while it holds the keyboard focus a blinking caret moves through its text, typed
// characters pass its refused and accepted sets and its maximum length, Enter commits and Escape cancels. An
// input method's composition shows inside the text behind a highlight, its candidates in a list box of the
// box's own placed beside it.
class CEditBox : public CDrawable
{
public:
    // The fields and accessors hold these as plain 32-bit integers, so a number can be stored
    // without a cast and without a check. Zero means left, yet a new box starts with ALIGN_CENTER,
    // which is 2.
    enum EHorizontal : std::int32_t
    {
        ALIGN_LEFT = 0,
        ALIGN_RIGHT = 1,
        ALIGN_CENTER = 2,
    };
    // Zero is the centre here but the left edge in EHorizontal, so a value must not be carried
    // over from one enumeration to the other.
    enum EVertical : std::int32_t
    {
        VMODE_CENTER = 0,
        VMODE_TOP = 1,
        VMODE_BOTTOM = 2,
    };
    enum EEffect : std::int32_t
    {
        EFFECT_NONE = 0,
        EFFECT_OUTLINE = 1,
        EFFECT_SHADOW = 2,
    };

    // Option bits.
    static constexpr std::uint8_t kOptionAnimationCaret = 0x01;
    // The option bits belong to m_options and the state bits below to m_editState. Both groups use
    // 0x01 and 0x02, so a mask tested against the wrong byte still compiles and reads an unrelated
    // flag: 0x02 is locked in one and hold in the other.
    static constexpr std::uint8_t kOptionLocked = 0x02;
    static constexpr std::uint8_t kOptionCandidatesShown = 0x04;
    static constexpr std::uint8_t kOptionComposing = 0x08;
    // State bits.
    static constexpr std::uint8_t kStateEditing = 0x01;
    static constexpr std::uint8_t kStateHold = 0x02;
    static constexpr std::uint8_t kStateFadeIn = 0x10;
    static constexpr std::uint8_t kStateCancel = 0x20;
    static constexpr std::uint8_t kStateHasFont = 0x40;
    // Stored with the state bits, so replacing the options through SetOptions leaves it as it was.
    static constexpr std::uint8_t kStateImeAllowed = 0x80;

    // The two record sizes differ by 872 - 616 = 256 bytes, the same number as kNameSize.
    static constexpr std::uint32_t kRecordSize = 872;
    static constexpr std::uint32_t kRecordSizeV1 = 616;
    static constexpr std::uint32_t kNameSize = 256;
    // The largest 32-bit value, so a text length held in 32 bits can't exceed it and needs no
    // special case for an unlimited box.
    static constexpr std::uint32_t kNoLimit = 0xFFFFFFFFu;

    CEditBox(const std::string& name, CObject* parent, std::int32_t definitionId);
    ~CEditBox() override;

    static CDrawable* LoadInstance(const std::string& windowName, CObject* parent, CChunkStream* file);
    static CDrawable* CreateInstance(const std::string& windowName, CObject* parent);
    static CDrawable* CreateWithProperties(const std::string& windowName, CObject* parent, std::int32_t definitionId,
                                           const char* iniFile);

    bool FilterMessage(CObject* target, CMessage& message) override;
    void OnTimer(CTimerMessage& message) override;
    const std::string& GetClassName() const override;
    // The "TextBox<id>" section of the definition file.
    bool LoadProperties(const char* iniFile) override;
    bool Load(CChunkStream& stream) override;
    bool Save(CChunkStream& stream) override;
    void ResetProperties() override;
    void CopyTo(CDrawable* other) override;
    void OnMouseUp(CMouseMessage& message) override;
    void OnKeyDown(CKeyMessage& message) override;
    void OnDrawBegin(CDrawMessage& message) override;
    void OnDraw(CDrawMessage& message) override;
    void OnSetFocus(CFocusMessage& message) override;
    void OnKillFocus(CFocusMessage& message) override;
    void OnCreate(CCreateMessage& message) override;
    void OnDestroy(CDestroyMessage& message) override;
    void OnHide(CMessage& message) override;
    void OnImeStartComposition(CImeMessage& message) override;
    void OnImeComposition(CImeMessage& message) override;
    void OnImeEndComposition(CImeMessage& message) override;
    void OnImeOpenCandidate(CImeMessage& message) override;
    void OnImeChangeCandidate(CImeMessage& message) override;
    void OnImeCloseCandidate(CImeMessage& message) override;

    virtual void OnCandidatePressed(const CScreenPoint& cell);
    virtual void FillCandidateList(const std::vector<std::u16string>& candidates);
    virtual void ShowCandidateList();
    virtual void HideCandidateList();

    // The returned connection is the caller's means to disconnect again. EditCancelled has no such
    // helper; listeners connect to the public signal itself.
    SigC::Connection ConnectEditStarted(const SigC::Slot0<void>& slot) { return EditStarted.connect(slot); }
    SigC::Connection ConnectEditFinished(const SigC::Slot0<void>& slot) { return EditFinished.connect(slot); }
    SigC::Connection ConnectTextChanged(const SigC::Slot0<void>& slot) { return TextChanged.connect(slot); }
    static const std::u16string& GetNonNumericChars();
    // Sends the edit message to the drawable and then, depth first, to each drawable below it.
    static void NotifyEdit(CDrawable* drawable);
    CScreenRect GetCaretRect() const { return m_caretRect; }

    void EndEdit(bool commit);
    void UpdateTextPosition();
    // The width of the first n characters together; the widths of the single characters are kept.
    std::int32_t GetTextWidthUpTo(std::uint32_t n);
    void UpdateCaretPosition(const CScreenPoint& origin);
    void SetCaretFromX(std::int32_t x);

    void SetImeAllowed(bool allowed);
    // Returns the permission, not whether a composition is running; that is IsComposing, which
    // reads the other flag byte.
    bool IsImeAllowed() const { return (m_editState & kStateImeAllowed) != 0; }
    void SetCandidateTemplate(CDrawable* candidateTemplate);
    bool CreateCandidateList();
    void DestroyCandidateList();
    void HighlightCandidate(std::int32_t row);
    void StartComposition(bool hasString, const std::u16string& composition, std::int32_t cursor);
    void ReplaceComposition(const std::u16string& composition, std::int32_t cursor);
    void CommitResult(bool hasResult, const std::u16string& result, std::int32_t cursor);
    void EndComposition();

    void SetFont(const CResourceRef& font);
    CFont* GetFont() const;
    CAnimation& GetAnimation() { return m_animation; }
    bool IsEditing() const { return (m_editState & kStateEditing) != 0; }
    bool IsComposing() const { return (m_options & kOptionComposing) != 0; }
    std::uint8_t GetOptions() const { return m_options; }
    // Replaces the whole byte, including the bits for a running composition and shown candidates.
    // To change one option, start from GetOptions: 0x08 with the lock added is 0x0A, whereas
    // passing 0x02 alone would also end IsComposing.
    void SetOptions(std::uint8_t options) { m_options = options; }
    std::uint8_t GetEditState() const { return m_editState; }
    std::int32_t GetHorizontalAlignment() const { return m_horizontalAlignment; }
    // Stores the number as given, with no range check and no recalculation of the text position
    // here; the same holds for the vertical mode.
    void SetHorizontalAlignment(std::int32_t alignment) { m_horizontalAlignment = alignment; }
    std::int32_t GetVerticalMode() const { return m_verticalMode; }
    void SetVerticalMode(std::int32_t mode) { m_verticalMode = mode; }
    std::int32_t GetHoldTimeA() const { return m_holdTimeA; }
    std::int32_t GetHoldTimeB() const { return m_holdTimeB; }
    std::int32_t GetFadeTime() const { return m_fadeTime; }
    void SetBlinkTimes(std::int32_t holdA, std::int32_t holdB, std::int32_t fade);
    std::int32_t GetWidthLimit() const { return m_widthLimit; }
    const CScreenPoint& GetTextOffset() const { return m_textOffset; }
    void SetTextOffset(const CScreenPoint& offset) { m_textOffset = offset; }
    std::int32_t GetEffectMode() const { return m_effectMode; }
    std::int32_t GetEffectSize() const { return m_effectSize; }
    void SetEffect(std::int32_t mode, std::int32_t size);
    std::int32_t GetStringId() const { return m_stringId; }
    const std::string& GetFontName() const { return m_fontName; }
    const std::string& GetAnimationName() const { return m_animationName; }
    const CScreenRect& GetTextRect() const { return m_textRect; }
    // This and the other getters that return references give a view into the box, not a copy, so
    // the contents change with the box and the reference must not outlive it.
    const std::vector<std::int32_t>& GetCharacterWidths() const { return m_characterWidths; }
    std::int32_t GetHoldCounter() const { return m_holdCounter; }
    std::uint32_t GetCurrentColor() const { return m_currentColour; }
    std::uint8_t GetCaretAlpha() const { return m_caretAlpha; }
    const CScreenPoint& GetCaretPosition() const { return m_caretPosition; }
    CTimerEntry* GetBlinkTimer() const { return m_blinkTimer; }
    const CScreenPoint& GetTextPosition() const { return m_textPosition; }
    const std::u16string& GetSavedText() const { return m_savedText; }

    const std::vector<std::u16string>& GetCandidates() const { return m_candidates; }
    std::uint32_t GetPageSize() const { return m_pageSize; }
    std::uint32_t GetPageStart() const { return m_pageStart; }
    std::int32_t GetPendingCandidate() const { return m_pendingCandidate; }
    std::int32_t GetCompositionStart() const { return m_compositionStart; }
    std::uint32_t GetCompositionLength() const { return m_compositionLength; }
    CDrawable* GetCandidateTemplate() const { return m_candidateTemplate; }
    CListBox* GetCandidateList() const { return m_candidateList; }
    std::int32_t GetHighlightedRow() const { return m_highlightedRow; }
    const CScreenRect& GetCompositionRect() const { return m_compositionRect; }

private:
    // Game code may shorten the text, and an input method report a cursor before its composition: the caret
    // never stands past the text's end when it is used.
    void ClampCaret();
    std::int32_t Width() const;
    std::int32_t Height() const;
    std::int32_t CaretWidth() const;
    std::int32_t CaretHeight() const;
    CScreenPoint ScreenPosition() const;
    void DrawTextWithEffects(CRenderData& context);
    // The template row that shows the display row: alternating when the list has an alternate row.
    std::int32_t CandidateTemplateRow(std::int32_t row) const;
    void SetCandidateText(std::int32_t row, const std::u16string& candidate);

    // The fields in the box's own order; the text, the caret index, the two sets, the maximum length and the
    // colours are plain members that the game and the spinner read and assign. Assigning the text leaves the
    // caret where it is.
    CResourceRef m_font;
    // Held by value, so GetAnimation hands out the box's own object for changing and the animation
    // lives exactly as long as the box.
    CAnimation m_animation;
    std::int32_t m_horizontalAlignment = ALIGN_CENTER;
    std::int32_t m_verticalMode = VMODE_CENTER;
    std::uint8_t m_options = 0;
    std::int32_t m_holdTimeA = 1000;
    std::int32_t m_holdTimeB = 1000;
    std::int32_t m_fadeTime = 2000;

public:
    // Sits between private fields because the declaration order is kept; members are also
    // initialised in that order and destroyed in reverse.
    std::uint32_t maxLength = kNoLimit;

private:
    std::int32_t m_widthLimit = -1;

public:
    std::uint32_t caretColour = 0xFFFFFFFFu;
    std::uint32_t normalColour = 0xFFFFFFFFu;
    std::uint32_t focusedColour = 0xFFFFFFFFu;
    std::uint32_t effectColour = 0x96000000u;

private:
    CScreenRect m_caretRect;
    CScreenRect m_textRect;

public:
    std::u16string text;
    std::u16string refusedChars;
    std::u16string acceptedChars;

private:
    std::string m_fontName = "-none-";
    std::string m_animationName;
    CScreenPoint m_textOffset;
    std::int32_t m_effectMode = EFFECT_NONE;
    std::int32_t m_effectSize = 0;
    std::int32_t m_stringId = -1;
    std::vector<std::int32_t> m_characterWidths;
    // 0x94 is 0x80 + 0x10 + 0x04: the input method is allowed and the fade-in bit is set, while
    // 0x04 has no named constant above. The editing bit 0x01 is clear, so IsEditing is false for a
    // new box.
    std::uint8_t m_editState = 0x94;
    std::int32_t m_holdCounter = 0;

public:
    // Counts characters from the start of the text, 0 being before the first. With 8 characters
    // and the caret at 8, assigning a text of 3 leaves 8 here, so code that indexes the text with
    // it has to clamp first.
    std::uint32_t caretIndex = 0;

private:
    std::uint32_t m_currentColour = 0xFF000000u;
    std::uint8_t m_caretAlpha = 0;
    CScreenPoint m_caretPosition;
    // Null in a new box, so users of GetBlinkTimer have to expect a box without a timer.
    CTimerEntry* m_blinkTimer = nullptr;
    CScreenPoint m_textPosition;
    std::u16string m_savedText;

public:
    SigC::Signal<void> EditStarted;
    SigC::Signal<void> EditFinished;
    SigC::Signal<void> TextChanged;
    SigC::Signal<void> EditCancelled;

private:
    std::vector<std::u16string> m_candidates;
    std::uint32_t m_pageSize = 0;
    std::uint32_t m_pageStart = 0;
    // Starts at -1 because 0 is a valid index into the candidates; m_highlightedRow starts at -1
    // for the same reason, 0 being a valid row.
    std::int32_t m_pendingCandidate = -1;
    // Start and length together mark a stretch of the text: start 3 with length 2 covers the
    // characters 3 and 4. Changing the text in front of it shifts what the pair points at.
    std::int32_t m_compositionStart = 0;
    std::uint32_t m_compositionLength = 0;
    CDrawable* m_candidateTemplate = nullptr;
    // Null in a new box and separate from the template, so candidates can be held in m_candidates
    // while no list box exists to show them.
    CListBox* m_candidateList = nullptr;
    std::int32_t m_highlightedRow = -1;
    CScreenRect m_compositionRect;

public:
    std::uint32_t compositionColour = 0x780000C8u;

private:
    // Declared last, so it is destroyed before the signals, the candidates and the other members
    // above it.
    SigC::ScopedConnection m_candidatePressed;
};
} // namespace NK2dLib
