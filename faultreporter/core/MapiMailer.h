#pragma once

#include "Win32Types.h"

#include <array>
#include <string>
#include <string_view>

// True when WIN.INI's [MAIL] "MAPI" can be read and is not "0"; asked once per run and kept.
bool IsMailAvailable();
// Forgets the kept answer, so that the next call asks again (for tests of changed settings).
void ForgetMailAvailability();

// The Simple MAPI library, loaded at run time so the reporter also runs where no mail program is set up.
class MapiMailer
{
public:
    static constexpr std::array<const char*, 11> kFunctionNames = {
        "MAPILogon",       "MAPILogoff",  "MAPISendMail",   "MAPISendDocuments", "MAPIFindNext", "MAPIReadMail",
        "MAPIResolveName", "MAPIAddress", "MAPIFreeBuffer", "MAPIDetails",       "MAPISaveMail"};

    // Loads the library and looks up its functions when mail is available.
    explicit MapiMailer(const char* moduleName = "MAPI32.DLL");
    ~MapiMailer();
    MapiMailer(const MapiMailer&) = delete;
    MapiMailer& operator=(const MapiMailer&) = delete;

    bool IsLoaded() const { return m_module != nullptr; }
    // The address of one of kFunctionNames in the library; null when not found or not loaded.
    FARPROC Function(std::string_view name) const;

    // One message to one primary recipient "Keltrim" at "SMTP:" + address, with the mail program's compose
    // dialog; the file, when given, is its one attachment. The current directory is kept whatever the mail
    // program does. True when the library answers success.
    bool SendMail(const std::string& address, const std::string& subject, const std::string& body, HWND owner,
                  const std::string& attachment = {}) const;

private:
    HMODULE m_module = nullptr;
    std::array<FARPROC, kFunctionNames.size()> m_functions{};
};
