#pragma once

#include "Drawable.h"
#include "SigC.h"

#include <cstdint>
#include <string>

namespace NK2dLib
{
class CButton;
class CListBox;
class CStatic;

// The scroll bar and value slider: an integer value in a range mapped onto the thumb's place along a track,
// changed by dragging the thumb, clicking the track, the scroll buttons, the arrow keys and the wheel.
class CSlider : public CDrawable
{
public:
    static constexpr std::uint32_t kFlagScrollButtons = 2;
    static constexpr std::uint32_t kFlagDragging = 4;
    static constexpr std::uint32_t kFlagVertical = 8;
    static constexpr std::uint32_t kFlagAutoDisable = 16;
    static constexpr std::uint32_t kFlagSnapOnRelease = 32;

    static constexpr std::uint32_t kRecordSize = 544;
    // From this format version the record holds line and page steps of their own.
    static constexpr std::uint32_t kStepsVersion = 8;
    // From this format version the background is read from the file.
    static constexpr std::uint32_t kBackgroundVersion = 6;

    CSlider(const std::string& name, CObject* parent, std::int32_t definitionId);
    ~CSlider() override;

    static CDrawable* LoadInstance(const std::string& windowName, CObject* parent, CChunkStream* file);
    static CDrawable* CreateInstance(const std::string& windowName, CObject* parent);
    static CDrawable* CreateWithProperties(const std::string& windowName, CObject* parent, std::int32_t definitionId,
                                           const char* iniFile);

    bool FilterMessage(CObject* target, CMessage& message) override;
    const std::string& GetClassName() const override;
    // The "SLIDER<id>" section of the definition file.
    bool LoadProperties(const char* iniFile) override;
    bool Load(CChunkStream& stream) override;
    // The slider keeps no record of its own.
    bool Save(CChunkStream& stream) override;
    void ResetProperties() override;
    void CopyTo(CDrawable* other) override;
    void OnMouseWheel(CMouseMessage& message) override;
    void OnMouseUp(CMouseMessage& message) override;
    void OnKeyUp(CKeyMessage& message) override;
    void OnCreate(CCreateMessage& message) override;
    // Background at the bottom, the buttons on top.
    virtual void ArrangeElements();

    bool SetValue(std::int32_t value, bool updateThumb);
    void SetMinimum(std::int32_t minimum);
    void SetMaximum(std::int32_t maximum);
    void SetPageSteps(std::int32_t steps);
    void SetLineSteps(std::int32_t steps);
    void SetButtonAutoDisable(bool autoDisable);
    void SetTrack(std::int32_t start, std::int32_t end);
    SigC::Connection ConnectValueChanging(const SigC::Slot1<void, int>& slot);
    SigC::Connection ConnectValueChanged(const SigC::Slot1<void, int>& slot);
    SigC::Connection ConnectDragStarted(const SigC::Slot1<void, int>& slot);
    void StepForward();
    void StepBack();

    // Owners that change the range, the size or the value directly call these afterwards.
    void ComputeTrack();
    void UpdateStepSize();
    void UpdateThumbPosition();
    void LayoutElements();
    void UpdateButtonStates();
    // A page step toward the display point.
    void PageAt(const CScreenPoint& point);
    CScreenPoint GetThumbCentre() const;

    CButton* GetIncreaseButton() const { return m_increase; }
    CButton* GetDecreaseButton() const { return m_decrease; }
    CButton* GetDragButton() const { return m_drag; }
    CStatic* GetBackground() const { return m_background; }
    std::int32_t GetMinimum() const { return m_minimum; }
    std::int32_t GetMaximum() const { return m_maximum; }
    std::int32_t GetTrackStart() const { return m_trackStart; }
    std::int32_t GetTrackEnd() const { return m_trackEnd; }
    float GetStepSize() const { return m_stepSize; }
    std::int32_t GetPageStepBack() const { return m_pageBack; }
    std::int32_t GetPageStepForward() const { return m_pageForward; }
    std::int32_t GetLineStepBack() const { return m_lineBack; }
    std::int32_t GetLineStepForward() const { return m_lineForward; }
    std::int32_t GetValue() const { return m_value; }
    float GetGrabOffset() const { return m_grabOffset; }
    std::uint32_t GetFlags() const { return m_flags; }
    void SetFlags(std::uint32_t flags) { m_flags = flags; }
    bool IsVertical() const { return (m_flags & kFlagVertical) != 0; }

private:
    // The list box sets the two line steps apart and emits the value-changing signal when it scrolls.
    friend class CListBox;

    std::int32_t Along(const CScreenPoint& point) const { return IsVertical() ? point.y : point.x; }
    std::int32_t LengthOf(const CDrawable* drawable) const;
    std::int32_t Clamped(std::int32_t value) const;
    // One connection per scroll button, however often the buttons are connected.
    void ConnectScrollButtons();
    void FilterElements();
    void MoveThumbAlong(std::int32_t along);
    // The button made from the definition when the slider has none in that role.
    CButton* EnsureDefinitionButton(CButton*& slot, const char* suffix, std::int32_t id, const std::string& file);
    void DeleteElements();

    CButton* m_increase = nullptr;
    CButton* m_decrease = nullptr;
    CButton* m_drag = nullptr;
    CStatic* m_background = nullptr;
    std::int32_t m_minimum = 0;
    std::int32_t m_maximum = 1;
    std::int32_t m_trackStart = 0;
    std::int32_t m_trackEnd = 0;
    float m_stepSize = 0.0f;
    std::int32_t m_pageBack = 1;
    std::int32_t m_pageForward = 1;
    std::int32_t m_lineBack = 0;
    std::int32_t m_lineForward = 0;
    std::int32_t m_value = 0;
    float m_grabOffset = 0.0f;
    std::uint32_t m_flags = 0;
    SigC::Signal<void, int> m_dragStarted;
    SigC::Signal<void, int> m_valueChanged;
    SigC::Signal<void, int> m_valueChanging;
    SigC::ScopedConnection m_increaseClick;
    SigC::ScopedConnection m_decreaseClick;
    CButton* m_increaseConnected = nullptr;
    CButton* m_decreaseConnected = nullptr;
};
} // namespace NK2dLib
