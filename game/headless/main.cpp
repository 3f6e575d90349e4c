// VendralHeadless: the single-player game without window, sound or screens.
#include "HeadlessGame.h"
#include "HeadlessOptions.h"
#include "HeadlessTraceSink.h"
#include "NotBuiltYet.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    SHeadlessOptions options;
    options.dataFolder = VENDRAL_SAMPLE_WORLD;
    std::string error;
    if (!ParseHeadlessOptions(std::vector<std::string>(argv + 1, argv + argc), options, error))
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        return CHeadlessGame::Refused;
    }
    if (options.help)
    {
        std::fputs(HeadlessUsage(VENDRAL_SAMPLE_WORLD).c_str(), stdout);
        return 0;
    }
    CHeadlessTraceSink trace;
    if (!options.traceFile.empty() && !trace.Open(options.traceFile))
    {
        std::fprintf(stderr, "VendralHeadless: the trace file \"%s\" cannot be written\n", options.traceFile.c_str());
        return CHeadlessGame::Refused;
    }
    // The game driver plays the single-player game only: hosting and joining a LAN game come with the driver's
    // network run.
    try
    {
        if (options.hostPlayers != 0)
            throw CNotBuiltYet("VendralHeadless --host (playing a hosted LAN game)");
        if (!options.joinAddress.empty())
            throw CNotBuiltYet("VendralHeadless --join (playing a joined LAN game)");
    }
    catch (const CNotBuiltYet& notBuilt)
    {
        std::fprintf(stderr, "VendralHeadless: %s\n", notBuilt.what());
        return CHeadlessGame::Stopped;
    }
    CHeadlessGame game(options);
    const CHeadlessGame::Result result = game.Run();
    std::fputs(game.GetSummary().c_str(), stdout);
    if (!game.GetError().empty())
        std::fprintf(stderr, "%s\n", game.GetError().c_str());
    return result;
}
