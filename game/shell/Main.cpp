// The windowed game program: its arguments, joined with blanks, are the command line of the program entry.
#include "Modules.h"
#include "ProgramEntry.h"
#include "SdlMessageSink.h"
#include "Win32Window.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace
{
void PrintUsage(std::FILE* out)
{
    std::fprintf(out, "usage: Vendral [--help] [/nointro] [/lowintro] [/clearoptions] [/defaultcursor] [/window]\n"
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
    std::string commandLine;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
        {
            PrintUsage(stdout);
            return 0;
        }
        if (i > 1)
        {
            commandLine += ' ';
        }
        commandLine += argv[i];
    }
    // A message box waits for the player in a window of its own where a display shows one.
    static NWin32::CSdlMessageSink boxes(NWin32::CurrentMessageSink());
    NWin32::SetMessageSink(&boxes);
    return WinMain(GetModuleHandleA(nullptr), nullptr, commandLine.data(), SW_SHOWNORMAL);
}
