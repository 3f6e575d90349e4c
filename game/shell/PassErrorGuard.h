#pragma once

#include <functional>
#include <string>

class FileVersionInfo;

// Runs the build-and-run passes and catches what they throw. Every caught exception is shown (a message box with
// no owner and an OK button) and then the saved system settings are restored once; the result is 1. An engine
// exception is shown by its own crash report, which ends the process, so the restore runs before it, after the
// info text has been added. An exception of any other type is shown with its text last of all. Without an
// exception the passes' own result is returned and nothing is restored here.
int RunCatchingPassErrors(const std::function<int()>& passes, const std::function<void()>& restoreSettings,
                          const std::function<std::string()>& engineInfoText);

// "\n<description> Version <version> vom DD.MM.YYYY\n" with the program file's creation date in local time, or
// "\n<description> Version <version>\n" when the file cannot be opened or its date not read.
std::string EngineExceptionInfoText(const FileVersionInfo& version, const char* programPath);
