#pragma once

#include "Win32Types.h"

#include <optional>
#include <string>

class ExceptionReport;

// The report's Help text is read from a file anyone can write, so it opens only what a help document can be:
// a web address ("http://", "https://") or an existing regular file inside the report's folder or the reporter's
// own. That is the argument the desktop's opener is given; nothing else opens.
std::optional<std::string> HelpTargetArgument(const ExceptionReport& report);

// Starts the desktop's opener found along PATH (never in the current folder) on the target, without a shell and
// without waiting. Anything else opens nothing and a message box says the document cannot be opened. True when
// the opener started.
bool OpenHelpTarget(const ExceptionReport& report, HWND owner);
