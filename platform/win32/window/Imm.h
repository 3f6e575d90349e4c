#pragma once

// The IMM32 calls the system makes, over a replaceable input method. The default one follows SDL's text
// editing: the composition string and its cursor, no candidate list, and the at-caret property, since the
// program draws the composition itself. Tests put a scripted input method in its place.

#include "WindowTypes.h"

#include <cstdint>

struct HIMC__;
using HIMC = HIMC__*;

// ImmGetProperty.
constexpr DWORD IGP_PROPERTY = 0x00000004;
constexpr DWORD IME_PROP_AT_CARET = 0x00010000;
constexpr DWORD IME_PROP_SPECIAL_UI = 0x00020000;

// Composition string parts (WM_IME_COMPOSITION lParam and ImmGetCompositionStringW).
constexpr DWORD GCS_COMPREADSTR = 0x0001;
constexpr DWORD GCS_COMPSTR = 0x0008;
constexpr DWORD GCS_CURSORPOS = 0x0080;
constexpr DWORD GCS_RESULTREADSTR = 0x0200;
constexpr DWORD GCS_RESULTSTR = 0x0800;
constexpr DWORD SCS_SETSTR = GCS_COMPREADSTR | GCS_COMPSTR;
constexpr LONG IMM_ERROR_NODATA = -1;
constexpr LONG IMM_ERROR_GENERAL = -2;

// ImmNotifyIME.
constexpr DWORD NI_CLOSECANDIDATE = 0x0011;
constexpr DWORD NI_SELECTCANDIDATESTR = 0x0012;
constexpr DWORD NI_COMPOSITIONSTR = 0x0015;
constexpr DWORD CPS_COMPLETE = 0x0001;
constexpr DWORD CPS_CANCEL = 0x0004;

// WM_IME_NOTIFY commands.
constexpr WPARAM IMN_CLOSESTATUSWINDOW = 0x0001;
constexpr WPARAM IMN_OPENSTATUSWINDOW = 0x0002;
constexpr WPARAM IMN_CHANGECANDIDATE = 0x0003;
constexpr WPARAM IMN_CLOSECANDIDATE = 0x0004;
constexpr WPARAM IMN_OPENCANDIDATE = 0x0005;
constexpr WPARAM IMN_SETCONVERSIONMODE = 0x0006;
constexpr WPARAM IMN_SETSENTENCEMODE = 0x0007;
constexpr WPARAM IMN_SETOPENSTATUS = 0x0008;

constexpr DWORD CFS_CANDIDATEPOS = 0x0040;

struct CANDIDATELIST
{
    DWORD dwSize;
    DWORD dwStyle;
    DWORD dwCount;
    DWORD dwSelection;
    DWORD dwPageStart;
    DWORD dwPageSize;
    DWORD dwOffset[1];
};
// Byte offsets of the header fields, for lists built and read as bytes.
constexpr DWORD kCandidateListHeader = 24;

struct CANDIDATEFORM
{
    DWORD dwIndex;
    DWORD dwStyle;
    POINT ptCurrentPos;
    RECT rcArea;
};

HIMC ImmCreateContext();
BOOL ImmDestroyContext(HIMC context);
HIMC ImmAssociateContext(HWND window, HIMC context);
DWORD ImmGetProperty(HKL layout, DWORD index);
BOOL ImmNotifyIME(HIMC context, DWORD action, DWORD index, DWORD value);
BOOL ImmSetCompositionStringW(HIMC context, DWORD index, const void* composition, DWORD compositionBytes,
                              const void* reading, DWORD readingBytes);
// Sizes and results in bytes; a null buffer or size 0 asks for the size. GCS_CURSORPOS gives the cursor.
LONG ImmGetCompositionStringW(HIMC context, DWORD index, void* buffer, DWORD bufferBytes);
DWORD ImmGetCandidateListW(HIMC context, DWORD index, CANDIDATELIST* list, DWORD bufferBytes);
BOOL ImmSetCandidateWindow(HIMC context, const CANDIDATEFORM* form);

namespace NWin32
{
// What stands behind the IMM32 calls.
class IInputMethod
{
public:
    virtual ~IInputMethod() = default;
    virtual HIMC CreateContext() = 0;
    virtual BOOL DestroyContext(HIMC context) = 0;
    virtual HIMC AssociateContext(HWND window, HIMC context) = 0;
    virtual DWORD GetProperty(HKL layout, DWORD index) = 0;
    virtual BOOL NotifyIME(HIMC context, DWORD action, DWORD index, DWORD value) = 0;
    virtual BOOL SetCompositionString(HIMC context, DWORD index, const void* composition, DWORD compositionBytes,
                                      const void* reading, DWORD readingBytes) = 0;
    virtual LONG GetCompositionString(HIMC context, DWORD index, void* buffer, DWORD bufferBytes) = 0;
    virtual DWORD GetCandidateList(HIMC context, DWORD index, CANDIDATELIST* list, DWORD bufferBytes) = 0;
    virtual BOOL SetCandidateWindow(HIMC context, const CANDIDATEFORM* form) = 0;
};

// Null puts back the input method over SDL's text editing. The caller keeps ownership.
void SetInputMethod(IInputMethod* inputMethod);
IInputMethod& CurrentInputMethod();

// The SDL side of the default input method: the window layer hands it SDL's editing and text events; it
// posts the WM_IME_* messages of a composition and answers with true when it took the text.
void ImeTextEditing(HWND window, const char* utf8, int cursor);
bool ImeTextInput(HWND window, const char* utf8);
void ResetInputMethod();
} // namespace NWin32
