/*
 * Sends mail by passing a message to the desktop's xdg-email command. MAPISendMail turns the
 * message's fields into arguments, runs the command to its end and reduces the outcome to success
 * or failure. The other entry points share one helper that logs their name and refuses. No state
 * is kept between calls, so sending needs no logon first.
 */
#include "mapi.h"

#include "Launcher.h"
#include "ProfileText.h"
#include "Text.h"
#include "platform/win32/Messages.h"

#include <string>
#include <vector>

namespace
{
ULONG MapiNotSupported(const char* function)
{
    OutputDebugStringA((std::string(function) + ": not supported by this mail layer\n").c_str());
    return MAPI_E_NOT_SUPPORTED;
}

// Takes off the address type, so that "SMTP:someone" becomes "someone"; an address without it
// stays whole. A null address gives an empty string. The length is checked first, so a shorter
// text is never compared.
std::string MapiAddressOf(const MapiRecipDesc& recipient)
{
    std::string address = recipient.lpszAddress != nullptr ? recipient.lpszAddress : "";
    if (address.size() >= 5 && NWin32::ProfileNamesEqual(std::string_view(address).substr(0, 5), "SMTP:"))
        address.erase(0, 5);
    return address;
}
} // namespace

// C linkage keeps the names unmangled, which a lookup by name at run time depends on.
extern "C"
{
    // The session, the window and the flags are not read: asking for a dialog or for none makes no
    // difference.
    ULONG MAPISendMail(LHANDLE, ULONG_PTR, lpMapiMessage message, FLAGS, ULONG)
    {
        if (message == nullptr)
            return MAPI_E_FAILURE;
        const std::filesystem::path command = NWin32::FindProgramOnPath("xdg-email");
        if (command.empty())
        {
            OutputDebugStringA("MAPISendMail: xdg-email was not found along PATH\n");
            return MAPI_E_FAILURE;
        }
        NWin32::CProcessStart start;
        start.program = command.string();
        // The list begins with the program's own name, as argv does. --utf8 declares the encoding
        // of the text, which is why the subject and the body are converted from code page 1252
        // below.
        start.arguments = {"xdg-email", "--utf8"};
        // The command refuses an empty subject or body; a message without one simply has none.
        if (message->lpszSubject != nullptr && *message->lpszSubject != 0)
            start.arguments.insert(start.arguments.end(), {"--subject", NText::Cp1252ToUtf8(message->lpszSubject)});
        if (message->lpszNoteText != nullptr && *message->lpszNoteText != 0)
            start.arguments.insert(start.arguments.end(), {"--body", NText::Cp1252ToUtf8(message->lpszNoteText)});
        // A null array counts as no files whatever the count says, and an entry without a path is
        // passed over. Paths go on unconverted, unlike the subject and the body.
        for (ULONG i = 0; message->lpFiles != nullptr && i < message->nFileCount; ++i)
            if (message->lpFiles[i].lpszPathName != nullptr)
                start.arguments.insert(start.arguments.end(), {"--attach", message->lpFiles[i].lpszPathName});
        // The address follows the options as a plain argument, so it is added last.
        if (message->lpRecips != nullptr && message->nRecipCount > 0)
            start.arguments.push_back(MapiAddressOf(message->lpRecips[0]));
        // Without waiting there would be no exit code to judge the result by.
        start.wait = true;
        const NWin32::CProcessResult result = NWin32::StartProcess(start);
        // All three must hold: a command that could not start, did not finish or returned a code
        // other than 0 is a failure to the caller.
        return result.started && result.finished && result.exitCode == 0 ? SUCCESS_SUCCESS : MAPI_E_FAILURE;
    }

    ULONG MAPILogon(ULONG_PTR, LPSTR, LPSTR, FLAGS, ULONG, LPLHANDLE)
    {
        return MapiNotSupported("MAPILogon");
    }

    ULONG MAPILogoff(LHANDLE, ULONG_PTR, FLAGS, ULONG)
    {
        return MapiNotSupported("MAPILogoff");
    }

    ULONG MAPISendDocuments(ULONG_PTR, LPSTR, LPSTR, LPSTR, ULONG)
    {
        return MapiNotSupported("MAPISendDocuments");
    }

    ULONG MAPIFindNext(LHANDLE, ULONG_PTR, LPSTR, LPSTR, FLAGS, ULONG, LPSTR)
    {
        return MapiNotSupported("MAPIFindNext");
    }

    ULONG MAPIReadMail(LHANDLE, ULONG_PTR, LPSTR, FLAGS, ULONG, lpMapiMessage*)
    {
        return MapiNotSupported("MAPIReadMail");
    }

    ULONG MAPIResolveName(LHANDLE, ULONG_PTR, LPSTR, FLAGS, ULONG, lpMapiRecipDesc*)
    {
        return MapiNotSupported("MAPIResolveName");
    }

    ULONG MAPIAddress(LHANDLE, ULONG_PTR, LPSTR, ULONG, LPSTR, ULONG, lpMapiRecipDesc, FLAGS, ULONG, ULONG*,
                      lpMapiRecipDesc*)
    {
        return MapiNotSupported("MAPIAddress");
    }

    // None of the functions here hands memory to a caller, so there is nothing to free.
    ULONG MAPIFreeBuffer(LPVOID)
    {
        return MapiNotSupported("MAPIFreeBuffer");
    }

    ULONG MAPIDetails(ULONG_PTR, LHANDLE, lpMapiRecipDesc, FLAGS, ULONG)
    {
        return MapiNotSupported("MAPIDetails");
    }

    ULONG MAPISaveMail(LHANDLE, ULONG_PTR, lpMapiMessage, FLAGS, ULONG, LPSTR)
    {
        return MapiNotSupported("MAPISaveMail");
    }
}
