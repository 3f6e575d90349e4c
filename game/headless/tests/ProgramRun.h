#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

// The built program run as its own process in a folder, with what it printed on each stream and its exit code
// (-1 when it did not end normally).
struct SProgramRun
{
    int exitCode = -1;
    std::string out;
    std::string err;
};

// The built program started as its own process in a folder, its streams going to files there, with the
// environment of this process and the extra "NAME=value" entries given. -1 when it could not be started.
inline pid_t StartHeadlessProgram(const std::vector<std::string>& arguments, const std::filesystem::path& folder,
                                  const std::vector<std::string>& environment = {})
{
    const std::filesystem::path outFile = folder / "program.out";
    const std::filesystem::path errFile = folder / "program.err";
    std::vector<std::string> words = {VENDRAL_HEADLESS_PROGRAM};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    // The given entries first: a name is looked up at its first entry.
    std::vector<std::string> entries = environment;
    std::vector<char*> envp;
    for (std::string& entry : entries)
        envp.push_back(entry.data());
    for (char** entry = environ; *entry; ++entry)
        envp.push_back(*entry);
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The program writes its saves below its current folder.
    const std::filesystem::path caller = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    std::filesystem::current_path(caller);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : -1;
}

inline std::string ReadProgramFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Waits for a started program (killing it after the limit, then its exit code stays -1) and reads its streams.
inline SProgramRun WaitHeadlessProgram(pid_t pid, const std::filesystem::path& folder,
                                       std::chrono::seconds limit = std::chrono::seconds(600))
{
    SProgramRun run;
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    pid_t ended = 0;
    while (pid > 0 && (ended = waitpid(pid, &status, WNOHANG)) == 0)
    {
        if (std::chrono::steady_clock::now() >= deadline)
        {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            ended = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (ended == pid && WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    run.out = ReadProgramFile(folder / "program.out");
    run.err = ReadProgramFile(folder / "program.err");
    return run;
}

inline SProgramRun RunHeadlessProgram(const std::vector<std::string>& arguments, const std::filesystem::path& folder)
{
    return WaitHeadlessProgram(StartHeadlessProgram(arguments, folder), folder);
}
