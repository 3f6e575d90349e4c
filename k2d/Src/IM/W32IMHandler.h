#pragma once

#include "Imm.h"
#include "InputHandler.h"

#include <cstdint>
#include <string>
#include <utility>

namespace NK2dLib
{
// The program's input context on the main window: claims the input-method messages of that window before the
// application's window procedure, reads compositions and candidate lists into its two records and hands
// them on; carries the edit box's requests back to the input method. An input method that lets the program
// draw at the caret gets no system composition or candidate window.
class CW32IMHandler : public CInputHandler
{
public:
    explicit CW32IMHandler(HWND window);
    ~CW32IMHandler() override;

    bool Open() override { return true; }
    void Close() override {}
    bool IsActive() const override { return m_context != nullptr; }
    bool SelectCandidate(std::uint32_t listIndex, std::uint32_t candidateIndex) override;
    int SetCompositionString(const std::u16string& text) override;
    int CancelComposition() override;
    void CloseCandidate(std::uint32_t listIndex) override;
    void CompleteComposition() override;
    virtual bool IsImeMessage(UINT message, WPARAM wParam, LPARAM lParam) const;
    virtual LRESULT HandleWindowMessage(UINT message, WPARAM wParam, LPARAM lParam);

    const SCompositionRecord& GetComposition() const { return m_composition; }
    const SCandidateRecord& GetCandidates() const { return m_candidates; }
    DWORD GetProperties() const { return m_properties; }

    // The whole list 0 into the record; the number of candidates taken.
    static std::uint32_t ReadCandidateList(HIMC context, SCandidateRecord& record);

private:
    void HandleStartComposition();
    void HandleComposition(LPARAM flags);
    void HandleEndComposition();
    // The result, and whether the message has gone to DefWindowProcA already.
    std::pair<LRESULT, bool> HandleNotify(WPARAM command, LPARAM lParam);
    bool DrawsAtCaret() const
    {
        return (m_properties & IME_PROP_AT_CARET) && !(m_properties & IME_PROP_SPECIAL_UI);
    }
    LRESULT RuleA(UINT message, WPARAM wParam, LPARAM lParam);
    std::u16string ReadString(DWORD part) const;

    SCompositionRecord m_composition;
    SCandidateRecord m_candidates;
    HWND m_window = nullptr;
    HIMC m_context = nullptr;
    HIMC m_previousContext = nullptr;
    DWORD m_properties = 0;
};
} // namespace NK2dLib
