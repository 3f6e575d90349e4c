#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace NWin32
{
// A program to start: never through a shell, so no argument is ever split, quoted or expanded.
struct CProcessStart
{
    // The system's name of the program ("FaultReporter.exe"; see BinaryNames.h for the Linux name).
    std::string program;
    // The whole argument vector, argv[0] first; empty means just the program's name.
    std::vector<std::string> arguments;
    // Wait for the program to end and report its exit code.
    bool wait = true;
    // A name without a folder is looked for in the current directory, then, with this set, along PATH.
    bool searchPath = false;
};

struct CProcessResult
{
    bool started = false;
    // Set when the start waited and the program ended; exitCode is then its exit status.
    bool finished = false;
    int exitCode = -1;
    // Why it did not start, or how it ended when not by exit.
    std::string error;
};

// Starts programs; replaceable so that tests and the video playback can use a fake one.
class ILauncher
{
public:
    virtual ~ILauncher() = default;
    virtual CProcessResult Start(const CProcessStart& start) = 0;
};

// Null restores the real launcher (CPosixLauncher). The launcher is not owned and must outlive its use.
void SetLauncher(ILauncher* launcher);
ILauncher& CurrentLauncher();
// Starts through the current launcher.
CProcessResult StartProcess(const CProcessStart& start);

// The absolute path of an executable file of that name in a folder of PATH, or empty. Only absolute folders
// count: an empty or relative entry would name the current folder, where anyone may leave a program.
std::filesystem::path FindProgramOnPath(std::string_view name);
} // namespace NWin32
