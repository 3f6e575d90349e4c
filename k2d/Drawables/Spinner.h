#pragma once

#include "Drawable.h"
#include "SigC.h"

#include <cstdint>
#include <string>
#include <utility>

namespace NK2dLib
{
class CButton;
class CEditBox;
class CStatic;

// The numeric entry: an edit box showing an integer in a range, stepped by an increase and a decrease button
// (wrapping around when asked), or typed; an optional background behind them.
class CSpinner : public CDrawable
{
public:
    static constexpr std::uint32_t kFlagWrapAround = 2;
    static constexpr std::uint32_t kRecordSize = 28;
    // From this format version the background is stored and the elements come in their newer order.
    static constexpr std::uint32_t kBackgroundVersion = 7;

    CSpinner(const std::string& name, CObject* parent, std::int32_t definitionId);
    ~CSpinner() override;

    static CDrawable* LoadInstance(const std::string& windowName, CObject* parent, CChunkStream* file);
    static CDrawable* CreateInstance(const std::string& windowName, CObject* parent);

    const std::string& GetClassName() const override;
    // The default spinner of "scripts/spinner.ini"; the file named is not read.
    bool LoadProperties(const char* iniFile) override;
    bool Load(CChunkStream& stream) override;
    // Spinners are never written back.
    bool Save(CChunkStream& stream) override;
    void ResetProperties() override;
    void CopyTo(CDrawable* other) override;
    void OnCreate(CCreateMessage& message) override;
    virtual void Increase();
    virtual void Decrease();

    void SetValue(std::int32_t value);
    void SetMaximum(std::int32_t maximum);
    void FitToElements();

    // The typed text's value: leading blanks and a sign, then the digits, held at the 32-bit limits.
    static std::int32_t ParseValue(const std::u16string& text);

    CButton* GetIncreaseButton() const { return m_increase; }
    CButton* GetDecreaseButton() const { return m_decrease; }
    CEditBox* GetEditBox() const { return m_edit; }
    CStatic* GetBackground() const { return m_background; }
    std::int32_t GetValue() const { return m_value; }
    std::int32_t GetLowest() const { return m_range.first; }
    std::int32_t GetHighest() const { return m_range.second; }
    std::uint32_t GetFlags() const { return m_flags; }
    void SetFlags(std::uint32_t flags) { m_flags = flags; }

    SigC::Signal<void, int> Increased;
    SigC::Signal<void, int> Decreased;
    SigC::Signal<void, int> ValueChanged;

private:
    void OnEditChanged();
    void OnEditStarted() {}
    void OnEditFinished();
    void ShowValue();
    void DeleteElements();

    CButton* m_increase = nullptr;
    CButton* m_decrease = nullptr;
    CEditBox* m_edit = nullptr;
    CStatic* m_background = nullptr;
    std::int32_t m_value = 0;
    std::pair<std::int32_t, std::int32_t> m_range{0, 0};
    std::uint32_t m_flags = 0;
};
} // namespace NK2dLib
