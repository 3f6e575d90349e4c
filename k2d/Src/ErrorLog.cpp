/*
 * Keeps the message formats and, on destruction, writes the collected entries to log files and
 * starts the crash reporter if there is a fatal entry. FillCatalogue should run early, since it
 * also records the folder that WriteLog later returns to. The destructor calls the writers in a
 * fixed order: they read shared lists, which WriteFullLog empties, so it comes last. WriteLog
 * serves the logs and the crash report alike, so both get the same folder and line ends.
 */
#include "ErrorLog.h"

#include "Directory.h"
#include "FaultReporterLaunch.h"
#include "Launcher.h"
#include "LibraryGlobals.h"
#include "Paths.h"
#include "ReportLines.h"
#include "SafeWrite.h"

#include <cstdio>
#include <cstring>

namespace NK2dLib
{
namespace
{
// The position in this array is the id that GetFormat looks up, so an entry inserted or removed in
// the middle shifts the ids behind it. Repeated texts, such as the two notifications for a loaded
// animation, hold separate ids and must both stay. Entry 0 also serves as the description in the
// crash report.
const char* const kCatalogue[] = {
    "One or more error(s) occured during the program.Please see logfiles for details\n",
    "Failed to create drawable (%s)",
    "Loaded datatag has invalid size. Drawable(%s)",
    "Propertyindex not found in class (%s) propertyindex (%d) drawable (%s)",
    "Property Buffers aren't valid in drawable (%s)",
    "Invalid fileversion (%s)",
    "Drawable(%s) EOF found, tag size doesn't match tag size stored in file!\n",
    "Failed to save data to drawable binary.\n%s\n",
    "WARNING: Couldn't load 2DAnimation ID %d completely.\n",
    "NOTIFY: Loaded Animation ID %d correctly\n",
    "WARNING: Couldn't load dynamic 2DAnimation ID %d completely.\n",
    "NOTIFY: Loaded Animation ID %d correctly\n",
    "Reference count for %d: %d\n",
    "Stringresource %s doppelt geladen!\n",
    "Fehler beim Einlesen der Stringresource-Datei %s!\n",
    "Konnte Stringresource-Datei %s nicht finden.\n",
    "(%s): Existing Header [%d] removed!\n",
    "(%s): Couldn't copy Header [%d]!\n",
    "(%s): Couldn't copy Entry [%d][%d]!\n",
    "(%s): ShowHeader enabled but only 1 template defined. Using same template for entries!\n",
    "(%s): Can't clone Template[%d][%d]. src Drawable doesn't exist!\n",
    "(%s): Couldn't load Listbox Element Slider!\n",
    "(%s): Couldn't load Listbox Properties!\n",
    "(%s): Couldn't create Listbox!\n",
    "(%s): Couldn't load Listbox Element [%d][%d]!\n",
    "(%s): Couldn't create Listbox Template Element [%d][%d]!\n",
    "(%s): Invalid dst Column (%d) for Insert. ColumnCount = %d!\n",
    "(%s): Invalid src Column(%d) for Remove. ColumnCount = %d!\n",
    "(%s): Invalid dst Row (%d) for Insert. RowCount = %d!\n",
    "(%s): Invalid src Row (%d) for Remove. RowCount = %d!\n",
    "(%s): Invalid dst Column (%d) for Cleaning. ColumnCount = %d!\n",
    "(%s): Invalid dst Row (%d) for Cleaning. RowCount = %d!\n",
    "(%s): Drawable already exists!\n",
    "(%s): Can't copy Drawable!\n",
    "(%s): Invalid src Template Row (%d) for Cloning. TemplateCount = %d!\n",
    "(%s): Invalid Start Row (%d) for Cloning. RowCount = %d!\n",
    "(%s): Invalid End Template Row (%d) for Cloning. RowCount = %d!\n",
    "(%s): No Source Drawable for SetEntry @ [%d][%d]!\n",
    "(%s): Invalid Row (%d) for SetEntry. RowCount = %d!\n",
    "(%s): Invalid Column (%d) for SetEntry. ColumnCount = %d!\n",
    "(%s): Couldn't create Drawable in SetEntry!\n",
    "Unable to open XML file %s\n",
    "XML filename is empty! Cannot open scene.\n",
    "Object not found (%s) in scene (%s)\n",
    "(%s): Invalid src Template Column (%d) for Cloning. Template ColumnCount = %d!\n",
    "(%s): Invalid dst Column (%d) for Cloning. ColumnCount = %d!\n",
    "(%s): Invalid dst Row (%d) for Cloning. RowCount = %d!\n",
    "(%s): No Source Drawable for SetT(emplate)Entry @ [%d][%d]!\n",
    "(%s): Invalid Row (%d) for SetT(emplate)Entry. RowCount = %d!\n",
    "(%s): Invalid Column (%d) for SetT(emplate)Entry. ColumnCount = %d!\n",
    "(%s): Copy Dst[%d][%d] already exist. Deleting it!\n",
    "Cannot initialize Worldmanager!\n",
    "Resrc already created!\nScenename must be unique!\n%s\nUsing already loaded scene resrc.\n",
    "Cannot load scene!\n%s\n",
    "Warning, cannot find node to activate.\n%s\n",
    "EOL\n",
};

// The texts of the report element: an empty value stands out as its default, or as nothing. A line of the
// value that looks like a tag gets the reader's escape.
std::string Element(const char* tag, const std::string& value, const char* fallback, bool lineEnd)
{
    std::string text = std::string("<") + tag + ">\n";
    // Only the given value is escaped; the fallback goes in as written. An empty value with "No
    // errorcode provided\n" and lineEnd set gives that text followed by a blank line, because the
    // fallback brings its own line end.
    text += value.empty() && fallback ? std::string(fallback) : NWin32::EscapeReportText(value);
    if (lineEnd)
        text += "\n";
    return text + "</" + tag + ">\n";
}

// Joins the entries with nothing between them, so an entry must bring its own line end.
std::string Concatenate(const std::list<std::string>& entries)
{
    std::string text;
    for (const std::string& entry : entries)
        text += entry;
    return text;
}
} // namespace

CErrorLog::~CErrorLog()
{
    m_shuttingDown = 1;
    WriteWarningLog();
    WriteCrashReport();
    WriteNotifyLog();
    WriteFullLog();
    // The catalogue goes only after the writers have run, since the crash report takes its
    // description from entry 0.
    m_catalogue.clear();
}

bool CErrorLog::FillCatalogue()
{
    for (const char* format : kCatalogue)
        m_catalogue.emplace_back(format);
    char folder[MAX_PATH] = {};
    // The call returns the length without the terminator on success, 0 on failure and the needed
    // size when the buffer is too small. Only a result from 1 to MAX_PATH - 1 is a complete path,
    // and the copy adds 1 for its terminator. Otherwise the start-up folder stays as it was, empty
    // at first, and with an empty one WriteLog uses whatever folder is current.
    const DWORD length = GetCurrentDirectoryA(MAX_PATH, folder);
    if (length > 0 && length < MAX_PATH)
        std::memcpy(m_startupFolder, folder, length + 1);
    return true;
}

const char* CErrorLog::GetFormat(std::size_t id) const
{
    // The pointer belongs to the catalogue and lasts only until the catalogue grows or is
    // destroyed. An id equal to the size already gives null.
    return id < m_catalogue.size() ? m_catalogue[id].c_str() : nullptr;
}

bool CErrorLog::WriteReportFile(const std::string& header, const std::string& dialogTitle, const std::string& module,
                                const std::string& help, const std::string& source, const std::string& error,
                                const std::string& description, const std::string& info, const std::string& callStack,
                                const std::string& mail)
{
    std::string text = (header.empty() ? std::string("<?xml version=\"1.0\"?>") : header) + "\n";
    text += "<Exception>\n";
    // Title and module get no added line end, so the caller supplies one if the closing tag is to
    // stand on its own line, as WriteCrashReport does with its title.
    text += Element("DialogTitle", dialogTitle, nullptr, false);
    text += Element("Module", module, nullptr, false);
    text += Element("Help", help, nullptr, true);
    text += Element("Source", source, "No source provided\n", true);
    text += Element("Error", error, "No errorcode provided\n", true);
    text += Element("Description", description, "No errordescription available\n", true);
    text += Element("Info", info, "No additionally info available\n", true);
    text += Element("CallStack", callStack, nullptr, true);
    if (!mail.empty())
        text += "<Mail>\n" + NWin32::EscapeReportText(mail) + "\n</Mail>";
    text += "</Exception>\n";
    return WriteLog(kReportName, text);
}

void CErrorLog::WriteWarningLog()
{
    m_firstScratch.clear();
    WriteLog("2D_WARN.2DL", Concatenate(m_warnings));
}

void CErrorLog::WriteCrashReport()
{
    // The reporter is started only on a report that was written whole.
    if (!m_fatal.empty() && WriteReportFile("", "K2DLib Exception\n", "", "", "", "",
                                            m_catalogue.empty() ? "" : m_catalogue[0], "", "", ""))
    {
        NWin32::CProcessStart start;
        start.program = NWin32::kFaultReporterProgram;
        // The first argument repeats the program, as a command line expects. The report goes by
        // its bare name, which relies on WriteLog having just made the start-up folder current.
        start.arguments = {NWin32::kFaultReporterProgram, NWin32::kFaultReporterSwitch, kReportName};
        // The remaining logs are written while the reporter may still be running, so nothing after
        // this may depend on its end.
        start.wait = false;
        start.searchPath = true;
        NWin32::StartProcess(start);
    }
    m_fatal.clear();
    WriteLog("2D_ERR.2DL", Concatenate(m_errors));
}

void CErrorLog::WriteNotifyLog()
{
    m_secondScratch.clear();
    WriteLog("2D_NOT.2DL", Concatenate(m_notifications));
}

void CErrorLog::WriteFullLog()
{
    // Grouped by kind, errors first, rather than in the order the entries came. The text must be
    // built before the lists are emptied.
    const std::string text = Concatenate(m_errors) + Concatenate(m_warnings) + Concatenate(m_notifications);
    m_errors.clear();
    m_warnings.clear();
    m_notifications.clear();
    WriteLog("2D_FULL.2DL", text);
}

bool CErrorLog::WriteLog(const char* name, const std::string& text)
{
    // The logs belong in the start-up folder; one that is gone takes no log, rather than whatever folder is
    // current at shutdown.
    if (m_startupFolder[0] && !SetCurrentDirectoryA(m_startupFolder))
        return false;
    // Written as a text file of the system: every line end is a carriage return and a line feed.
    std::string bytes;
    bytes.reserve(text.size() + text.size() / 8);
    for (const char c : text)
    {
        // Texts must come with plain line feeds: "a\nb" grows from 3 bytes to 4, while a line end
        // that already had a carriage return would get a second one.
        if (c == '\n')
            bytes.push_back('\r');
        bytes.push_back(c);
    }
    // Complete or not at all: a full disk leaves the file as it was instead of a cut one.
    if (NWin32::WriteFileSafely(name, bytes.data(), bytes.size()))
        return true;
    DebugPrint(this, __FILE__, __LINE__, "Couldn't write %s\n", name);
    return false;
}

bool FillErrorCatalogue()
{
    return g_pErrorLog && g_pErrorLog->FillCatalogue();
}

// Nothing is formatted, but the arguments are still evaluated at the call, so they have to be
// valid there.
void DebugPrint(CErrorLog* /*log*/, const char* /*file*/, int /*line*/, const char* /*format*/, ...) {}

void DebugPrint(CErrorLog* /*log*/, const char* /*file*/, int /*line*/, unsigned /*id*/, ...) {}
} // namespace NK2dLib
