#pragma once

#include "Win32Types.h"

// Simple MAPI as the crash reporter calls it, over the desktop's mail command. The library is loaded at run
// time by its system name "MAPI32.DLL" (libMAPI32.so beside the program).

using LHANDLE = ULONG_PTR;
using LPLHANDLE = LHANDLE*;
using FLAGS = ULONG;

constexpr ULONG SUCCESS_SUCCESS = 0;
constexpr ULONG MAPI_E_USER_ABORT = 1;
constexpr ULONG MAPI_E_FAILURE = 2;
constexpr ULONG MAPI_E_NOT_SUPPORTED = 26;

constexpr ULONG MAPI_ORIG = 0;
constexpr ULONG MAPI_TO = 1;
constexpr ULONG MAPI_CC = 2;
constexpr ULONG MAPI_BCC = 3;

constexpr FLAGS MAPI_LOGON_UI = 0x00000001;
constexpr FLAGS MAPI_DIALOG = 0x00000008;

struct MapiRecipDesc
{
    ULONG ulReserved;
    ULONG ulRecipClass;
    LPSTR lpszName;
    // "SMTP:" and the address, or the address alone.
    LPSTR lpszAddress;
    ULONG ulEIDSize;
    LPVOID lpEntryID;
};
using lpMapiRecipDesc = MapiRecipDesc*;

struct MapiFileDesc
{
    ULONG ulReserved;
    ULONG flFlags;
    ULONG nPosition;
    // The file to attach, a path of this system.
    LPSTR lpszPathName;
    // The name the recipient sees; null for the file's own.
    LPSTR lpszFileName;
    LPVOID lpFileType;
};
using lpMapiFileDesc = MapiFileDesc*;

struct MapiMessage
{
    ULONG ulReserved;
    LPSTR lpszSubject;
    LPSTR lpszNoteText;
    LPSTR lpszMessageType;
    LPSTR lpszDateReceived;
    LPSTR lpszConversationID;
    FLAGS flFlags;
    lpMapiRecipDesc lpOriginator;
    ULONG nRecipCount;
    lpMapiRecipDesc lpRecips;
    ULONG nFileCount;
    lpMapiFileDesc lpFiles;
};
using lpMapiMessage = MapiMessage*;

// The functions a caller looks up by name. Only MAPISendMail does anything here; the others answer
// MAPI_E_NOT_SUPPORTED.
using LPMAPISENDMAIL = ULONG (*)(LHANDLE session, ULONG_PTR uiParam, lpMapiMessage message, FLAGS flags,
                                 ULONG reserved);

extern "C"
{
    ULONG MAPILogon(ULONG_PTR uiParam, LPSTR profileName, LPSTR password, FLAGS flags, ULONG reserved,
                    LPLHANDLE session);
    ULONG MAPILogoff(LHANDLE session, ULONG_PTR uiParam, FLAGS flags, ULONG reserved);
    // Hands the message to the desktop's mail command (xdg-email), which opens the player's mail program on it
    // with the subject, the body, the attached files and the first recipient's address; waits for the command.
    // Success means that the mail program took the message, not that it went: the command cannot tell whether
    // the player sent it or closed its compose window unsent.
    ULONG MAPISendMail(LHANDLE session, ULONG_PTR uiParam, lpMapiMessage message, FLAGS flags, ULONG reserved);
    ULONG MAPISendDocuments(ULONG_PTR uiParam, LPSTR delimChar, LPSTR filePaths, LPSTR fileNames, ULONG reserved);
    ULONG MAPIFindNext(LHANDLE session, ULONG_PTR uiParam, LPSTR messageType, LPSTR seedMessageId, FLAGS flags,
                       ULONG reserved, LPSTR messageId);
    ULONG MAPIReadMail(LHANDLE session, ULONG_PTR uiParam, LPSTR messageId, FLAGS flags, ULONG reserved,
                       lpMapiMessage* message);
    ULONG MAPIResolveName(LHANDLE session, ULONG_PTR uiParam, LPSTR name, FLAGS flags, ULONG reserved,
                          lpMapiRecipDesc* recipient);
    ULONG MAPIAddress(LHANDLE session, ULONG_PTR uiParam, LPSTR caption, ULONG editFields, LPSTR labels,
                      ULONG recipCount, lpMapiRecipDesc recips, FLAGS flags, ULONG reserved, ULONG* newRecipCount,
                      lpMapiRecipDesc* newRecips);
    ULONG MAPIFreeBuffer(LPVOID memory);
    ULONG MAPIDetails(ULONG_PTR uiParam, LHANDLE session, lpMapiRecipDesc recipient, FLAGS flags, ULONG reserved);
    ULONG MAPISaveMail(LHANDLE session, ULONG_PTR uiParam, lpMapiMessage message, FLAGS flags, ULONG reserved,
                       LPSTR messageId);
}
