#pragma once

// The windowed game's development trace: debugger output and the lines of the archive and Direct3D layers go into
// the file the player asks for (--trace FILE, or the file VENDRAL_TRACE names), and nowhere without one. The
// terminal keeps what a player can act on.

#include "TraceSink.h"

#include <string>
#include <vector>

class CProgramTrace
{
public:
    CProgramTrace() = default;
    ~CProgramTrace();
    CProgramTrace(const CProgramTrace&) = delete;
    CProgramTrace& operator=(const CProgramTrace&) = delete;

    // Takes "--trace FILE" out of the arguments into file, else the environment's file (null or empty: none).
    // False, with the refusal, for a --trace without its file.
    static bool TakeChoice(std::vector<std::string>& arguments, const char* environment, std::string& file,
                           std::string& refusal);

    // Sends every trace line into the file, or drops them for an empty name. False when the file cannot be
    // written: the lines are dropped then too.
    bool Start(const std::string& file);

private:
    NWin32::CTraceSink m_sink;
    bool m_started = false;
};
