#pragma once

// The library's headers whose names the Win32 and signal layers share, by their paths.
#include "k2d/Src/Messages.h"
#include "k2d/Src/Object.h"

#include "Drawable.h"
#include "ScreenPoint.h"
#include "ScreenRect.h"
#include "SigC.h"
#include "Win32Types.h"

#include <cstdint>
#include <string>
#include <vector>

namespace NK2dLib
{
class CTimerEntry;
}

// An invisible container that slides its children together along one axis, step by step on a timer or by
// jumps, and clips their drawing to its own rectangle. Positions run from 0 to the range less one; each child
// stands at its captured base point plus the offset.
class CScrollObject : public NK2dLib::CDrawable
{
public:
    enum EMode : std::int32_t
    {
        MODE_REST = -1,
        MODE_UP = 0,
        MODE_DOWN = 1,
        MODE_LEFT = 2,
        MODE_RIGHT = 3,
    };
    enum EOrientation : std::int32_t
    {
        ORIENTATION_VERTICAL = 1,
        ORIENTATION_HORIZONTAL = 2,
    };
    static constexpr std::uint32_t kTimerUserId = 0xFFFFFFFFu;

    CScrollObject(const std::string& name, NK2dLib::CObject* parent, std::int32_t definitionId);
    // Ends a scroll without Finished: the screen whose slots would hear it is going too.
    ~CScrollObject() override;

    // A scroller is made from code and keeps nothing in a screen file.
    bool Save(NK2dLib::CChunkStream& stream) override;
    // A step of the scroll, on the scroller's own timer only.
    void OnTimer(NK2dLib::CTimerMessage& message) override;
    // Clip mode 1 and the scroller's rectangle at its drawing place, around the children; put back at the end.
    void OnDrawBegin(NK2dLib::CDrawMessage& message) override;
    void OnDraw(NK2dLib::CDrawMessage& message) override;
    void OnDrawEnd(NK2dLib::CDrawMessage& message) override;

    // With a start other than -1 the scroller jumps there at rest first.
    void SetScrollParams(std::int32_t orientation, std::int32_t range, std::int32_t start, std::uint32_t interval,
                         std::int32_t step);
    void SetSpeed(std::uint32_t interval, std::int32_t step);
    void SetRect(const NK2dLib::CScreenRect& rect);
    // The children's present positions become their base points; a hidden child takes the last visible one's.
    void CaptureItemPositions();
    // Modes 0 to 3 scroll until an end is reached; any other changes nothing.
    void StartScroll(std::int32_t mode);
    // A negative position changes nothing.
    void JumpTo(std::int32_t position);
    // Ends the scroll and raises Finished.
    void StopScroll();

    SigC::Connection ConnectFinished(const SigC::Slot0<void>& slot) { return Finished.connect(slot); }
    SigC::Connection ConnectMoved(const SigC::Slot0<void>& slot) { return Moved.connect(slot); }

    // The scroll offset; the scroller's own place is CDrawable::GetPosition.
    std::int32_t GetPosition() const { return m_position; }
    std::int32_t GetRange() const { return m_range; }
    std::int32_t GetStep() const { return m_step; }
    std::int32_t GetMode() const { return m_mode; }
    std::uint32_t GetInterval() const { return m_interval; }
    std::int32_t GetOrientation() const { return m_orientation; }
    const std::vector<NK2dLib::CScreenPoint>& GetItemPositions() const { return m_basePositions; }
    NK2dLib::CTimerEntry* GetTimer() const { return m_timer; }

private:
    void Apply();
    // Into 0 to range - 1; without a range only 0 is left.
    std::int32_t ClampToRange(std::int64_t value) const;

    NK2dLib::CTimerEntry* m_timer = nullptr;
    std::int32_t m_range = 0;
    std::int32_t m_position = 0;
    std::int32_t m_step = 0;
    std::int32_t m_mode = MODE_REST;
    std::uint32_t m_interval = 0;
    std::vector<NK2dLib::CScreenPoint> m_basePositions;

public:
    SigC::Signal0<void> Finished;
    // Once for every child moved.
    SigC::Signal0<void> Moved;

private:
    RECT m_savedClip{};
    std::int32_t m_savedClipMode = 0;
    std::int32_t m_orientation = 0;
    bool m_clipSaved = false;
};
