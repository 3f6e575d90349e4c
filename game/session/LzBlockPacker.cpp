/*
 * Turns bytes into literals and back references and back again. LzPack lets a CPacker walk the
 * input once, entering the positions it passes in chains keyed by byte pair, and falls back to a
 * plain copy when that gives up. For unpacking, the header's sign chooses between copying and
 * DecodeStream, which draws its bits from a CBitSource. UnpackAll runs DecodeStream twice on a
 * packed block, first to check it, then into the new buffer. Coder and decoder must agree on each
 * bit width.
 */
#include "LzBlockPacker.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace
{
// The eight distance classes of Match hold 2 + 4 + 8 and so on up to 256, together 510 distances,
// exactly this window; a larger one would yield distances without a code.
constexpr std::uint32_t WindowSize = 510;
constexpr std::uint32_t PairCount = 65536;
constexpr std::uint32_t NoNode = 0xFFFFFFFF;

void StoreWord(std::uint8_t* out, std::uint32_t word)
{
    out[0] = static_cast<std::uint8_t>(word);
    out[1] = static_cast<std::uint8_t>(word >> 8);
    out[2] = static_cast<std::uint8_t>(word >> 16);
    out[3] = static_cast<std::uint8_t>(word >> 24);
}

std::uint32_t LoadWord(const std::uint8_t* in)
{
    return std::uint32_t(in[0]) | std::uint32_t(in[1]) << 8 | std::uint32_t(in[2]) << 16 | std::uint32_t(in[3]) << 24;
}

// One pack: the position table, the ring of window nodes and the bit accumulator.
class CPacker
{
public:
    CPacker(const std::uint8_t* source, std::uint8_t* destination, std::uint32_t length)
        : m_in(source), m_out(destination), m_length(length), m_table(new std::uint32_t[PairCount])
    {
        std::fill_n(m_table.get(), PairCount, NoNode);
    }

    // The packed length, or 0 when packing does not pay.
    std::uint32_t Pack()
    {
        Put(m_length, 32);
        Literal(m_in[0]);
        Enter(0);
        std::uint32_t i = 1;
        while (i + 1 < m_length && !m_abandoned)
        {
            const std::uint32_t consumed = Code(i);
            // Positions inside a match are entered too, so that a later match may start there.
            // They go in after coding, so a position never finds itself.
            for (std::uint32_t k = 0; k < consumed; ++k)
                Enter(i + k);
            i += consumed;
        }
        if (!m_abandoned && i + 1 == m_length)
            Literal(m_in[i]);
        if (m_abandoned)
            return 0;
        // The partial word; a stream that ended on a word boundary gets a zero word.
        StoreWord(m_out + m_written, static_cast<std::uint32_t>(m_accumulator));
        return m_written + 4;
    }

private:
    // The links are ring slots, not input positions. A chain joins the window positions with the
    // same byte pair; newer lets Enter cut off the oldest without a walk.
    struct Node
    {
        std::uint32_t position = 0;
        std::uint32_t older = NoNode;
        std::uint32_t newer = NoNode;
    };

    std::uint32_t Pair(std::uint32_t i) const { return m_in[i] | std::uint32_t(m_in[i + 1]) << 8; }

    void Put(std::uint32_t value, std::uint32_t width)
    {
        // Once abandoned nothing more is written: the destination holds only length + 4 bytes.
        if (m_abandoned)
            return;
        m_accumulator |= std::uint64_t(value) << m_bits;
        m_bits += width;
        while (m_bits >= 32)
        {
            StoreWord(m_out + m_written, static_cast<std::uint32_t>(m_accumulator));
            m_written += 4;
            m_accumulator >>= 32;
            m_bits -= 32;
            // Giving up here keeps room for the last word: with 16 input bytes Pack may go on at
            // 12 written bytes and end at 16, against 20 for storing.
            if (m_written >= m_length)
            {
                m_abandoned = true;
                return;
            }
        }
    }

    void Literal(std::uint8_t byte)
    {
        Put(0, 1);
        Put(byte, 8);
    }

    void Match(std::uint32_t d, std::uint32_t length)
    {
        // Class k starts at distance 2^(k+1) - 2 and takes k + 1 bits. For d = 9 the loop passes
        // the limits 1 and 5 and stops at k = 2, and 9 - 6 = 3 goes out in 3 bits; the decoder
        // gets 3 + 8 - 1 = 10, which is d + 1.
        std::uint32_t k = 0;
        while (k < 7 && d > (1u << (k + 2)) - 3)
            ++k;
        Put(1, 1);
        Put(k, 3);
        Put(d - ((1u << (k + 1)) - 2), k + 1);
        // The length goes out in fields of 2, 3, 4 and more bits, where a field of all ones means
        // that another follows. Length 7 leaves 5: 3 in two bits, then 2 in three. Length 5 leaves
        // 3, so a zero field must still follow.
        std::uint32_t rest = length - 2;
        for (std::uint32_t width = 2;; ++width)
        {
            const std::uint32_t full = width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1;
            if (rest < full)
            {
                Put(rest, width);
                break;
            }
            Put(full, width);
            rest -= full;
        }
    }

    // Codes the bytes at i (at least two remain); the number of bytes consumed.
    std::uint32_t Code(std::uint32_t i)
    {
        if (m_in[i] == m_in[i + 1])
        {
            // Counts the bytes after i that repeat their predecessor: four equal bytes give 3,
            // coded as one literal and a match of 3 at distance 1. A run of 1 falls through to the
            // pair search.
            std::uint32_t run = 0;
            for (std::uint32_t j = i + 1; j < m_length && m_in[j] == m_in[j - 1]; ++j)
                ++run;
            if (run >= 2)
            {
                Literal(m_in[i]);
                Match(0, run);
                return 1 + run;
            }
        }
        std::uint32_t node = m_table[Pair(i)];
        if (node == NoNode)
        {
            Literal(m_in[i]);
            return 1;
        }
        std::uint32_t bestLength = 0;
        std::uint32_t bestPosition = 0;
        // Runs from newest to oldest, and the strict comparison below keeps the nearest of equal
        // lengths, whose code is never longer. The compared bytes may run past i, since the
        // decoder copies one byte at a time.
        for (; node != NoNode; node = m_nodes[node].older)
        {
            const std::uint32_t p = m_nodes[node].position;
            std::uint32_t length = 2;
            while (i + length < m_length && m_in[i + length] == m_in[p + length])
                ++length;
            if (i + length == m_length)
            {
                bestLength = length;
                bestPosition = p;
                break;
            }
            if (length > bestLength)
            {
                bestLength = length;
                bestPosition = p;
            }
        }
        Match(i - bestPosition - 1, bestLength);
        return bestLength;
    }

    // The last position has no byte after it and is never looked up again.
    void Enter(std::uint32_t i)
    {
        if (i + 1 >= m_length)
            return;
        Node& node = m_nodes[m_ring];
        // Once the ring is full, this slot holds the oldest position, the tail of its chain. It
        // must be unlinked before the table is read below: with the same pair again, the node
        // could otherwise link to itself and the search would never end.
        if (m_entered >= WindowSize)
        {
            if (node.newer == NoNode)
                m_table[Pair(node.position)] = NoNode;
            else
                m_nodes[node.newer].older = NoNode;
        }
        const std::uint32_t pair = Pair(i);
        node.position = i;
        node.newer = NoNode;
        node.older = m_table[pair];
        if (node.older != NoNode)
            m_nodes[node.older].newer = m_ring;
        m_table[pair] = m_ring;
        m_ring = m_ring + 1 == WindowSize ? 0 : m_ring + 1;
        ++m_entered;
    }

    const std::uint8_t* m_in;
    std::uint8_t* m_out;
    std::uint32_t m_length;
    std::unique_ptr<std::uint32_t[]> m_table;
    Node m_nodes[WindowSize];
    std::uint32_t m_ring = 0;
    std::uint32_t m_entered = 0;
    std::uint64_t m_accumulator = 0;
    std::uint32_t m_bits = 0;
    std::uint32_t m_written = 0;
    bool m_abandoned = false;
};

// The bit stream of a packed block, bounded by the block's end.
class CBitSource
{
public:
    CBitSource(const std::uint8_t* words, std::size_t length) : m_words(words), m_length(length) {}

    bool Get(std::uint32_t width, std::uint32_t& value)
    {
        while (m_bits < width)
        {
            // The offset never passes the length, so the subtraction cannot wrap. One to three
            // bytes left at the end do not make a word and are not read.
            if (m_length - m_offset < 4)
                return false;
            m_accumulator |= std::uint64_t(LoadWord(m_words + m_offset)) << m_bits;
            m_offset += 4;
            m_bits += 32;
        }
        value = static_cast<std::uint32_t>(m_accumulator & ((std::uint64_t(1) << width) - 1));
        m_accumulator >>= width;
        m_bits -= width;
        return true;
    }

private:
    const std::uint8_t* m_words;
    std::size_t m_length;
    std::size_t m_offset = 0;
    std::uint64_t m_accumulator = 0;
    std::uint32_t m_bits = 0;
};

// Decodes the bit stream of a packed block of size bytes; the size, or Refused. Without out it only checks the
// stream, so that a block can be refused before room for what it claims is made.
std::uint32_t DecodeStream(const std::uint8_t* in, std::uint32_t sourceLength, std::uint8_t* out, std::uint32_t size)
{
    CBitSource bits(in + 4, sourceLength - 4);
    std::uint32_t written = 0;
    while (written < size)
    {
        std::uint32_t flag = 0;
        if (!bits.Get(1, flag))
            return LzBlockPacker::Refused;
        std::uint32_t value = 0;
        if (flag == 0)
        {
            if (!bits.Get(8, value))
                return LzBlockPacker::Refused;
            if (out != nullptr)
                out[written] = static_cast<std::uint8_t>(value);
            ++written;
            continue;
        }
        std::uint32_t k = 0;
        if (!bits.Get(3, k) || !bits.Get(k + 1, value))
            return LzBlockPacker::Refused;
        const std::uint32_t distance = value + (1u << (k + 1)) - 1;
        std::uint64_t length = 2;
        for (std::uint32_t width = 2;; ++width)
        {
            // A length wider than the output could ever be is a crafted code.
            if (width > 32 || !bits.Get(width, value))
                return LzBlockPacker::Refused;
            length += value;
            if (value != (std::uint64_t(1) << width) - 1)
                break;
        }
        // A copy may reach back only to bytes already written. The length is summed in 64 bits, so
        // its fields cannot overflow before this check.
        if (distance > written || length > size - written)
            return LzBlockPacker::Refused;
        // The copy must run forwards byte by byte because source and target may overlap: distance
        // 1 with length 3 repeats the last byte three times.
        if (out == nullptr)
            written += static_cast<std::uint32_t>(length);
        else
            for (std::uint32_t n = 0; n < length; ++n, ++written)
                out[written] = out[written - distance];
    }
    return size;
}
} // namespace

std::uint32_t LzBlockPacker::LzPack(const void* source, void* destination, std::uint32_t length)
{
    const auto* in = static_cast<const std::uint8_t*>(source);
    auto* out = static_cast<std::uint8_t*>(destination);
    if (length >= 16)
    {
        // An abandoned attempt has already written to destination, and the stored form then
        // overwrites it from source, so the two buffers must not overlap.
        const std::uint32_t packed = CPacker(in, out, length).Pack();
        if (packed != 0)
            return packed;
    }
    // The negated length marks a stored block: 5 bytes give the word FFFFFFFB, and an empty input
    // gives 0.
    StoreWord(out, static_cast<std::uint32_t>(-static_cast<std::int64_t>(length)));
    if (length > 0)
        std::memcpy(out + 4, in, length);
    return length + 4;
}

bool LzBlockPacker::GetUnpackedSize(const void* block, std::size_t blockLength, std::uint32_t& size)
{
    if (blockLength < 4)
        return false;
    const auto header = static_cast<std::int32_t>(LoadWord(static_cast<const std::uint8_t*>(block)));
    // Negated in 64 bits, because the lowest 32-bit value has no positive counterpart. No size
    // exceeds 2^31, which keeps sizes apart from Refused.
    size = header >= 0 ? static_cast<std::uint32_t>(header) : static_cast<std::uint32_t>(-std::int64_t(header));
    return true;
}

std::uint32_t LzBlockPacker::LzUnpack(const void* source, std::uint32_t sourceLength, void* destination,
                                      std::uint32_t destinationSize)
{
    const auto* in = static_cast<const std::uint8_t*>(source);
    auto* out = static_cast<std::uint8_t*>(destination);
    std::uint32_t size = 0;
    if (!GetUnpackedSize(in, sourceLength, size) || size > destinationSize)
        return Refused;
    const auto header = static_cast<std::int32_t>(LoadWord(in));
    if (header == 0)
        return 0;
    if (header < 0)
    {
        if (size > sourceLength - 4)
            return Refused;
        std::memcpy(out, in + 4, size);
        return size;
    }

    // A refusal halfway leaves the bytes decoded so far in destination.
    return DecodeStream(in, sourceLength, out, size);
}

bool LzBlockPacker::UnpackAll(const void* block, std::size_t blockLength, std::vector<std::uint8_t>& out,
                              std::uint32_t limit)
{
    std::uint32_t size = 0;
    if (!GetUnpackedSize(block, blockLength, size) || size > limit || blockLength > 0xFFFFFFFFu)
        return false;
    // The header's size is only a claim: the block must hold it before room for it is made.
    const auto header = static_cast<std::int32_t>(LoadWord(static_cast<const std::uint8_t*>(block)));
    // The first test in this function has already turned away blocks under 4 bytes, so the
    // subtraction cannot wrap. A header of 0 passes and gives an empty result.
    if (header < 0 ? size > blockLength - 4
                   : header > 0 && DecodeStream(static_cast<const std::uint8_t*>(block),
                                                static_cast<std::uint32_t>(blockLength), nullptr, size) != size)
        return false;
    std::vector<std::uint8_t> unpacked;
    try
    {
        unpacked.resize(size);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    if (LzUnpack(block, static_cast<std::uint32_t>(blockLength), unpacked.data(), size) != size)
        return false;
    out = std::move(unpacked);
    return true;
}
