#pragma once

// How the engine and the 2D library start the crash reporter on a report they wrote: the program, then
// the switch, then the report's file name in the reporter's working folder. The reporter shows nothing
// without the switch, so starting it by hand opens no stale report.
namespace NWin32
{
constexpr char kFaultReporterProgram[] = "FaultReporter.exe";
constexpr char kFaultReporterSwitch[] = "-vendralreport";
static_assert(sizeof kFaultReporterSwitch - 1 == 14, "the reporter checks a switch of 14 characters");
} // namespace NWin32
