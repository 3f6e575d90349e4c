#pragma once

#include "Win32Types.h"

// The version of Windows the program believes it runs on, answered from the layer's settings file (Registry.h),
// section "Windows Version" (values read as %i unless said otherwise):
//     PlatformId=2          1 the Windows 95 family, 2 NT
//     MajorVersion=5
//     MinorVersion=1
//     BuildNumber=2600
//     CSDVersion=Service Pack 2      the service-pack text, at most 127 bytes (quotes keep blanks)
//     ProductType=1         the extended record's product type (1 workstation, 2 domain controller, 3 server)
//     BasicFails=1          the query with the basic record fails
//     ExtendedFails=1       the query with the extended record fails
// A missing file, section or value gives Windows XP: NT 5.1, build 2600, no service pack, a workstation.

constexpr DWORD VER_PLATFORM_WIN32s = 0;
constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
constexpr DWORD VER_PLATFORM_WIN32_NT = 2;

constexpr BYTE VER_NT_WORKSTATION = 1;
constexpr BYTE VER_NT_DOMAIN_CONTROLLER = 2;
constexpr BYTE VER_NT_SERVER = 3;

struct OSVERSIONINFOA
{
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    char szCSDVersion[128];
};

struct OSVERSIONINFOEXA
{
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    char szCSDVersion[128];
    WORD wServicePackMajor;
    WORD wServicePackMinor;
    WORD wSuiteMask;
    BYTE wProductType;
    BYTE wReserved;
};

static_assert(sizeof(OSVERSIONINFOA) == 148 && sizeof(OSVERSIONINFOEXA) == 156);

// The record's dwOSVersionInfoSize says which it is (148 basic, 156 extended); any other size fails with
// ERROR_INVALID_PARAMETER, a query the settings make fail with ERROR_CALL_NOT_IMPLEMENTED.
BOOL GetVersionExA(OSVERSIONINFOA* info);
