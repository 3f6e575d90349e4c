/*
 * Checks how a list of found LAN games takes answers as raw bytes and lays them out as 112-byte
 * records for a search's caller. The first test compares a hand-written answer with what Answer
 * builds, and the later tests then use Answer for their input. Numbered supplies announcements
 * whose bytes differ by position, and Laid turns a list's output into one vector that can be
 * compared whole. No sockets are involved: sender addresses are passed in as numbers.
 */
#include "LanGameList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

namespace
{
CLanGameList::Announcement Numbered(std::uint8_t first)
{
    CLanGameList::Announcement announcement{};
    for (std::size_t i = 0; i < announcement.size(); ++i)
        announcement[i] = static_cast<std::uint8_t>(first + i);
    return announcement;
}

std::vector<std::uint8_t> Laid(const CLanGameList& list, std::size_t size = 5600)
{
    // The 0xCD fill makes bytes that Lay leaves alone recognisable, so comparing two results also
    // covers the space behind the last game.
    std::vector<std::uint8_t> bytes(size, 0xCD);
    std::int32_t count = -1;
    list.Lay(bytes.data(), bytes.size(), &count);
    // The count goes behind the buffer, at index size; one byte is enough for at most 50 games.
    bytes.push_back(static_cast<std::uint8_t>(count));
    return bytes;
}
} // namespace

// The answer's bytes as another machine sends them, written here by hand.
TEST(LanGameList, TakesAHostsAnswerAndLaysItOut)
{
    // Byte 4 is the version and bytes 8 and 9 the port, low byte first: 0xA0, 0x48 is 0x48A0, or
    // 18592.
    const std::uint8_t answerHead[12] = {'L', 'N', 'T', 'A', 1, 0, 0, 0, 0xA0, 0x48, 0, 0};
    const CLanGameList::Announcement announcement = Numbered(9);
    std::vector<std::uint8_t> answer(104);
    std::copy(answerHead, answerHead + 12, answer.begin());
    std::copy(announcement.begin(), announcement.end(), answer.begin() + 12);
    ASSERT_EQ(answer, CLanGameList::Answer(18592, announcement));

    CLanGameList list;
    ASSERT_TRUE(list.TakeAnswer(answer.data(), answer.size(), 0xC0A80217u)); // 192.168.2.23
    std::array<std::uint8_t, 2 * 112> results;
    results.fill(0xCD);
    std::int32_t count = -1;
    list.Lay(results.data(), results.size(), &count);
    EXPECT_EQ(count, 1);
    // The 14 bytes not listed are zero, which matches the gap between port and announcement in a
    // record.
    const std::uint8_t head[20] = {0x17, 0x02, 0xA8, 0xC0, 0xA0, 0x48};
    EXPECT_TRUE(std::equal(head, head + 20, results.begin()));
    EXPECT_TRUE(std::equal(announcement.begin(), announcement.end(), results.begin() + 20));
    EXPECT_EQ(results[112], 0xCD) << "nothing is written behind the games found";
}

TEST(LanGameList, RefusesWhatIsNotAnAnswerAndChangesNothing)
{
    const std::vector<std::uint8_t> good = CLanGameList::Answer(18592, Numbered(1));
    struct SCase
    {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::uint32_t address;
    };
    std::vector<SCase> cases = {
        {"short", std::vector<std::uint8_t>(good.begin(), good.end() - 1), 0x0A000001},
        {"long", good, 0x0A000001},
        {"query", CLanGameList::Query(), 0x0A000001},
        {"other version", good, 0x0A000001},
        {"port 0", good, 0x0A000001},
        {"reserved not 0", good, 0x0A000001},
        {"no sender", good, 0},
    };
    // These edits go by index into the table above, so reordering its rows would damage the wrong
    // answers.
    cases[1].bytes.push_back(0);
    cases[3].bytes[4] = 2;
    cases[4].bytes[8] = cases[4].bytes[9] = 0;
    cases[5].bytes[11] = 1;

    CLanGameList list;
    // One game from another address is held first, so an answer wrongly taken would show as a
    // second record.
    ASSERT_TRUE(list.TakeAnswer(good.data(), good.size(), 0x0A000009));
    const std::vector<std::uint8_t> before = Laid(list);
    for (const SCase& c : cases)
    {
        EXPECT_FALSE(list.TakeAnswer(c.bytes.data(), c.bytes.size(), c.address)) << c.name;
        EXPECT_EQ(Laid(list), before) << c.name;
    }
    EXPECT_FALSE(list.TakeAnswer(nullptr, 104, 0x0A000001));
}

// A game answers every query: it is listed once, with its latest announcement; a full list takes no
// newcomers but still updates the games it holds.
TEST(LanGameList, KeepsEachGameOnceAndAtMostFifty)
{
    CLanGameList list;
    for (std::uint32_t i = 0; i < CLanGameList::kMaxGames; ++i)
    {
        const std::vector<std::uint8_t> answer = CLanGameList::Answer(18592, Numbered(0));
        ASSERT_TRUE(list.TakeAnswer(answer.data(), answer.size(), 0x0A000001 + i));
    }
    // Same address as the first game but another port, so it counts as a newcomer and the full
    // list refuses it.
    const std::vector<std::uint8_t> another = CLanGameList::Answer(18593, Numbered(0));
    EXPECT_FALSE(list.TakeAnswer(another.data(), another.size(), 0x0A000001));
    const std::vector<std::uint8_t> newer = CLanGameList::Answer(18592, Numbered(77));
    EXPECT_TRUE(list.TakeAnswer(newer.data(), newer.size(), 0x0A000001 + 7));
    EXPECT_EQ(list.Count(), CLanGameList::kMaxGames);
    const std::vector<std::uint8_t> laid = Laid(list);
    EXPECT_EQ(laid[5600], 50);
    // Offset 20 in a record is the first announcement byte; the eighth game changed in place and
    // its neighbour did not.
    EXPECT_EQ(laid[7 * 112 + 20], 77);
    EXPECT_EQ(laid[6 * 112 + 20], 0);
    // A smaller buffer gets the games that fit.
    EXPECT_EQ(Laid(list, 3 * 112 + 111).back(), 3);
}

TEST(LanGameList, RecognisesOnlyItsQuery)
{
    std::vector<std::uint8_t> query = CLanGameList::Query();
    ASSERT_EQ(query.size(), 104u);
    EXPECT_TRUE(CLanGameList::IsQuery(query.data(), query.size()));
    EXPECT_FALSE(CLanGameList::IsQuery(query.data(), query.size() - 1));
    // An answer is also 104 bytes long, so only its contents can tell it from a query.
    const std::vector<std::uint8_t> answer = CLanGameList::Answer(1, Numbered(0));
    EXPECT_FALSE(CLanGameList::IsQuery(answer.data(), answer.size()));
    query[4] = 9;
    EXPECT_FALSE(CLanGameList::IsQuery(query.data(), query.size()));
}
