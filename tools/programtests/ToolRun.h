/*
 * Runs a program as a child process inside a given folder and hands back its exit code and output.
 * Both streams go to temporary files in that folder, which are read once the child has ended and
 * then removed, so a test can still check what the program itself left there. The working
 * directory is changed for the whole calling process during the spawn, so no other thread may rely
 * on it meanwhile.
 */
#pragma once

#include <spawn.h>
#include <sys/wait.h>

#include <fcntl.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

// A program's run as its own process in a folder: its exit code (-1 when it did not end normally) and what it
// printed on each stream.
struct SToolRun
{
    int exitCode = -1;
    std::string out;
    std::string err;
};

// A file that cannot be opened reads as an empty string.
inline std::string ReadToolFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline SToolRun RunTool(const std::string& program, const std::vector<std::string>& arguments,
                        const std::filesystem::path& folder)
{
    const std::filesystem::path outFile = folder / "tool.out";
    const std::filesystem::path errFile = folder / "tool.err";
    std::vector<std::string> words = {program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    // These pointers lead into the strings of words, which must not change or grow until the spawn
    // is done.
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const std::filesystem::path caller = std::filesystem::current_path();
    // The child inherits the working directory, so relative arguments, and a relative program
    // path, resolve in the folder.
    std::filesystem::current_path(folder);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    std::filesystem::current_path(caller);
    posix_spawn_file_actions_destroy(&actions);
    SToolRun run;
    int status = 0;
    // A failed spawn or a death by signal leaves the exit code at -1.
    if (spawned == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    run.out = ReadToolFile(outFile);
    run.err = ReadToolFile(errFile);
    std::filesystem::remove(outFile);
    std::filesystem::remove(errFile);
    return run;
}
