#include "SldCodec.h"

#include "ImageException.h"
#include "SldMode.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

using namespace NVyr;

namespace NSld
{
namespace
{
constexpr int kClasses = 8;
constexpr int kLevels = 8;

constexpr std::uint8_t kLevelWidths[kLevels][kClasses] = {
    {1, 2, 3, 4, 5, 6, 7, 8},    {1, 3, 4, 5, 6, 7, 8, 9},    {1, 3, 4, 5, 6, 8, 9, 10},   {1, 3, 5, 6, 8, 9, 10, 12},
    {1, 3, 5, 7, 8, 10, 12, 13}, {1, 3, 5, 7, 9, 10, 12, 14}, {1, 3, 5, 7, 9, 11, 13, 15}, {1, 3, 5, 7, 9, 12, 15, 17},
};
constexpr std::uint32_t kLevelThresholds[] = {800, 1600, 3500, 8000, 15000, 30000, 70000, 200000};

// A field wider than this cannot come from any level: such a stream is damaged.
constexpr int kMaxFieldBits = 24;

struct SClasses
{
    int width[kClasses];
    std::uint32_t base[kClasses + 1]; // base[8] is the window
};

SClasses ClassesOf(const int (&width)[kClasses])
{
    SClasses classes{};
    for (int k = 0; k < kClasses; ++k)
    {
        classes.width[k] = width[k];
        classes.base[k + 1] = classes.base[k] + (std::uint32_t(1) << width[k]);
    }
    return classes;
}

SClasses ClassesOfLevel(int level)
{
    int width[kClasses];
    for (int k = 0; k < kClasses; ++k)
        width[k] = kLevelWidths[level][k];
    return ClassesOf(width);
}

void PutU32(std::uint8_t* p, std::uint32_t value)
{
    p[0] = std::uint8_t(value);
    p[1] = std::uint8_t(value >> 8);
    p[2] = std::uint8_t(value >> 16);
    p[3] = std::uint8_t(value >> 24);
}

std::uint32_t GetU32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

std::uint32_t WriteStored(int level, const std::uint8_t* input, std::uint32_t n, std::uint8_t* output)
{
    PutU32(output, n);
    PutU32(output + 4, kModeStored | kModeMixed);
    // Readers ignore this word; the level's widths keep every stream of one mode alike.
    PutU32(output + 8, ClassWidthWord(level));
    for (std::uint32_t i = 0; i < n; ++i)
        output[kHeaderSize + i] = input[i] ^ kStoredMix;
    return n + kHeaderSize;
}

// Packs fields least significant bit first into little-endian words; counts what it has stored so the coder
// can give up once the words reach the input's size.
class CBitWriter
{
public:
    explicit CBitWriter(std::uint8_t* output) : m_output(output) {}

    // False once the stored bytes reach the limit.
    bool Put(std::uint32_t value, int bits, std::uint32_t limit)
    {
        while (bits > 0)
        {
            const int room = 32 - m_count;
            const int take = bits < room ? bits : room;
            const std::uint32_t part = take == 32 ? value : value & ((std::uint32_t(1) << take) - 1);
            m_word |= std::uint64_t(part) << m_count;
            m_count += take;
            value = take == 32 ? 0 : value >> take;
            bits -= take;
            if (m_count == 32)
            {
                PutU32(m_output + m_stored, std::uint32_t(m_word));
                m_stored += 4;
                m_word = 0;
                m_count = 0;
                if (m_stored >= limit)
                    return false;
            }
        }
        return true;
    }

    // The word being filled, even when empty, then eight zero bytes; returns the stream's length.
    std::uint32_t Finish()
    {
        PutU32(m_output + m_stored, std::uint32_t(m_word));
        std::memset(m_output + m_stored + 4, 0, 8);
        return m_stored + 12;
    }

private:
    std::uint8_t* m_output;
    std::uint32_t m_stored = 0;
    std::uint64_t m_word = 0;
    int m_count = 0;
};

// The coder's index: for each bucket of two-byte values the chain of the positions that start with one of
// them, newest first, over a ring of the last window positions. A short input gets as many buckets as it has
// positions rather than all 65536 pairs, so that coding a small picture costs no more than the picture; a
// candidate of another pair in the bucket is passed over, so the matches found are those of one chain a pair.
class CMatchIndex
{
public:
    CMatchIndex(const std::uint8_t* input, std::uint32_t n, std::uint32_t window)
        : m_input(input), m_window(std::min(window, n)), m_mask(Buckets(n) - 1), m_head(Buckets(n), kNone),
          m_nodes(m_window)
    {
    }

    void Insert(std::uint32_t p)
    {
        const std::uint32_t slot = p % m_window;
        if (p >= m_window)
        {
            // The oldest position leaves: it is the old end of its chain.
            SNode& old = m_nodes[slot];
            const std::uint32_t key = Key(old.position);
            if (m_head[key] == std::int32_t(slot))
                m_head[key] = kNone;
            else if (old.newer != kNone)
                m_nodes[std::size_t(old.newer)].older = kNone;
        }
        const std::uint32_t key = Key(p);
        SNode& node = m_nodes[slot];
        node.position = p;
        node.older = m_head[key];
        node.newer = kNone;
        if (node.older != kNone)
            m_nodes[std::size_t(node.older)].newer = std::int32_t(slot);
        m_head[key] = std::int32_t(slot);
    }

    // The longest match at p (greedy, newest candidate on a tie); false when no position of its pair is held.
    bool Find(std::uint32_t p, std::uint32_t n, std::uint32_t& distance, std::uint32_t& length) const
    {
        std::int32_t at = m_head[Key(p)];
        if (at == kNone)
            return false;
        std::uint32_t bestLength = 0, bestDistance = 0;
        for (; at != kNone; at = m_nodes[std::size_t(at)].older)
        {
            const std::uint32_t q = m_nodes[std::size_t(at)].position;
            if (Pair(q) != Pair(p))
                continue;
            std::uint32_t len = 2;
            while (p + len < n - 1 && m_input[p + len] == m_input[q + len])
                ++len;
            if (p + len == n - 1)
            {
                bestLength = len;
                bestDistance = p - q;
                break;
            }
            if (len > bestLength)
            {
                bestLength = len;
                bestDistance = p - q;
            }
        }
        if (bestLength == 0)
            return false;
        distance = bestDistance;
        length = bestLength;
        return true;
    }

private:
    static constexpr std::int32_t kNone = -1;
    struct SNode
    {
        std::uint32_t position = 0;
        std::int32_t older = kNone;
        std::int32_t newer = kNone;
    };

    static std::uint32_t Buckets(std::uint32_t n)
    {
        std::uint32_t buckets = 256;
        while (buckets < n && buckets < 65536)
            buckets <<= 1;
        return buckets;
    }
    std::uint32_t Pair(std::uint32_t p) const { return std::uint32_t(m_input[p]) | std::uint32_t(m_input[p + 1]) << 8; }
    // Both bytes mixed into the low ones, so that a table of fewer buckets spreads the pairs; a bijection at 65536.
    std::uint32_t Key(std::uint32_t p) const { return (Pair(p) ^ Pair(p) >> 8) & m_mask; }

    const std::uint8_t* m_input;
    std::uint32_t m_window;
    std::uint32_t m_mask;
    std::vector<std::int32_t> m_head;
    std::vector<SNode> m_nodes;
};

// Reads fields of a compressed stream, refusing any bit beyond the stream's end.
class CBitReader
{
public:
    CBitReader(const std::uint8_t* data, std::uint32_t size) : m_data(data), m_size(size) {}

    std::uint32_t Get(int bits)
    {
        while (m_count < bits)
        {
            if (std::uint64_t(m_position) + 4 > m_size)
                ThrowImageError(kErrorFileFormat);
            m_word |= std::uint64_t(GetU32(m_data + m_position)) << m_count;
            m_position += 4;
            m_count += 32;
        }
        const std::uint32_t value = std::uint32_t(m_word & ((std::uint64_t(1) << bits) - 1));
        m_word >>= bits;
        m_count -= bits;
        return value;
    }

private:
    const std::uint8_t* m_data;
    std::uint32_t m_size;
    std::uint32_t m_position = kHeaderSize;
    std::uint64_t m_word = 0;
    int m_count = 0;
};
} // namespace

int LevelFor(std::uint32_t n)
{
    if (NVyr::SldMode() == 1)
        return 0;
    int level = 0;
    for (std::uint32_t threshold : kLevelThresholds)
        if (threshold <= n)
            ++level;
    return level < kLevels - 1 ? level : kLevels - 1;
}

std::uint32_t ClassWidthWord(int level)
{
    std::uint32_t word = 0;
    int previous = 0;
    for (int k = 0; k < kClasses; ++k)
    {
        const int width = kLevelWidths[level][k];
        word |= std::uint32_t(width - previous) << (4 * k);
        previous = width;
    }
    return word;
}

std::uint32_t Compress(int level, const std::uint8_t* input, std::uint32_t n, std::uint8_t* output)
{
    if (n < 32)
        return WriteStored(level, input, n, output);

    const SClasses classes = ClassesOfLevel(level);
    CMatchIndex index(input, n, classes.base[kClasses]);
    CBitWriter bits(output);
    bool going = bits.Put(n, 32, n) && bits.Put(kModeCompressed, 32, n) && bits.Put(ClassWidthWord(level), 32, n);

    auto literal = [&](std::uint8_t byte) { return bits.Put(0, 1, n) && bits.Put(byte, 8, n); };
    auto match = [&](std::uint32_t distance, std::uint32_t length)
    {
        int k = 0;
        while (distance - 1 >= classes.base[k + 1])
            ++k;
        if (!bits.Put(1, 1, n) || !bits.Put(std::uint32_t(k), 3, n) ||
            !bits.Put(distance - 1 - classes.base[k], classes.width[k], n))
            return false;
        std::uint32_t rest = length - 2;
        for (int g = 2;; ++g)
        {
            const std::uint32_t full = (std::uint32_t(1) << g) - 1;
            if (rest < full)
                return bits.Put(rest, g, n);
            if (!bits.Put(full, g, n))
                return false;
            rest -= full;
        }
    };

    going = going && literal(input[0]);
    index.Insert(0);
    std::uint32_t p = 1;
    while (going && p < n - 1)
    {
        std::uint32_t distance = 0, length = 1;
        // The last byte is always a literal of its own: no match may start where it would take it in.
        if (p + 2 < n && index.Find(p, n, distance, length))
            going = match(distance, length);
        else
            going = literal(input[p]);
        for (std::uint32_t end = p + length; p < end; ++p)
            index.Insert(p);
    }
    going = going && literal(input[n - 1]);
    if (!going)
        return WriteStored(level, input, n, output);
    return bits.Finish();
}

std::uint32_t DecompressedSize(const std::uint8_t* stream, std::uint32_t streamSize)
{
    if (stream == nullptr || streamSize < kHeaderSize)
        ThrowImageError(kErrorFileFormat);
    return GetU32(stream);
}

std::uint32_t Decompress(const std::uint8_t* stream, std::uint32_t streamSize, std::uint8_t* output,
                         std::uint32_t capacity)
{
    const std::uint32_t n = DecompressedSize(stream, streamSize);
    if (capacity < n)
        ThrowImageError(kErrorInvalidParams);
    const std::uint32_t mode = GetU32(stream + 4);
    if (mode & kModeStored)
    {
        if (std::uint64_t(n) + kHeaderSize > streamSize)
            ThrowImageError(kErrorFileFormat);
        const std::uint8_t mix = (mode & kModeMixed) ? kStoredMix : 0;
        for (std::uint32_t i = 0; i < n; ++i)
            output[i] = stream[kHeaderSize + i] ^ mix;
        return n;
    }

    const std::uint32_t word = GetU32(stream + 8);
    int width[kClasses];
    int sum = 0;
    for (int k = 0; k < kClasses; ++k)
    {
        sum += int((word >> (4 * k)) & 15);
        if (sum > kMaxFieldBits)
            ThrowImageError(kErrorFileFormat);
        width[k] = sum;
    }
    const SClasses classes = ClassesOf(width);

    // Nothing goes to the output until the whole stream has proved sound, so a damaged one leaves it as it was.
    std::vector<std::uint8_t> work(n);
    CBitReader bits(stream, streamSize);
    std::uint32_t produced = 0;
    while (produced < n)
    {
        if (bits.Get(1) == 0)
        {
            work[produced++] = std::uint8_t(bits.Get(8));
            continue;
        }
        const int k = int(bits.Get(3));
        const std::uint32_t distance = classes.base[k] + bits.Get(classes.width[k]) + 1;
        std::uint64_t length = 2;
        for (int g = 2;; ++g)
        {
            if (g > 31)
                ThrowImageError(kErrorFileFormat);
            const std::uint32_t group = bits.Get(g);
            length += group;
            if (group != (std::uint32_t(1) << g) - 1)
                break;
        }
        if (distance > produced || length > n - produced)
            ThrowImageError(kErrorFileFormat);
        for (std::uint32_t i = 0; i < length; ++i, ++produced)
            work[produced] = work[produced - distance];
    }
    if (n != 0)
        std::memcpy(output, work.data(), n);
    return n;
}
} // namespace NSld
