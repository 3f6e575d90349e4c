// A datagram that reaches a LAN search: any machine on the network can send one, as a host's answer or not.
// Option bytes: the sender's address (four bytes) and how many games the list already holds.
#include "FuzzSupport.h"
#include "LanGameList.h"

#include <algorithm>
#include <vector>

namespace
{
std::vector<std::uint8_t> Laid(const CLanGameList& list)
{
    std::vector<std::uint8_t> bytes(CLanGameList::kMaxGames * CLanGameList::kFoundGameSize, 0xA5);
    std::int32_t count = -1;
    list.Lay(bytes.data(), bytes.size(), &count);
    NFuzz::Check(count == static_cast<std::int32_t>(list.Count()), "the laid-out count is not the list's");
    return bytes;
}

CLanGameList::Announcement Pattern(std::uint8_t first)
{
    CLanGameList::Announcement announcement{};
    for (std::size_t i = 0; i < announcement.size(); ++i)
        announcement[i] = static_cast<std::uint8_t>(first + i);
    return announcement;
}
} // namespace

void NFuzz::Seeds(CSeeds& seeds)
{
    seeds.Add("new game", WithOptions({127, 0, 0, 1, 0}, CLanGameList::Answer(18592, Pattern(3))));
    seeds.Add("known game, new announcement", WithOptions({10, 0, 0, 7, 2}, CLanGameList::Answer(18600, Pattern(40))));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    NFuzz::CInput input(data, size);
    std::uint32_t address = 0;
    for (int i = 0; i < 4; ++i)
        address = (address << 8) | input.Option();
    const std::size_t known = input.Choice(CLanGameList::kMaxGames + 1);

    CLanGameList list;
    for (std::size_t i = 0; i < known; ++i)
    {
        // Known games sit at 10.0.0.x on ports from 18600 up, so an input can name one of them again.
        const std::vector<std::uint8_t> answer =
            CLanGameList::Answer(static_cast<std::uint16_t>(18600 + i % 3), Pattern(static_cast<std::uint8_t>(i)));
        NFuzz::Check(list.TakeAnswer(answer.data(), answer.size(), 0x0A000000u | static_cast<std::uint32_t>(i / 3)),
                     "a host's own answer is refused");
    }
    const std::vector<std::uint8_t> before = Laid(list);
    const std::size_t countBefore = list.Count();

    (void)CLanGameList::IsQuery(input.Rest(), input.RestSize());
    if (!list.TakeAnswer(input.Rest(), input.RestSize(), address))
    {
        NFuzz::Check(Laid(list) == before, "a refused answer changed the games found");
        return 0;
    }
    NFuzz::NoteAccepted();
    NFuzz::Check(input.RestSize() == CLanGameList::kDatagramSize, "an answer of another size was taken");
    NFuzz::Check(list.Count() == countBefore || list.Count() == countBefore + 1, "an answer added more than a game");
    // The game the answer names now carries the answer's announcement, at its address and port.
    const std::vector<std::uint8_t> after = Laid(list);
    const std::uint8_t* answer = input.Rest();
    const std::uint16_t port = static_cast<std::uint16_t>(answer[8] | (answer[9] << 8));
    bool found = false;
    for (std::size_t i = 0; i < list.Count() && !found; ++i)
    {
        const std::uint8_t* game = after.data() + i * CLanGameList::kFoundGameSize;
        const std::uint32_t gameAddress = static_cast<std::uint32_t>(game[0]) | (game[1] << 8) | (game[2] << 16) |
                                          (static_cast<std::uint32_t>(game[3]) << 24);
        const std::uint16_t gamePort = static_cast<std::uint16_t>(game[4] | (game[5] << 8));
        found = gameAddress == address && gamePort == port &&
                std::equal(answer + 12, answer + CLanGameList::kDatagramSize,
                           game + CLanGameList::kFoundGameSize - CLanGameList::kAnnouncementSize);
    }
    NFuzz::Check(found, "a taken answer is not among the games found");
    return 0;
}
