#pragma once

#include "CriticalSection.h"
#include "ImeRecords.h"
#include "ScreenPoint.h"
#include "k2d/Src/Object.h"

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

namespace NK2dLib
{
class CDragObject;
class CDrawable;
class CRenderData;
class CTimerEntry;
class CTTipDrawable;

// Knows every created drawable by window name and id, keeps them in one z-order list (bottom first) that
// decides drawing order and hits, applies additions, deletions and moves at the start of each frame, routes
// mouse, keyboard and input-method input (hover, focus, capture, drag and drop) and shows the tooltip.
// Every index field is a position in the z-order list, corrected whenever an entry moves or leaves.
class CWindowManager : public CObject
{
public:
    // Kinds of z-order change.
    enum EZOrderKind : std::uint32_t
    {
        ZORDER_TOP = 0,
        ZORDER_ABOVE_PARENT = 1,
        ZORDER_BELOW = 2,
        ZORDER_ABOVE = 3,
        ZORDER_ADDED = 4,
    };

    struct SZOrderChange
    {
        CDrawable* drawable;
        CDrawable* reference;
        std::uint32_t kind;
    };

    static constexpr std::uint32_t kLeftButton = 1;
    static constexpr std::uint32_t kRightButton = 4;

    CWindowManager();
    ~CWindowManager() override;

    bool FilterMessage(CObject* target, CMessage& message) override;
    void OnTimer(CTimerMessage& message) override;

    bool Init();

    // 0 for a name already registered (the id is used up all the same).
    std::uint32_t RegisterDrawable(const std::string& windowName, CDrawable* drawable);
    void UnregisterId(std::uint32_t id);
    void UnregisterName(const std::string& windowName);
    bool IsRegistered(std::uint32_t id) const;
    CDrawable* FindDrawable(const std::string& windowName) const;
    CDrawable* FindDrawable(const char* windowName) const;
    // Only drawables already in the z-order list or waiting to join it.
    CDrawable* FindDrawableById(std::uint32_t id) const;
    void AddDrawable(std::uint32_t id);
    void QueueDelete(std::uint32_t id);
    void RemoveDrawable(CDrawable* drawable);
    void HideAll();

    std::size_t QueueZOrderChange(CDrawable* drawable, CDrawable* reference, std::uint32_t kind);
    void ApplyZOrderChange(CDrawable* drawable, CDrawable* reference, std::uint32_t kind);
    void MoveEntry(CDrawable* drawable, std::size_t target);
    void RemoveAt(std::size_t position);

    // The deferred work of a frame (hover refresh, additions, deletions, moves), then the drawing; true when
    // the z-order list holds a drawable.
    bool Frame();
    void UpdateFrame();
    // Draws the drawable at the context's origin plus its position, then its children (each from a copy of
    // the context), between the draw-begin and draw-end messages.
    void DrawDrawable(CRenderData& context, CDrawable* drawable);
    CScreenPoint& GetMousePosition() { return m_mousePosition; }

    // Input.
    std::int32_t HitTest(const CScreenPoint& point, bool includeAll, std::int32_t start);
    void OnMouseMove(const CScreenPoint& point);
    void OnLeftButtonDown();
    void OnLeftButtonUp();
    void OnLeftButtonDoubleClick();
    void OnRightButtonDown();
    void OnRightButtonUp();
    void OnRightButtonDoubleClick();
    void OnMouseWheel(std::int32_t delta);
    void OnKeyDown(std::uint32_t key, std::uint32_t repeat, std::int32_t keyData);
    void OnKeyUp(std::uint32_t key, std::uint32_t repeat, std::int32_t keyData);
    bool OnImeStartComposition(const SCompositionRecord& record);
    void OnImeComposition(const SCompositionRecord& record);
    void OnImeEndComposition(const SCompositionRecord& record);
    void OnImeOpenCandidate(const SCandidateRecord& record);
    void OnImeChangeCandidate(const SCandidateRecord& record);
    void OnImeCloseCandidate(const SCandidateRecord& record);

    void SetFocus(CDrawable* drawable);
    std::int32_t SetFocusIndex(std::int32_t index);
    void SetCapture(CDrawable* drawable);
    void ReleaseCapture();
    CDrawable* GetCapture() const;
    void StartDrag(CDragObject* dragObject);
    void EndDrag();
    void DragObjectDestroyed(CDragObject* dragObject);

    // Tooltips and the cursor count.
    bool SetTooltip(CTTipDrawable* tooltip);
    CTTipDrawable* GetTooltip() const { return m_tooltip; }
    void ShowTooltip();
    void HideTooltip();
    void RefreshTooltip();
    void SetTooltipDelay(std::uint32_t milliseconds);
    void EnableTooltips();
    void DisableTooltips();
    void ShowCursor(bool show);

    const std::vector<CDrawable*>& GetZOrder() const { return m_zOrder; }
    const std::list<CDrawable*>& GetPending() const { return m_pending; }
    CDragObject* GetDragObject() const { return m_dragObject; }
    std::int32_t GetFocusIndex() const { return m_focusIndex; }
    std::int32_t GetImeTargetIndex() const { return m_imeTargetIndex; }
    std::int32_t GetHoveredIndex() const { return m_hoveredIndex; }
    std::int32_t GetLeftPressedIndex() const { return m_leftPressedIndex; }
    std::int32_t GetRightPressedIndex() const { return m_rightPressedIndex; }
    std::int32_t GetCaptureIndex() const { return m_captureIndex; }
    std::int32_t GetDropAcceptingIndex() const { return m_dropAcceptingIndex; }
    std::int32_t GetDragOverIndex() const { return m_dragOverIndex; }
    bool IsHoverStale() const { return m_hoverStale; }
    bool AreTooltipsEnabled() const { return m_tooltipsEnabled; }
    CTimerEntry* GetTooltipTimer() const { return m_tooltipTimer; }
    std::uint32_t GetTooltipDelay() const { return m_tooltipDelay; }
    std::int32_t GetCursorShowCount() const { return m_cursorShowCount; }
    std::uint32_t GetButtonState() const { return m_buttonState; }

    // The process-wide id counter, for tests that run it up to its wrap.
    static std::uint32_t NextId();
    static void SetNextId(std::uint32_t id) { s_nextId = id; }

private:
    CDrawable* At(std::int32_t index) const;
    std::int32_t IndexOf(const CObject* object) const;
    bool HoverCovered();
    void DrawFrame();
    enum EOffset
    {
        OFFSET_LEFT,
        OFFSET_RIGHT,
        OFFSET_NONE,
    };
    void SendMouse(std::uint32_t type, CObject* target, std::uint32_t buttons, EOffset offset, std::int16_t wheel,
                   bool over);
    void SendPlain(std::uint32_t type, CObject* target);
    void SendIme(std::uint32_t type, const SCandidateRecord& record);
    void SendIme(std::uint32_t type, const SCompositionRecord& record);

    std::map<std::uint32_t, CDrawable*> m_ids;
    std::map<std::string, std::uint32_t> m_names;
    std::list<CDrawable*> m_pending;
    std::list<std::uint32_t> m_deletions;
    std::list<SZOrderChange> m_zOrderChanges;
    std::vector<CDrawable*> m_zOrder;
    CScreenPoint m_mousePosition;
    CScreenPoint m_leftPressPosition;
    CScreenPoint m_rightPressPosition;
    std::uint32_t m_buttonState = 0;
    std::int32_t m_focusIndex = -1;
    std::int32_t m_imeTargetIndex = -1;
    std::int32_t m_hoveredIndex = -1;
    std::int32_t m_leftPressedIndex = -1;
    std::int32_t m_rightPressedIndex = -1;
    bool m_hoverStale = false;
    CDragObject* m_dragObject = nullptr;
    std::int32_t m_dropAcceptingIndex = -1;
    std::int32_t m_dragOverIndex = -1;
    CTTipDrawable* m_tooltip = nullptr;
    bool m_tooltipsEnabled = true;
    CTimerEntry* m_tooltipTimer = nullptr;
    std::uint32_t m_tooltipDelay = 2000;
    std::int32_t m_cursorShowCount = 0;
    CRITICAL_SECTION m_lock;
    std::int32_t m_captureIndex = -1;

    static std::uint32_t s_nextId;
};
} // namespace NK2dLib
