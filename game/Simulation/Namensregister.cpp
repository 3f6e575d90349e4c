/*
 * Turns the numbers the simulation stores into display names and hands out numbers for new ones.
 * GetName maps a kind and a number to a fixed text, a typed-in name from the custom slots or an
 * entry of the growing list, and FormatName and PersonName build on it. PickPersonName reads and
 * raises the use counters to spread a nation's names evenly. Those counters are not saved: Load
 * rebuilds them through RecountUses from the captains and traders World holds at that moment, so
 * these have to be in place first. GetSaveSize, Save and Load share one layout and must change
 * together.
 */
#include "Namensregister.h"

#include "ByteReader.h"
#include "ByteWriter.h"
#include "Captain.h"
#include "ExeptInfo.h"
#include "Haendler.h"
#include "Konvoi.h"
#include "NPC.h"
#include "RecordGuard.h"
#include "Stadt.h"
#include "TextFormatting.h"
#include "TextIds.h"
#include "TextTable.h"
#include "World.h"

#include <algorithm>

namespace
{
const char* const NamensregisterSourceFile = "Simulation\\Namensregister";
const char* const NamensregisterSection = "Namensregister";

constexpr std::uint32_t NoNameText = 0;
constexpr std::uint32_t FixedTownNames = 60;
constexpr std::uint32_t NamesPerNation = 25;
constexpr std::uint32_t RangeLength = 24; // the 25th name of a nation's block is never picked
// Four nations of 25 names fill exactly these 100 numbers. The score table in PickPersonName has
// this many elements, so every first name is tested against it before it serves as an index there.
constexpr std::uint32_t CountedFirstNames = 100;
constexpr std::uint32_t FirstVersionWithRotation = 23;
// Each character is saved as a U16, terminator and padding included: 64 bytes for a custom name,
// 42 for a list entry.
constexpr std::uint32_t CustomSaveBytes = CNamensregister::CustomLength * 2;
constexpr std::uint32_t EntrySaveBytes = CNamensregister::EntryLength * 2;

// Stops at the terminator or at the length, whichever comes first, so a loaded text that fills its
// whole array without a terminator is still read within bounds.
std::u16string Bounded(const char16_t* text, std::size_t length)
{
    std::size_t n = 0;
    while (n < length && text[n] != 0)
        ++n;
    return std::u16string(text, n);
}

// The lowest score of [begin, end): the first one, or with T ties and k = seed mod T not 0, the tie the walk
// from the first lands on, lowering k at every tie (so k = 1 keeps the first).
template <class Score> std::uint32_t PickLowest(std::uint32_t begin, std::uint32_t end, std::uint32_t seed, Score score)
{
    std::uint32_t chosen = begin;
    // Starts at 0 because the walk meets begin itself and counts it as a tie with itself. Scores
    // 2, 1, 3, 1 restart the count at the second element and end with two ties.
    std::uint32_t ties = 0;
    for (std::uint32_t i = begin; i < end; ++i)
    {
        if (score(i) < score(chosen))
        {
            chosen = i;
            ties = 1;
        }
        else if (score(i) == score(chosen))
            ++ties;
    }
    if (ties > 1)
    {
        // The walk starts on the first tie, and chosen only ever moves to an equal score, so the
        // comparison stays valid while it moves. With ties at 4, 7 and 9 and seed 5, k is 2: 4
        // uses up one, 7 the other, and 7 is returned.
        std::uint32_t k = seed % ties;
        for (std::uint32_t i = chosen; i < end && k != 0; ++i)
            if (score(i) == score(chosen))
            {
                chosen = i;
                --k;
            }
    }
    return chosen;
}
} // namespace

CNamensregister& CNamensregister::Get()
{
    static CNamensregister registry;
    return registry;
}

void CNamensregister::Clear()
{
    m_list.clear();
    // With the count at 0 GetName no longer reaches the texts left in the slots, and AddName wipes
    // a slot before writing to it.
    m_customCount = 0;
    m_listCount = 0;
    m_listCapacity = 0;
    m_firstUses.fill(0);
    m_familyUses.fill(0);
    m_rotation.fill(0);
}

// The slot is not checked here; GetName compares it with m_customCount before it calls.
std::u16string CNamensregister::CustomName(std::uint32_t slot) const
{
    return Bounded(m_custom[slot].data(), CustomLength);
}

void CNamensregister::GetName(std::uint32_t kind, std::uint32_t number, std::u16string& out) const
{
    out.clear();
    std::uint32_t text = NoNameText;
    switch (kind)
    {
    case 0:
    case 8:
        // First names run 0 to 110 from the text table, 111 to 126 from the custom slots and 130
        // to 229 from the table again. Numbers in between, and slots not yet filled, have no name.
        if (number < FirstNameCount)
            text = NTextIds::FirstNames + number;
        else if (number < 130)
        {
            if (number - FirstNameCount < m_customCount)
            {
                out = CustomName(number - FirstNameCount);
                return;
            }
        }
        else if (number < 230)
            text = NTextIds::FirstNamesFrom130 + (number - 130);
        break;
    case 1:
    case 9:
        // The same scheme as for first names, but the custom slots start at 103. Slot 1 is
        // therefore number 104 here and 112 as a first name.
        if (number < FamilyNameCount)
            text = NTextIds::FamilyNames + number;
        else if (number < 130)
        {
            if (number - FamilyNameCount < m_customCount)
            {
                out = CustomName(number - FamilyNameCount);
                return;
            }
        }
        else if (number < 230)
            text = NTextIds::FamilyNamesFrom130 + (number - 130);
        break;
    case 2:
        if (number < m_listCount)
        {
            out = Bounded(m_list[number].data(), EntryLength);
            return;
        }
        break;
    case 3:
        text = number < 50 ? NTextIds::BuccaneerNames + number : NTextIds::BuccaneerNameOther;
        break;
    case 4:
        if (number < 20)
            text = NTextIds::UniquePirateNames + number;
        break;
    case 5:
        // Towns 0 to 59 have fixed names. A number beyond the last town is shown as town 0, which
        // also keeps GetStadt below from being asked for a town that does not exist.
        if (number < FixedTownNames || number >= World::GetTownCount())
            text = NTextIds::TownNames + (number < FixedTownNames ? number : 0);
        else
        {
            const CStadt* town = World::GetStadt(static_cast<std::uint8_t>(number));
            // A later town is named by its list entry; when its index names no entry, it goes by
            // the family name of the trader who owns it.
            if (town->nameIndex < m_listCount)
                out = Bounded(m_list[town->nameIndex].data(), EntryLength);
            else
                FormatTraderFamilyName(out, town->ownerTrader);
            return;
        }
        break;
    case 10:
        if (number < 4)
            text = NTextIds::NationNames + number;
        break;
    case 11:
        if (number < 10)
            text = NTextIds::ShipTypeNames + number;
        else if (number < 14)
            text = NTextIds::ShipTypeNamesFrom10 + (number - 10);
        break;
    case 12:
        if (number < 10)
            text = NTextIds::RankNames + number;
        break;
    case 13:
        if (number < 20)
            text = NTextIds::WareNames + number;
        break;
    default:
        break;
    }
    // Every number that found no range above arrives here with NoNameText.
    out = NTextTable::Get(text);
}

std::uint32_t CNamensregister::GetNameCount(std::uint32_t kind) const
{
    switch (kind)
    {
    case 0:
    case 8:
        return FirstNameCount + m_customCount;
    case 1:
    case 9:
        return FamilyNameCount + m_customCount;
    case 2:
        return m_listCount;
    case 3:
        return 50;
    case 4:
        return 20;
    case 5:
    case 6:
        return World::GetTownCount();
    case 10:
        return 4;
    default:
        return 0;
    }
}

std::uint16_t CNamensregister::AddName(std::uint32_t kind, std::u16string_view text)
{
    if (kind == 0 || kind == 1)
    {
        // Sixteen slots serve first and family names alike; a seventeenth name has nowhere to go.
        if (m_customCount >= CustomSlots)
            return NoName;
        // The slot is taken from the shared count, so the returned number depends on both kinds:
        // after one custom first name, the next custom family name gets slot 1 and number 104.
        const std::uint16_t slot = m_customCount++;
        auto& name = m_custom[slot];
        name.fill(0);
        std::copy_n(text.begin(), std::min<std::size_t>(text.size(), CustomLength - 1), name.begin());
        return static_cast<std::uint16_t>((kind == 0 ? FirstNameCount : FamilyNameCount) + slot);
    }
    if (kind != 2)
        return NoName;
    if (m_listCount >= m_listCapacity)
    {
        // NoName is no entry: the list stops below it.
        if (m_listCapacity > NoName - 1 - ListGrowth)
            return NoName;
        // Capacity grows in tens and is saved with the list. The test above lets 65524 grow to
        // 65534 at most, so the highest index handed out this way is 65533.
        m_listCapacity = static_cast<std::uint16_t>(m_listCapacity + ListGrowth);
        m_list.reserve(m_listCapacity);
    }
    // The new entry starts zeroed, which supplies the terminator after the copied text. The
    // reference below is taken only afterwards, because resizing may move the whole list.
    m_list.resize(m_listCount + 1u, Entry{});
    Entry& entry = m_list[m_listCount];
    // An entry holds 20 characters; a longer text would run into the next one.
    std::copy_n(text.begin(), std::min<std::size_t>(text.size(), EntryLength - 1), entry.begin());
    return m_listCount++;
}

bool CNamensregister::ReplaceListName(std::uint32_t entry, std::u16string_view text)
{
    if (entry >= m_listCount)
        return false;
    Entry& name = m_list[entry];
    // Without the wipe a shorter text would keep the tail of the old one: "Ana" written over
    // "Bernhard" would read "Anahard".
    name.fill(0);
    std::copy_n(text.begin(), std::min<std::size_t>(text.size(), EntryLength - 1), name.begin());
    return true;
}

void CNamensregister::AppendToListName(std::uint32_t entry, std::uint32_t position, std::u16string_view characters)
{
    // The position comes with a command (a byte): past the entry's last character there is nothing to test.
    if (entry >= m_listCount || position >= EntryLength)
        return;
    Entry& name = m_list[entry];
    // The position must be exactly the present length. For "Anna" only 4 passes: 5 finds the
    // terminator at 4 in this loop, and 3 finds a character in the test after it.
    for (std::uint32_t i = 0; i < position; ++i)
        if (name[i] == 0)
            return;
    if (name[position] != 0)
        return;
    std::uint32_t at = position;
    for (char16_t c : characters)
    {
        // Index 20 is kept for the terminator, so characters that no longer fit are dropped and
        // the entry stays readable.
        if (c == 0 || at >= EntryLength - 1)
            break;
        name[at++] = c;
    }
    name[at] = 0;
}

void CNamensregister::RecountUses()
{
    m_firstUses.fill(0);
    m_familyUses.fill(0);
    for (std::uint32_t i = World::GetCaptainTableSize(); i-- > 0;)
    {
        const CCaptain* c = World::GetCaptain(static_cast<std::uint16_t>(i));
        // A captain whose first name lies outside the counted 100 is passed over whole, family
        // name included. For the traders below the two names are tested independently.
        if (c->firstName >= CountedFirstNames)
            continue;
        ++m_firstUses[c->firstName];
        if (c->familyName < FamilyNameCount)
            ++m_familyUses[c->familyName];
    }
    for (std::uint16_t t = 0; t < World::GetHaendlerCount(); ++t)
    {
        const CHaendler* h = World::GetHaendler(t);
        if (h->firstName < CountedFirstNames)
            ++m_firstUses[h->firstName];
        if (h->familyName < FamilyNameCount)
            ++m_familyUses[h->familyName];
    }
}

// Picks the family name first, then a first name that suits it, both from the nation's own block;
// nation 1 draws from 25 to 48. For a nation of 4 or more both outputs keep the caller's values
// and no counter changes.
void CNamensregister::PickPersonName(std::uint8_t& first, std::uint8_t& family, std::uint32_t seed,
                                     std::uint32_t nation)
{
    if (nation >= 4)
        return;
    const std::uint32_t begin = nation * NamesPerNation;
    const std::uint32_t end = begin + RangeLength;

    const std::uint32_t chosenFamily =
        PickLowest(begin, end, seed, [this](std::uint32_t i) { return std::uint32_t{m_familyUses[i]}; });
    ++m_familyUses[chosenFamily];

    // Swaps the two halves of the lowest byte, so 0x1234 becomes 0x1243. One seed can thus settle
    // ties among first names differently from ties among family names.
    const std::uint32_t swapped = (seed & ~0xFFu) | ((seed & 0x0Fu) << 4) | ((seed & 0xF0u) >> 4);

    std::array<std::uint32_t, CountedFirstNames> score{};
    for (std::uint32_t i = begin; i < end; ++i)
        score[i] = m_firstUses[i];
    // Keeps first and family name from sitting at the same place in the block: with family name
    // 30, first name 30 counts as used three times more, 29 and 31 once more.
    score[chosenFamily] += 3;
    if (chosenFamily > 0)
        score[chosenFamily - 1] += 1;
    if (chosenFamily + 1 < end)
        score[chosenFamily + 1] += 1;
    // A first name already worn with this family name, by a captain or a governor, is best not given again.
    for (std::uint16_t i = 0; i < World::GetCaptainTableSize(); ++i)
    {
        const CCaptain* c = World::GetCaptain(i);
        if (c->familyName == chosenFamily && c->firstName < CountedFirstNames)
            score[c->firstName] += 1000;
    }
    for (std::uint8_t t = 0; t < World::GetTownCount(); ++t)
    {
        const CNPC* governor = World::GetNPC(World::GetStadt(t)->governor);
        if (governor != nullptr && governor->familyName == chosenFamily && governor->firstName < CountedFirstNames)
            score[governor->firstName] += 3000;
    }
    // The use counts decide among first names not yet paired with this family name. The 1000 and
    // 3000 added above normally outweigh them, yet a name is still returned when every candidate
    // is already paired.
    const std::uint32_t chosenFirst = PickLowest(begin, end, swapped, [&score](std::uint32_t i) { return score[i]; });
    if (m_firstUses[chosenFirst] < 254)
        ++m_firstUses[chosenFirst];
    first = static_cast<std::uint8_t>(chosenFirst);
    family = static_cast<std::uint8_t>(chosenFamily);
}

std::uint32_t CNamensregister::GetNationNameIndex(std::uint32_t nation, std::uint32_t x)
{
    // Here all 25 names of a block can come up, unlike in PickPersonName: nation 2 with x 30 gives
    // 50 + 5 = 55.
    return nation < 4 ? nation * NamesPerNation + x % NamesPerNation : 0;
}

std::uint32_t CNamensregister::NextRotatingIndex(std::uint32_t kind)
{
    if (kind < 3)
    {
        // Kinds 0 to 2 each go round ten numbers of their own, 0 to 9, 10 to 19 and 20 to 29. The
        // counter holds only the offset, so kind 1 with offset 9 returns 19 and starts again at
        // 10.
        const std::uint32_t index = m_rotation[kind] + 10 * kind;
        m_rotation[kind] = static_cast<std::uint8_t>((m_rotation[kind] + 1) % 10);
        return index;
    }
    if (kind == 3)
    {
        // Kind 3 goes round twenty numbers, 30 to 49.
        const std::uint32_t index = m_rotation[3] + 30u;
        m_rotation[3] = static_cast<std::uint8_t>((m_rotation[3] + 1) % 20);
        return index;
    }
    return 10 * kind;
}

std::u16string CNamensregister::PersonName(std::uint32_t captain) const
{
    const CCaptain* c = World::GetLiveCaptain(captain);
    if (c == nullptr)
        return {};
    std::u16string first;
    std::u16string family;
    GetName(0, c->firstName, first);
    GetName(1, c->familyName, family);
    return first + u" " + family;
}

void CNamensregister::FormatName(bool shortForm, std::uint32_t convoy, std::u16string& out) const
{
    out.clear();
    const CKonvoi* k = World::GetLiveKonvoi(convoy);
    if (k == nullptr)
        return;
    // The grade of a trader's convoy is its hold filling in 256ths, in four steps.
    const std::uint32_t grade =
        k->kind == CONVOY_AI_TRADER ? static_cast<std::uint32_t>(std::clamp(k->treasure / 64, 0, 3)) : 0;
    // The order of the tests decides the name: the flags win over a list name, and a list name
    // wins over the convoy's kind. The grade is 0 for all but traders' convoys, so adding it then
    // picks the first text of a group.
    if ((k->flags & 0x8) != 0)
    {
        out = shortForm ? NTextTable::Get(NTextIds::ConvoyNamedShort + grade)
                        : NTextTable::Format(NTextIds::ConvoyNamedLong + grade, PersonName(k->captain));
        return;
    }
    if ((k->flags & 0x2000) != 0)
    {
        out = shortForm ? NTextTable::Get(NTextIds::ConvoyCaptainShort + grade)
                        : NTextTable::Format(NTextIds::ConvoyCaptainLong + grade, PersonName(k->captain));
        return;
    }
    if ((k->flags & KONVOI_FLAG_OWNER_CLASS_8) != 0)
    {
        out = NTextTable::Get(NTextIds::ConvoyPirate);
        return;
    }
    // NoName never passes this test, since a 16-bit count cannot exceed 65535.
    if (k->name < m_listCount)
    {
        GetName(2, k->name, out);
        return;
    }
    // From here on a live captain is required, even for kinds whose text does not mention one;
    // without one the name stays empty.
    const CCaptain* c = World::GetLiveCaptain(k->captain);
    if (c == nullptr)
        return;
    std::u16string name;
    switch (k->kind)
    {
    case CONVOY_AI_TRADER:
        out = NTextTable::Get((shortForm ? NTextIds::ConvoyTraderShort : NTextIds::ConvoyTraderLong) + grade);
        break;
    case CONVOY_PIRATE:
        out = NTextTable::Get(NTextIds::ConvoyPirate);
        break;
    case CONVOY_BUCCANEER:
        // The captain's familyName is looked up as a number of kind 3 here and of kind 4 for a
        // unique pirate, not as an ordinary family name.
        GetName(3, c->familyName, name);
        out = shortForm ? NTextTable::Get(NTextIds::ConvoyCaptainShort + grade)
                        : NTextTable::Format(NTextIds::ConvoyCaptainLong + grade, name);
        break;
    case CONVOY_UNIQUE_PIRATE:
        GetName(4, c->familyName, name);
        out = shortForm ? NTextTable::Get(NTextIds::ConvoyUniquePirateShort)
                        : NTextTable::Format(NTextIds::ConvoyUniquePirateLong, name);
        break;
    case CONVOY_TRANSPORT:
        out = NTextTable::Get((shortForm ? NTextIds::ConvoyTransportShort : NTextIds::ConvoyTransportLong) + grade);
        break;
    case CONVOY_TREASURE:
        out = NTextTable::Get(shortForm ? NTextIds::ConvoyTreasureShort : NTextIds::ConvoyTreasureLong);
        break;
    default:
    {
        std::u16string family;
        GetName(0, c->firstName, name);
        GetName(1, c->familyName, family);
        out = NTextTable::Format(NTextIds::ConvoyOther, name, family);
        break;
    }
    }
}

std::uint32_t CNamensregister::GetSaveSize() const
{
    // The 10 bytes are three 16-bit counts and four rotation bytes. Two custom names and three
    // entries make 10 + 128 + 126 = 264.
    return 10 + CustomSaveBytes * std::min<std::uint32_t>(m_customCount, CustomSlots) + EntrySaveBytes * m_listCount;
}

void CNamensregister::Save(CByteWriter& out) const
{
    const std::uint16_t custom = std::min<std::uint16_t>(m_customCount, CustomSlots);
    out.U16(custom);
    out.U16(m_listCapacity);
    out.U16(m_listCount);
    for (std::uint32_t slot = 0; slot < custom; ++slot)
        for (char16_t c : m_custom[slot])
            out.U16(c);
    for (std::uint32_t i = 0; i < m_listCount; ++i)
        for (char16_t c : m_list[i])
            out.U16(c);
    for (std::uint8_t r : m_rotation)
        out.U8(r);
}

void CNamensregister::Load(CByteReader& in, std::uint32_t version)
{
    std::uint16_t customCount = 0;
    std::uint16_t listCapacity = 0;
    std::uint16_t listCount = 0;
    // Starts as a copy of the present texts, so slots the save does not fill keep what they held.
    // Everything is read into locals, and the members change only once the whole section has been
    // read.
    auto custom = m_custom;
    std::vector<Entry> list;
    std::array<std::uint8_t, 4> rotation{};
    ReadRecordOrThrow(NamensregisterSourceFile, NamensregisterSection,
                      [&]
                      {
                          customCount = in.U16();
                          listCapacity = in.U16();
                          listCount = in.U16();
                          // A list count above the capacity, or one the section cannot hold, is refused before
                          // anything is made.
                          CheckSavedCount(listCount, listCapacity, NamensregisterSourceFile, NamensregisterSection);
                          in.Require(std::size_t{customCount} * CustomSaveBytes +
                                     std::size_t{listCount} * EntrySaveBytes);
                          for (std::uint32_t slot = 0; slot < customCount; ++slot)
                          {
                              // Custom names beyond the sixteen slots are skipped rather than
                              // refused; their bytes must still be passed over, or the list would
                              // be read from the wrong place.
                              if (slot >= CustomSlots)
                              {
                                  in.Skip(CustomSaveBytes);
                                  continue;
                              }
                              for (char16_t& c : custom[slot])
                                  c = in.U16();
                          }
                          // Only the entries in use are held: a capacity the file names costs nothing until
                          // names fill it (up to 65535 entries of 42 bytes for a few bytes of file).
                          list.assign(listCount, Entry{});
                          for (std::uint32_t i = 0; i < listCount; ++i)
                              for (char16_t& c : list[i])
                                  c = in.U16();
                          // The rotation stands last in the section, so an older save simply ends
                          // before it and the counters start at 0.
                          if (version >= FirstVersionWithRotation)
                              for (std::uint8_t& r : rotation)
                                  r = in.U8();
                      });
    m_custom = custom;
    m_customCount = std::min<std::uint16_t>(customCount, CustomSlots);
    m_list = std::move(list);
    m_listCapacity = listCapacity;
    m_listCount = listCount;
    m_rotation = rotation;
    RecountUses();
}
