#pragma once

#include "Drawable.h"

#include <cstdint>
#include <string>

namespace NK2dLib
{
class CButton;
class CProgressBar;

// A progress bar with a button on either side: a click moves the bar one step up or down.
class CProgressControl : public CDrawable
{
public:
    static constexpr std::uint32_t kBlockSize = 12;

    CProgressControl(const std::string& name, CObject* parent, std::int32_t definitionId);
    ~CProgressControl() override;

    static CDrawable* LoadInstance(const std::string& windowName, CObject* parent, CChunkStream* file);
    static CDrawable* CreateInstance(const std::string& windowName, CObject* parent);

    const std::string& GetClassName() const override;
    bool LoadProperties(const char* iniFile) override;
    // The common record and the control's block; the elements are read by the load creator.
    bool Load(CChunkStream& stream) override;
    // Controls are never written back.
    bool Save(CChunkStream& stream) override;
    void ResetProperties() override;
    void CopyTo(CDrawable* other) override;
    void OnDraw(CDrawMessage& message) override;
    void OnCreate(CCreateMessage& message) override;

    void OnIncrease();
    void OnDecrease();

    CButton* GetIncreaseButton() const { return m_increase; }
    CButton* GetDecreaseButton() const { return m_decrease; }
    CProgressBar* GetBar() const { return m_bar; }

private:
    // The bar's value as a step: step count / width x value, rounded half up.
    static double StepOfValue(std::int32_t value, std::int32_t width, std::int32_t steps);
    void Step(std::int32_t direction);
    void DeleteElements();

    CButton* m_increase = nullptr;
    CButton* m_decrease = nullptr;
    CProgressBar* m_bar = nullptr;
};
} // namespace NK2dLib
