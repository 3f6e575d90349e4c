/*
 * Sends the Imm functions to the current input method: the one given to SetInputMethod, or else a
 * built-in one driven by SDL's text events. For the built-in one, ImeTextEditing and ImeTextInput
 * update the stored composition and post WM_IME messages to the window. The program then reads the
 * text back through ImmGetCompositionStringW, which gives the state at the time of that call, not
 * at the time of the post. A window takes part only after ImmAssociateContext gave it a non-null
 * context.
 */
#include "Imm.h"

#include "Text.h"
#include "Win32Window.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

namespace
{
// SDL's text editing as an input method: one composition at a time, on the window whose events carry it.
class CSdlInputMethod : public NWin32::IInputMethod
{
public:
    // Handles are plain counter values that this class compares but never dereferences; counting
    // starts at 1 so that the first is not null.
    HIMC CreateContext() override { return reinterpret_cast<HIMC>(m_nextContext++); }
    BOOL DestroyContext(HIMC context) override
    {
        // Drops the context from each window that uses it, so those windows stop composing. The
        // loop goes on from the iterator erase returns, since the erased one is no longer valid.
        for (auto it = m_associations.begin(); it != m_associations.end();)
            it = it->second == context ? m_associations.erase(it) : std::next(it);
        return context ? TRUE : FALSE;
    }
    HIMC AssociateContext(HWND window, HIMC context) override
    {
        // Indexing creates a null slot for a window not seen before, so its first association
        // returns null as the previous context.
        HIMC& slot = m_associations[window];
        HIMC previous = slot;
        slot = context;
        return previous;
    }
    DWORD GetProperty(HKL, DWORD index) override { return index == IGP_PROPERTY ? IME_PROP_AT_CARET : 0; }
    BOOL NotifyIME(HIMC context, DWORD action, DWORD index, DWORD value) override
    {
        // The context only has to be non-null; there is a single composition, whichever context is
        // named.
        if (!context || action != NI_COMPOSITIONSTR || index == 0)
            return FALSE;
        (void)value;
        if (index == CPS_CANCEL)
        {
            m_composition.clear();
            m_cursor = 0;
            return TRUE;
        }
        if (index == CPS_COMPLETE)
        {
            // Turns the unfinished text into the result, with the same messages as text arriving
            // from SDL. With no composition under way nothing is posted, and the call still
            // succeeds.
            if (m_composing && m_window)
                Finish(m_window, m_composition);
            return TRUE;
        }
        return FALSE;
    }
    BOOL SetCompositionString(HIMC context, DWORD index, const void* composition, DWORD compositionBytes,
                              const void*, DWORD) override
    {
        // The length is in bytes and the text is UTF-16, so an odd count is refused: 6 bytes make
        // 3 units, 5 make none.
        if (!context || index != SCS_SETSTR || (compositionBytes % 2) != 0)
            return FALSE;
        m_composition.assign(static_cast<const char16_t*>(composition), compositionBytes / 2);
        // The cursor goes behind the new text. No message is posted, as the caller already knows
        // the string.
        m_cursor = static_cast<LONG>(m_composition.size());
        return TRUE;
    }
    LONG GetCompositionString(HIMC context, DWORD index, void* buffer, DWORD bufferBytes) override
    {
        if (!context)
            return IMM_ERROR_GENERAL;
        const std::u16string* text = nullptr;
        switch (index)
        {
        case GCS_CURSORPOS:
            return m_cursor;
        case GCS_COMPSTR:
            text = &m_composition;
            break;
        case GCS_RESULTSTR:
            text = &m_result;
            break;
        case GCS_COMPREADSTR:
        case GCS_RESULTREADSTR:
            // No reading text is kept, so these parts answer with length 0 rather than an error.
            text = &m_empty;
            break;
        default:
            return IMM_ERROR_GENERAL;
        }
        const LONG bytes = static_cast<LONG>(text->size() * 2);
        if (!buffer || bufferBytes == 0)
            return bytes;
        // The buffer size is rounded down to whole UTF-16 units: with 6 bytes of text and a 5-byte
        // buffer, 4 bytes are copied. No terminator is added, so callers must rely on the returned
        // byte count.
        const DWORD copied = std::min<DWORD>(bufferBytes & ~1u, static_cast<DWORD>(bytes));
        std::memcpy(buffer, text->data(), copied);
        return static_cast<LONG>(copied);
    }
    DWORD GetCandidateList(HIMC, DWORD, CANDIDATELIST*, DWORD) override { return 0; }
    BOOL SetCandidateWindow(HIMC context, const CANDIDATEFORM* form) override
    {
        return context && form ? TRUE : FALSE;
    }

    void Editing(HWND window, const std::u16string& text, int cursor)
    {
        if (text.empty())
        {
            // The composition went away without a result (cancelled in the input method).
            if (m_composing)
            {
                m_composition.clear();
                m_cursor = 0;
                m_composing = false;
                // A zero lParam names no string part, so the program has nothing to fetch before
                // the end message.
                PostMessageA(window, WM_IME_COMPOSITION, 0, 0);
                PostMessageA(window, WM_IME_ENDCOMPOSITION, 0, 0);
            }
            return;
        }
        if (!m_composing)
        {
            m_composing = true;
            // Remembered for CPS_COMPLETE, which gets a context but no window to post to.
            m_window = window;
            PostMessageA(window, WM_IME_STARTCOMPOSITION, 0, 0);
        }
        m_composition = text;
        // Keeps the cursor within the text: 5 in a text of 3 units becomes 3, and a negative one
        // becomes 0.
        m_cursor = std::clamp(cursor, 0, static_cast<int>(text.size()));
        PostMessageA(window, WM_IME_COMPOSITION, 0, static_cast<LPARAM>(GCS_COMPSTR | GCS_CURSORPOS));
    }
    bool Input(HWND window, const std::u16string& text)
    {
        // Text that arrives without a composition is ordinary typing; false leaves it to the
        // caller.
        if (!m_composing)
            return false;
        Finish(window, text);
        return true;
    }
    bool Associated(HWND window) const
    {
        auto it = m_associations.find(window);
        // A window associated with null keeps its map entry, so the stored value must be checked
        // as well as the key.
        return it != m_associations.end() && it->second;
    }
    // Also forgets the associations and restarts the handle counter, so handles made earlier can
    // be given out again.
    void Reset() { *this = CSdlInputMethod(); }

private:
    void Finish(HWND window, const std::u16string& text)
    {
        // The result must be copied before the composition is cleared: for CPS_COMPLETE, text is a
        // reference to m_composition itself.
        m_result = text;
        m_composition.clear();
        m_cursor = 0;
        m_composing = false;
        // The result is posted ahead of the end message, so the program can take the text while it
        // still considers the composition open.
        PostMessageA(window, WM_IME_COMPOSITION, 0, static_cast<LPARAM>(GCS_RESULTSTR));
        PostMessageA(window, WM_IME_ENDCOMPOSITION, 0, 0);
    }

    std::uintptr_t m_nextContext = 1;
    std::map<HWND, HIMC> m_associations;
    bool m_composing = false;
    HWND m_window = nullptr;
    std::u16string m_composition;
    std::u16string m_result;
    std::u16string m_empty;
    LONG m_cursor = 0;
};

CSdlInputMethod& SdlInputMethod()
{
    static CSdlInputMethod method;
    return method;
}

NWin32::IInputMethod*& Current()
{
    // Null stands for the built-in method, which CurrentInputMethod then picks.
    static NWin32::IInputMethod* current = nullptr;
    return current;
}
} // namespace

void NWin32::SetInputMethod(IInputMethod* inputMethod)
{
    Current() = inputMethod;
}

NWin32::IInputMethod& NWin32::CurrentInputMethod()
{
    return Current() ? *Current() : SdlInputMethod();
}

void NWin32::ImeTextEditing(HWND window, const char* utf8, int cursor)
{
    // Only a window with a context composes; the others keep taking plain characters.
    if (Current() || !SdlInputMethod().Associated(window))
        return;
    // Null text counts as empty, which ends a running composition.
    SdlInputMethod().Editing(window, NText::Utf8ToUtf16(utf8 ? utf8 : ""), cursor);
}

bool NWin32::ImeTextInput(HWND window, const char* utf8)
{
    // With a replacement input method set, SDL's text is never taken here and stays with the
    // caller as plain input.
    if (Current() || !SdlInputMethod().Associated(window))
        return false;
    return SdlInputMethod().Input(window, NText::Utf8ToUtf16(utf8 ? utf8 : ""));
}

void NWin32::ResetInputMethod()
{
    // Only the built-in method is reset; a replacement set through SetInputMethod stays in place.
    SdlInputMethod().Reset();
}

HIMC ImmCreateContext()
{
    return NWin32::CurrentInputMethod().CreateContext();
}

BOOL ImmDestroyContext(HIMC context)
{
    return NWin32::CurrentInputMethod().DestroyContext(context);
}

HIMC ImmAssociateContext(HWND window, HIMC context)
{
    return NWin32::CurrentInputMethod().AssociateContext(window, context);
}

DWORD ImmGetProperty(HKL layout, DWORD index)
{
    return NWin32::CurrentInputMethod().GetProperty(layout, index);
}

BOOL ImmNotifyIME(HIMC context, DWORD action, DWORD index, DWORD value)
{
    return NWin32::CurrentInputMethod().NotifyIME(context, action, index, value);
}

BOOL ImmSetCompositionStringW(HIMC context, DWORD index, const void* composition, DWORD compositionBytes,
                              const void* reading, DWORD readingBytes)
{
    return NWin32::CurrentInputMethod().SetCompositionString(context, index, composition, compositionBytes, reading,
                                                            readingBytes);
}

LONG ImmGetCompositionStringW(HIMC context, DWORD index, void* buffer, DWORD bufferBytes)
{
    return NWin32::CurrentInputMethod().GetCompositionString(context, index, buffer, bufferBytes);
}

DWORD ImmGetCandidateListW(HIMC context, DWORD index, CANDIDATELIST* list, DWORD bufferBytes)
{
    return NWin32::CurrentInputMethod().GetCandidateList(context, index, list, bufferBytes);
}

BOOL ImmSetCandidateWindow(HIMC context, const CANDIDATEFORM* form)
{
    return NWin32::CurrentInputMethod().SetCandidateWindow(context, form);
}
