#include "CrashReport.h"

#include "BaseException.h"
#include "CurrentFolder.h"
#include "DirectX.h"
#include "EndProcess.h"
#include "EngineState.h"
#include "FaultReporterLaunch.h"
#include "Launcher.h"
#include "Paths.h"
#include "ReportLines.h"
#include "SafeWrite.h"
#include "StartupInfo.h"
#include "platform/win32/Messages.h"

#include <cstdio>
#include <string>

namespace
{
const char kReportName[] = "GanException.txt";

// Texts go in as they stand, so only the first line of a text of several lines is indented, and the caller
// stack's own last line end leaves an empty line; a line that looks like a tag gets the reader's escape.
void AddElement(std::string& report, const char* tag, const std::string& content)
{
    report += std::string("  <") + tag + ">\n    " + NWin32::EscapeReportText(content) + "\n  </" + tag + ">\n";
}

// A text-mode file: every line end, those inside the texts too, becomes a carriage return and a line feed. The
// report replaces the previous one whole or not at all: a full disk or a kill while writing leaves the older
// report, never a cut one that reads as valid.
bool WriteReport(const std::string& report)
{
    std::string bytes;
    bytes.reserve(report.size() + report.size() / 8);
    for (const char c : report)
    {
        if (c == '\n')
            bytes.push_back('\r');
        bytes.push_back(c);
    }
    return NWin32::WriteFileSafely(kReportName, bytes.data(), bytes.size());
}

void StartFaultReporter()
{
    NWin32::CProcessStart start;
    start.program = NWin32::kFaultReporterProgram;
    start.arguments = {NWin32::kFaultReporterProgram, NWin32::kFaultReporterSwitch, kReportName};
    start.wait = false;
    start.searchPath = true;
    if (!NWin32::StartProcess(start).started)
    {
        const std::string text = std::string(NWin32::kFaultReporterProgram) + " not found.";
        MessageBoxA(nullptr, text.c_str(), "Gantrova - Exception", MB_OK);
    }
}
} // namespace

namespace NCrashReport
{
std::string ReportText(const CBaseException& exception)
{
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    GetStartupInfoA(&startup);
    std::string report = "<?xml version=\"1.0\"?>\n<Exception>\n";
    AddElement(report, "DialogTitle", "Gantrova Exception");
    AddElement(report, "Module", startup.lpTitle ? startup.lpTitle : "");
    const std::string help = exception.HtmlLink();
    if (!help.empty())
        AddElement(report, "Help", help);
    AddElement(report, "Source", exception.Thrower());
    AddElement(report, "Error", exception.Error());
    AddElement(report, "Description", exception.ErrorDescription());
    AddElement(report, "Info", exception.InfoText());
    AddElement(report, "CallStack", exception.CallerStackText());
    report += "</Exception>\n";
    return report;
}

void Report(const CBaseException& exception)
{
    NDirectX::dxapD3DD8.ForceRelease();
    NDirectX::dxapD3D8.ForceRelease();
    NDirectX::dxapDID8Keyboard.ForceRelease();
    NDirectX::dxapDID8Mouse.ForceRelease();
    NDirectX::dxapDI8.ForceRelease();
    NDirectX::dxapDS3DListener.ForceRelease();
    NDirectX::dxapDS8.ForceRelease();
    NDirectX::dxapDSC8.ForceRelease();
    // The reporter is started in the engine folder and reads the report from there. A folder that cannot
    // be entered takes no report: it would land in the game's folder, where nobody looks for it.
    if (CCurrentFolder::Enter(EngineFolder()) && WriteReport(ReportText(exception)))
        StartFaultReporter();
    NGantrova::EndProcess(1);
}
} // namespace NCrashReport
