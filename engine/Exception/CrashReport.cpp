#include "CrashReport.h"

#include "BaseException.h"
#include "EndProcess.h"
#include "Messages.h"

#include <string>

namespace NCrashReport
{
// The XML report and the start of the crash reporter come with the crash reporter itself; until then
// the error goes to the debugger output and the process ends as it would after the report.
void Report(const CBaseException& exception)
{
    const std::string text = std::string("Gantrova Exception (no crash report written yet)\nSource: ") +
                             exception.Thrower() + "\nError: " + exception.Error() +
                             "\nDescription: " + exception.ErrorDescription() + "\nInfo: " + exception.InfoText() +
                             "\nCallStack: " + exception.CallerStackText() + "\n";
    OutputDebugStringA(text.c_str());
    NGantrova::EndProcess(1);
}
} // namespace NCrashReport
