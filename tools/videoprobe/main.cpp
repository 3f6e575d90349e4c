// Exit 0 when SDL can open a video device (the driver SDL_VIDEODRIVER names, or the one SDL finds), else one line
// and exit 1; the probe build.sh makes before it starts the windowed game.
#include "Win32Window.h"

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0))
    {
        std::printf("usage: videoprobe\n"
                    "Ends with 0 when SDL can open a video device, else with 1 and one line saying why.\n");
        return 0;
    }
    if (argc != 1)
    {
        std::fprintf(stderr, "usage: videoprobe\n");
        return 2;
    }
    std::string reason;
    if (NWin32::OpenVideoDevice(&reason))
        return 0;
    std::fprintf(stderr, "videoprobe: no display: %s\n", reason.c_str());
    return 1;
}
