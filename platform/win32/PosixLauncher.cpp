/*
 * Finds the executable that a start names, spawns it with this process's environment, and either
 * waits for its status or leaves the child to a detached thread. StartProcess goes through the
 * launcher that g_launcher holds at that moment, so SetLauncher has to come before the starts it
 * is meant to affect. Failures to find, spawn or wait come back as text in the result.
 * FindProgramOnPath is a separate search that starts nothing.
 */
#include "PosixLauncher.h"

#include "BinaryNames.h"
#include "Paths.h"
#include "Replaceable.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>

extern char** environ;

namespace NWin32
{
namespace
{
CReplaceable<ILauncher, CPosixLauncher> g_launcher;

// Folders pass the X_OK test too, so the regular-file test is what keeps them out. The error_code
// form turns a missing path into false instead of an exception.
bool IsExecutableFile(const std::filesystem::path& path)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec) && ::access(path.c_str(), X_OK) == 0;
}

// Returns 0 once the child is reaped, otherwise the errno of waitpid. A signal handled meanwhile
// breaks the wait with EINTR while the child still runs, hence the loop.
int WaitFor(pid_t pid, int& status)
{
    pid_t got;
    do
        got = ::waitpid(pid, &status, 0);
    while (got < 0 && errno == EINTR);
    return got < 0 ? errno : 0;
}
} // namespace

std::filesystem::path CPosixLauncher::FindProgram(const CProcessStart& start)
{
    const std::string name = LinuxProgramName(start.program);
    if (name.empty())
        return {};
    // Order decides which file wins: the first executable candidate is taken. A name with a '/' is
    // tried as it stands and is not searched for.
    std::vector<std::string> candidates;
    if (name.find('/') != std::string::npos)
        candidates.push_back(name);
    else
    {
        candidates.push_back("./" + name);
        // Windows starts a program named without a folder from the starting program's folder first: the
        // game's helpers are built beside it, whatever folder it plays in.
        candidates.push_back((ProgramDirectory() / name).string());
        if (start.searchPath)
            if (const char* path = std::getenv("PATH"))
            {
                std::string_view rest(path);
                while (true)
                {
                    const std::size_t colon = rest.find(':');
                    const std::string_view folder = rest.substr(0, colon);
                    if (!folder.empty())
                        candidates.push_back(std::string(folder) + "/" + name);
                    // The last folder has no colon after it. Without this break, npos + 1 would
                    // wrap to 0, remove nothing and loop forever.
                    if (colon == std::string_view::npos)
                        break;
                    rest.remove_prefix(colon + 1);
                }
            }
    }
    for (const std::string& candidate : candidates)
    {
        // The path layer matches components without regard to case, so a program asked for in
        // another spelling is still found.
        const std::filesystem::path path = ResolvePath(candidate);
        if (IsExecutableFile(path))
        {
            std::error_code ec;
            return std::filesystem::absolute(path, ec);
        }
    }
    return {};
}

CProcessResult CPosixLauncher::Start(const CProcessStart& start)
{
    CProcessResult result;
    const std::filesystem::path program = FindProgram(start);
    if (program.empty())
    {
        result.error = "program not found or not executable: " + start.program;
        return result;
    }
    // argv needs writable, terminated strings, so the arguments are copied. The copy must not
    // change once the pointers are taken, and must live until the spawn returns.
    std::vector<std::string> arguments = start.arguments;
    if (arguments.empty())
        arguments.push_back(start.program);
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    pid_t pid = 0;
    // posix_spawn returns the error number itself, so the message uses that and not errno.
    const int spawned = ::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
    if (spawned != 0)
    {
        result.error = "cannot start " + program.string() + ": " + std::strerror(spawned);
        return result;
    }
    result.started = true;
    if (!start.wait)
    {
        // The thread may outlive this call, so it captures the pid by value. The caller learns
        // only that the program started, not how it ended.
        std::thread(
            [pid]
            {
                int status = 0;
                WaitFor(pid, status);
            })
            .detach();
        return result;
    }
    int status = 0;
    if (const int failed = WaitFor(pid, status); failed != 0)
    {
        result.error = "waiting for " + program.string() + " failed: " + std::strerror(failed);
        return result;
    }
    // A child killed by a signal counts as finished too; it then has an error text and no exit
    // code taken from its status.
    result.finished = true;
    if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.error = program.string() + " ended by signal " + std::to_string(WTERMSIG(status));
    return result;
}

void SetLauncher(ILauncher* launcher)
{
    g_launcher.Set(launcher);
}

ILauncher& CurrentLauncher()
{
    return g_launcher.Current();
}

CProcessResult StartProcess(const CProcessStart& start)
{
    return CurrentLauncher().Start(start);
}
// Unlike FindProgram, this takes names exactly as spelled and skips relative PATH folders, so a
// hit is an absolute path.
std::filesystem::path FindProgramOnPath(std::string_view name)
{
    if (name.empty() || name.find('/') != std::string_view::npos)
        return {};
    const char* path = std::getenv("PATH");
    if (path == nullptr)
        return {};
    std::string_view rest(path);
    while (true)
    {
        const std::size_t colon = rest.find(':');
        const std::string_view folder = rest.substr(0, colon);
        if (!folder.empty() && folder.front() == '/')
        {
            const std::filesystem::path candidate = std::filesystem::path(folder) / name;
            if (IsExecutableFile(candidate))
                return candidate;
        }
        if (colon == std::string_view::npos)
            return {};
        rest.remove_prefix(colon + 1);
    }
}
} // namespace NWin32
