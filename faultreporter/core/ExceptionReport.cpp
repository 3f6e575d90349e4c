/*
 * Loads a crash report into its fields and holds the settings and address rules used when it is
 * mailed. Construction reads the registry first and the file last, so the report's own elements
 * are stored over the defaults. The parser works on this object and can ask Field where an
 * element's text belongs. The address check guards both the registry's support address and the
 * recipient taken from the report.
 */
#include "ExceptionReport.h"

#include "Paths.h"
#include "ProfileText.h"
#include "Registry.h"
#include "ReportParser.h"
#include "platform/win32/Messages.h"

#include <cstdio>
#include <cstring>
#include <system_error>

namespace
{
// Shared by the reports that have no interface set, so Ui() can return a reference and its callers
// need no null check.
IReporterUi g_silentReporterUi;

const char kReporterSettingsKey[] = "SOFTWARE\\Keltrim\\Gantrova";

// Reads up to limit bytes of the file through the path layer; false when it cannot be opened. truncated
// tells whether the file held more.
bool ReadReporterFile(const std::string& fileName, std::size_t limit, std::string& bytes, bool& truncated)
{
    std::FILE* file = NWin32::OpenFile(fileName, "rb");
    if (file == nullptr)
        return false;
    // One byte more than the limit is requested to notice a longer file. With a limit of 4, a file
    // of 4 bytes gives 4 and is complete; a longer one gives 5, is marked truncated and cut back
    // to 4.
    bytes.resize(limit + 1);
    const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    truncated = got > limit;
    bytes.resize(truncated ? limit : got);
    return true;
}
} // namespace

ExceptionReport::ExceptionReport(const char* fileName)
{
    if (fileName != nullptr)
        m_fileName = fileName;
    ReadSettings();
    // The support address must be settled before this copy, and the copy made before the file is
    // read, or it would overwrite the report's own Mail text.
    m_mail = m_supportAddress;
    if (!m_fileName.empty())
        ReadFile();
}

ExceptionReport::~ExceptionReport()
{
    if (!m_attachmentFolder.empty())
    {
        // With an error code remove_all does not throw on a file it cannot delete, which matters
        // in a destructor.
        std::error_code ec;
        std::filesystem::remove_all(m_attachmentFolder, ec);
    }
}

void ExceptionReport::ReadFile()
{
    std::string bytes;
    bool truncated = false;
    if (!ReadReporterFile(m_fileName, kMaxFileSize, bytes, truncated))
        return;
    if (truncated)
        OutputDebugStringA(
            ("The report " + m_fileName + " is larger than 1 MiB; only its first 1 MiB is read\n").c_str());
    Parse(bytes.data(), bytes.size());
}

void ExceptionReport::ReadSettings()
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kReporterSettingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    BYTE data[128] = {};
    DWORD size = sizeof data;
    DWORD type = 0;
    if (RegQueryValueExA(key, "ShowDetailedExceptions", nullptr, &type, data, &size) == ERROR_SUCCESS)
    {
        // The bytes are put together lowest first: 01 00 00 00 gives 1. The buffer starts zeroed,
        // so a shorter value counts as filled up with zeros.
        const DWORD first = static_cast<DWORD>(data[0]) | static_cast<DWORD>(data[1]) << 8 |
                            static_cast<DWORD>(data[2]) << 16 | static_cast<DWORD>(data[3]) << 24;
        m_showDetailed = first == 1;
    }
    char address[256] = {};
    // The query above overwrote size, so it is set again. One byte is held back: registry text may
    // lack its closing zero, and the zeroed last byte then ends it.
    size = sizeof address - 1;
    if (RegQueryValueExA(key, "SupportAddress", nullptr, &type, reinterpret_cast<LPBYTE>(address), &size) ==
            ERROR_SUCCESS &&
        type == REG_SZ && IsPlainMailAddress(address))
        m_supportAddress = address;
    RegCloseKey(key);
}

// Looks the name up in a table of member pointers. The result points into this report, so writing
// through it changes the field directly, and it must not outlive the report.
std::string* ExceptionReport::Field(std::string_view elementName)
{
    struct SField
    {
        const char* name;
        std::string ExceptionReport::*field;
    };
    static const SField kFields[] = {
        {"DialogTitle", &ExceptionReport::m_dialogTitle},
        {"Module", &ExceptionReport::m_module},
        {"Source", &ExceptionReport::m_source},
        {"Error", &ExceptionReport::m_error},
        {"Description", &ExceptionReport::m_description},
        {"Info", &ExceptionReport::m_info},
        {"Mail", &ExceptionReport::m_mail},
        {"PlayWave", &ExceptionReport::m_playWave},
        {"Help", &ExceptionReport::m_help},
    };
    for (const SField& entry : kFields)
        if (NWin32::ProfileNamesEqual(elementName, entry.name))
            return &(this->*entry.field);
    return nullptr;
}

void ExceptionReport::Parse(const char* data, std::size_t size)
{
    ReportParser(*this).Parse(data, size);
}

void ExceptionReport::SetUi(IReporterUi* ui)
{
    m_ui = ui;
}

IReporterUi& ExceptionReport::Ui() const
{
    return m_ui != nullptr ? *m_ui : g_silentReporterUi;
}

std::string ExceptionReport::RecipientAddress() const
{
    // The Mail text comes from the report file and may hold anything, so it is checked at each use
    // rather than when stored.
    return IsPlainMailAddress(m_mail) ? m_mail : m_supportAddress;
}

std::string TrimReportBlanks(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    // Text of blanks alone ends here. Otherwise, for a blank, a tab, "abc" and a blank, first is 2
    // and the last kept position 4, which gives a length of 3.
    if (first == std::string_view::npos)
        return {};
    return std::string(text.substr(first, text.find_last_not_of(" \t") - first + 1));
}

bool IsPlainMailAddress(std::string_view address)
{
    if (address.empty() || address.size() > 254)
        return false;
    std::size_t ats = 0;
    for (const char c : address)
    {
        // Where char is signed, bytes from 0x80 up are negative and would count as control
        // characters without this cast. A zero byte is refused by the first test, before strchr
        // could match its own terminator.
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F || std::strchr(" ,;?&%<>\"'()", c) != nullptr)
            return false;
        // The comparison adds 1 for each '@': "a@b" ends at 1 and can pass, "a@b@c" ends at 2 and
        // is refused.
        ats += c == '@';
    }
    // A leading '-' would make the address an option of the mail command.
    return ats == 1 && address.front() != '@' && address.front() != '-' && address.back() != '@';
}
