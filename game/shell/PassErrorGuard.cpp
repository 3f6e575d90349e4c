/*
 * Runs the pass loop inside one catch table and builds the version text for an engine crash
 * report. An engine exception is caught by pointer and gets the info text, the settings restore
 * and its own report, in that order. The other handlers show a box and then fall through to a
 * common end that restores the settings and returns 1. WinMain supplies the version text as a
 * callback, so the program file is opened for its date only once an engine exception has been
 * caught.
 */
#include "PassErrorGuard.h"

#include "ExRadioButtonGroupOOR.h"
#include "ExceptionCreationFailed.h"
#include "ExceptionHashValCollision.h"
#include "ExceptionNoIntersection.h"
#include "ExceptionResNotAdded.h"
#include "ExceptionTexIdxOOB.h"
#include "ExceptionTimeScale.h"
#include "ExeptInfo.h"
#include "FileCalls.h"
#include "FileVersionInfo.h"
#include "GKSExceptionIdxOOB.h"
#include "IBaseException.h"
#include "PartMapperException.h"
#include "VersionedFileException.h"
#include "platform/win32/Messages.h"

#include <cstdio>
#include <string>

namespace
{
void ShowBox(const char* text, const char* caption, UINT type = MB_OK)
{
    MessageBoxA(nullptr, text, caption, type);
}
} // namespace

int RunCatchingPassErrors(const std::function<int()>& passes, const std::function<void()>& restoreSettings,
                          const std::function<std::string()>& engineInfoText)
{
    try
    {
        // A normal return skips the restore at the end; WinMain then does it itself.
        return passes();
    }
    catch (NGantrova::IBaseException* error)
    {
        // The temporary string lives only until the end of this statement.
        error->AddInfo(engineInfoText().c_str());
        // The report ends the process: nothing after it would run.
        restoreSettings();
        // Should the report return, control reaches the common end and restores a second time, so
        // the callback must tolerate two calls; WinMain's does so with a flag. An exception thrown
        // from here passes the handlers below and goes to the caller.
        error->ReportError();
    }
    catch (const NK2dLib::CPartMapperException& error)
    {
        ShowBox(error.what(), error.what());
    }
    catch (const CExceptionFileNotOpen&)
    {
        ShowBox("1", "1");
    }
    catch (const CGKSExceptionIdxOOB& error)
    {
        // The number alone tells nobody which index of how many entries failed; the caption keeps the number.
        const std::string text = "2: panel list index " + std::to_string(error.GetIndex()) + " of " +
                                 std::to_string(error.GetCount()) + " entries";
        ShowBox(text.c_str(), "2");
    }
    catch (const CExRadioButtonGroupOOR&)
    {
        ShowBox("3", "3");
    }
    catch (const CExceptionNoIntersection&)
    {
        ShowBox("4", "4");
    }
    catch (const NK2dLib::CExceptionCreationFailed&)
    {
        ShowBox("6", "6");
    }
    catch (const NK2dLib::CExceptionTexIdxOOB& error)
    {
        const std::string text = "TextureIndex OOB: Resource " + error.GetResourceName() + ", Funktion " +
                                 error.GetOperation() + " Index " + std::to_string(error.GetIndex());
        // The escape is one byte in the ANSI code page; it ends before the "l" because that is no
        // hex digit.
        ShowBox(text.c_str(), "Texturindex ausserhalb des g\xFCltigen Bereichs");
    }
    catch (const NK2dLib::CExceptionHashValCollision&)
    {
        ShowBox("8", "8");
    }
    catch (const NK2dLib::CExceptionResNotAdded& error)
    {
        // The time-scale handler below shows the same text, so the caption tells the two apart.
        ShowBox("9", error.GetName());
    }
    catch (const NK2dLib::CExceptionTimeScale&)
    {
        ShowBox("9", "9");
    }
    catch (const CExceptionEof& error)
    {
        // The number alone does not tell the player which file to reinstall.
        const std::string text =
            error.GetFile().empty() ? std::string("10") : "10: the file " + error.GetFile() + " ends too soon";
        ShowBox(text.c_str(), "10");
    }
    catch (const CExeptInfo& error)
    {
        // Two texts of at most 31 characters each and the frame fit.
        char text[96];
        // At that limit the line needs 13 + 31 + 3 + 31 characters and the terminator, 79 of 96
        // bytes; anything longer is cut.
        std::snprintf(text, sizeof text, "Exception in %s : %s", error.GetSourceFile(), error.GetMessage());
        ShowBox(text, "Exception", MB_ICONERROR);
    }
    // Without these the exception would leave the program without restoring the system settings.
    catch (const std::exception& error)
    {
        // Handlers are tried in order, so this general one must stay below the specific ones.
        ShowBox(error.what(), "Exception", MB_ICONERROR);
    }
    catch (...)
    {
        ShowBox("Unknown exception", "Exception", MB_ICONERROR);
    }
    restoreSettings();
    return 1;
}

std::string EngineExceptionInfoText(const FileVersionInfo& version, const char* programPath)
{
    const std::string description = version.GetFileDescription();
    const std::string number = version.GetFileVersion();
    char text[600];
    // The form without a date is written first, so that every failure below can return the buffer
    // as it stands.
    std::snprintf(text, sizeof text, "\n%s Version %s\n", description.c_str(), number.c_str());

    const HANDLE file = CreateFileA(programPath, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
    {
        return text;
    }
    FILETIME created{};
    FILETIME local{};
    SYSTEMTIME date{};
    // Each call needs the result of the one before, and the first failure stops the chain.
    if (GetFileTime(file, &created, nullptr, nullptr) && FileTimeToLocalFileTime(&created, &local) &&
        FileTimeToSystemTime(&local, &date))
    {
        // Overwrites the whole buffer; 5 March 2004 ends it with "vom 05.03.2004".
        std::snprintf(text, sizeof text, "\n%s Version %s vom %02d.%02d.%04d\n", description.c_str(), number.c_str(),
                      date.wDay, date.wMonth, date.wYear);
    }
    CloseHandle(file);
    return text;
}
