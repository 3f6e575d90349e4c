// VendralHeadless: the game without window, sound or screens, alone or as one machine of a LAN game.
#include "HeadlessGame.h"
#include "HeadlessOptions.h"
#include "HeadlessTraceSink.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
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
    CHeadlessGame game(options);
    // A test hook, never for players: a joined game's world is changed on that machine alone after these days.
    if (const char* days = std::getenv("VENDRAL_TEST_HOOK_STOCK_CHANGE_DAYS"))
        game.SetTestHookStockChangeDays(static_cast<std::uint32_t>(std::strtoul(days, nullptr, 10)));
    const CHeadlessGame::Result result = game.Run();
    std::fputs(game.GetSummary().c_str(), stdout);
    if (!game.GetError().empty())
        std::fprintf(stderr, "%s\n", game.GetError().c_str());
    return result;
}
