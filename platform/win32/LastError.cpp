/*
 * Keeps one error code per thread and turns codes into English texts. FormatMessageA reports its
 * own failures through the same code, so a caller should read GetLastError before asking for a
 * text.
 */
#include "LastError.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace
{
thread_local DWORD t_lastError = 0;

const char* SystemText(DWORD code)
{
    // The constants are LONG while codes travel as DWORD, hence the cast.
    switch (static_cast<LONG>(code))
    {
    case ERROR_SUCCESS:
        return "The operation completed successfully.";
    case ERROR_FILE_NOT_FOUND:
        return "The system cannot find the file specified.";
    case ERROR_ACCESS_DENIED:
        return "Access is denied.";
    case ERROR_INVALID_HANDLE:
        return "The handle is invalid.";
    case ERROR_NOT_ENOUGH_MEMORY:
        return "Not enough storage is available to process this command.";
    case ERROR_INVALID_PARAMETER:
        return "The parameter is incorrect.";
    case ERROR_CALL_NOT_IMPLEMENTED:
        return "This function is not supported on this system.";
    case ERROR_INSUFFICIENT_BUFFER:
        return "The data area passed to a system call is too small.";
    default:
        return nullptr;
    }
}
} // namespace

DWORD GetLastError()
{
    return t_lastError;
}

void SetLastError(DWORD error)
{
    t_lastError = error;
}

DWORD FormatMessageA(DWORD flags, const void*, DWORD messageId, DWORD, LPSTR buffer, DWORD size, std::va_list*)
{
    if ((flags & ~FORMAT_MESSAGE_IGNORE_INSERTS) != FORMAT_MESSAGE_FROM_SYSTEM || !buffer)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // A code without a text of its own still gives one: 5000 becomes "Unknown error 5000." and the
    // line break.
    const char* known = SystemText(messageId);
    // Windows ends its system texts with a line break.
    const std::string text = (known ? std::string(known) : "Unknown error " + std::to_string(messageId) + ".") + "\r\n";
    // The size must cover the terminator, which the result leaves out: "Access is denied." needs
    // 20 bytes and returns 19.
    if (text.size() + 1 > size)
    {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<DWORD>(text.size());
}
