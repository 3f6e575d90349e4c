#pragma once

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

extern char** environ;

// The window-holder fixture program running as a process of its own: it holds a window of the class and title
// it was given until End closes its input, or Kill ends it the hard way, as a crash would. The offscreen video
// driver is set for it whatever the caller's environment says.
class CWindowHolderProcess
{
public:
    CWindowHolderProcess(const char* program, const std::string& className, const std::string& title)
    {
        int input[2];
        int output[2];
        if (::pipe(input) != 0 || ::pipe(output) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], 0);
        posix_spawn_file_actions_adddup2(&actions, output[1], 1);
        posix_spawn_file_actions_addclose(&actions, input[1]);
        posix_spawn_file_actions_addclose(&actions, output[0]);
        std::vector<std::string> environment;
        for (char** entry = environ; *entry; ++entry)
            if (std::strncmp(*entry, "SDL_VIDEODRIVER=", 16) != 0)
                environment.emplace_back(*entry);
        environment.emplace_back("SDL_VIDEODRIVER=offscreen");
        std::vector<char*> envp;
        for (std::string& entry : environment)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        std::string arg0 = program, arg1 = className, arg2 = title;
        char* argv[] = {arg0.data(), arg1.data(), arg2.data(), nullptr};
        if (::posix_spawn(&m_pid, program, &actions, nullptr, argv, envp.data()) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(input[0]);
        ::close(output[1]);
        m_input = input[1];
        m_output = output[0];
    }
    ~CWindowHolderProcess()
    {
        if (m_pid > 0)
            Kill();
        if (m_output >= 0)
            ::close(m_output);
    }
    CWindowHolderProcess(const CWindowHolderProcess&) = delete;
    CWindowHolderProcess& operator=(const CWindowHolderProcess&) = delete;

    // True once the program says its window exists.
    bool WaitUntilReady()
    {
        std::string said;
        char c;
        while (m_pid > 0 && said.size() < 16 && ::read(m_output, &c, 1) == 1 && c != '\n')
            said.push_back(c);
        return said == "ready";
    }
    // Lets it destroy its window and end; its exit status.
    int End()
    {
        CloseInput();
        return Reap();
    }
    void Kill()
    {
        ::kill(m_pid, SIGKILL);
        CloseInput();
        Reap();
    }

private:
    void CloseInput()
    {
        if (m_input >= 0)
            ::close(m_input);
        m_input = -1;
    }
    int Reap()
    {
        int status = -1;
        if (m_pid > 0)
            while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR)
            {
            }
        m_pid = -1;
        return status;
    }

    pid_t m_pid = -1;
    int m_input = -1;
    int m_output = -1;
};
