#include "CrashReport.h"

#include "BaseException.h"
#include "DirectX.h"
#include "EndProcess.h"
#include "Messages.h"

#include <string>

namespace NCrashReport
{
// The XML report and the start of the crash reporter come with the crash reporter itself; until then
// the error goes to the debugger output and the process ends as it would after the report.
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
    const std::string text = std::string("Gantrova Exception (no crash report written yet)\nSource: ") +
                             exception.Thrower() + "\nError: " + exception.Error() +
                             "\nDescription: " + exception.ErrorDescription() + "\nInfo: " + exception.InfoText() +
                             "\nCallStack: " + exception.CallerStackText() + "\n";
    OutputDebugStringA(text.c_str());
    NGantrova::EndProcess(1);
}
} // namespace NCrashReport
