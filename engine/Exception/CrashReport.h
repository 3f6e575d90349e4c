#pragma once

#include <string>

class CBaseException;

namespace NCrashReport
{
// The report of the exception as the crash reporter reads it, with LF line ends (the file gets CR LF).
std::string ReportText(const CBaseException& exception);

// The end of the road for an engine exception nobody could handle; does not return.
[[noreturn]] void Report(const CBaseException& exception);
} // namespace NCrashReport
