#pragma once

#include <cstdint>
#include <string>

class CCaptain;
class CKonvoi;
class CNPC;
namespace NK2dLib
{
class CFont;
}

// The game's values as the texts the interface shows: numbers, money, dates, times, names of nations, ship
// types, levels and people, the place and nation of a convoy. Each writes its result into the caller's text;
// almost every result is a text of the game's text table with its placeholders filled. None of them keeps state
// or throws for a bad value: out-of-range values give "Invalid", "Error", "-", an empty text or a fallback text,
// as each says.

// Numbers.
void FormatInteger(std::u16string& out, std::int32_t value);
void FormatByteNumber(std::u16string& out, std::uint8_t value);
void FormatWordNumber(std::u16string& out, std::uint16_t value);
void FormatShortNumber(std::u16string& out, std::int16_t value);
// Values above 9999 are shown as 9999.
void FormatNumberMax9999(std::u16string& out, std::uint32_t value);
// One decimal after a point, whatever the process's locale.
void FormatDecimal1(std::u16string& out, float value);
void FormatNumberInParens(std::u16string& out, std::int32_t value);
// Groups of three digits with the separator text between them; a leading minus for a debt.
void FormatMoney(std::u16string& out, std::int32_t amount);
// The address's four bytes as they lie in memory, the lowest-addressed first.
void FormatIpAddress(std::u16string& out, std::uint32_t address);
// Hours, minutes and seconds of a number of seconds.
void FormatPlayTime(std::u16string& out, std::uint32_t seconds);

// Dates (month 1 to 12) and times.
void FormatDateWithMonthName(std::u16string& out, std::uint32_t day, std::uint32_t month, std::uint32_t year);
void FormatDateWithMonthNameAlt(std::u16string& out, std::uint32_t day, std::uint32_t month, std::uint32_t year);
void FormatDateNumeric(std::u16string& out, std::int32_t day, std::int32_t month, std::int32_t year);
// Another month than 1 to 12 leaves the output as it was.
void FormatMonthNameChecked(std::u16string& out, std::uint32_t month);
void FormatTimeHms(std::u16string& out, std::int32_t hours, std::int32_t minutes, std::int32_t seconds);
void FormatTimeHm(std::u16string& out, std::uint32_t hours, std::uint32_t minutes);

// Towns, nations and convoys.
void GetNameText(std::u16string& out, std::uint32_t town);
void FormatNameText5406(std::u16string& out, std::uint32_t town);
void FormatPirateTownHeading(std::u16string& out, std::uint32_t town);
// A town the world does not hold gives the text for no town.
void FormatPirateListTownText(std::u16string& out, std::uint32_t town);
// Nations 0 to 3; any other is "Invalid".
void FormatNationName(std::u16string& out, std::uint32_t nation);
// By the convoy's flag code: a nation, no nation, or its owner's nation (empty without a valid owner); any other
// code leaves the output as it was.
void FormatConvoyNationText(std::u16string& out, const CKonvoi& convoy);
// Where the convoy lies or sails to; "-" when that town is unknown.
void FormatConvoyPlaceText(std::u16string& out, const CKonvoi& convoy);

// Ship types, levels and states.
void FormatShipTypeName(std::u16string& out, std::uint32_t type);
// Types 12 and 13 leave the output as it was; any type above 13 gives the text for an invalid type.
void FormatShipTypeNameChecked(std::u16string& out, std::uint32_t type);
// A level's name below 10; from 10 on the numbered level above the named ones. A level name the text table
// lacks leaves the output as it was.
void FormatLevelAndNumberText(std::u16string& out, std::uint8_t level);
void FormatReputationLevelText(std::u16string& out, std::uint32_t level);
void FormatReputationLevelTextB(std::u16string& out, std::uint32_t level);
// Above 2 the result is "Error".
void FormatThreeStateText(std::u16string& out, std::uint32_t value);

// People.
// A trader's rank title, first and family name in their text; empty for no such trader.
void FormatTraderTitle(std::u16string& out, std::uint32_t trader);
// The trader's family name in its text (the name of a town the trader founded); empty for no such trader.
void FormatTraderFamilyName(std::u16string& out, std::uint32_t trader);
// Both names, or the first name's initial and the family name, or the family name alone: the first that is not
// wider than the width in the font. Without a font, or with a width of 0 or less, both names.
void FormatFittedText(std::u16string& out, const std::u16string& first, const std::u16string& family,
                      std::int32_t width, NK2dLib::CFont* font);
// A captain's own names fitted to the width; a pirate's or a transport's captain by the name of its convoy's
// kind; nothing without a captain.
void FormatCaptainName(std::u16string& out, const CCaptain* captain, std::int32_t width, NK2dLib::CFont* font);
// A person's names fitted to the width; "Error Error" without a person.
void FormatNpcName(std::u16string& out, const CNPC* person, std::int32_t width, NK2dLib::CFont* font);
// "Jan van Dijk" becomes "J. van Dijk"; a text without a blank stays as it is.
void AbbreviateFirstName(std::u16string& text);
// The text up to its first blank and what follows that blank; without a blank the whole text is the first word.
void SplitFirstWord(const std::u16string& text, std::u16string& first, std::u16string& rest);

// Costs and the town gate.
// A highlighted value of at least 1 in the highlighting mark-up, else the plain value.
void FormatCostHighlighted(std::u16string& out, std::int32_t plain, std::int32_t highlighted);
void FormatTownGeneralInfo(std::u16string& out, std::uint32_t sizeClass, std::int16_t population, std::uint8_t strength,
                           const std::u16string& description);
void FormatPirateTownGeneralInfo(std::u16string& out, std::uint32_t sizeClass, std::int32_t population);
void FormatBattleSignTooltip(std::u16string& out, std::u16string text);

// Texts with names filled in.
void FormatText6218(std::u16string& out, const std::u16string& name);
void FormatText5413(std::u16string& out, const std::u16string& first, const std::u16string& second);
void FormatText5673(std::u16string& out, const std::u16string& name, bool flag);
// Values 0 to 3; another leaves the output as it was.
void FormatText6720(std::u16string& out, const std::u16string& name, std::uint32_t value);
void FormatText6719(std::u16string& out, std::uint32_t nation);
void FormatText6604(std::u16string& out, const std::u16string& name);

// Texts with a number filled in.
void FormatTextWithNumber(std::uint32_t id, std::u16string& out, std::int32_t value);
void FormatText6664(std::u16string& out, std::int32_t sailors);
void FormatText6666(std::u16string& out, std::int32_t cannons);
void FormatText7170(std::u16string& out, std::int32_t money);
void FormatText7171(std::u16string& out, std::int32_t load, std::int32_t capacity);
// Below 1 the text without a number.
void FormatText6663(std::u16string& out, std::int32_t value);
// A negative number gives the empty text.
void FormatText5590(std::u16string& out, std::int32_t value);
// A negative number gives the text without a number.
void FormatText5594(std::u16string& out, std::int32_t value);
// A negative number gives the empty text.
void FormatText6215(std::u16string& out, std::int32_t value);
void FormatText6216(std::u16string& out, std::int32_t value);
// A negative number gives the empty text; the largest number stands for none and shows "-".
void FormatText6217(std::u16string& out, std::int32_t value);

// Texts without placeholders. A text the table lacks leaves the output as it was.
void GetPlainText(std::uint32_t id, std::u16string& out);
// Values 0 to 3 have texts of their own, every other value one more.
void FormatText6459(std::u16string& out, std::uint32_t value);
// One of three texts, chosen by the C library's generator.
void FormatText5554(std::u16string& out);
void FormatText6517(std::u16string& out, std::uint32_t flag);

// The text ids the sea-chart widgets take for their tooltips; -1 for none.
std::int32_t GetIndexedTextId6800(std::int32_t value);
std::int32_t GetBinaryTextId(std::int32_t value);
std::int32_t GetTextId6782(std::int32_t value);
