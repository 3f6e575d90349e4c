/*
 * Gives one window its own input context, turns that window's input-method messages into records,
 * and carries requests back through the Imm functions. HandleWindowMessage picks a handler by
 * message; the handler refreshes the composition or candidate record and hands it to the
 * CInputHandler statics. The cached input-method properties then decide whether DefWindowProcA
 * sees the message too. Both records live as long as the object, so an event that reads nothing
 * new hands on what earlier messages left in them.
 */
#include "W32IMHandler.h"

#include "ErrorLog.h"
#include "LibraryGlobals.h"
#include "Win32.h"
#include "Win32Window.h"

#include <cstring>
#include <vector>

namespace NK2dLib
{
namespace
{
const char kW32IMHandlerSource[] = "K2d\\W32IMHandler.cpp";

// Reads GetLastError itself, so it has to run straight after the call that failed. The zeroed
// buffer makes a failed lookup come back as an empty string.
std::string LastSystemError()
{
    char text[512] = {};
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, GetLastError(),
                   MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text, sizeof text, nullptr);
    return text;
}

// Copies the four bytes instead of casting, because an offset into a byte buffer need not be
// aligned for a DWORD. The caller makes sure that at + 4 lies within the bytes.
DWORD Word(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
    DWORD value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}
} // namespace

CW32IMHandler::CW32IMHandler(HWND window) : m_window(window)
{
    // Nothing is read before the first list; a negative selection is one the edit box ignores.
    m_candidates.pageSize = 0;
    m_candidates.pageStart = 0;
    m_candidates.selection = -1;
    m_context = ImmCreateContext();
    if (m_context)
    {
        // The context that was there before is kept so that the destructor can put it back.
        m_previousContext = ImmAssociateContext(window, m_context);
        // Layout 0 means the calling thread's current one. The value is cached and goes stale when
        // the layout changes, which is why WM_INPUTLANGCHANGE reads it again.
        m_properties = ImmGetProperty(GetKeyboardLayout(0), IGP_PROPERTY);
    }
    else
        DebugPrint(g_pErrorLog, kW32IMHandlerSource, __LINE__, "Couldn't create Input Context, System Message: %s\n",
                   LastSystemError().c_str());
}

CW32IMHandler::~CW32IMHandler()
{
    // Without a context the constructor associated nothing, so there is nothing to undo. Otherwise
    // the old context goes back first, so that the window does not refer to a destroyed one.
    if (m_window && m_context)
    {
        ImmAssociateContext(m_window, m_previousContext);
        ImmDestroyContext(m_context);
    }
}

bool CW32IMHandler::SelectCandidate(std::uint32_t listIndex, std::uint32_t candidateIndex)
{
    if (ImmNotifyIME(m_context, NI_SELECTCANDIDATESTR, listIndex, candidateIndex) == 1)
        return true;
    DebugPrint(g_pErrorLog, kW32IMHandlerSource, __LINE__, "CW32IMHandler: NI_SELECTCANDIDATESTR failed, ErrorMessage: %s\n",
               LastSystemError().c_str());
    return false;
}

int CW32IMHandler::SetCompositionString(const std::u16string& text)
{
    // The length is counted in bytes, not characters: "abc" is passed as 6. No reading string is
    // given.
    return ImmSetCompositionStringW(m_context, SCS_SETSTR, text.data(), static_cast<DWORD>(text.size() * 2), nullptr,
                                    0);
}

int CW32IMHandler::CancelComposition()
{
    return ImmNotifyIME(m_context, NI_COMPOSITIONSTR, CPS_CANCEL, 0);
}

void CW32IMHandler::CloseCandidate(std::uint32_t listIndex)
{
    if (ImmNotifyIME(m_context, NI_CLOSECANDIDATE, listIndex, 0) != 1)
        DebugPrint(g_pErrorLog, kW32IMHandlerSource, __LINE__, "CW32IMHandler: NI_CLOSECANDIDATE failed, ErrorMessage: %s\n",
                   LastSystemError().c_str());
}

void CW32IMHandler::CompleteComposition()
{
    if (ImmNotifyIME(m_context, NI_COMPOSITIONSTR, CPS_COMPLETE, 0) != 1)
        DebugPrint(g_pErrorLog, kW32IMHandlerSource, __LINE__, "CW32IMHandler: NI_COMPOSITIONSTR failed, ErrorMessage: %s\n",
                   LastSystemError().c_str());
}

bool CW32IMHandler::IsImeMessage(UINT message, WPARAM, LPARAM) const
{
    // Without a context no message is claimed, and HandleWindowMessage likewise sends everything
    // to the default procedure.
    if (!m_context)
        return false;
    switch (message)
    {
    case WM_INPUTLANGCHANGE:
    case WM_CHAR:
    case WM_IME_STARTCOMPOSITION:
    case WM_IME_ENDCOMPOSITION:
    case WM_IME_COMPOSITION:
    case WM_IME_SETCONTEXT:
    case WM_IME_NOTIFY:
    case WM_IME_CONTROL:
    case WM_IME_COMPOSITIONFULL:
    case WM_IME_SELECT:
    case WM_IME_CHAR:
    case WM_IME_KEYDOWN:
    case WM_IME_KEYUP:
        return true;
    default:
        return false;
    }
}

// Runs after the event has been handed on. Returning 0 keeps the message from the default
// procedure, which would otherwise draw the system's composition window.
LRESULT CW32IMHandler::RuleA(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (DrawsAtCaret())
        return 0;
    return DefWindowProcA(m_window, message, wParam, lParam);
}

LRESULT CW32IMHandler::HandleWindowMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!m_context)
        return DefWindowProcA(m_window, message, wParam, lParam);
    switch (message)
    {
    case WM_IME_STARTCOMPOSITION:
        HandleStartComposition();
        return RuleA(message, wParam, lParam);
    case WM_IME_COMPOSITION:
        HandleComposition(lParam);
        return RuleA(message, wParam, lParam);
    case WM_IME_ENDCOMPOSITION:
        HandleEndComposition();
        return RuleA(message, wParam, lParam);
    case WM_IME_NOTIFY:
    {
        // The second value says that DefWindowProcA has already run inside HandleNotify; testing
        // it keeps one notification from reaching the default procedure twice.
        const auto [result, passed] = HandleNotify(wParam, lParam);
        if (DrawsAtCaret() || passed)
            return result;
        return DefWindowProcA(m_window, message, wParam, lParam);
    }
    case WM_IME_SETCONTEXT:
        // Without its bits the system shows none of its input-method windows.
        return DefWindowProcA(m_window, message, wParam, 0);
    case WM_INPUTLANGCHANGE:
        // The new layout may belong to another input method, and DrawsAtCaret depends on these
        // bits.
        m_properties = ImmGetProperty(GetKeyboardLayout(0), IGP_PROPERTY);
        return DefWindowProcA(m_window, message, wParam, lParam);
    case WM_CHAR:
        // Edit boxes take their characters from the key messages.
        return 0;
    default:
        return DefWindowProcA(m_window, message, wParam, lParam);
    }
}

void CW32IMHandler::HandleStartComposition()
{
    // Only the strings and the candidate list are emptied; the cursor, flags, page fields and
    // selection keep their values until a later message sets them.
    m_composition.composition.clear();
    m_composition.reading.clear();
    m_composition.result.clear();
    m_composition.resultReading.clear();
    m_candidates.reserved[0] = 0;
    m_candidates.reserved[1] = 0;
    m_candidates.candidates.clear();
    OnStartComposition(m_composition);
}

void CW32IMHandler::HandleEndComposition()
{
    OnEndComposition(m_composition);
}

std::u16string CW32IMHandler::ReadString(DWORD part) const
{
    // A negative size is an error code and an odd one no string of 16-bit characters: both give nothing.
    const LONG size = ImmGetCompositionStringW(m_context, part, nullptr, 0);
    if (size <= 0 || (size % 2) != 0)
        return {};
    // The first call reports the size in bytes, so 6 bytes make room for 3 characters.
    std::u16string text(static_cast<std::size_t>(size / 2), u'\0');
    const LONG read = ImmGetCompositionStringW(m_context, part, text.data(), static_cast<DWORD>(size));
    if (read <= 0)
        return {};
    // The second call may deliver fewer bytes than the first announced; the minimum also keeps the
    // length from exceeding what was allocated.
    text.resize(static_cast<std::size_t>(std::min(read, size) / 2));
    return text;
}

void CW32IMHandler::HandleComposition(LPARAM lParam)
{
    const DWORD flags = static_cast<DWORD>(lParam);
    // The record is rebuilt for each message, so a part whose GCS flag is absent arrives empty
    // instead of keeping its previous text.
    m_composition.composition.clear();
    m_composition.reading.clear();
    m_composition.result.clear();
    m_composition.resultReading.clear();
    m_composition.cursor = 0;
    m_composition.flags &= static_cast<std::uint8_t>(~SCompositionRecord::kResultPresent);
    if (flags & GCS_COMPSTR)
        m_composition.composition = ReadString(GCS_COMPSTR);
    if (flags & GCS_COMPREADSTR)
        m_composition.reading = ReadString(GCS_COMPREADSTR);
    if (flags & GCS_RESULTSTR)
    {
        m_composition.result = ReadString(GCS_RESULTSTR);
        // The bit follows the message's flag, not the text: it is set even when ReadString returns
        // nothing.
        m_composition.flags |= SCompositionRecord::kResultPresent;
    }
    if (flags & GCS_RESULTREADSTR)
        m_composition.resultReading = ReadString(GCS_RESULTREADSTR);
    // Only the low 16 bits count and they are taken as signed, so 65535 becomes -1.
    if (flags & GCS_CURSORPOS)
        m_composition.cursor = static_cast<std::int16_t>(
            static_cast<std::uint16_t>(ImmGetCompositionStringW(m_context, GCS_CURSORPOS, nullptr, 0) & 0xFFFF));
    OnComposition(m_composition);
}

std::pair<LRESULT, bool> CW32IMHandler::HandleNotify(WPARAM command, LPARAM lParam)
{
    // lParam carries one bit per candidate list, so 1 means list zero alone; 2 (list one) and 3
    // (both) do not match.
    const bool listZero = lParam == 1;
    auto passOn = [this, command, lParam] {
        return std::pair<LRESULT, bool>(DefWindowProcA(m_window, WM_IME_NOTIFY, command, lParam), true);
    };
    switch (command)
    {
    case IMN_CLOSESTATUSWINDOW:
    case IMN_OPENSTATUSWINDOW:
    case IMN_SETCONVERSIONMODE:
    case IMN_SETOPENSTATUS:
        // False leaves the choice to HandleWindowMessage, which drops the notice when the program
        // draws at the caret and otherwise passes it on.
        return {0, false};
    case IMN_CHANGECANDIDATE:
        if (!listZero)
            return passOn();
        ReadCandidateList(m_context, m_candidates);
        OnChangeCandidate(m_candidates);
        return {0, false};
    case IMN_CLOSECANDIDATE:
        if (!listZero)
            return passOn();
        // The list is not read again here; the receiver gets the record from the last open or
        // change.
        OnCloseCandidate(m_candidates);
        return {0, false};
    case IMN_OPENCANDIDATE:
        if (listZero)
        {
            ReadCandidateList(m_context, m_candidates);
            OnOpenCandidate(m_candidates);
            return {0, false};
        }
        if (DrawsAtCaret())
        {
            CANDIDATEFORM form{0, CFS_CANDIDATEPOS, {0, 0}, {0, 0, 0, 0}};
            ImmSetCandidateWindow(m_context, &form);
        }
        return passOn();
    default:
        return passOn();
    }
}

std::uint32_t CW32IMHandler::ReadCandidateList(HIMC context, SCandidateRecord& record)
{
    const DWORD size = ImmGetCandidateListW(context, 0, nullptr, 0);
    // These are reset before any early return, so an empty or cut-off list shows no candidates.
    // The selection is left alone until a complete header has been read.
    record.candidates.clear();
    record.reserved[1] = 0;
    record.pageSize = 0;
    record.pageStart = 0;
    if (size == 0)
        return 0;
    std::vector<std::uint8_t> bytes(size, 0);
    ImmGetCandidateListW(context, 0, reinterpret_cast<CANDIDATELIST*>(bytes.data()), size);
    // What the input method wrote is read only inside the buffer it asked for: a count or an offset past
    // its end ends the list there, and a string without a terminator ends at the buffer's end.
    if (size < kCandidateListHeader)
        return 0;
    // Bytes 8 to 23 of a CANDIDATELIST hold dwCount, dwSelection, dwPageStart and dwPageSize; the
    // size and style before them are not used.
    const DWORD count = Word(bytes, 8);
    record.selection = static_cast<std::int32_t>(Word(bytes, 12));
    record.pageStart = Word(bytes, 16);
    record.pageSize = Word(bytes, 20);
    for (DWORD i = 0; i < count; ++i)
    {
        // The header is followed by one 4-byte offset per candidate, counted from the start of the
        // buffer.
        const std::size_t slot = kCandidateListHeader + 4 * static_cast<std::size_t>(i);
        if (slot + 4 > size)
            break;
        const std::size_t offset = Word(bytes, slot);
        if (offset >= size)
            break;
        std::u16string text;
        // Both bytes of a character must lie inside the buffer, so a single byte left at the end
        // is ignored.
        for (std::size_t at = offset; at + 1 < size; at += 2)
        {
            // The low byte comes first: E5 65 gives U+65E5.
            const char16_t c = static_cast<char16_t>(bytes[at] | (bytes[at + 1] << 8));
            if (c == u'\0')
                break;
            text.push_back(c);
        }
        record.candidates.push_back(std::move(text));
    }
    // This can be less than the count in the header when the loop stopped early.
    return static_cast<std::uint32_t>(record.candidates.size());
}
} // namespace NK2dLib
