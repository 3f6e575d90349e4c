/*
 * Turns numbers, dates, name indices and game objects into UTF-16 interface texts. The helpers in
 * the anonymous namespace make the pieces: digits as text, names out of CNamensregister, month
 * names, and traders looked up in World. The public functions pass these pieces to
 * NTextTable::Format as placeholder values, or fetch a finished text by its id, often a base id
 * plus an offset. Bad input is met in two ways: some functions replace the output with a fallback,
 * others leave it untouched, so callers of the latter must put something sensible in it
 * beforehand.
 */
#include "TextFormatting.h"

#include "Captain.h"
#include "EngineRenderers.h"
#include "Font.h"
#include "Haendler.h"
#include "Konvoi.h"
#include "LibraryStrings.h"
#include "NPC.h"
#include "Namensregister.h"
#include "Rand.h"
#include "TextIds.h"
#include "TextTable.h"
#include "World.h"

#include <array>
#include <cstring>
#include <limits>
#include <utility>

using NK2dLib::FormatWString;

namespace
{
std::u16string Number(std::int32_t value)
{
    std::u16string text;
    FormatWString(text, u"%d", value);
    return text;
}

// Kept apart from Number so that values above 2147483647 stay positive: 4000000000 prints as it
// is, while %d would show a negative number.
std::u16string Unsigned(std::uint32_t value)
{
    std::u16string text;
    FormatWString(text, u"%u", value);
    return text;
}

// A text of the table, or the output as it was when the table lacks it.
void CopyText(std::uint32_t id, std::u16string& out)
{
    // The lookup goes into a local first, because an empty result means "not there" and must not
    // wipe what the caller holds. An entry that exists but is empty is treated the same way.
    std::u16string text = NTextTable::Get(id);
    if (!text.empty())
        out = std::move(text);
}

// The kind selects a name list. Used here are 0 and 1 for first and family names of traders and
// captains, 3 and 4 for captains of the two pirate convoy kinds, 5 for towns, 8 and 9 for the
// names of a CNPC, and 12 for rank titles. The name starts empty, so a lookup that writes nothing
// yields an empty text.
std::u16string RegisteredName(std::uint32_t kind, std::uint32_t index)
{
    std::u16string name;
    CNamensregister::Get().GetName(kind, index, name);
    return name;
}

// The range is tested on the full 32-bit index before it is narrowed. Narrowed first, 65539 would
// turn into 3 and name a different trader. Callers must test the result for null.
const CHaendler* Trader(std::uint32_t trader)
{
    return trader < World::GetHaendlerCount() ? World::GetHaendler(static_cast<std::uint16_t>(trader)) : nullptr;
}

bool ValidTown(std::uint32_t town)
{
    return town < World::GetTownCount();
}

std::int32_t TextWidth(NK2dLib::CFont& font, const std::u16string& text)
{
    return font.GetTextWidth(NK2dLib::g_pRenderer2D, text.c_str());
}

// The offset comes from the MonthIndex table, so the ids of a month set must not be assumed to
// follow the calendar. The set is the base id of one of the two series of month names.
std::u16string MonthName(std::uint32_t set, std::uint32_t month)
{
    // Month 0 has to be caught before the subtraction below, which would wrap around to a huge
    // array index. The result is then empty, so a date still shows its day and year.
    if (month < 1 || month > 12)
        return {};
    return NTextTable::Get(set + NTextIds::MonthIndex[month - 1]);
}

// Both words are fixed here and do not come from the text table, so they read the same whatever
// texts are loaded.
constexpr const char16_t* Invalid = u"Invalid";
constexpr const char16_t* Error = u"Error";
} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Numbers

void FormatInteger(std::u16string& out, std::int32_t value)
{
    FormatWString(out, u"%d", value);
}

void FormatByteNumber(std::u16string& out, std::uint8_t value)
{
    FormatWString(out, u"%d", static_cast<int>(value));
}

void FormatWordNumber(std::u16string& out, std::uint16_t value)
{
    FormatWString(out, u"%d", static_cast<int>(value));
}

// The h modifier takes the promoted argument as a short again; negative values keep their sign.
void FormatShortNumber(std::u16string& out, std::int16_t value)
{
    FormatWString(out, u"%hd", static_cast<int>(value));
}

// The cap is applied while the value is still unsigned. Cast first, 4000000000 would become
// negative, slip under the limit and print with a minus.
void FormatNumberMax9999(std::u16string& out, std::uint32_t value)
{
    FormatWString(out, u"%d", static_cast<int>(value > 9999 ? 9999 : value));
}

// The decimal is printed even when it is zero: 2 gives "2.0" and 3.14 gives "3.1".
void FormatDecimal1(std::u16string& out, float value)
{
    FormatWString(out, u"%.1f", static_cast<double>(value));
}

void FormatNumberInParens(std::u16string& out, std::int32_t value)
{
    FormatWString(out, u"(%d)", value);
}

// Builds the text from right to left, one group of three digits per pass. For -1234567 the passes
// give 567, then 234, then 1, with the separator put in front of the first two, and the minus is
// added at the end. The output is written only once the text is complete.
void FormatMoney(std::u16string& out, std::int32_t amount)
{
    const std::u16string separator = NTextTable::Get(NTextIds::MoneySeparator);
    // Zero needs its own branch: the loop below would not run at all and would leave an empty
    // text.
    if (amount == 0)
    {
        FormatWString(out, u"%d", 0);
        return;
    }
    // The magnitude of the largest debt does not fit the amount's own width.
    std::int64_t a = amount < 0 ? -std::int64_t{amount} : std::int64_t{amount};
    std::u16string text;
    while (a > 0)
    {
        const std::int64_t q = a / 1000;
        const int r = static_cast<int>(a % 1000);
        std::u16string group;
        // Only the leading group goes without padding. Inner groups need their zeros, or 1000005
        // would come out as 1, 0 and 5 instead of 1, 000 and 005.
        FormatWString(group, q > 0 ? u"%03d" : u"%d", r);
        text.insert(0, group);
        // A separator is added only while higher digits remain, so none ends up in front of the
        // number.
        if (q > 0)
            text.insert(0, separator);
        a = q;
    }
    // The sign waits until all groups are in place, since each group is inserted at the very
    // front.
    if (amount < 0)
        text.insert(0, u"-");
    out = std::move(text);
}

// The printed order depends on memory layout, not on the numeric value. On a little-endian machine
// 0x04030201 prints its parts as 1, 2, 3, 4, so the address must be in network byte order to read
// the usual way.
void FormatIpAddress(std::u16string& out, std::uint32_t address)
{
    unsigned char bytes[4];
    std::memcpy(bytes, &address, sizeof bytes);
    FormatWString(out, u"%d.%d.%d.%d", bytes[0], bytes[1], bytes[2], bytes[3]);
}

// The remainder after whole hours is divided into minutes. 3725 seconds give 1, 2 and 5. Hours are
// not wrapped into days, so they can grow past 24.
void FormatPlayTime(std::u16string& out, std::uint32_t seconds)
{
    out = NTextTable::Format(NTextIds::PlayTime, Unsigned(seconds / 3600), Unsigned(seconds % 3600 / 60),
                             Unsigned(seconds % 60));
}

// ---------------------------------------------------------------------------------------------------------------
// Dates and times

void FormatDateWithMonthName(std::u16string& out, std::uint32_t day, std::uint32_t month, std::uint32_t year)
{
    out = NTextTable::Format(NTextIds::DateWithMonthName, Unsigned(day), MonthName(NTextIds::MonthNames, month),
                             Unsigned(year));
}

// Differs from FormatDateWithMonthName in both the template and the series of month names;
// FormatMonthNameChecked draws on this second series too.
void FormatDateWithMonthNameAlt(std::u16string& out, std::uint32_t day, std::uint32_t month, std::uint32_t year)
{
    out = NTextTable::Format(NTextIds::DateWithMonthNameAlt, Unsigned(day), MonthName(NTextIds::MonthNamesAlt, month),
                             Unsigned(year));
}

// No range is checked here: the three numbers are printed as given, month 13 included.
void FormatDateNumeric(std::u16string& out, std::int32_t day, std::int32_t month, std::int32_t year)
{
    out = NTextTable::Format(NTextIds::DateNumeric, Number(day), Number(month), Number(year));
}

// Unlike the date functions, which insert an empty month name for a bad month, this one does not
// touch the output.
void FormatMonthNameChecked(std::u16string& out, std::uint32_t month)
{
    if (month >= 1 && month <= 12)
        CopyText(NTextIds::MonthNamesAlt + NTextIds::MonthIndex[month - 1], out);
}

void FormatTimeHms(std::u16string& out, std::int32_t hours, std::int32_t minutes, std::int32_t seconds)
{
    std::u16string h, m, s;
    FormatWString(h, u"%02d", hours);
    FormatWString(m, u"%02d", minutes);
    FormatWString(s, u"%02d", seconds);
    out = NTextTable::Format(NTextIds::TimeHms, h, m, s);
}

// The precision .2 pads with zeros just as 02 does above, so 7 and 5 become "07" and "05".
void FormatTimeHm(std::u16string& out, std::uint32_t hours, std::uint32_t minutes)
{
    std::u16string h, m;
    FormatWString(h, u"%.2u", hours);
    FormatWString(m, u"%.2u", minutes);
    out = NTextTable::Format(NTextIds::TimeHm, h, m);
}

// ---------------------------------------------------------------------------------------------------------------
// Towns, nations and convoys

void GetNameText(std::u16string& out, std::uint32_t town)
{
    CNamensregister::Get().GetName(5, town, out);
}

void FormatNameText5406(std::u16string& out, std::uint32_t town)
{
    out = NTextTable::Format(NTextIds::GovernorTitle, RegisteredName(5, town));
}

void FormatPirateTownHeading(std::u16string& out, std::uint32_t town)
{
    out = NTextTable::Format(NTextIds::PirateTownHeading, RegisteredName(5, town));
}

void FormatPirateListTownText(std::u16string& out, std::uint32_t town)
{
    if (!ValidTown(town))
    {
        out = NTextTable::Get(NTextIds::PirateListNoTown);
        return;
    }
    out = NTextTable::Format(NTextIds::PirateListTown, RegisteredName(5, town));
}

void FormatNationName(std::u16string& out, std::uint32_t nation)
{
    if (nation > 3)
    {
        out = Invalid;
        return;
    }
    out = NTextTable::Get(NTextIds::NationNames + nation);
}

// Codes 0 to 3 are nations themselves, 4 stands for none, and 5 refers to the owner. An owner
// whose homeNation is above 3 yields "Invalid" through FormatNationName.
void FormatConvoyNationText(std::u16string& out, const CKonvoi& convoy)
{
    const std::uint8_t code = convoy.flagNation;
    if (code <= 3)
        FormatNationName(out, code);
    else if (code == 4)
        out = NTextTable::Get(NTextIds::ConvoyNoNation);
    else if (code == 5)
    {
        // A convoy whose owner the world does not hold flies no nation the interface could name.
        const CHaendler* owner = Trader(convoy.owner);
        if (owner)
            FormatNationName(out, owner->homeNation);
        else
            out.clear();
    }
}

// Works in three steps whose order matters. AUSLAUF and LANDE_AB show the destination and must be
// picked out before the general comparison with AUF_SEE. Other states below AUF_SEE show the town
// the convoy is in. From AUF_SEE on the destination is shown again, with separate texts for a
// convoy without one.
void FormatConvoyPlaceText(std::u16string& out, const CKonvoi& convoy)
{
    const std::uint8_t state = convoy.state;
    const std::uint8_t destination = convoy.toTown;
    if (state == AUSLAUF || state == LANDE_AB)
    {
        out = ValidTown(destination) ? RegisteredName(5, destination) : u"-";
        return;
    }
    if (state < AUF_SEE)
    {
        GetNameText(out, convoy.town);
        return;
    }
    // A valid destination wins over everything else. The no-course text needs both the state
    // AUF_SEE and no route; a convoy with a route but no valid town, or in a later state, gets the
    // dash.
    if (ValidTown(destination))
        out = RegisteredName(5, destination);
    else if (state == AUF_SEE && convoy.route == nullptr)
        out = NTextTable::Get(NTextIds::ConvoyNoCourse);
    else
        out = u"-";
}

// ---------------------------------------------------------------------------------------------------------------
// Ship types, levels and states

void FormatShipTypeName(std::u16string& out, std::uint32_t type)
{
    out = NTextTable::Get(type <= 9 ? NTextIds::ShipTypeNames + type : NTextIds::ShipTypeNamesFrom10 - 10 + type);
}

void FormatShipTypeNameChecked(std::u16string& out, std::uint32_t type)
{
    // Types 12 and 13 have no name: their entries leave the text as it was.
    static constexpr std::array<std::uint32_t, 14> Names = {NTextIds::ShipTypeNames,
                                                            NTextIds::ShipTypeNames + 1,
                                                            NTextIds::ShipTypeNames + 2,
                                                            NTextIds::ShipTypeNames + 3,
                                                            NTextIds::ShipTypeNames + 4,
                                                            NTextIds::ShipTypeNames + 5,
                                                            NTextIds::ShipTypeNames + 6,
                                                            NTextIds::ShipTypeNames + 7,
                                                            NTextIds::ShipTypeNames + 8,
                                                            NTextIds::ShipTypeNames + 9,
                                                            NTextIds::ShipTypeNamesFrom10,
                                                            NTextIds::ShipTypeNamesFrom10 + 1,
                                                            0,
                                                            0};
    // The test against the array size must precede the lookup. A zero entry in the array means
    // there is no name, so zero is never passed on as a text id.
    if (type >= Names.size())
    {
        out = NTextTable::Get(NTextIds::InvalidShipType);
        return;
    }
    if (Names[type] != 0)
        CopyText(Names[type], out);
}

// Levels 0 to 9 have names; the numbering above them starts again at 1, so level 10 shows 1 and
// level 12 shows 3.
void FormatLevelAndNumberText(std::u16string& out, std::uint8_t level)
{
    static constexpr std::uint8_t NamedLevels = 10;
    if (level >= NamedLevels)
    {
        out = NTextTable::Format(NTextIds::LevelNumber, Unsigned(level - 9u));
        return;
    }
    CopyText(NTextIds::LevelNames + level, out);
}

// Six consecutive texts serve levels 0 to 5. The B variant has its own series of four.
void FormatReputationLevelText(std::u16string& out, std::uint32_t level)
{
    out = level <= 5 ? NTextTable::Get(NTextIds::ReputationLevels + level) : Invalid;
}

void FormatReputationLevelTextB(std::u16string& out, std::uint32_t level)
{
    out = level <= 3 ? NTextTable::Get(NTextIds::ReputationLevelsB + level) : Invalid;
}

void FormatThreeStateText(std::u16string& out, std::uint32_t value)
{
    out = value <= 2 ? NTextTable::Get(NTextIds::AttributeNames + value) : Error;
}

// ---------------------------------------------------------------------------------------------------------------
// People

void FormatTraderTitle(std::u16string& out, std::uint32_t trader)
{
    out.clear();
    const CHaendler* h = Trader(trader);
    if (!h)
        return;
    out = NTextTable::Format(NTextIds::TraderTitle, RegisteredName(12, h->GetRank()), RegisteredName(0, h->firstName),
                             RegisteredName(1, h->familyName));
}

void FormatTraderFamilyName(std::u16string& out, std::uint32_t trader)
{
    // A town whose founder the world no longer holds has no family name to show.
    const CHaendler* h = Trader(trader);
    if (!h)
    {
        out.clear();
        return;
    }
    out = NTextTable::Format(NTextIds::TraderFamilyName, RegisteredName(1, h->familyName));
}

// The output is overwritten before the names are read again, so it must not be the same string as
// either of them. The family name alone is the last resort and is not measured, so it may still be
// wider than the limit.
void FormatFittedText(std::u16string& out, const std::u16string& first, const std::u16string& family,
                      std::int32_t width, NK2dLib::CFont* font)
{
    out = NTextTable::Format(NTextIds::FittedName, first, family);
    // The null test on the font has to come first, since the measurement dereferences it.
    if (!font || width <= 0 || TextWidth(*font, out) <= width)
        return;
    const std::u16string initial = first.empty() ? std::u16string() : first.substr(0, 1);
    out = NTextTable::Format(NTextIds::FittedNameInitial, initial, family);
    if (TextWidth(*font, out) > width)
        out = family;
}

// Tries three sources in turn: the captain's own names, a pirate name chosen by the kind of his
// convoy, and the no-name text. With a null captain the output stays as it was.
void FormatCaptainName(std::u16string& out, const CCaptain* captain, std::int32_t width, NK2dLib::CFont* font)
{
    if (!captain)
        return;
    // The bounds cross over: the family-name index is checked against the count of first names and the reverse.
    if (captain->familyName < 111 && captain->firstName < 103)
    {
        FormatFittedText(out, RegisteredName(0, captain->firstName), RegisteredName(1, captain->familyName), width,
                         font);
        return;
    }
    // Reached when an index lies outside the regular names, for instance a familyName of 200. The
    // familyName then serves as an index into list 3 or 4 instead. A captain without a live
    // convoy, or one whose convoy carries the flag, falls through to the no-name text. These
    // pirate names are not fitted to the width.
    if (const CKonvoi* convoy = World::GetLiveKonvoi(captain->GetConvoy());
        convoy && (convoy->flags & KONVOI_FLAG_OWNER_CLASS_8) == 0)
    {
        if (convoy->kind == CONVOY_BUCCANEER)
        {
            CNamensregister::Get().GetName(3, captain->familyName, out);
            return;
        }
        if (convoy->kind == CONVOY_UNIQUE_PIRATE)
        {
            CNamensregister::Get().GetName(4, captain->familyName, out);
            return;
        }
    }
    out = NTextTable::Get(NTextIds::NoCaptainName);
}

// The error text runs through the same fitting as a real name, so in a narrow field it too can be
// shortened.
void FormatNpcName(std::u16string& out, const CNPC* person, std::int32_t width, NK2dLib::CFont* font)
{
    if (!person)
    {
        FormatFittedText(out, Error, Error, width, font);
        return;
    }
    FormatFittedText(out, RegisteredName(8, person->firstName), RegisteredName(9, person->familyName), width, font);
}

// The rest is taken from the blank onward, not after it, which keeps the space behind the added
// point.
void AbbreviateFirstName(std::u16string& text)
{
    const std::size_t blank = text.find(u' ');
    if (text.empty() || blank == std::u16string::npos)
        return;
    text = text.substr(0, 1) + u"." + text.substr(blank);
}

// ---------------------------------------------------------------------------------------------------------------
// Costs and the town gate

void FormatCostHighlighted(std::u16string& out, std::int32_t plain, std::int32_t highlighted)
{
    // A highlighted value of 1 or more replaces the plain one altogether; zero and negative values
    // mean there is nothing to highlight.
    if (highlighted >= 1)
    {
        std::u16string marked;
        // The o and wc tags appear again behind the number with other values, so text that the
        // template places after it does not take on those set for the number.
        FormatWString(marked, u"<o:0xFF000000><wc:0x64FFFF58><wt:SHADOW_OUTLINE>%d<o:0xFF140A05><wc:0x41FDF1C8>",
                      highlighted);
        out = NTextTable::Format(NTextIds::CostHighlighted, marked);
        return;
    }
    out = NTextTable::Format(NTextIds::CostPlain, Number(plain));
}

// The size class is added to the base id unchecked, so it must be one that has a text. An empty
// description selects a template of its own instead of leaving a gap in the longer one.
void FormatTownGeneralInfo(std::u16string& out, std::uint32_t sizeClass, std::int16_t population, std::uint8_t strength,
                           const std::u16string& description)
{
    const std::u16string size = NTextTable::Get(NTextIds::TownSizeClasses + sizeClass);
    std::u16string people;
    FormatShortNumber(people, population);
    if (!description.empty())
        out = NTextTable::Format(NTextIds::TownGeneralInfo, {size, people, Number(strength), description});
    else
        out = NTextTable::Format(NTextIds::TownGeneralInfoShort, size, people, Number(strength));
}

void FormatPirateTownGeneralInfo(std::u16string& out, std::uint32_t sizeClass, std::int32_t population)
{
    out = NTextTable::Format(NTextIds::PirateTownGeneralInfo, NTextTable::Get(NTextIds::TownSizeClasses + sizeClass),
                             Number(population));
}

void FormatBattleSignTooltip(std::u16string& out, std::u16string text)
{
    if (!text.empty())
        out = NTextTable::Format(NTextIds::BattleSignTooltip, text);
    else
        out = NTextTable::Get(NTextIds::BattleSignTooltipEmpty);
}

// ---------------------------------------------------------------------------------------------------------------
// Texts with names filled in

void FormatText6218(std::u16string& out, const std::u16string& name)
{
    out = NTextTable::Format(NTextIds::PersonName, name);
}

void FormatText5413(std::u16string& out, const std::u16string& first, const std::u16string& second)
{
    out = NTextTable::Format(NTextIds::TwoNames, first, second);
}

// The flag picks a whole second text, which goes into the greeting as its other placeholder.
void FormatText5673(std::u16string& out, const std::u16string& name, bool flag)
{
    out = NTextTable::Format(NTextIds::TownGateGreeting, name,
                             NTextTable::Get(flag ? NTextIds::TownGateGreetingYes : NTextIds::TownGateGreetingNo));
}

// Each of the four values has its own template, with consecutive ids, and all of them take the
// name.
void FormatText6720(std::u16string& out, const std::u16string& name, std::uint32_t value)
{
    if (value <= 3)
        out = NTextTable::Format(NTextIds::TownGateStates + value, name);
}

// A nation above 3 still produces the full sentence, with "Invalid" in place of the name.
void FormatText6719(std::u16string& out, std::uint32_t nation)
{
    std::u16string name;
    FormatNationName(name, nation);
    out = NTextTable::Format(NTextIds::TownGateNation, name);
}

void FormatText6604(std::u16string& out, const std::u16string& name)
{
    out = NTextTable::Format(NTextIds::ControllerName, name);
}

// ---------------------------------------------------------------------------------------------------------------
// Texts with a number filled in

void FormatTextWithNumber(std::uint32_t id, std::u16string& out, std::int32_t value)
{
    out = NTextTable::Format(id, Number(value));
}

void FormatText6664(std::u16string& out, std::int32_t sailors)
{
    FormatTextWithNumber(NTextIds::Sailors, out, sailors);
}

void FormatText6666(std::u16string& out, std::int32_t cannons)
{
    FormatTextWithNumber(NTextIds::Cannons, out, cannons);
}

void FormatText7170(std::u16string& out, std::int32_t money)
{
    FormatTextWithNumber(NTextIds::TradeMoney, out, money);
}

void FormatText7171(std::u16string& out, std::int32_t load, std::int32_t capacity)
{
    out = NTextTable::Format(NTextIds::TradeLoad, Number(load), Number(capacity));
}

// Zero counts as none here, whereas the functions below that test for 0 or more print it as a
// number.
void FormatText6663(std::u16string& out, std::int32_t value)
{
    if (value >= 1)
        FormatTextWithNumber(NTextIds::PirateCount, out, value);
    else
        out = NTextTable::Get(NTextIds::PirateCountNone);
}

void FormatText5590(std::u16string& out, std::int32_t value)
{
    if (value >= 0)
        FormatTextWithNumber(NTextIds::InfoNumber, out, value);
    else
        out.clear();
}

void FormatText5594(std::u16string& out, std::int32_t value)
{
    if (value >= 0)
        FormatTextWithNumber(NTextIds::InfoCount, out, value);
    else
        out = NTextTable::Get(NTextIds::InfoNoNumber);
}

void FormatText6215(std::u16string& out, std::int32_t value)
{
    if (value >= 0)
        FormatTextWithNumber(NTextIds::PersonNumberA, out, value);
    else
        out.clear();
}

void FormatText6216(std::u16string& out, std::int32_t value)
{
    if (value >= 0)
        FormatTextWithNumber(NTextIds::PersonNumberB, out, value);
    else
        out.clear();
}

void FormatText6217(std::u16string& out, std::int32_t value)
{
    // This test must stay first: the largest number is also at least 0 and would otherwise be
    // printed in full.
    if (value == std::numeric_limits<std::int32_t>::max())
        out = NTextTable::Format(NTextIds::PersonNumberC, u"-");
    else if (value >= 0)
        FormatTextWithNumber(NTextIds::PersonNumberC, out, value);
    else
        out.clear();
}

// ---------------------------------------------------------------------------------------------------------------
// Texts without placeholders

void GetPlainText(std::uint32_t id, std::u16string& out)
{
    CopyText(id, out);
}

// Everything above 3 shares the fifth text, including a negative number converted to unsigned on
// the way in.
void FormatText6459(std::u16string& out, std::uint32_t value)
{
    CopyText(NTextIds::PirateListStates + (value <= 3 ? value : 4), out);
}

// Each call draws a new number, so repeating it for the same situation may give another of the
// three texts. Callers that want the text to stay put should keep the result.
void FormatText5554(std::u16string& out)
{
    CopyText(NTextIds::DiceBarred + static_cast<std::uint32_t>(NWin32::Rand() % 3), out);
}

// Any nonzero flag counts as 1, which keeps the id within the two texts.
void FormatText6517(std::u16string& out, std::uint32_t flag)
{
    CopyText(NTextIds::BattleStartFlag + (flag == 0 ? 0 : 1), out);
}

// There is no upper limit: the caller must make sure that the value has a tooltip.
std::int32_t GetIndexedTextId6800(std::int32_t value)
{
    return value >= 0 ? static_cast<std::int32_t>(NTextIds::EventTooltips) + value : -1;
}

// Only 0 and 1 have a text; every other value, negative ones included, gives -1.
std::int32_t GetBinaryTextId(std::int32_t value)
{
    if (value == 0)
        return static_cast<std::int32_t>(NTextIds::SettlersAvailable);
    if (value == 1)
        return static_cast<std::int32_t>(NTextIds::SettlersNeeded);
    return -1;
}

// Value 18 has its text outside the series. Its neighbours 17 and 19 still map to the base id plus
// their own value, so the slot for 18 in the series is never returned.
std::int32_t GetTextId6782(std::int32_t value)
{
    if (value < 0)
        return -1;
    if (value == 18)
        return static_cast<std::int32_t>(NTextIds::WareTooltip18);
    return static_cast<std::int32_t>(NTextIds::WareTooltips) + value;
}

// The blank itself belongs to neither part: "Jan van Dijk" gives "Jan" and "van Dijk".
void SplitFirstWord(const std::u16string& text, std::u16string& first, std::u16string& rest)
{
    const std::size_t blank = text.find(u' ');
    if (blank == std::u16string::npos)
    {
        // Assigned before the rest is cleared, because the rest may be the very string being
        // split.
        first = text;
        rest.clear();
        return;
    }
    // Copies first: the outputs may be the text itself.
    std::u16string head = text.substr(0, blank);
    std::u16string tail = text.substr(blank + 1);
    first = std::move(head);
    rest = std::move(tail);
}
