/*
 * Sends a report by mail through a Simple MAPI library loaded at run time. The constructor asks
 * the settings first and loads the library and fills the table of function addresses only when
 * mail is available; the destructor unloads it. SendMail finds its entry point through that table,
 * so a failed load surfaces there as a plain false. The availability answer is shared by the whole
 * process and guarded by a mutex.
 */
#include "MapiMailer.h"

#include "BinaryNames.h"
#include "Directory.h"
#include "Modules.h"
#include "WinIni.h"
#include "mapi.h"
#include "platform/win32/Messages.h"

#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <vector>

namespace
{
std::mutex g_mailAvailabilityMutex;
// Empty until the first question or after ForgetMailAvailability; read and written only under the
// mutex above.
std::optional<bool> g_mailAvailable;
} // namespace

bool IsMailAvailable()
{
    std::lock_guard<std::mutex> lock(g_mailAvailabilityMutex);
    if (!g_mailAvailable)
    {
        // Room for one character and its terminator: "1" counts as available, while "0", also the
        // default for a missing entry, does not.
        char value[2] = {};
        GetProfileStringA("MAIL", "MAPI", "0", value, sizeof value);
        g_mailAvailable = std::strcmp(value, "0") != 0;
    }
    return *g_mailAvailable;
}

void ForgetMailAvailability()
{
    std::lock_guard<std::mutex> lock(g_mailAvailabilityMutex);
    g_mailAvailable.reset();
}

MapiMailer::MapiMailer(const char* moduleName)
{
    if (!IsMailAvailable())
        return;
    // Only the program's own folder: a library of that name in the folder a report is opened from would
    // otherwise run in the reporter.
    const std::filesystem::path name(moduleName);
    const std::string path = name.is_absolute() ? name.string() : (NWin32::ProgramDirectory() / name).string();
    m_module = LoadLibraryA(path.c_str());
    if (m_module == nullptr)
    {
        OutputDebugStringA(
            (std::string(moduleName) + " could not be loaded: " + NWin32::LastModuleError() + "\n").c_str());
        return;
    }
    // A name the library lacks leaves a null entry, which Function hands on to its caller; the
    // indexes follow kFunctionNames.
    for (std::size_t i = 0; i < kFunctionNames.size(); ++i)
        m_functions[i] = GetProcAddress(m_module, kFunctionNames[i]);
}

MapiMailer::~MapiMailer()
{
    if (m_module != nullptr)
        FreeLibrary(m_module);
}

FARPROC MapiMailer::Function(std::string_view name) const
{
    for (std::size_t i = 0; i < kFunctionNames.size(); ++i)
        if (name == kFunctionNames[i])
            return m_functions[i];
    return nullptr;
}

bool MapiMailer::SendMail(const std::string& address, const std::string& subject, const std::string& body, HWND owner,
                          const std::string& attachment) const
{
    const auto send = reinterpret_cast<LPMAPISENDMAIL>(Function("MAPISendMail"));
    if (send == nullptr)
        return false;

    char folder[4096] = {};
    const DWORD length = GetCurrentDirectoryA(sizeof folder, folder);
    // With too small a buffer the call returns the size needed, so a length of 4096 or more means
    // no folder was stored and none may be restored.
    const bool kept = length > 0 && length < sizeof folder;

    // The MAPI structures take non-const pointers, so the texts are copied into writable buffers,
    // which must live until the call has returned.
    std::vector<char> subjectText(subject.begin(), subject.end());
    subjectText.push_back('\0');
    std::vector<char> bodyText(body.begin(), body.end());
    bodyText.push_back('\0');
    std::string recipientAddress = "SMTP:" + address;
    char recipientName[] = "Keltrim";
    MapiRecipDesc recipient{};
    recipient.ulRecipClass = MAPI_TO;
    recipient.lpszName = recipientName;
    recipient.lpszAddress = recipientAddress.data();
    std::string attachmentPath = attachment;
    MapiFileDesc file{};
    // -1 tells MAPI that the attachment has no particular place in the text.
    file.nPosition = static_cast<ULONG>(-1);
    file.lpszPathName = attachmentPath.data();

    MapiMessage message{};
    message.lpszSubject = subjectText.data();
    message.lpszNoteText = bodyText.data();
    message.nRecipCount = 1;
    message.lpRecips = &recipient;
    if (!attachment.empty())
    {
        message.nFileCount = 1;
        message.lpFiles = &file;
    }
    const ULONG result = send(0, reinterpret_cast<ULONG_PTR>(owner), &message, MAPI_DIALOG, 0);
    if (kept)
        SetCurrentDirectoryA(folder);
    return result == SUCCESS_SUCCESS;
}
