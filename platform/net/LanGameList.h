#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// The games a LAN search has found, and the two datagrams of the search: the searcher's query and a host's
// answer. Both are 104 bytes, so a host never answers with more than it was sent.
//     query:  "LNTQ", u32 version 1, 96 bytes not read
//     answer: "LNTA", u32 version 1, u16 game port, u16 0, the 92 announced bytes
class CLanGameList
{
public:
    static constexpr std::size_t kDatagramSize = 104;
    static constexpr std::size_t kAnnouncementSize = 92;
    static constexpr std::size_t kFoundGameSize = 112;
    static constexpr std::size_t kMaxGames = 50;

    using Announcement = std::array<std::uint8_t, kAnnouncementSize>;

    static std::vector<std::uint8_t> Query();
    static bool IsQuery(const std::uint8_t* data, std::size_t size);
    static std::vector<std::uint8_t> Answer(std::uint16_t gamePort, const Announcement& announcement);

    // Takes a host's answer that came from address: a game not seen yet is added (while fewer than kMaxGames
    // are listed), a known one (same address and port) gets the new announcement. Anything else is refused
    // and the list stays as it was.
    bool TakeAnswer(const std::uint8_t* data, std::size_t size, std::uint32_t address);

    std::size_t Count() const { return m_games.size(); }
    // Writes as many found games as fit (kFoundGameSize bytes each) and how many it wrote; bytes behind them
    // are left alone.
    void Lay(void* results, std::size_t size, std::int32_t* count) const;

private:
    struct SGame
    {
        std::uint32_t address = 0;
        std::uint16_t port = 0;
        Announcement announcement{};
    };
    std::vector<SGame> m_games;
};
