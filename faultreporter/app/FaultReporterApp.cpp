/*
 * Runs the reporter from command line to exit: it reads the arguments, loads the report, plays its
 * sound, shows one of two dialogs through the caller's runModal and then deletes the report file
 * if that is allowed. Scopes set the order. The message and file services and the user interface
 * are made before the report and outlive it, and the dialogs are gone before the file is deleted.
 */
#include "FaultReporterApp.h"

#include "DetailedReportDialog.h"
#include "ExceptionReport.h"
#include "FaultReporterLaunch.h"
#include "Paths.h"
#include "PlaySound.h"
#include "QtMessageSink.h"
#include "QtReporterUi.h"
#include "QtSaveFileChooser.h"
#include "ReportDialog.h"
#include "platform/win32/Messages.h"

#include <QApplication>

#include <filesystem>
#include <system_error>

namespace
{
const char kDefaultReportSound[] = "Exception.wav";

// The program's answers for message boxes and save dialogs while it runs; what was there before comes back.
class CReporterServicesScope
{
public:
    // The previous services are fetched in the initialisers, before the body replaces them.
    CReporterServicesScope()
        : m_previousSink(NWin32::CurrentMessageSink()), m_previousChooser(NWin32::CurrentSaveFileChooser())
    {
        NWin32::SetMessageSink(&m_sink);
        NWin32::SetSaveFileChooser(&m_chooser);
    }
    // Runs before the members are destroyed, so the global pointers never refer to a dead sink or
    // chooser.
    ~CReporterServicesScope()
    {
        NWin32::SetSaveFileChooser(&m_previousChooser);
        NWin32::SetMessageSink(&m_previousSink);
    }
    // A copy would put the previous services back a second time, possibly too early.
    CReporterServicesScope(const CReporterServicesScope&) = delete;
    CReporterServicesScope& operator=(const CReporterServicesScope&) = delete;

private:
    QtMessageSink m_sink;
    QtSaveFileChooser m_chooser;
    NWin32::IMessageSink& m_previousSink;
    NWin32::ISaveFileChooser& m_previousChooser;
};

bool IsReportFileName(const std::string& name)
{
    return NWin32::NamesEqual(name, "GanException.txt") || NWin32::NamesEqual(name, "K2DLibTemp.txt");
}

// remove() returns false without an error when the file doesn't exist, so that case is logged too.
// A failure is only logged and does not change the program's result.
void DeleteReportFile(const ExceptionReport& report)
{
    std::error_code ec;
    if (!std::filesystem::remove(NWin32::ResolveReadPath(report.FileName()), ec) || ec)
        OutputDebugStringA(("The report " + report.FileName() + " could not be deleted\n").c_str());
}
} // namespace

// The first argument without a dash is the report and later ones are ignored, as are unknown
// switches: {"-nd", "a.txt", "b.txt"} keeps the file and opens a.txt.
SReporterCommandLine ParseReporterCommandLine(const std::vector<std::string>& arguments)
{
    SReporterCommandLine commandLine;
    // A flag of its own, because an empty argument also takes the place of the report file.
    bool haveFile = false;
    for (const std::string& argument : arguments)
    {
        if (!argument.empty() && argument[0] == '-')
        {
            if (NWin32::NamesEqual(argument, "-nodelete") || NWin32::NamesEqual(argument, "-nd"))
                commandLine.deleteReport = false;
            else if (NWin32::NamesEqual(argument, NWin32::kFaultReporterSwitch))
                commandLine.launched = true;
        }
        else if (!haveFile)
        {
            commandLine.reportFile = argument;
            haveFile = true;
        }
    }
    return commandLine;
}

// Guards the deletion: the report must have held an exception element, and its file must bear one
// of the two known names and be a regular file. If the status can't be read, the type is not
// regular and the file stays.
bool IsDeletableReport(const ExceptionReport& report)
{
    if (report.FileName().empty() || !report.HeldExceptionElement())
        return false;
    const std::filesystem::path file = NWin32::ResolveReadPath(report.FileName());
    std::error_code ec;
    // A link is no file of the writers, whatever it points at.
    return IsReportFileName(file.filename().string()) &&
           std::filesystem::symlink_status(file, ec).type() == std::filesystem::file_type::regular;
}

FaultReporterApp::FaultReporterApp() = default;

FaultReporterApp::~FaultReporterApp() = default;

int FaultReporterApp::InitInstance(const std::vector<std::string>& argv, const ModalRun& runModal)
{
    // No sockets are used and the toolkit draws its controls in its own style: nothing to set up before.
    if (argv.size() <= 1)
        return 0;
    const SReporterCommandLine commandLine = ParseReporterCommandLine({argv.begin() + 1, argv.end()});
    // Started by hand, the reporter would open a stale report, or one it was handed to delete.
    if (!commandLine.launched)
        return 0;

    // The toolkit reads none of the reporter's arguments as its own.
    if (QApplication::instance() == nullptr)
        m_application = std::make_unique<QApplication>(m_toolkitArgc, m_toolkitArgv);
    const CReporterServicesScope services;
    QtReporterUi ui;
    {
        ExceptionReport report(commandLine.reportFile.empty() ? nullptr : commandLine.reportFile.c_str());
        report.SetUi(&ui);
        const std::string sound = TrimReportBlanks(report.PlayWave());
        // Played asynchronously, so the dialog appears while the sound is still running;
        // ShutdownSound comes after the dialog has closed.
        PlaySoundA(sound.empty() ? kDefaultReportSound : sound.c_str(), nullptr, SND_ASYNC | SND_FILENAME);
        {
            ReportDialog simple(report);
            DetailedReportDialog detailed(report);
            // Both dialogs are built but only one is run. The cast gives the two branches a common
            // type.
            QDialog& shown = report.ShowDetailedExceptions() ? static_cast<QDialog&>(detailed) : simple;
            runModal(shown);
        }
        if (commandLine.deleteReport && IsDeletableReport(report))
            DeleteReportFile(report);
        // Detaches the interface while both objects still exist.
        report.SetUi(nullptr);
    }
    NWinMM::ShutdownSound();
    return 0;
}

// The application object lives until the run is over, and with it the QApplication it may have
// made.
int FaultReporterMain(const std::vector<std::string>& argv, const FaultReporterApp::ModalRun& runModal)
{
    FaultReporterApp application;
    return application.InitInstance(argv, runModal);
}
