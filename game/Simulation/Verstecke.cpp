/*
 * Keeps the table of hideouts read from an ini file and remembers which of them are taken. Load
 * fills positions, the used bits and m_defined side by side, all sized by count, and an entry that
 * does not parse stays undefined and is passed over by the lookups. Hideouts are taken through
 * TakePosition or TakeFree and given back through Release. Only the used bits go into a save;
 * LoadUsed loads the table first if there is none, since the bits need it for their size.
 */
#include "Verstecke.h"

#include "ByteReader.h"
#include "ByteWriter.h"
#include "ExceptionResNotAdded.h"
#include "IniReader.h"
#include "LibraryGlobals.h"
#include "NamedObjectRegistry.h"
#include "SeaWorld.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

CVerstecke g_Verstecke;

namespace
{
// Keypad directions: 6 east, 4 west, 2 south, everything else north.
std::uint16_t CompassFromKeypad(std::uint32_t key)
{
    // The result counts eighths of a turn clockwise from north, so east is 2, south 4 and west 6.
    // Diagonal keys end up as north too.
    switch (key)
    {
    case 6:
        return 2;
    case 4:
        return 6;
    case 2:
        return 4;
    default:
        return 0;
    }
}

// "%u,%u,%u" and nothing else: a number each, with blanks allowed around them.
bool ParseTriple(const char* text, std::uint32_t (&out)[3])
{
    const char* p = text;
    for (int i = 0; i < 3; ++i)
    {
        while (*p == ' ' || *p == '\t')
        {
            ++p;
        }
        // strtoul would itself accept a sign and turn "-1" into a huge number, so a digit is
        // demanded first.
        if (*p < '0' || *p > '9')
        {
            return false;
        }
        char* end = nullptr;
        const unsigned long v = std::strtoul(p, &end, 10);
        // Can only fire where unsigned long is wider than 32 bits. Elsewhere strtoul stops at
        // 4294967295, which Load's range test refuses for a coordinate.
        if (v > 0xFFFFFFFFul)
        {
            return false;
        }
        out[i] = static_cast<std::uint32_t>(v);
        p = end;
        while (*p == ' ' || *p == '\t')
        {
            ++p;
        }
        if (i < 2)
        {
            if (*p != ',')
            {
                return false;
            }
            ++p;
        }
    }
    // Anything left after the third number fails the whole text, though out is already filled by
    // then; callers must go by the result.
    return *p == '\0';
}
} // namespace

CVerstecke::CVerstecke() = default;

CVerstecke::~CVerstecke()
{
    FreeStorage();
}

// Resets the pointers and count as well, so it can be called repeatedly and index checks fail
// until the next Load.
void CVerstecke::FreeStorage()
{
    delete[] positions;
    positions = nullptr;
    delete[] usedBits;
    usedBits = nullptr;
    count = 0;
    m_defined.clear();
}

// Returns false with m_lastError set when the reader cannot be had. Those exits all come before
// FreeStorage, so the previous table survives a failed reload.
bool CVerstecke::Load()
{
    using namespace NK2dLib;
    m_lastError.clear();
    if (!g_pNamedObjectRegistry)
    {
        m_lastError = std::string(FILE_NAME) + ": the 2D library is not started";
        return false;
    }
    CIniReader* reader = nullptr;
    try
    {
        // Asks for a reader already registered under the name before a new one is made and
        // registered.
        CResource* found = g_pNamedObjectRegistry->Acquire(nullptr, FILE_NAME, 0);
        if (!found)
        {
            found = g_pNamedObjectRegistry->Acquire(new CIniReader, FILE_NAME, 0);
        }
        reader = dynamic_cast<CIniReader*>(found);
        if (!reader)
        {
            // The name may belong to another kind of resource. The reference just acquired is
            // given back, and whoever drops the last one deletes the object.
            if (found && g_pNamedObjectRegistry->Release(found) == 0)
            {
                delete found;
            }
            m_lastError = std::string(FILE_NAME) + ": registered under that name is no ini reader";
            return false;
        }
    }
    catch (const std::exception& e)
    {
        m_lastError = std::string(FILE_NAME) + ": " + e.what();
        return false;
    }

    // A negative number counts as 0 and 300 as 255. The highest index is thus 254, which leaves
    // 255 free to mean no hideout.
    const std::int32_t n = reader->GetInt("Positionen", "Anzahl", 0);
    // A hideout index is a byte everywhere it travels.
    const std::uint32_t wanted = n < 0 ? 0 : static_cast<std::uint32_t>(std::min(n, 255));
    FreeStorage();
    count = wanted;
    // At least one element is allocated, so the pointers are non-null even for an empty table. The
    // trailing () on the bits clears them: every hideout starts free.
    positions = new Position[count > 0 ? count : 1];
    usedBits = new std::uint32_t[WordCount() > 0 ? WordCount() : 1]();
    m_defined.assign(count, false);
    for (std::uint32_t i = 0; i < count; ++i)
    {
        char key[32];
        std::snprintf(key, sizeof key, "Pos%u", i);
        char text[256];
        reader->GetString("Positionen", key, "", text, sizeof text);
        std::uint32_t v[3] = {0, 0, 0};
        // The file counts in units of 8 and the product must fit 16 bits: 8191 gives 65528, 8192
        // is refused. Multiplying in 64 bits keeps a huge number from wrapping into range. "12,
        // 34, 6" becomes x 96, y 272, direction 2.
        if (ParseTriple(text, v) && v[0] * 8ull < 65536 && v[1] * 8ull < 65536)
        {
            positions[i] = Position{static_cast<std::uint16_t>(v[0] * 8), static_cast<std::uint16_t>(v[1] * 8),
                                    CompassFromKeypad(v[2])};
            m_defined[i] = true;
        }
    }

    if (g_pNamedObjectRegistry->Release(reader) == 0)
    {
        delete reader;
    }
    return true;
}

void CVerstecke::ResetUsed()
{
    if (usedBits)
    {
        std::fill(usedBits, usedBits + WordCount(), 0u);
    }
}

// Does not check the index against count; callers have to do so first.
bool CVerstecke::IsUsed(std::uint32_t index) const
{
    // Index 37 is bit 5 of word 1.
    return usedBits && ((usedBits[index / 32] >> (index % 32)) & 1);
}

void CVerstecke::SetUsed(std::uint32_t index, bool used)
{
    if (!usedBits || index >= count)
    {
        return;
    }
    if (used)
    {
        usedBits[index / 32] |= 1u << (index % 32);
    }
    else
    {
        usedBits[index / 32] &= ~(1u << (index % 32));
    }
}

std::uint32_t CVerstecke::GetUsedSaveSize() const
{
    return 4 + WordCount() * 4;
}

// Writes the length in bytes and then the words, the layout GetUsedSaveSize counts and LoadUsed
// expects.
void CVerstecke::SaveUsed(CByteWriter& w) const
{
    w.U32(WordCount() * 4);
    for (std::uint32_t i = 0; i < WordCount(); ++i)
    {
        w.U32(usedBits ? usedBits[i] : 0);
    }
}

void CVerstecke::LoadUsed(CByteReader& r)
{
    const std::uint32_t n = r.U32();
    // Makes sure the announced bytes are there before any bit is changed.
    r.Require(n);
    if (count == 0 || !positions || !usedBits)
    {
        Load();
    }
    // Needed because the bytes below are merged in with OR.
    ResetUsed();
    const std::uint32_t own = WordCount() * 4;
    // The saved table may differ in size from the present one. With 8 bytes saved and 4 needed, 4
    // are copied and 4 skipped, so the reader still ends behind the block; hideouts the save lacks
    // stay free.
    const std::uint32_t copied = std::min(n, own);
    for (std::uint32_t b = 0; b < copied; ++b)
    {
        const std::uint32_t byte = r.U8();
        // Lowest byte first: byte 5 goes into word 1, shifted by 8.
        usedBits[b / 4] |= byte << (8 * (b % 4));
    }
    r.Skip(n - copied);
}

// True only if the hideout was free and is now marked. A taken one still yields its position along
// with false, while an unknown one yields 4000, 0.
bool CVerstecke::TakePosition(std::uint8_t index, std::uint16_t& outX, std::uint16_t& outY)
{
    if (index >= count || !IsDefined(index))
    {
        outX = 4000;
        outY = 0;
        return false;
    }
    outX = positions[index].x;
    outY = positions[index].y;
    if (IsUsed(index))
    {
        return false;
    }
    SetUsed(index, true);
    return true;
}

// A valid index decides alone and the coordinates are ignored. With one out of range, such as 255,
// the first defined hideout at exactly x, y is freed.
void CVerstecke::Release(std::uint8_t index, std::uint16_t x, std::uint16_t y)
{
    if (index < count)
    {
        SetUsed(index, false);
        return;
    }
    for (std::uint32_t i = 0; i < count; ++i)
    {
        if (IsDefined(i) && positions[i].x == x && positions[i].y == y)
        {
            SetUsed(i, false);
            return;
        }
    }
}

// Only chooses and marks nothing; TakeFree does both. With 2, 5 and 9 free and r = 7, 7 % 3 = 1
// picks hideout 5. The empty case is settled first, as the remainder by zero is undefined.
std::uint8_t CVerstecke::PickFreeHideout(std::uint32_t r) const
{
    std::vector<std::uint8_t> free;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        if (IsDefined(i) && !IsUsed(i))
        {
            free.push_back(static_cast<std::uint8_t>(i));
        }
    }
    return free.empty() ? 255 : free[r % free.size()];
}

std::uint8_t CVerstecke::TakeFree(std::uint32_t r)
{
    const std::uint8_t index = PickFreeHideout(r);
    // 255 for none never passes, since count is at most 255.
    if (index < count)
    {
        SetUsed(index, true);
    }
    return index;
}

// Leaves the outputs untouched on false and, unlike TakePosition, neither looks at nor changes the
// used bit.
bool CVerstecke::GetPosition(std::uint8_t index, std::uint16_t& outX, std::uint16_t& outY) const
{
    if (index >= count || !IsDefined(index))
    {
        return false;
    }
    outX = positions[index].x;
    outY = positions[index].y;
    return true;
}

// The 0 for an unknown hideout cannot be told from north.
std::uint16_t CVerstecke::GetDirection(std::uint8_t index) const
{
    return index < count && IsDefined(index) ? positions[index].direction : 0;
}

// Picks at random among the towns within radius, or else takes the nearest one at whatever
// distance; 255 if no town qualifies.
std::uint8_t CVerstecke::FindTownNear(std::uint8_t index, std::int32_t radius) const
{
    if (index >= count || !IsDefined(index))
    {
        return 255;
    }
    ISeaWorld& world = NSeaWorld::Get();
    const std::int32_t hx = positions[index].x;
    const std::int32_t hy = positions[index].y;
    std::vector<std::uint8_t> candidates;
    std::uint8_t nearest = 255;
    std::int64_t nearestDistance = 0;
    for (std::uint8_t t = 0; t < world.TownCount(); ++t)
    {
        if (world.TownFlags(t) & 0x10000)
        {
            continue;
        }
        const SeaPoint p = world.TownPosition(t);
        const std::int64_t ddx = p.x - hx;
        const std::int64_t ddy = p.y - hy;
        // The area is a square: from 100, 100 with radius 50 a town at 150, 60 counts, although it
        // is about 64 away.
        if (std::llabs(ddx) <= radius && std::llabs(ddy) <= radius)
        {
            candidates.push_back(t);
        }
        const std::int64_t d = ddx * ddx + ddy * ddy;
        if (nearest == 255 || d < nearestDistance)
        {
            nearest = t;
            nearestDistance = d;
        }
    }
    if (!candidates.empty())
    {
        // A random number is drawn only when there are candidates, so the sequence does not
        // advance otherwise.
        return candidates[world.NextRandom() % candidates.size()];
    }
    return nearest;
}
