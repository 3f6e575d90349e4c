/*
 * Turns compact log-book records into readable text and packs values into their bytes. The Format
 * methods switch on a code in the record, the type for headline and text, the sender kind for the
 * sender, and fill text-table entries through the small helpers at the top. What a parameter byte
 * means depends on the type, so the code that fills a record and the case that reads it must agree
 * on the offsets. The type also decides whether a record keeps texts of its own, so it has to be
 * set before the texts are.
 */
#include "Nachricht.h"

#include "Captain.h"
#include "GameTime.h"
#include "Haendler.h"
#include "Konvoi.h"
#include "Namensregister.h"
#include "Stadt.h"
#include "TextFormatting.h"
#include "TextIds.h"
#include "TextTable.h"
#include "World.h"

#include <string>
#include <vector>

namespace
{
// The pieces the message texts are made of. Every piece is a fresh text, so a lookup that finds nothing
// passes on the empty text.
namespace NMessagePieces
{
std::u16string Text(std::uint32_t id)
{
    return NTextTable::Get(id);
}

// The kind picks a list of the name register: 0 and 1 give first and family names, 2 the convoy
// names used by senders, 5 the towns.
std::u16string Name(std::uint32_t kind, std::uint32_t number)
{
    std::u16string name;
    CNamensregister::Get().GetName(kind, number, name);
    return name;
}

// Nation names lie in one run of text ids, so nation 2 is NationNames + 2. A caller reading a raw
// byte can mask it to 0 to 3 first, as the promotion text does.
std::u16string Nation(std::uint32_t nation)
{
    return Text(NTextIds::NationNames + nation);
}

std::u16string Town(std::uint32_t town)
{
    return Name(5, town);
}

std::u16string Person(std::uint32_t first, std::uint32_t family)
{
    return Name(0, first) + u" " + Name(1, family);
}

std::u16string Number(std::int64_t value)
{
    const std::string digits = std::to_string(value);
    // Digits and the minus sign are plain ASCII, so widening them one by one gives valid UTF-16.
    return std::u16string(digits.begin(), digits.end());
}

// The cast reads the stored bits as signed, so a negative amount kept in an unsigned field reaches
// the formatter as a negative number again.
std::u16string Amount(std::uint32_t id, std::uint32_t value)
{
    std::u16string text;
    FormatTextWithNumber(id, text, static_cast<std::int32_t>(value));
    return text;
}

std::u16string AmountA(std::uint32_t value)
{
    return Amount(NTextIds::AmountA, value);
}

std::u16string AmountB(std::uint32_t value)
{
    return Amount(NTextIds::AmountB, value);
}

// Takes game ticks, which loans and weddings keep in their parameters; ShortDate below uses the
// record's own date fields instead.
std::u16string LongDate(GameTime ticks)
{
    std::uint8_t day = 0, month = 0;
    std::uint16_t year = 0;
    GameTimeToDate(ticks, day, month, year);
    std::u16string text;
    FormatDateWithMonthName(text, day, month, year);
    return text;
}

// The month without the unread mark or the missions' flag bits.
std::u16string ShortDate(const CNachricht& m)
{
    std::u16string text;
    // An unread March is stored as 0x83, and the mask leaves 3.
    FormatDateNumeric(text, m.day, m.month & 0x0F, m.year);
    return text;
}

std::u16string Level(std::uint8_t level)
{
    std::u16string text;
    FormatLevelAndNumberText(text, level);
    return text;
}

std::u16string TraderTitle(std::uint32_t trader)
{
    std::u16string text;
    FormatTraderTitle(text, trader);
    return text;
}

// The sender of a share or a greeting: a registered name, or else a person.
std::u16string SenderName(const CNachricht& m)
{
    // A registered name's number is split over the two sender bytes, low byte first: 300 is kept
    // as 44 and 1.
    return m.senderKind == 1 ? Name(2, m.senderA + 256u * m.senderB) : Person(m.senderA, m.senderB);
}

// A text as it stands, or up to a zero that a loaded one may hold.
std::u16string UpToZero(std::u16string_view text)
{
    // With no zero in the text, find gives npos and substr takes the whole of it.
    return std::u16string(text.substr(0, text.find(u'\0')));
}

// A town index from the record's bytes names no town when the world has none there.
const CStadt* TownAt(std::uint8_t town)
{
    return World::GetStadt(town);
}
} // namespace NMessagePieces
} // namespace

// The result differs from a newly made record: the month has no unread mark and the sender bytes
// are 0, not 255. Type 65535 is no text type, so a cleared record is saved with its parameter
// bytes.
void CNachricht::Clear()
{
    type = 65535;
    senderA = 0;
    senderB = 0;
    year = -1;
    month = 0;
    day = 0;
    senderKind = 255;
    owner = 255;
    parameters.fill(0);
    text1.clear();
    text2.clear();
}

void CNachricht::CopyFrom(const CNachricht& source)
{
    // The link belongs to the chain the target stands in, not to the message. Without keeping it
    // aside, the assignment would put the source's link there and break that chain.
    const std::uint16_t link = next;
    *this = source;
    next = link;
    // The type tested here is already the copied one.
    if (!IsTextType(type))
    {
        text1.clear();
        text2.clear();
    }
}

void CNachricht::MoveFrom(CNachricht& source)
{
    *this = std::move(source);
    // A moved-from string has no specified content and the plain fields keep their values, so the
    // source is reset outright. For the same reason a record must not be moved onto itself: it
    // would end up empty.
    source = CNachricht{};
}

// Reads low byte first, whatever the machine's own order: 0x10, 0x27, 0, 0 gives 10000. The offset
// may be 12 at most. The casts come before the shifts so that a high top byte is not shifted into
// the sign of an int.
std::uint32_t CNachricht::GetU32(std::size_t offset) const
{
    return static_cast<std::uint32_t>(parameters[offset]) | static_cast<std::uint32_t>(parameters[offset + 1]) << 8 |
           static_cast<std::uint32_t>(parameters[offset + 2]) << 16 |
           static_cast<std::uint32_t>(parameters[offset + 3]) << 24;
}

// Writes the byte order GetU32 reads, with the same limit of 12 for the offset.
void CNachricht::SetU32(std::size_t offset, std::uint32_t value)
{
    for (std::size_t i = 0; i < 4; ++i)
        parameters[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Low byte first as well; the last usable offset is 14.
std::uint16_t CNachricht::GetU16(std::size_t offset) const
{
    return static_cast<std::uint16_t>(parameters[offset] | parameters[offset + 1] << 8);
}

void CNachricht::SetU16(std::size_t offset, std::uint16_t value)
{
    parameters[offset] = static_cast<std::uint8_t>(value);
    parameters[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

// The relation is stored as given; FormatText takes 1 as war and any other value as peace. Date
// and owner are left at their defaults, for the pool sets them when the message is added.
CNachricht CNachricht::RelationNews(std::uint8_t a, std::uint8_t b, std::uint8_t relation)
{
    CNachricht message;
    message.type = 304;
    message.senderKind = 3;
    message.senderA = a;
    message.parameters[0] = a;
    message.parameters[1] = b;
    message.parameters[2] = relation;
    return message;
}

// Copies the house's rank and name numbers instead of pointing to the house, so the news reads the
// same when the house changes later. The four bytes stand in the order case 306 of FormatText
// reads them.
CNachricht CNachricht::ReportCreditNews(std::uint8_t report, const CHaendler& house)
{
    CNachricht message;
    message.type = 306;
    message.senderKind = 3;
    message.senderA = house.homeNation;
    message.parameters[0] = report;
    message.parameters[1] = house.GetRank();
    message.parameters[2] = house.firstName;
    message.parameters[3] = house.familyName;
    return message;
}

// A number with no live convoy behind it also leaves the sender untouched.
void CNachricht::SetConvoySender(std::uint16_t convoy)
{
    const CKonvoi* c = World::GetLiveKonvoi(convoy);
    if (c == nullptr)
        return;
    // Only a name number inside the register's list counts as a name. It is split over both sender
    // bytes, and FormatSender joins them again.
    if (c->name < CNamensregister::Get().GetListCount())
    {
        senderKind = 1;
        senderA = static_cast<std::uint8_t>(c->name);
        senderB = static_cast<std::uint8_t>(c->name >> 8);
        return;
    }
    if (const CCaptain* captain = World::GetCaptain(c->captain))
    {
        senderKind = 2;
        senderA = captain->firstName;
        senderB = captain->familyName;
    }
}

// The kind decides how the two sender bytes are read: as one 16-bit name number for kind 1, as two
// separate name numbers for kind 2, and only the first byte for kinds 0 and 3. Kind 255, as in a
// new record, gives an empty sender.
void CNachricht::FormatSender(std::u16string& out) const
{
    using namespace NMessagePieces;
    out.clear();
    switch (senderKind)
    {
    case 0:
        out = Town(senderA);
        break;
    case 1:
        out = Name(2, senderA + 256u * senderB);
        break;
    case 2:
        out = Name(0, senderA) + u" " + Name(1, senderB);
        break;
    case 3:
        // A nation as sender is named from register list 10, while the Nation piece used in the
        // texts reads the text table.
        out = Name(10, senderA);
        break;
    case 4:
        out = Text(NTextIds::LogSenderWorld);
        break;
    default:
        break;
    }
}

// Types 300 to 314 have no headline and leave the output empty. Types 6, 9, 10 and 12 are the
// reverse: the headline is all they show, as FormatText has no case for them.
void CNachricht::FormatHeadline(std::u16string& out) const
{
    using namespace NMessagePieces;
    out.clear();
    const auto& pb = parameters;
    switch (type)
    {
    case 0:
        out = Text(NTextIds::LogNewCaptainHead);
        break;
    case 1:
        out = Text(NTextIds::LogArrivalHead);
        break;
    case 2:
        out = Text(NTextIds::LogTaxHead);
        break;
    case 3:
        out = Text(NTextIds::LogLoanHead);
        break;
    case 4:
        out = Text(NTextIds::LogGreetingHead);
        break;
    case 5:
        out = NTextTable::Format(NTextIds::LogShipHead, Name(11, pb[0]));
        break;
    case 6:
        out = Text(NTextIds::LogStorm);
        break;
    case 7:
        out = Text(NTextIds::LogEventHead);
        break;
    case 8:
        out = Text(NTextIds::LogWeddingHead);
        break;
    case 9:
        out = Text(NTextIds::LogMutiny);
        break;
    case 10:
        out = Text(NTextIds::LogDesertion);
        break;
    case 12:
        // The parameters hold the text id itself, so whoever writes the message picks the wording.
        out = Text(GetU32(0));
        break;
    case 13:
        out = Text(NTextIds::LogPromotionHead);
        break;
    case 14:
        out = Text(NTextIds::LogShareHead);
        break;
    case 15:
        out = Text(NTextIds::LogPirateHead);
        break;
    case 16:
        out = Text(NTextIds::LogHuntHead);
        break;
    case 17:
        out = Text(NTextIds::LogRouteHead);
        break;
    case 18:
        out = Text(NTextIds::LogGovernorHead);
        break;
    case 19:
        out = Text(NTextIds::LogInterestHead);
        break;
    case 100:
    case 101:
    case 102:
        // For the text types the second text is the headline and the first one the body.
        out = UpToZero(text2);
        break;
    case 315:
    case 316:
        out = Text(NTextIds::NewsWorldHead);
        break;
    case 600:
        out = Person(pb[10], pb[11]);
        break;
    case 601:
    {
        // A number outside the name list, such as 65535, means there is no registered name; the
        // person in bytes 14 and 15 then stands in.
        const std::uint16_t name = GetU16(12);
        out = name < CNamensregister::Get().GetNameCount(2) ? Name(2, name) : Person(pb[14], pb[15]);
        break;
    }
    default:
        break;
    }
}

// Each case fixes the parameter layout of its type. The arguments must keep the order the
// text-table entry expects, so a changed entry and its case have to be changed together.
void CNachricht::FormatText(std::u16string& out) const
{
    using namespace NMessagePieces;
    using NTextTable::Format;
    out.clear();
    const auto& pb = parameters;
    switch (type)
    {
    case 0:
        out = Format(NTextIds::LogNewCaptain, Name(0, pb[4]), Name(1, pb[5]));
        break;
    case 1:
    {
        const std::u16string town = Town(senderA);
        const std::u16string where =
            pb[1] == 0 ? Text(NTextIds::LogArrivalAtSea) : Format(NTextIds::LogArrivalInTown, town);
        const CStadt* t = TownAt(senderA);
        // A missing town counts as not colonial, so it gets the ordinary arrival wording.
        const bool colonial = t != nullptr && (t->situation & STADT_SITUATION_COLONIAL) != 0;
        out = where + u" " + Format(colonial ? NTextIds::LogArrivalColony : NTextIds::LogArrivalTown, town);
        break;
    }
    case 2:
        out = Format(NTextIds::LogTax, TraderTitle(pb[9]), AmountA(GetU32(4)), Town(pb[8]));
        break;
    case 3:
        out = Format(NTextIds::LogLoan, std::vector<std::u16string>{TraderTitle(pb[8]), AmountA(GetU32(4)),
                                                                    LongDate(GetU32(0)), Town(pb[9])});
        break;
    case 4:
        out = Format(NTextIds::LogGreeting, SenderName(*this));
        break;
    case 5:
        // A first-name byte of 255 marks a ship without a captain; bytes 2 and 3 are then not
        // read.
        out = pb[1] == 255 ? Text(NTextIds::LogShipNoCaptain)
                           : Format(NTextIds::LogShipCaptain, Name(0, pb[1]), Name(1, pb[2]), Number(pb[3]));
        break;
    case 7:
        // Nine event texts follow each other, 0 to 8; a larger number leaves the text empty
        // instead of reaching into a neighbouring entry.
        if (pb[0] < 9)
            out = Text(NTextIds::LogEvents + pb[0]);
        break;
    case 8:
        out = Format(NTextIds::LogWedding,
                     std::vector<std::u16string>{Name(8, pb[0]), Name(9, pb[1]), Town(pb[8]), LongDate(GetU32(4))});
        break;
    case 13:
    {
        // Five arguments are common to both forms; with the town at the end LogPromotion gets six
        // and LogPromotionOther seven. The masks keep the nation bytes within 0 to 3.
        std::vector<std::u16string> arguments{Level(pb[3]), Name(0, pb[4]), Name(1, pb[5]), Nation(senderA & 3u),
                                              Nation(pb[1] & 3u)};
        // The other form names the second nation twice.
        if (pb[0] != 0)
            arguments.push_back(Nation(pb[1] & 3u));
        arguments.push_back(Town(pb[2]));
        out = Format(pb[0] == 0 ? NTextIds::LogPromotion : NTextIds::LogPromotionOther, arguments);
        break;
    }
    case 14:
        out = Format(NTextIds::LogShare, SenderName(*this), AmountA(GetU32(0)));
        break;
    case 15:
        out = Text(NTextIds::LogPirateIntro) + Format(NTextIds::LogPirateKinds + pb[0], Name(3, pb[2]));
        break;
    case 16:
        out = Format(NTextIds::LogHunt, Name(3, pb[1]), Town(pb[2]));
        break;
    case 17:
        // Route texts 0 and 1 take no argument. From 2 on the text names a town, whose number is
        // made of both sender bytes here.
        out = pb[0] <= 1 ? Text(NTextIds::LogRoutes + pb[0])
                         : Format(NTextIds::LogRoutes + pb[0], Town(senderA + 256u * senderB));
        break;
    case 18:
        out = Format(NTextIds::LogGovernor, std::vector<std::u16string>{Town(pb[0]), Town(pb[0]), Name(0, pb[1]),
                                                                        Name(1, pb[2]), Town(pb[0])});
        break;
    case 19:
        out = Format(NTextIds::LogInterest, AmountA(GetU32(0)));
        break;
    case 100:
    case 101:
    case 102:
        out = UpToZero(text1);
        break;
    case 300:
        // Many of the news types add a parameter byte to a base text id, so the variants of one
        // news item have to stay together and in order in the table.
        out = Format(NTextIds::NewsTownA + pb[1], Town(pb[0]));
        break;
    case 301:
        out = Format(NTextIds::NewsTownB + pb[1], Town(pb[0]));
        break;
    case 302:
        out = Format(NTextIds::NewsTownC, Town(pb[0]));
        break;
    case 303:
        out = Format(NTextIds::NewsPromotion + pb[3],
                     std::vector<std::u16string>{Level(pb[1]), Name(0, pb[4]), Name(1, pb[5]), Town(pb[2])});
        break;
    case 304:
        out = Format(pb[2] == 1 ? NTextIds::NewsWar : NTextIds::NewsPeace, Nation(pb[0]), Nation(pb[1]));
        break;
    case 305:
        out = Format(NTextIds::NewsRank, Name(0, pb[0]), Name(1, pb[1]), Level(pb[2]));
        break;
    case 306:
        // The report records are the world's to check on every machine alike; the text only reads the message.
        out = Format(NTextIds::NewsUniquePirate,
                     std::vector<std::u16string>{Name(4, pb[0]), Level(pb[1]), Name(0, pb[2]), Name(1, pb[3])});
        break;
    case 307:
        // The mask limits the choice to four consecutive texts.
        out = Format(NTextIds::NewsUniquePirates + (pb[1] & 3u), Name(4, pb[0]));
        break;
    case 308:
        out = Format(NTextIds::NewsWant + pb[1], Town(pb[0]));
        break;
    case 309:
        out = Format(NTextIds::NewsTownNation + pb[0], Town(pb[1]), Nation(pb[2]));
        break;
    case 310:
        out = Format(pb[0] != 0 ? NTextIds::NewsTownHeld : NTextIds::NewsTownFallen, Town(pb[1]));
        break;
    case 311:
        out = Format(NTextIds::NewsTownD + pb[1], Town(pb[0]));
        break;
    case 312:
        out = Format(NTextIds::NewsTownE + pb[1], Town(pb[0]));
        break;
    case 313:
        out = Format(NTextIds::NewsPirateTown, Name(4, pb[0]), Town(pb[1]));
        break;
    case 314:
        out = Format(NTextIds::NewsTownF, Town(pb[0]));
        break;
    case 315:
        // Without a town at that index there is no nation to name, only the closing words.
        if (const CStadt* t = TownAt(pb[0]))
            out = Format(NTextIds::NewsRaid + t->nation, Town(pb[0]));
        out += Text(NTextIds::NewsRaidEnd);
        break;
    case 316:
        out = Text(NTextIds::NewsWorld + pb[0]);
        break;
    case 600:
    {
        // The share of a battle whose prize is still at sea has no date yet.
        constexpr std::uint32_t NoDate = static_cast<std::uint32_t>(-111111);
        // Amount and the number in byte 12 are the two values AddMerged sums up in the pool, so
        // one entry may stand for several. The marker is compared in unsigned form, where -111111
        // is 4294856185.
        const std::uint32_t amount = GetU32(4);
        out = Format(NTextIds::LogPrize,
                     std::vector<std::u16string>{Number(pb[12]), AmountB(amount),
                                                 amount == NoDate ? std::u16string() : ShortDate(*this),
                                                 Text(pb[13] != 0 ? NTextIds::LogPrizePaid : NTextIds::LogPrizeOpen)});
        break;
    }
    case 601:
    {
        // The balance is worked out unsigned and may wrap: 100 sold and 300 bought give
        // 4294967096, which the cast in Amount turns back into -200.
        const std::uint32_t sold = GetU32(4);
        const std::uint32_t bought = GetU32(0);
        out = Format(NTextIds::LogOrderReport, std::vector<std::u16string>{Number(GetU16(8)), AmountB(sold),
                                                                           AmountB(bought), AmountB(sold - bought)});
        break;
    }
    default:
        break;
    }
}

// The type must be set first: on a new record, still of type 65535, the call does nothing. Text
// "a", zero, "b" is kept as "a".
void CNachricht::SetText1(std::u16string_view text)
{
    if (IsTextType(type))
        text1 = NMessagePieces::UpToZero(text);
}

void CNachricht::SetText2(std::u16string_view text)
{
    if (IsTextType(type))
        text2 = NMessagePieces::UpToZero(text);
}
