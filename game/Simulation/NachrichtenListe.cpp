/*
 * Keeps log-book messages in one pool of records and strings them by index into chains: the free
 * chain, the chronicle and one per trader, whose head lies in the trader's CHaendler. Adding a
 * message dates it, takes a record off the free chain, growing the pool when that is used up, then
 * copies the message in and links it. The chains share the one next field, so a record may stand
 * in only one of them and must be unlinked before Free takes it. An index at or above the capacity
 * ends a chain, and the walks count their steps so that a ring of links cannot hold them forever.
 */
#include "NachrichtenListe.h"

#include "ByteReader.h"
#include "ByteWriter.h"
#include "ExeptInfo.h"
#include "Haendler.h"
#include "InGameController.h"
#include "NetGame.h"
#include "RecordGuard.h"
#include "World.h"

#include <cstdint>

namespace
{
const char* const NachrichtenListeSourceFile = "Simulation\\Nachrichten";
const char* const NachrichtenListeSection = "Nachrichten";

// Two types have rules of their own: AddMerged joins a 600 with its like, and AddReplacing puts a
// 601 in place of its like. Add refuses 602 and above.
constexpr std::uint16_t TypeMerged = 600;
constexpr std::uint16_t TypeReplacing = 601;
constexpr std::uint16_t FirstRefusedType = 602;
// Kinds 0 to 4 are the ones FormatSender can name.
constexpr std::uint8_t FirstRefusedSenderKind = 5;
// Saves before this version keep the type in one byte.
constexpr std::uint32_t FirstVersionWithWideType = 16;
// The pool never grows past this many records, so 65535 always means no record.
constexpr std::uint32_t MaxCapacity = 65535 / CNachrichtenListe::GrowthStep * CNachrichtenListe::GrowthStep;
// A year has 365 days here, with no leap day.
constexpr std::uint32_t DaysBeforeMonth[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

// Counts days on the scale PurgeExpired compares with the game time. 15 March 1600 gives 365 *
// 1600 + 59 + 14 = 584073. The mask drops the unread mark, and a month outside 1 to 12 adds no
// days.
std::int64_t DayNumber(const CNachricht& m)
{
    const std::uint32_t month = m.month & 0x0F;
    const std::int64_t before = month >= 1 && month <= 12 ? DaysBeforeMonth[month - 1] : 0;
    return 365 * std::int64_t{m.year} + before + m.day - 1;
}

// LoadRecord reads the fields in this very order, and GetSaveSize counts their bytes, so the three
// have to change together. Text lengths count UTF-16 units, not bytes.
void SaveRecord(CByteWriter& out, const CNachricht& m)
{
    out.U8(m.day);
    out.U8(m.month);
    out.I16(m.year);
    out.U16(m.type);
    out.U8(m.senderKind);
    out.U8(m.senderA);
    out.U8(m.senderB);
    out.U8(m.owner);
    out.U16(m.next);
    if (CNachricht::IsTextType(m.type))
    {
        out.U32(static_cast<std::uint32_t>(m.text1.size()));
        out.Utf16(m.text1);
        out.U32(static_cast<std::uint32_t>(m.text2.size()));
        out.Utf16(m.text2);
    }
    else
        out.Bytes(m.parameters.data(), m.parameters.size());
}

std::u16string LoadText(CByteReader& in)
{
    // Each unit takes two bytes. Halving what remains avoids doubling the length, which could
    // overflow 32 bits.
    const std::uint32_t length = in.U32();
    // A length the section cannot hold is refused before anything is made for it.
    if (length > in.Remaining() / 2)
        throw CExeptInfo(NachrichtenListeSourceFile, NachrichtenListeSection);
    return in.Utf16(length);
}

CNachricht LoadRecord(CByteReader& in, std::uint32_t version)
{
    CNachricht m;
    m.day = in.U8();
    m.month = in.U8();
    m.year = in.I16();
    // The width has to fit the version, or every later field would be read one byte off. The type
    // must also be known before the choice between texts and parameters below.
    m.type = version < FirstVersionWithWideType ? in.U8() : in.U16();
    m.senderKind = in.U8();
    m.senderA = in.U8();
    m.senderB = in.U8();
    m.owner = in.U8();
    m.next = in.U16();
    if (CNachricht::IsTextType(m.type))
    {
        m.text1 = LoadText(in);
        m.text2 = LoadText(in);
    }
    else
        in.Bytes(m.parameters.data(), m.parameters.size());
    return m;
}
} // namespace

CNachrichtenListe& CNachrichtenListe::Get()
{
    static CNachrichtenListe pool;
    return pool;
}

// The heads held by the traders are not touched here. Free head 0 with capacity 0 means an empty
// free chain, so the next message makes the pool grow.
void CNachrichtenListe::Reset()
{
    m_records.clear();
    m_capacity = 0;
    m_freeHead = 0;
    m_reserveWord = 0;
    m_chronicleHead = 65535;
}

// The pointer holds only until the pool grows, since growing may move the records.
const CNachricht* CNachrichtenListe::GetRecord(std::uint16_t index) const
{
    return index < m_capacity ? &m_records[index] : nullptr;
}

CNachricht* CNachrichtenListe::GetRecord(std::uint16_t index)
{
    return index < m_capacity ? &m_records[index] : nullptr;
}

// Runs when the free chain is used up and appends a new one made of the added records. Pointers
// and references into the pool may dangle afterwards. The sum is taken in 32 bits so that the
// limit is tested before anything could wrap.
bool CNachrichtenListe::Grow()
{
    if (m_capacity + std::uint32_t{GrowthStep} > MaxCapacity)
        return false;
    // An ended chain may have left a head above the capacity, such as 65535; it is drawn down to
    // the first record about to be added.
    if (m_freeHead > m_capacity)
        m_freeHead = m_capacity;
    const std::uint16_t newCapacity = static_cast<std::uint16_t>(m_capacity + GrowthStep);
    m_records.resize(newCapacity);
    for (std::uint32_t i = m_capacity; i < newCapacity; ++i)
    {
        m_records[i] = CNachricht{};
        // The last new record links to the new capacity, which ends the chain and is also where
        // the next growth starts.
        m_records[i].next = static_cast<std::uint16_t>(i + 1);
    }
    m_capacity = newCapacity;
    return true;
}

// Foretells whether TakeFreeRecord will succeed without changing anything, so callers can refuse a
// message before they notify the player or free other records.
bool CNachrichtenListe::CanTakeFreeRecord() const
{
    return m_freeHead < m_capacity || m_capacity + std::uint32_t{GrowthStep} <= MaxCapacity;
}

// The returned record still links to the next free one. The caller has to set the link, which
// CopyFrom leaves alone, or its chain would run on into the free chain.
std::uint16_t CNachrichtenListe::TakeFreeRecord()
{
    if (m_freeHead >= m_capacity && !Grow())
        return NoRecord;
    const std::uint16_t index = m_freeHead;
    m_freeHead = m_records[index].next;
    return index;
}

// Any negative number means the chronicle; a trader number beyond the count gives null.
std::uint16_t* CNachrichtenListe::ChainHead(std::int32_t trader)
{
    if (trader < 0)
        return &m_chronicleHead;
    CHaendler* h =
        trader < World::GetHaendlerCount() ? World::GetHaendler(static_cast<std::uint16_t>(trader)) : nullptr;
    return h ? &h->logBookHead : nullptr;
}

// Walks from link to link instead of record to record, so the head needs no case of its own.
// Taking 3 out of 7, 3, 9 makes 7 link to 9. An index that is not in this chain changes nothing
// and gives false.
bool CNachrichtenListe::Unlink(std::uint16_t& head, std::uint16_t index)
{
    std::uint16_t* link = &head;
    for (std::uint32_t steps = 0; *link < m_capacity && steps < m_capacity; ++steps)
    {
        if (*link == index)
        {
            *link = m_records[index].next;
            m_records[index].next = NoRecord;
            return true;
        }
        link = &m_records[*link].next;
    }
    return false;
}

// The record must already be out of its chain, and whatever is still needed from it must be read
// before, as its content and link are overwritten. The record freed last is the first to be
// reused.
void CNachrichtenListe::Free(std::uint16_t index)
{
    CNachricht& record = m_records[index];
    record.Clear();
    record.next = m_freeHead;
    m_freeHead = index;
}

void CNachrichtenListe::DateToday(CNachricht& message, bool unread) const
{
    message.day = World::GetDay();
    // The month takes the low four bits and the mark the top one: an unread July is 0x87.
    message.month = static_cast<std::uint8_t>((World::GetMonth() & 0x0F) | (unread ? CNachricht::UnreadMark : 0));
    message.year = static_cast<std::int16_t>(World::GetYear());
}

bool CNachrichtenListe::IsLocalTrader(std::int32_t trader) const
{
    // The sign is tested before the cast, which would turn a negative number into a large one.
    return trader >= 0 && static_cast<std::uint32_t>(trader) == GetNetGame().GetLocalTraderIndex();
}

// The caller's message is changed too: it gets today's date and unread mark, unless it is refused.
std::uint16_t CNachrichtenListe::Add(std::int32_t trader, CNachricht& message)
{
    if (message.type >= FirstRefusedType || message.senderKind >= FirstRefusedSenderKind)
        return NoRecord;
    // The replacing kind of message is news that needs no reading.
    DateToday(message, message.type != TypeReplacing);
    if (trader == Chronicle)
    {
        const std::uint16_t index = TakeFreeRecord();
        if (index == NoRecord)
            return NoRecord;
        CNachricht& record = m_records[index];
        record.CopyFrom(message);
        // Owner 255 stands for the chronicle; Touch relies on it to find the right chain.
        record.owner = 255;
        record.next = m_chronicleHead;
        m_chronicleHead = index;
        return index;
    }
    if (trader == AllTraders)
    {
        for (std::uint16_t t = 0; t < World::GetHaendlerCount(); ++t)
            AddForTrader(t, message);
        // With a copy for each player house there is no single index to return, so this result
        // does not mean failure here.
        return NoRecord;
    }
    return AddForTrader(trader, message);
}

// Expects a message already dated. Houses not run by a player keep no log book and are refused.
std::uint16_t CNachrichtenListe::AddForTrader(std::int32_t trader, const CNachricht& message)
{
    CHaendler* h = trader >= 0 ? World::GetHaendler(static_cast<std::uint16_t>(trader)) : nullptr;
    // Free space is checked before the notice, so the player is not told of a message that cannot
    // be filed. It is also why the index taken below needs no test.
    if (!h || !h->IsPlayerHouse() || !CanTakeFreeRecord())
        return NoRecord;
    if (IsLocalTrader(trader) && message.type != TypeReplacing)
        NotifyPlayer(message);
    const std::uint16_t index = TakeFreeRecord();
    // The reference is taken after TakeFreeRecord, which may move the records by growing the pool.
    CNachricht& record = m_records[index];
    record.CopyFrom(message);
    record.owner = static_cast<std::uint8_t>(trader);
    record.next = h->logBookHead;
    h->logBookHead = index;
    return index;
}

// Sums the message with the trader's matching entries, frees those and files one record for them
// all. An entry of 500 with 1 in byte 12 and a message of 300 with 2 leave a single record of 800
// with 3. The caller's message holds the sums afterwards.
std::uint16_t CNachrichtenListe::AddMerged(std::int32_t trader, CNachricht& message)
{
    CHaendler* h = trader >= 0 ? World::GetHaendler(static_cast<std::uint16_t>(trader)) : nullptr;
    if (message.type != TypeMerged || message.senderKind >= FirstRefusedSenderKind || !h || !h->IsPlayerHouse())
        return NoRecord;
    // The fields compared are not the ones summed, so the message can grow during the walk and
    // still match.
    auto matches = [&message](const CNachricht& r)
    {
        return r.type == TypeMerged && r.senderA == message.senderA && r.senderB == message.senderB &&
               r.GetU16(8) == message.GetU16(8);
    };
    // A full pool takes the message only when merging frees a record for it.
    bool merges = false;
    for (std::uint32_t i = h->logBookHead, steps = 0; i < m_capacity && steps < m_capacity;
         i = m_records[i].next, ++steps)
        merges = merges || matches(m_records[i]);
    if (!merges && !CanTakeFreeRecord())
        return NoRecord;

    std::uint16_t* link = &h->logBookHead;
    for (std::uint32_t steps = 0; *link < m_capacity && steps < m_capacity; ++steps)
    {
        const std::uint16_t i = *link;
        CNachricht& r = m_records[i];
        if (!matches(r))
        {
            // The link moves on only past a record that stays; after a removal it already leads to
            // the next one.
            link = &r.next;
            continue;
        }
        message.SetU32(4, message.GetU32(4) + r.GetU32(4));
        // This sum is kept in one byte and wraps after 255.
        message.parameters[12] = static_cast<std::uint8_t>(message.parameters[12] + r.parameters[12]);
        *link = r.next;
        // Free overwrites the link, so the chain had to be closed around the record first.
        Free(i);
    }
    DateToday(message, false);
    if (IsLocalTrader(trader))
        NotifyPlayer(message);

    const std::uint16_t index = TakeFreeRecord();
    CNachricht& record = m_records[index];
    record.CopyFrom(message);
    record.owner = static_cast<std::uint8_t>(trader);
    const auto amount = static_cast<std::int32_t>(message.GetU32(4));
    // The walk starts anew from the head because TakeFreeRecord may have moved the records and
    // left the old pointer dangling. It stops at the first merged entry whose amount is not
    // larger: with 900 and 400 in the chain, 600 goes between them. Other types are passed over,
    // and amounts compare as signed.
    link = &h->logBookHead;
    for (std::uint32_t steps = 0; *link < m_capacity && steps < m_capacity; ++steps)
    {
        const CNachricht& r = m_records[*link];
        if (r.type == TypeMerged && static_cast<std::int32_t>(r.GetU32(4)) <= amount)
            break;
        link = &m_records[*link].next;
    }
    // At the end of the chain the new record takes its end's link; before a record, that record.
    record.next = *link;
    *link = index;
    return index;
}

// The number at offset 10 is the key: older entries carrying the same one are removed before the
// new one is filed. Neither headline nor text shows it. Freeing first also lets a full pool take
// the replacement.
std::uint16_t CNachrichtenListe::AddReplacing(std::int32_t trader, CNachricht& message)
{
    if (message.type != TypeReplacing || trader < 0 || trader >= World::GetHaendlerCount())
        return NoRecord;
    CHaendler* h = World::GetHaendler(static_cast<std::uint16_t>(trader));
    std::uint16_t* link = &h->logBookHead;
    for (std::uint32_t steps = 0; *link < m_capacity && steps < m_capacity; ++steps)
    {
        const std::uint16_t i = *link;
        if (m_records[i].type == TypeReplacing && m_records[i].GetU16(10) == message.GetU16(10))
        {
            *link = m_records[i].next;
            // The link stays put after a removal, so several entries with the same key in a row
            // are caught too.
            Free(i);
        }
        else
            link = &m_records[i].next;
    }
    DateToday(message, false);
    return AddForTrader(trader, message);
}

// Works only when the record stands in the chain of the given trader, or in the chronicle for a
// negative number; otherwise nothing happens.
void CNachrichtenListe::Remove(std::int32_t trader, std::uint32_t index)
{
    if (index >= m_capacity || (trader >= 0 && trader >= World::GetHaendlerCount()))
        return;
    std::uint16_t* head = ChainHead(trader);
    const auto i = static_cast<std::uint16_t>(index);
    if (!head || !Unlink(*head, i))
        return;
    // The type is read before Free, which resets it to 65535. Listeners to the signal get the
    // index of a record that is already cleared.
    const std::uint16_t type = m_records[i].type;
    Free(i);
    if (IsLocalTrader(trader) && type >= 9 && type <= 12)
        removed.emit(i);
}

void CNachrichtenListe::MarkRead(std::int32_t trader, std::uint32_t index)
{
    if (trader < 0 || trader >= World::GetHaendlerCount() || index >= m_capacity)
        return;
    const std::uint16_t head = World::GetHaendler(static_cast<std::uint16_t>(trader))->logBookHead;
    // Walking the trader's own chain keeps an index from another log book or the free chain from
    // being marked.
    for (std::uint32_t i = head, steps = 0; i < m_capacity && steps < m_capacity; i = m_records[i].next, ++steps)
        if (i == index)
        {
            m_records[i].month &= static_cast<std::uint8_t>(~CNachricht::UnreadMark);
            return;
        }
}

// Gives the first match from the head on, and an empty function accepts any record of the type. A
// missing trader gives NoRecord, just as a search without a match does.
std::uint16_t CNachrichtenListe::FindFirst(std::int32_t trader, std::uint16_t type,
                                           const std::function<bool(const CNachricht&)>& matches)
{
    const std::uint16_t* head = ChainHead(trader);
    if (head == nullptr)
        return NoRecord;
    std::uint32_t steps = 0;
    for (std::uint16_t i = *head; i < m_capacity && steps++ < m_capacity; i = m_records[i].next)
    {
        if (m_records[i].type == type && (!matches || matches(m_records[i])))
            return i;
    }
    return NoRecord;
}

// An index outside the pool counts as not read.
bool CNachrichtenListe::IsRead(std::uint32_t index) const
{
    return index < m_capacity && (m_records[index].month & CNachricht::UnreadMark) == 0;
}

// Types 9 to 12 are set apart here, in NotifyPlayer and in Remove, so a change to that range
// concerns all three. An index outside the pool gives 255.
std::uint8_t CNachrichtenListe::GetCategory(std::uint32_t index) const
{
    if (index >= m_capacity)
        return 255;
    const std::uint16_t type = m_records[index].type;
    if (type >= 300)
        return 2;
    if (type >= 100)
        return type == 102 ? 0 : 1;
    return type >= 9 && type <= 12 ? 3 : 0;
}

// Moves a record to the head of its chain under today's date, with its unread state kept. A chain
// sorted newest first stays so, because the date and the place change together.
void CNachrichtenListe::Touch(std::uint32_t index)
{
    if (index >= m_capacity)
        return;
    const auto i = static_cast<std::uint16_t>(index);
    const std::uint8_t owner = m_records[i].owner;
    // The owner byte tells which chain to search; a value outside the trader count, like 255,
    // leads to the chronicle. A record that is not found there is left as it is.
    std::uint16_t* head = ChainHead(owner < World::GetHaendlerCount() ? std::int32_t{owner} : Chronicle);
    if (!Unlink(*head, i))
        return;
    CNachricht& record = m_records[i];
    DateToday(record, (record.month & CNachricht::UnreadMark) != 0);
    record.next = *head;
    *head = i;
}

// Handles the chronicle alone, not the traders' log books. The result counts the unread marks
// cleared, not the records removed.
std::uint32_t CNachrichtenListe::PurgeExpired()
{
    const std::int64_t now = World::GetGameTime();
    std::uint32_t cleared = 0;
    std::uint16_t* link = &m_chronicleHead;
    for (std::uint32_t steps = 0; *link < m_capacity && steps < m_capacity; ++steps)
    {
        CNachricht& r = m_records[*link];
        const std::int64_t day = DayNumber(r);
        // A day has 512 ticks, and a message lasts 365 days: one of day 1000 goes once the time is
        // past 1365 * 512 = 698880.
        if (now > (day + 365) * 512)
        {
            // The chain is newest first: everything from here on is older still.
            std::uint16_t i = *link;
            *link = NoRecord;
            for (std::uint32_t k = 0; i < m_capacity && k < m_capacity; ++k)
            {
                // The next index is saved first, as Free points the record's link at the free
                // chain.
                const std::uint16_t next = m_records[i].next;
                Free(i);
                i = next;
            }
            break;
        }
        // The mark goes once the message's own day has begun; a message dated ahead stays unread.
        if ((r.month & CNachricht::UnreadMark) != 0 && now >= day * 512)
        {
            r.month &= static_cast<std::uint8_t>(~CNachricht::UnreadMark);
            ++cleared;
        }
        link = &r.next;
    }
    return cleared;
}

void CNachrichtenListe::NotifyPlayer(const CNachricht& message) const
{
    if (!g_pInGameController)
        return;
    const std::uint16_t type = message.type;
    // Kind 0 remains for types 100, 101, 103 to 299 and from 600 on, so a merged message is
    // announced with 0.
    std::uint32_t kind = 0;
    if (type < 100)
        kind = type >= 9 && type <= 12 ? 2 : 3;
    else if (type < 300)
        kind = type == 102 ? 3 : 0;
    else if (type < 600)
        kind = 3;
    g_pInGameController->SetStatusHint(kind, 0);
}

// The header takes 8 bytes and the fixed fields of a record 12. Sixteen parameter bytes make 28;
// two text lengths make 20, plus two bytes per unit, so texts of 2 and 1 units come to 26.
std::uint32_t CNachrichtenListe::GetSaveSize() const
{
    std::uint32_t size = 8;
    for (std::uint32_t i = 0; i < m_capacity; ++i)
    {
        const CNachricht& m = m_records[i];
        size +=
            CNachricht::IsTextType(m.type) ? 20 + 2 * static_cast<std::uint32_t>(m.text1.size() + m.text2.size()) : 28;
    }
    return size;
}

// Free records are written as well, because the links are indexes and hold only if every record
// keeps its place.
void CNachrichtenListe::Save(CByteWriter& out) const
{
    out.U16(m_capacity);
    out.U16(m_freeHead);
    out.U16(m_chronicleHead);
    out.U16(m_reserveWord);
    for (std::uint32_t i = 0; i < m_capacity; ++i)
        SaveRecord(out, m_records[i]);
}

void CNachrichtenListe::Load(CByteReader& in, std::uint32_t version)
{
    std::uint16_t capacity = 0;
    std::uint16_t freeHead = 0;
    std::uint16_t chronicleHead = 0;
    std::uint16_t reserve = 0;
    std::vector<CNachricht> records;
    // Everything is read into locals first, so an exception on the way leaves the present pool as
    // it was.
    ReadRecordOrThrow(NachrichtenListeSourceFile, NachrichtenListeSection,
                      [&]
                      {
                          capacity = in.U16();
                          freeHead = in.U16();
                          chronicleHead = in.U16();
                          reserve = in.U16();
                          // The count is checked before memory is reserved for it.
                          CheckSavedCount(capacity, MaxCapacity, NachrichtenListeSourceFile, NachrichtenListeSection);
                          // The smallest record is 19 bytes (a one-byte type and two empty texts).
                          in.Require(std::size_t{capacity} * 19);
                          records.reserve(capacity);
                          for (std::uint32_t i = 0; i < capacity; ++i)
                              records.push_back(LoadRecord(in, version));
                      });
    m_records = std::move(records);
    m_capacity = capacity;
    m_freeHead = freeHead;
    m_chronicleHead = chronicleHead;
    m_reserveWord = reserve;
}
