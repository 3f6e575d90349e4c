// VendralHeadless: the game without window, sound or screens, alone or as one machine of a LAN game.
#include "HeadlessGame.h"
#include "HeadlessOptions.h"
#include "TraceSink.h"

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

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
    NWin32::CTraceSink trace;
    if (options.traceFile.empty())
        trace.Discard();
    else if (!trace.Open(options.traceFile))
    {
        std::fprintf(stderr, "VendralHeadless: the trace file \"%s\" cannot be written\n", options.traceFile.c_str());
        return CHeadlessGame::Refused;
    }
    // A save cut by the file-size limit fails with its cause and leaves no temporary file, rather than the
    // signal ending the program in the middle of the write.
    std::signal(SIGXFSZ, SIG_IGN);
    CHeadlessGame game(options);
    // A test hook, never for players: a joined game's world is changed on that machine alone after these days.
    if (const char* days = std::getenv("VENDRAL_TEST_HOOK_STOCK_CHANGE_DAYS"))
        game.SetTestHookStockChangeDays(static_cast<std::uint32_t>(std::strtoul(days, nullptr, 10)));
    if (const char* count = std::getenv("VENDRAL_TEST_HOOK_FORGED_COMMANDS"))
        game.SetTestHookForgedCommands(static_cast<std::uint32_t>(std::strtoul(count, nullptr, 10)));
    if (const char* seconds = std::getenv("VENDRAL_TEST_HOOK_STALL_SECONDS"))
        game.SetTestHookStallLimit(std::chrono::seconds(std::strtoul(seconds, nullptr, 10)));
    if (isatty(STDOUT_FILENO))
        game.SetProgressOutput(stdout);
    const CHeadlessGame::Result result = game.Run();
    if (!game.GetSummary().empty())
        std::fputs((HeadlessRunHeading(options) + game.GetSummary() + game.GetSavedAs()).c_str(), stdout);
    if (!game.GetError().empty())
        std::fprintf(stderr, "%s\n", game.GetError().c_str());
    return result;
}
