// binkplay FILM... [/d508 | /d408] [--trace FILE]: the game's film player (see FilmPlayer.h).
#include "FilmPlayer.h"
#include "TraceSink.h"

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
void StopOnSignal(int)
{
    CFilmPlayer::RequestStop();
}
} // namespace

int main(int argc, char** argv)
{
    CFilmPlayer::SOptions options;
    std::string error;
    if (!CFilmPlayer::ParseArguments(std::vector<std::string>(argv + 1, argv + argc), options, error))
    {
        std::fprintf(stderr, "binkplay: %s\n%s", error.c_str(), CFilmPlayer::Usage());
        return 2;
    }
    if (options.help)
    {
        std::fputs(CFilmPlayer::Usage(), stdout);
        return 0;
    }
    // The layers' development lines are for a trace that is asked for, not for the player's terminal.
    NWin32::CTraceSink trace;
    if (options.traceFile.empty())
        trace.Discard();
    else if (!trace.Open(options.traceFile))
    {
        std::fprintf(stderr, "binkplay: the trace file \"%s\" cannot be written\n", options.traceFile.c_str());
        return 2;
    }
    struct sigaction stop = {};
    stop.sa_handler = &StopOnSignal;
    sigemptyset(&stop.sa_mask);
    sigaction(SIGTERM, &stop, nullptr);
    sigaction(SIGINT, &stop, nullptr);
    CFilmPlayer player;
    return player.Run(options);
}
