// VendralHeadless: the single-player game without window, sound or screens.
#include "HeadlessGame.h"
#include "HeadlessOptions.h"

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
    CHeadlessGame game(options);
    const CHeadlessGame::Result result = game.Run();
    std::fputs(game.GetSummary().c_str(), stdout);
    if (!game.GetError().empty())
        std::fprintf(stderr, "%s\n", game.GetError().c_str());
    return result;
}
