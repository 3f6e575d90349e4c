#pragma once

#include "ScreenController.h"

#include <cstdint>
#include <string>

namespace NK2dLib
{
class CButton;
class CDrawable;
class CEditBox;
} // namespace NK2dLib

// The amount entry of a parchment that asks for a number: the parchment's decrement and increment buttons and
// its digits-only edit box, kept consistent with an amount, its range and its step. It has no layout of its own:
// it binds the controls of the parchment open when it is bound, and forgets a control that is destroyed.
class CSubBetragScreen : public ScreenController
{
public:
    static constexpr const char* IncButtonName = "S0000_Sub_Betrag_Inc_Btn";
    static constexpr const char* DecButtonName = "S0000_Sub_Betrag_Dec_Btn";
    static constexpr const char* EditName = "S0000_Sub_Betrag_Edit";
    static constexpr std::uint16_t RepeatDelay = 70;

    CSubBetragScreen();
    ~CSubBetragScreen() override;

    // Step 1, range (0, 0), amount 0; no layout is loaded.
    void Init(NK2dLib::CDrawable* parent) override;
    // Ends an edit still open, then forgets the controls and the parchment's flag.
    void Close() override;
    // Never consumes: a bound control that is destroyed is forgotten.
    bool FilterMessage(NK2dLib::CObject* target, NK2dLib::CMessage& message) override;

    // The parchment's amount flag, then the binding.
    void SetEmbedded(std::uint32_t flag);
    std::uint32_t GetEmbedded() const { return m_embedded; }
    // The three controls under their window names; a second binding replaces the first.
    void Bind();

    void SetStep(std::int32_t step) { m_step = step; }
    std::int32_t GetStep() const { return m_step; }
    // The smaller is the minimum; an amount outside goes to the bound it crossed.
    void SetRange(std::int32_t a, std::int32_t b);
    std::int32_t GetMinimum() const { return m_minimum; }
    std::int32_t GetMaximum() const { return m_maximum; }
    // Stored as it is, outside the range too.
    void SetValue(std::int32_t value);
    // What the edit box holds when it reads as a number, even outside the range; else the amount.
    std::int32_t GetValue();

    NK2dLib::CButton* GetIncButton() const { return m_incButton; }
    NK2dLib::CButton* GetDecButton() const { return m_decButton; }
    NK2dLib::CEditBox* GetEditBox() const { return m_editBox; }

    // After a button changed the amount.
    SigC::Signal_ valueChanged;

    // The decimal number at the start of a text (blanks, a sign, digits, as "%d" reads it); one beyond 32 bits
    // reads as the nearest limit. False when there are no digits.
    static bool ReadNumber(const std::u16string& text, std::int32_t& number);

private:
    void OnIncrement();
    void OnDecrement();
    void OnEditFinished();
    void Unbind();
    void RefreshText();
    void RefreshButtons();

    NK2dLib::CButton* m_incButton = nullptr;
    NK2dLib::CButton* m_decButton = nullptr;
    NK2dLib::CEditBox* m_editBox = nullptr;
    SigC::Connection m_incConnection;
    SigC::Connection m_decConnection;
    SigC::Connection m_editConnection;
    std::uint32_t m_embedded = 0;
    std::int32_t m_step = 1;
    std::int32_t m_minimum = 0;
    std::int32_t m_maximum = 0;
    std::int32_t m_value = 0;
};
