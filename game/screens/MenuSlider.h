#pragma once

// The library's object base, through a header of its own folder: the sigc layer has an Object.h too.
#include "Application.h"

#include <cstdint>

namespace NK2dLib
{
class CButton;
class CTimerEntry;
} // namespace NK2dLib

// Makes one menu button draw attention: for a while its look switches between the highlighted one and the one it
// had at every tick of a timer, and afterwards it gets its old look back. The button is not owned: the slider
// watches its messages and forgets it when it is destroyed, which ends a blinking under way.
class CMenuSlider : public NK2dLib::CObject
{
public:
    CMenuSlider();
    ~CMenuSlider() override;
    CMenuSlider(const CMenuSlider&) = delete;
    CMenuSlider& operator=(const CMenuSlider&) = delete;

    void OnTimer(NK2dLib::CTimerMessage& message) override;
    // Never consumes: the button's destruction (17) makes the slider forget it.
    bool FilterMessage(NK2dLib::CObject* target, NK2dLib::CMessage& message) override;

    // Stops a blinking under way.
    void SetDrawable(NK2dLib::CButton* button);
    NK2dLib::CButton* GetDrawable() const { return m_button; }
    // Highlights the button and blinks it for the duration (ms, kept in 16 bits), one switch every interval;
    // nothing without a button.
    void Start(std::uint32_t duration, std::uint32_t interval);

    std::uint16_t GetRemaining() const { return m_remaining; }
    std::uint16_t GetStep() const { return m_step; }
    bool IsHighlighted() const { return m_highlighted != 0; }
    std::int32_t GetSavedState() const { return m_savedState; }
    NK2dLib::CTimerEntry* GetTimer() const { return m_timer; }

private:
    void StopTimer();
    void Watch(NK2dLib::CButton* button);

    NK2dLib::CButton* m_button = nullptr;
    std::uint16_t m_remaining = 0;
    std::uint16_t m_step : 15 = 0;
    std::uint16_t m_highlighted : 1 = 0;
    std::int32_t m_savedState = 0;
    NK2dLib::CTimerEntry* m_timer = nullptr;
};
