// Game commands one at a time, 20 bytes each, handed to the dispatcher on a small world; every chain of the
// tables holds after each of them.
#include "ByteReader.h"
#include "ByteWriter.h"
#include "CommandWorld.h"

#include <string>

void NFuzz::Seeds(CSeeds& seeds)
{
    const CommandRecord commands[] = {
        {1, 0, 0, 0, 1000}, {15, 0, 0, 5, 0}, {8, 1, 0, 0, 0}, {12, 0, 1, 0, 0}, {20, 0, 3, 0, 0}, {9, 2, 0, 0, 0},
    };
    CByteWriter out;
    for (const CommandRecord& c : commands)
        c.Write(out);
    seeds.Add("convoy commands", out.Data());

    // Convoy 1 repaired in town 0, convoy 0's captain taught, and the tavern captain taking convoy 1's only ship
    // to sea as a pirate hunting nation 1.
    const CommandRecord services[] = {
        {7, 1, 0, 0, 0}, {11, 0, 1, 0, 0}, {31, 2 | 1u << 16, 1 | 2u << 16 | 2u << 24, 0, 0}};
    CByteWriter service;
    for (const CommandRecord& c : services)
        c.Write(service);
    seeds.Add("convoy service commands", service.Data());

    // The game start: reseeding, a player's house in town 0, a pre-run step, the world-ready report and a new
    // game, after which a second house finds no town.
    CommandRecord house{75, 0, 0, 0, 0};
    house.SetU8(9, 1);
    house.SetU16(10, 4242);
    const CommandRecord start[] = {{87, 4356, 0, 0, 0}, house, {85, 40000, 30208, 0, 0}, {136, 0, 255, 0, 0},
                                   {79, 6, 0, 0, 0},    house};
    CByteWriter game;
    for (const CommandRecord& c : start)
        c.Write(game);
    seeds.Add("game-start commands", game.Data());

    // The town and trader commands: people leaving, a departure, letters, ships, money, trading-post rights and
    // statistics, each of the player's house 0 in the towns of the small world.
    const CommandRecord trader[] = {
        {47, 0, 0, 0, 0},   {49, 0, 0, 0, 0},          {88, 0, 1, 2, 100},    {89, 0, 4, 0, 500},
        {90, 0, 0, 0, 500}, {91, 0, 0, 9000, 0},       {93, 0x0100, 0, 0, 0}, {94, 0x010000, 100, 0, 0},
        {95, 0, 0, 0, 0},   {96, 0, 0xFFFFFED4, 0, 0},
    };
    CByteWriter town;
    for (const CommandRecord& c : trader)
        c.Write(town);
    seeds.Add("town and trader commands", town.Data());

    // Whole conversations of house 0 with persons 0 to 3 (a celebrity, a mission person, the governor, his
    // daughter): bound, answered yes in the state each opens with, answered no, a deal transfer of money through
    // convoy 0, and left.
    const std::uint8_t opening[] = {8, 29, 19, 19};
    for (std::uint32_t person = 0; person < 4; ++person)
    {
        const CommandRecord talk[] = {
            {105, person, 0, 0, 0},
            {107, person | std::uint32_t{opening[person]} << 24, 1, 0, 0},
            {108, person | 10u << 24, 0, 0, 0},
            {109, person | 20u << 16, 500, 0, 0},
            {106, person, 0, 0, 0},
        };
        CByteWriter conversation;
        for (const CommandRecord& c : talk)
            c.Write(conversation);
        seeds.Add("conversation with person " + std::to_string(person), conversation.Data());
    }
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    NFuzz::StartCommandWorld();
    CByteReader in(data, size);
    while (in.Remaining() >= CommandRecord::Size)
    {
        CommandRecord record = CommandRecord::Read(in);
        ExecuteCommand(record);
        NFuzz::ValidateConvoyChains();
    }
    NFuzz::NoteAccepted();
    return 0;
}
