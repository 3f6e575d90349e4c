/*
 * Builds and checks the two datagrams of a LAN search, and keeps the games that hosts have
 * answered with. Query and IsQuery are the two ends of the question, Answer and TakeAnswer those
 * of the reply. TakeAnswer fills the list, and Lay copies it out as fixed-size records for the
 * caller.
 */
#include "LanGameList.h"

#include "ByteReader.h"
#include "ByteWriter.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr std::uint32_t kVersion = 1;
constexpr std::uint8_t kQueryMagic[4] = {'L', 'N', 'T', 'Q'};
constexpr std::uint8_t kAnswerMagic[4] = {'L', 'N', 'T', 'A'};
} // namespace

std::vector<std::uint8_t> CLanGameList::Query()
{
    CByteWriter out;
    out.Bytes(kQueryMagic, sizeof(kQueryMagic));
    out.U32(kVersion);
    // Pads to the full 104 bytes, 96 after the magic and version, since IsQuery refuses any other
    // size.
    out.Zeros(kDatagramSize - out.Size());
    return out.Take();
}

bool CLanGameList::IsQuery(const std::uint8_t* data, std::size_t size)
{
    if (data == nullptr || size != kDatagramSize)
        return false;
    CByteReader in(data, size);
    std::uint8_t magic[4];
    in.Bytes(magic, sizeof(magic));
    return std::memcmp(magic, kQueryMagic, sizeof(magic)) == 0 && in.U32() == kVersion;
}

std::vector<std::uint8_t> CLanGameList::Answer(std::uint16_t gamePort, const Announcement& announcement)
{
    CByteWriter out;
    out.Bytes(kAnswerMagic, sizeof(kAnswerMagic));
    out.U32(kVersion);
    out.U16(gamePort);
    out.U16(0);
    // 4 + 4 + 2 + 2 + 92 bytes make 104, the one size TakeAnswer accepts.
    out.Bytes(announcement.data(), announcement.size());
    return out.Take();
}

bool CLanGameList::TakeAnswer(const std::uint8_t* data, std::size_t size, std::uint32_t address)
{
    if (data == nullptr || size != kDatagramSize || address == 0)
        return false;
    CByteReader in(data, size);
    std::uint8_t magic[4];
    in.Bytes(magic, sizeof(magic));
    if (std::memcmp(magic, kAnswerMagic, sizeof(magic)) != 0 || in.U32() != kVersion)
        return false;
    SGame game;
    game.address = address;
    game.port = in.U16();
    // The reads go in datagram order: the port, then the field that must be 0.
    if (game.port == 0 || in.U16() != 0)
        return false;
    in.Bytes(game.announcement.data(), game.announcement.size());

    const auto known = std::find_if(m_games.begin(), m_games.end(),
                                    [&](const SGame& g) { return g.address == game.address && g.port == game.port; });
    // Looked up before the limit is checked, so a full list still takes new announcements of known
    // games.
    if (known != m_games.end())
    {
        known->announcement = game.announcement;
        return true;
    }
    if (m_games.size() >= kMaxGames)
        return false;
    m_games.push_back(game);
    return true;
}

void CLanGameList::Lay(void* results, std::size_t size, std::int32_t* count) const
{
    // Whole records only: 300 bytes hold two of 112.
    const std::size_t fit = results == nullptr ? 0 : std::min(m_games.size(), size / kFoundGameSize);
    for (std::size_t i = 0; i < fit; ++i)
    {
        CByteWriter out;
        out.U32(m_games[i].address);
        out.U16(m_games[i].port);
        // Fills 14 bytes after the address and port, so the announcement starts at offset 20 of
        // the record.
        out.Zeros(kFoundGameSize - kAnnouncementSize - out.Size());
        out.Bytes(m_games[i].announcement.data(), m_games[i].announcement.size());
        std::memcpy(static_cast<std::uint8_t*>(results) + i * kFoundGameSize, out.Data().data(), kFoundGameSize);
    }
    if (count)
        *count = static_cast<std::int32_t>(fit);
}
