#pragma once

#include "ImeRecords.h"
#include "ScreenPoint.h"

#include <cstdint>
#include <string>

namespace NK2dLib
{
class CObject;
class CDrawable;
class CDragObject;
class CRenderData;
class CTimerEntry;

// The type codes of the library's messages. Codes 39 and 47 to 999 and those above 1000 are not dispatched.
enum EMessageType : std::uint32_t
{
    MSG_TIMER = 1,
    MSG_MOUSEMOVE = 2,
    MSG_MOUSEWHEEL = 3,
    MSG_BUTTONDOWN = 4,
    MSG_BUTTONUP = 5,
    MSG_DOUBLECLICK = 6,
    MSG_KEYDOWN = 7,
    MSG_KEYUP = 8,
    MSG_MOUSEENTER = 9,
    MSG_MOUSELEAVE = 10,
    MSG_PREDRAW = 11,
    MSG_DRAW = 12,
    MSG_SETFOCUS = 13,
    MSG_KILLFOCUS = 14,
    MSG_RESERVED15 = 15,
    MSG_CREATE = 16,
    MSG_DESTROY = 17,
    MSG_SIZE = 18,
    MSG_MOVE = 19,
    MSG_RESERVED20 = 20,
    MSG_SHOW = 21,
    MSG_HIDE = 22,
    MSG_ENABLE = 23,
    MSG_DISABLE = 24,
    MSG_DRAGOVER = 25,
    MSG_RESERVED26 = 26,
    MSG_DRAGLEAVE = 27,
    MSG_DROP = 28,
    MSG_CHILD_ADDED = 29,
    MSG_CHILD_REMOVED = 30,
    MSG_EDIT = 31,
    MSG_RESERVED32 = 32,
    MSG_DRAWBEGIN = 33,
    MSG_DRAWEND = 34,
    MSG_TOOLTIP = 35,
    MSG_HITTEST = 36,
    MSG_CAPTUREBEGIN = 37,
    MSG_CAPTUREEND = 38,
    MSG_ZORDER = 40,
    MSG_IME_STARTCOMPOSITION = 41,
    MSG_IME_COMPOSITION = 42,
    MSG_IME_ENDCOMPOSITION = 43,
    MSG_IME_OPENCANDIDATE = 44,
    MSG_IME_CHANGECANDIDATE = 45,
    MSG_IME_CLOSECANDIDATE = 46,
    MSG_USER = 1000,
};

// A message lives for one delivery; the receiver answers only through its fields.
class CMessage
{
public:
    explicit CMessage(std::uint32_t type) : m_type(type) {}
    virtual ~CMessage() = default;

    std::uint32_t GetType() const { return m_type; }
    // The answer slot; the tooltip query takes it as its has-tooltip answer.
    std::uint8_t GetResult() const { return m_result; }
    void SetResult(std::uint8_t result) { m_result = result; }

private:
    std::uint32_t m_type;
    std::uint8_t m_result = 0;
};

// Shown, hidden, enabled and disabled.
class CSimpleMessage : public CMessage
{
public:
    using CMessage::CMessage;
};

class CCreateMessage : public CMessage
{
public:
    CCreateMessage() : CMessage(MSG_CREATE) {}
};

class CDestroyMessage : public CMessage
{
public:
    CDestroyMessage() : CMessage(MSG_DESTROY) {}
};

class CEditMessage : public CMessage
{
public:
    CEditMessage() : CMessage(MSG_EDIT) {}
};

// Child added (29) or removed (30).
class CChildMessage : public CMessage
{
public:
    CChildMessage(std::uint32_t type, CObject* child) : CMessage(type), m_child(child) {}
    CObject* GetChild() const { return m_child; }

private:
    CObject* m_child;
};

class CTimerMessage : public CMessage
{
public:
    CTimerMessage(CTimerEntry* timer, std::uint32_t userId) : CMessage(MSG_TIMER), m_timer(timer), m_userId(userId) {}
    CTimerEntry* GetTimer() const { return m_timer; }
    std::uint32_t GetUserId() const { return m_userId; }

private:
    CTimerEntry* m_timer;
    std::uint32_t m_userId;
};

class CSizeMessage : public CMessage
{
public:
    CSizeMessage(std::int32_t width, std::int32_t height) : CMessage(MSG_SIZE), m_width(width), m_height(height) {}
    std::int32_t GetWidth() const { return m_width; }
    std::int32_t GetHeight() const { return m_height; }

private:
    std::int32_t m_width;
    std::int32_t m_height;
};

// The new position relative to the parent.
class CPositionMessage : public CMessage
{
public:
    CPositionMessage(std::int32_t x, std::int32_t y) : CMessage(MSG_MOVE), m_x(x), m_y(y) {}
    std::int32_t GetX() const { return m_x; }
    std::int32_t GetY() const { return m_y; }

private:
    std::int32_t m_x;
    std::int32_t m_y;
};

// Buttons: bit 0 left, bit 2 right. The offset is from the press position of the button concerned.
class CMouseMessage : public CMessage
{
public:
    CMouseMessage(std::uint32_t type, std::uint32_t buttons, std::int16_t x, std::int16_t y, std::int16_t dx,
                  std::int16_t dy, std::int16_t wheel, std::uint8_t flag)
        : CMessage(type), m_buttons(buttons), m_x(x), m_y(y), m_dx(dx), m_dy(dy), m_wheel(wheel), m_flag(flag)
    {
    }
    std::uint32_t GetButtons() const { return m_buttons; }
    std::int16_t GetX() const { return m_x; }
    std::int16_t GetY() const { return m_y; }
    std::int16_t GetDx() const { return m_dx; }
    std::int16_t GetDy() const { return m_dy; }
    std::int16_t GetWheel() const { return m_wheel; }
    std::uint8_t GetFlag() const { return m_flag; }

private:
    std::uint32_t m_buttons;
    std::int16_t m_x;
    std::int16_t m_y;
    std::int16_t m_dx;
    std::int16_t m_dy;
    std::int16_t m_wheel;
    std::uint8_t m_flag;
};

// Key down (7) and up (8). Key data is the high word of the key message's lParam as a signed 16-bit value.
class CKeyMessage : public CMessage
{
public:
    CKeyMessage(std::uint32_t type, std::uint32_t key, std::uint32_t repeat, std::int32_t keyData)
        : CMessage(type), m_key(key), m_repeat(repeat), m_keyData(keyData)
    {
    }
    std::uint32_t GetKey() const { return m_key; }
    std::uint32_t GetRepeat() const { return m_repeat; }
    std::int32_t GetKeyData() const { return m_keyData; }

    // The UTF-16 characters the key gives under the current keyboard state: their count, negative for a
    // dead key, 0 for none, a null buffer or a size of 0 (which writes nothing). The second word is ignored.
    static std::int32_t ToUnicode(std::uint32_t virtualKey, std::uint32_t ignored, std::int32_t keyData,
                                  char16_t* buffer, std::int32_t size);

private:
    std::uint32_t m_key;
    std::uint32_t m_repeat;
    std::int32_t m_keyData;
};

// Before drawing (11), draw (12), drawing begins (33) and ends (34).
class CDrawMessage : public CMessage
{
public:
    CDrawMessage(std::uint32_t type, CRenderData* context) : CMessage(type), m_context(context) {}
    CRenderData* GetRenderData() const { return m_context; }

private:
    CRenderData* m_context;
};

// Focus gained (13) or lost (14); a receiver that takes the change sets accepted.
class CFocusMessage : public CMessage
{
public:
    using CMessage::CMessage;
    std::uint8_t accepted = 0;
};

// Drag over (25), drag left (27) and drop (28).
class CDragMessage : public CMessage
{
public:
    CDragMessage(std::uint32_t type, CDragObject* dragObject, CDrawable* drawable)
        : CMessage(type), m_dragObject(dragObject), m_drawable(drawable)
    {
    }
    CDragObject* GetDragObject() const { return m_dragObject; }
    CDrawable* GetDrawable() const { return m_drawable; }

    std::uint8_t accepted = 0;

private:
    CDragObject* m_dragObject;
    CDrawable* m_drawable;
};

// The point is in the receiver's own coordinates; a receiver whose shape holds it sets hit.
class CHitTestMessage : public CMessage
{
public:
    explicit CHitTestMessage(const CScreenPoint& point) : CMessage(MSG_HITTEST), m_point(point) {}
    const CScreenPoint& GetPoint() const { return m_point; }

    std::uint8_t hit = 0;

private:
    CScreenPoint m_point;
};

// The tooltip query: whether there is a tooltip is the result slot; while lookUp stays 1 the window manager
// fetches the text by string id.
class CTooltipMessage : public CMessage
{
public:
    CTooltipMessage() : CMessage(MSG_TOOLTIP) {}

    std::u16string text;
    std::uint32_t stringId = 0;
    std::uint8_t lookUp = 1;
    std::uint8_t ownPosition = 0;
    CScreenPoint position;
};

// Mode: 0 to the end of the z-order, 1 just above the parent, 2 below and 3 above another drawable.
class CZOrderMessage : public CMessage
{
public:
    CZOrderMessage(std::uint32_t mode, CDrawable* neighbour) : CMessage(MSG_ZORDER), m_mode(mode), m_neighbour(neighbour)
    {
    }
    std::uint32_t GetMode() const { return m_mode; }
    CDrawable* GetNeighbour() const { return m_neighbour; }

private:
    std::uint32_t m_mode;
    CDrawable* m_neighbour;
};

// Composition messages (41-43) carry the composition record, candidate messages (44-46) the candidate record.
class CImeMessage : public CMessage
{
public:
    static constexpr std::uint8_t kCompositionFilled = 1;
    static constexpr std::uint8_t kCandidateFilled = 2;
    static constexpr std::uint8_t kProcessed = 4;

    CImeMessage(std::uint32_t type, const SCompositionRecord& composition)
        : CMessage(type), m_composition(composition), m_flags(kCompositionFilled)
    {
    }
    CImeMessage(std::uint32_t type, const SCandidateRecord& candidate)
        : CMessage(type), m_candidate(candidate), m_flags(kCandidateFilled)
    {
    }

    const SCompositionRecord& GetComposition() const { return m_composition; }
    const SCandidateRecord& GetCandidate() const { return m_candidate; }
    std::uint8_t GetFlags() const { return m_flags; }
    void SetProcessed() { m_flags |= kProcessed; }
    void ClearProcessed() { m_flags &= static_cast<std::uint8_t>(~kProcessed); }
    bool IsProcessed() const { return (m_flags & kProcessed) != 0; }

private:
    SCompositionRecord m_composition;
    SCandidateRecord m_candidate;
    std::uint8_t m_flags;
};
} // namespace NK2dLib
