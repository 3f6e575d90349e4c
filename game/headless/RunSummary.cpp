/*
 * Builds the plain-text report of a run and computes its two checksums. Format appends the
 * sections to one string in a fixed order, from the date through towns, houses, convoys and
 * messages to the checks. The helpers read the global world, name registry and lists directly, so
 * a world must be in place before the call. Names and texts arrive as UTF-16 and are converted to
 * UTF-8 before they enter the report. The battle counts are the caller's, since they belong to the
 * run and not to the world.
 */
#include "RunSummary.h"

#include "ByteWriter.h"
#include "Crc32.h"
#include "EreignisListe.h"
#include "GameTime.h"
#include "Haendler.h"
#include "Konvoi.h"
#include "NachrichtenListe.h"
#include "Namensregister.h"
#include "PirateIsland.h"
#include "Schiff.h"
#include "SimRandom.h"
#include "Stadt.h"
#include "Text.h"
#include "TextFormatting.h"
#include "TextIds.h"
#include "TextTable.h"
#include "Unwetter.h"
#include "World.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

namespace
{
constexpr std::size_t NewestMessages = 5;

std::string Utf8(const std::u16string& text)
{
    return NText::Utf16ToUtf8(text);
}

// The kind chooses the registry's name list. The calls below use 0 for first names, 1 for family
// names, 5 for towns, 10 for nations and 13 for goods.
std::string Name(std::uint32_t kind, std::uint32_t number)
{
    std::u16string name;
    CNamensregister::Get().GetName(kind, number, name);
    return Utf8(name);
}

// Thousands apart, as "10,100,000", so that large sums can be read at a glance.
std::string GroupedDigits(std::int64_t amount)
{
    const std::string plain = std::to_string(amount);
    // The sign is copied first and kept out of the grouping. For -1234567 the text has 8
    // characters, and commas fall before index 2 and 5, where 6 and 3 characters are left:
    // "-1,234,567". The test `i > sign` keeps 100000 from starting with a comma.
    const std::size_t sign = amount < 0 ? 1 : 0;
    std::string grouped = plain.substr(0, sign);
    for (std::size_t i = sign; i < plain.size(); ++i)
    {
        if (i > sign && (plain.size() - i) % 3 == 0)
            grouped += ',';
        grouped += plain[i];
    }
    return grouped;
}

std::string Money(std::int64_t amount)
{
    const std::string digits = GroupedDigits(amount);
    // Digits, commas and the minus sign are plain ASCII, so each char can be widened to one UTF-16
    // unit as it is.
    return Utf8(NTextTable::Format(NTextIds::AmountA, std::u16string(digits.begin(), digits.end())));
}

std::string HouseName(std::uint16_t trader)
{
    std::u16string name;
    World::GetHaendler(trader)->FormatDisplayName(name);
    return Utf8(name);
}

// A player's house whose names were left empty has no name to show.
bool HasNames(const CHaendler& house)
{
    return !Name(0, house.firstName).empty() || !Name(1, house.familyName).empty();
}

// Fixed at eight digits with leading zeros, so 0x1F prints as "0000001F" and the checks of two
// runs line up.
std::string Hex(std::uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08X", value);
    return text;
}

// Pairs a convoy kind with its label in the report. A kind without an entry in the table is not
// lost: AddConvoys counts it under "others".
struct SKindName
{
    std::uint8_t kind;
    const char* name;
};

// In the order a player would care about them.
constexpr std::array<SKindName, 11> KindNames = {{{CONVOY_PLAYER, "players' convoys"},
                                                  {CONVOY_AI_TRADER, "merchant convoys"},
                                                  {CONVOY_TRANSPORT, "transports"},
                                                  {CONVOY_TREASURE, "treasure fleets"},
                                                  {CONVOY_PIRATE, "pirates"},
                                                  {CONVOY_BUCCANEER, "buccaneers"},
                                                  {CONVOY_UNIQUE_PIRATE, "notorious pirates"},
                                                  {CONVOY_PLAYER_PIRATE, "players' pirate ships"},
                                                  {CONVOY_MISSION, "convoys on a task"},
                                                  {CONVOY_TOWN, "town defences"},
                                                  {CONVOY_CLONE, "convoys held in a battle"}}};

void AddLine(std::string& out, const std::string& line)
{
    out += line;
    out += '\n';
}

void AddTowns(std::string& out)
{
    const std::uint8_t towns = World::GetTownCount();
    AddLine(out, "Towns: " + std::to_string(towns));
    // Each nation gets its line, with "(0)" when it holds no town. A town whose nation number is
    // NationCount or more is in the total above but in no list.
    for (std::uint8_t nation = 0; nation < World::NationCount; ++nation)
    {
        std::vector<std::string> names;
        for (std::uint8_t t = 0; t < towns; ++t)
            if (World::GetStadt(t)->nation == nation)
                names.push_back(Name(5, t));
        std::string line = "  " + Name(10, nation) + " (" + std::to_string(names.size()) + ")";
        for (std::size_t i = 0; i < names.size(); ++i)
            line += (i == 0 ? ": " : ", ") + names[i];
        AddLine(out, line);
    }
}

void AddHouses(std::string& out, std::uint32_t localTrader)
{
    const std::uint16_t traders = World::GetHaendlerCount();
    std::vector<std::uint16_t> computer;
    std::uint32_t players = 0;
    for (std::uint16_t t = 0; t < traders; ++t)
    {
        if (World::GetHaendler(t)->IsPlayerHouse())
            ++players;
        else
            computer.push_back(t);
    }
    AddLine(out, "Trading houses: " + std::to_string(traders) + " (" + std::to_string(computer.size()) +
                     " computer houses, " + std::to_string(players) + (players == 1 ? " player)" : " players)"));
    // Sorts table indices, not the houses themselves, so the world stays untouched. Houses with
    // equal money keep their table order.
    std::stable_sort(computer.begin(), computer.end(),
                     [](std::uint16_t a, std::uint16_t b)
                     { return World::GetHaendler(a)->money > World::GetHaendler(b)->money; });
    std::string richest = "  Richest computer houses:";
    for (std::size_t i = 0; i < computer.size() && i < 3; ++i)
        richest +=
            (i == 0 ? " " : ", ") + HouseName(computer[i]) + " (" + Money(World::GetHaendler(computer[i])->money) + ")";
    if (!computer.empty())
        AddLine(out, richest);

    // A number outside the table means that the player has no house. The test runs on the full 32
    // bits, before the casts to 16 bits below.
    if (localTrader >= traders)
    {
        AddLine(out, "Your house: none yet");
        return;
    }
    const CHaendler& own = *World::GetHaendler(static_cast<std::uint16_t>(localTrader));
    std::string line = "Your house";
    if (HasNames(own))
        line += ", " + HouseName(static_cast<std::uint16_t>(localTrader));
    // A player's house keeps the town it was founded in; a home town is a later choice.
    const std::uint32_t home = own.homeTown < World::GetTownCount() ? own.homeTown : own.startTown;
    // With neither a valid home town nor a valid start town the place is left out of the line.
    if (home < World::GetTownCount())
        line += ", at home in " + Name(5, home);
    AddLine(out, line + ": " + Money(own.money));

    // The house's first convoy alone is described; without a live one the section ends here.
    const CKonvoi* convoy = World::GetLiveKonvoi(own.firstKonvoi);
    if (convoy == nullptr)
        return;
    std::string cargo;
    for (std::uint32_t ware = 0; ware < CKonvoi::WareCount; ++ware)
    {
        // Goods are kept in thousandths of a unit; a part of a unit is not worth a mention.
        const std::int32_t units = convoy->cargo[ware] / 1000;
        // 2500 thousandths show as 2, while 999 come to 0 and are left out, as is a negative
        // amount.
        if (units > 0)
            cargo += (cargo.empty() ? "" : ", ") + Name(13, ware) + " " + std::to_string(units);
    }
    // A convoy's town number that is not in the town table is read as being at sea.
    std::string where = convoy->town < World::GetTownCount() ? "lies in " + Name(5, convoy->town) : "is at sea";
    AddLine(out, "  Your convoy " + where + " with " + std::to_string(convoy->shipCount) +
                     (convoy->shipCount == 1 ? " ship" : " ships") + " and carries " +
                     (cargo.empty() ? "no goods" : cargo));
}

void AddConvoys(std::string& out)
{
    // One counter for each value a byte can hold, so a kind missing from KindNames still has its
    // place.
    std::array<std::uint32_t, 256> byKind{};
    std::uint32_t convoys = 0;
    for (std::uint16_t k = 0; k < World::GetKonvoiTableSize(); ++k)
        if (const CKonvoi* convoy = World::GetLiveKonvoi(k))
        {
            ++byKind[convoy->kind];
            ++convoys;
        }
    std::string line = "Convoys: " + std::to_string(convoys);
    std::string parts;
    std::uint32_t named = 0;
    for (const SKindName& kind : KindNames)
    {
        if (byKind[kind.kind] == 0)
            continue;
        parts += (parts.empty() ? "" : ", ") + std::string(kind.name) + " " + std::to_string(byKind[kind.kind]);
        named += byKind[kind.kind];
    }
    // With 10 live convoys of which 8 have a named kind, this adds "others 2", so the parts always
    // sum to the total.
    if (named < convoys)
        parts += (parts.empty() ? "" : ", ") + std::string("others ") + std::to_string(convoys - named);
    AddLine(out, parts.empty() ? line : line + " (" + parts + ")");

    std::uint32_t ships = 0;
    for (std::uint16_t s = 0; s < World::GetSchiffTableSize(); ++s)
        if (World::GetLiveSchiff(s) != nullptr)
            ++ships;
    AddLine(out, "Ships: " + std::to_string(ships));
}

void AddSeaAndQueues(std::string& out)
{
    std::uint32_t storms = 0;
    for (std::uint16_t s = 0; s < World::GetUnwetterCount(); ++s)
        if (World::GetUnwetter(s) != nullptr)
            ++storms;
    std::uint32_t islands = 0;
    for (std::uint8_t i = 0; i < World::GetPirateIslandCount(); ++i)
        if (World::GetPirateIsland(i) != nullptr)
            ++islands;
    AddLine(out, "Storms: " + std::to_string(storms));
    AddLine(out, "Pirate islands: " + std::to_string(islands));

    const CEreignisListe& events = CEreignisListe::Get();
    std::uint32_t waiting = 0;
    // The chain ends at index 65535. The count is also bounded by the pool size, so a chain that
    // runs in a circle cannot hold the summary up.
    for (std::uint16_t e = events.GetHead(); e != 65535 && waiting < events.GetPoolSize(); e = events.GetEntry(e)->next)
        ++waiting;
    AddLine(out, "Events waiting: " + std::to_string(waiting));

    const CNachrichtenListe& log = CNachrichtenListe::Get();
    std::uint32_t entries = 0;
    // A record of type 65535 is passed over, so this counts entries in use and not the capacity.
    for (std::uint16_t m = 0; m < log.GetCapacity(); ++m)
        if (const CNachricht* record = log.GetRecord(m); record != nullptr && record->type != 65535)
            ++entries;
    AddLine(out, "Log-book entries: " + std::to_string(entries));
}

// A message's day, to tell newer from older; the chain keeps shares in the order of their amounts.
std::int64_t MessageDay(const CNachricht& m)
{
    // Packs the date so that comparing numbers compares dates: the month takes 4 bits and the day
    // 5. 31 December 1570 gives 804255 and 1 January 1571 gives 804385. The number is for ordering
    // only; it is no count of days, and differences between two of them mean nothing.
    return (std::int64_t{m.year} * 16 + (m.month & 0x0F)) * 32 + m.day;
}

// A chain's messages as the log book words them, newest first, under the heading; at most the given number.
void AddMessages(std::string& out, std::uint16_t head, std::size_t most, const char* heading, bool sender)
{
    const CNachrichtenListe& log = CNachrichtenListe::Get();
    std::vector<const CNachricht*> messages;
    // Any index from the capacity upwards ends the chain, so an empty chain yields no messages.
    // Collecting stops at the capacity as well, which bounds a chain that loops.
    for (std::uint16_t m = head; m < log.GetCapacity() && messages.size() < log.GetCapacity();
         m = log.GetRecord(m)->next)
        messages.push_back(log.GetRecord(m));
    // Messages of the same day keep the order they have in the chain.
    std::stable_sort(messages.begin(), messages.end(),
                     [](const CNachricht* a, const CNachricht* b) { return MessageDay(*a) > MessageDay(*b); });
    // Cut after sorting: the chain is not in date order, so taking its first entries could miss
    // the newest ones.
    if (messages.size() > most)
        messages.resize(most);
    if (!messages.empty())
        AddLine(out, heading);
    for (const CNachricht* m : messages)
    {
        std::u16string date, from, headline, body;
        // The month is masked to its low four bits here as in MessageDay, so that the printed date
        // and the sort order agree.
        FormatDateWithMonthName(date, m->day, m->month & 0x0F, static_cast<std::uint16_t>(m->year));
        m->FormatSender(from);
        m->FormatHeadline(headline);
        m->FormatText(body);
        std::string line = "  " + Utf8(date);
        // Sender, headline and text are each left out when empty, together with their separator,
        // so no stray comma or colon remains.
        if (sender && !from.empty())
            line += ", " + Utf8(from);
        if (!headline.empty())
            line += ", " + Utf8(headline);
        if (!body.empty())
            line += ": " + Utf8(body);
        AddLine(out, line);
    }
}

// The house's newest log-book messages, and the chronicle of the year with who sent each entry.
void AddNewestMessages(std::string& out, std::uint32_t localTrader)
{
    // Without a house there is no log book to show, but the chronicle below is still printed.
    if (localTrader < World::GetHaendlerCount())
        AddMessages(out, World::GetHaendler(static_cast<std::uint16_t>(localTrader))->logBookHead, NewestMessages,
                    "Your log book, newest first:", false);
    // The capacity as the limit means no cut: the whole chronicle is listed.
    AddMessages(out, CNachrichtenListe::Get().GetChronicleHead(), CNachrichtenListe::Get().GetCapacity(),
                "The chronicle, newest first:", true);
}
} // namespace

// The player's number may lie outside the trader table; the house and log-book parts cope with
// that. Two runs are compared by this text, so nothing that differs between equal runs, such as a
// wall-clock time, belongs in it.
std::string CRunSummary::Format(const SBattleCounts& battles, std::uint32_t localTrader)
{
    std::string out;
    std::uint8_t day = 0, month = 0;
    std::uint16_t year = 0;
    GameTimeToDate(World::GetGameTime(), day, month, year);
    std::u16string date;
    FormatDateWithMonthName(date, day, month, year);
    AddLine(out, "Date: " + Utf8(date));
    AddTowns(out);
    AddHouses(out, localTrader);
    AddConvoys(out);
    AddSeaAndQueues(out);
    AddNewestMessages(out, localTrader);
    AddLine(out, "Battles between computer sides in this run: " + std::to_string(battles.computer));
    AddLine(out, "Battles your house fought in this run: " + std::to_string(battles.player));
    AddLine(out, "World check: " + Hex(WorldCrc()));
    AddLine(out, "Generator check: " + Hex(GeneratorCrc()));
    return out;
}

// Runs over the bytes World::Save writes, in memory and without a file. State that the save leaves
// out does not affect this check, and a change to the save format changes the check of the same
// world.
std::uint32_t CRunSummary::WorldCrc()
{
    CByteWriter out;
    World::Save(out);
    return Crc32(out.Data().data(), out.Data().size());
}

// Covers the generator separately, as it is no part of the save. Two worlds can match now and
// still part later if their generators differ.
std::uint32_t CRunSummary::GeneratorCrc()
{
    // The state words and how many of them are still to be drawn, little-endian.
    const SimRandom& random = SimRandom::GetWorld();
    CByteWriter out;
    for (const std::uint32_t word : random.GetStateWords())
        out.U32(word);
    // The count belongs in the check because equal state words at different positions would give
    // different next draws.
    out.U32(static_cast<std::uint32_t>(random.GetUnusedCount()));
    return Crc32(out.Data().data(), out.Data().size());
}
