#pragma once

#include "Animation.h"
#include "Drawable.h"
#include "ScreenRect.h"

#include <cstdint>
#include <string>
#include <utility>

namespace NK2dLib
{
// A horizontal fill over a background, both frame animations; the fill is cut off at a pixel value measured
// from the fill rectangle's left edge. A progress control steps the value.
class CProgressBar : public CDrawable
{
public:
    static constexpr std::uint32_t kRecordSize = 536;
    static constexpr std::uint32_t kNameSize = 256;

    CProgressBar(const std::string& name, CObject* parent, std::int32_t definitionId);
    ~CProgressBar() override;

    static CDrawable* LoadInstance(const std::string& windowName, CObject* parent, CChunkStream* file);
    static CDrawable* CreateInstance(const std::string& windowName, CObject* parent);

    const std::string& GetClassName() const override;
    bool LoadProperties(const char* iniFile) override;
    bool Load(CChunkStream& stream) override;
    bool Save(CChunkStream& stream) override;
    void ResetProperties() override;
    // The range and the animations' names only: the copy draws nothing until it is loaded itself.
    void CopyTo(CDrawable* other) override;
    void OnDraw(CDrawMessage& message) override;
    void OnShow(CMessage& message) override;
    void OnHide(CMessage& message) override;

    std::int32_t GetValue() const { return m_value; }
    void SetValue(std::int32_t value) { m_value = value; }
    std::int32_t GetLowest() const { return m_range.first; }
    std::int32_t GetStepCount() const { return m_range.second; }
    const CScreenRect& GetFillRect() const { return m_fillRect; }
    const std::string& GetBackgroundName() const { return m_backgroundName; }
    const std::string& GetFillName() const { return m_fillName; }
    bool IsLoaded() const { return m_loaded != 0; }
    CAnimation& GetBackground() { return m_background; }
    CAnimation& GetFill() { return m_fill; }

private:
    CAnimation m_background;
    CAnimation m_fill;
    std::string m_backgroundName;
    std::string m_fillName;
    std::pair<std::int32_t, std::int32_t> m_range{0, 100};
    CScreenRect m_fillRect;
    std::int32_t m_value = -1;
    std::uint8_t m_loaded = 0;
};
} // namespace NK2dLib
