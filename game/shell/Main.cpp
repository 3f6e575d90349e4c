// The windowed game program: its arguments, joined with blanks, are the command line of the program entry.
#include "Modules.h"
#include "ProgramEntry.h"
#include "ProgramTrace.h"
#include "SdlMessageSink.h"
#include "Win32Window.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
void PrintUsage(std::FILE* out)
{
    std::fprintf(out, "usage: Vendral [--help] [--trace FILE] [/nointro] [/lowintro] [/clearoptions] [/defaultcursor]\n"
                      "               [/window]\n"
                      "  --trace FILE   writes the development trace into FILE (VENDRAL_TRACE=FILE does the same;\n"
                      "                 without either the trace is not kept)\n"
                      "  /nointro       no start-up films\n"
                      "  /lowintro      the films at the lower resolution\n"
                      "  /clearoptions  deletes the saved options, so the defaults hold\n"
                      "  /defaultcursor the system's arrow instead of the game's cursor\n"
                      "  /window        a window with a caption at the display mode's size\n"
                      "Runs the game in its full-screen window (or with /window in a window), on the archives of\n"
                      "the working folder\n"
                      "(\"smain.cpr\"). The game without a window is VendralHeadless.\n");
}
} // namespace

int main(int argc, char** argv)
{
    // The first entry, the program's own name, is left out, so it never becomes part of the
    // command line.
    std::vector<std::string> arguments(argv + 1, argv + argc);
    // Help is answered before the trace choice is read, so asking for it opens no trace file and
    // ends with 0, whatever else was passed.
    for (const std::string& argument : arguments)
        if (argument == "--help" || argument == "-h")
        {
            PrintUsage(stdout);
            return 0;
        }
    std::string traceFile;
    std::string refusal;
    // A refused choice ends with 2 and the usage on the error stream, before any trace file is
    // opened.
    if (!CProgramTrace::TakeChoice(arguments, std::getenv("VENDRAL_TRACE"), traceFile, refusal))
    {
        std::fprintf(stderr, "%s\n", refusal.c_str());
        PrintUsage(stderr);
        return 2;
    }
    // Declared here, the trace lives until WinMain has returned.
    CProgramTrace trace;
    if (!trace.Start(traceFile))
    {
        std::fprintf(stderr, "Vendral: the trace file \"%s\" cannot be written\n", traceFile.c_str());
        return 2;
    }
    // For example, "/nointro" and "/window" become "/nointro /window", with no blank at either
    // end.
    std::string commandLine;
    for (const std::string& argument : arguments)
    {
        if (!commandLine.empty())
            commandLine += ' ';
        commandLine += argument;
    }
    // A message box waits for the player in a window of its own where a display shows one; what it cannot show
    // goes to the terminal below the trace.
    static NWin32::CSdlMessageSink boxes(NWin32::CurrentMessageSink());
    // The sink is static, so it outlives this function's locals. It is built with the sink in
    // force until now, which is why construction comes before installation.
    NWin32::SetMessageSink(&boxes);
    // The entry takes a writable buffer, which data() gives. The string must stay unchanged until
    // the call returns.
    return WinMain(GetModuleHandleA(nullptr), nullptr, commandLine.data(), SW_SHOWNORMAL);
}
