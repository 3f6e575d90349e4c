/*
 * Builds the file names of portrait videos from a pair number. StartVideo and LoopVideo differ
 * only in the endings they pass to one helper, which looks up folder and name in a fixed table and
 * picks the ending's spelling. Nothing here checks that a file exists.
 */
#include "PortraitVideoTable.h"

#include <array>

namespace
{
struct SPortrait
{
    const char* folder;
    const char* name;
};

// The position in this table is the pair number, so rows must not be reordered. PairCount has to
// match the rows: a missing one would leave null pointers that the name building cannot take.
constexpr std::array<SPortrait, PortraitVideoTable::PairCount> kPortraits = {{
    {"England", "Schatz"},
    {"Frankreich", "Schatz"},
    {"Holland", "Schatz"},
    {"Spanien", "Schatz"},
    {"England", "Gouv"},
    {"Frankreich", "Gouv"},
    {"Holland", "Gouv"},
    {"Spanien", "Gouv"},
    {"England", "Bau"},
    {"Frankreich", "Bau"},
    {"Holland", "Bau"},
    {"Spanien", "Bau"},
    {"England", "Priester"},
    {"Frankreich", "Priester"},
    {"Holland", "Priester"},
    {"Spanien", "Priester"},
    {"England", "General"},
    {"Frankreich", "General"},
    {"Holland", "General"},
    {"Spanien", "General"},
    {"England", "Vize"},
    {"Frankreich", "Vize"},
    {"Holland", "Vize"},
    {"Spanien", "Vize"},
    {"Kapitaen", "Kapitaen01_01"},
    {"Kapitaen", "Kapitaen01_02"},
    {"Kapitaen", "Kapitaen02_01"},
    {"Kapitaen", "Kapitaen02_02"},
    {"Kapitaen", "Kapitaen03_01"},
    {"Kapitaen", "Kapitaen03_02"},
    {"Pirat", "Pirat01"},
    {"Pirat", "Pirat02"},
    {"Pirat", "Pirat03"},
    {"Pirat", "Pirat04"},
    {"Haendler", "H01"},
    {"Haendler", "H02"},
    {"Haendler", "H03"},
    {"Haendler", "H04"},
    {"Haendler", "MH"},
    {"Frauen", "Frau01"},
    {"Frauen", "Frau02"},
    {"Frauen", "Frau03"},
    {"Frauen", "Frau04"},
    {"Frauen", "Frau05"},
    {"Frauen", "Frau06"},
    {"Frauen", "Frau07"},
    {"Frauen", "Frau08"},
    {"Frauen", "Frau09"},
    {"Frauen", "Frau10"},
    {"Pirat", "Vendralliste"},
}};
// From this pair on the files spell their endings in small letters.
constexpr std::int32_t kLowerCaseEndings = 39;

std::string PortraitVideo(std::int32_t pair, const char* upper, const char* lower)
{
    // Tested while the number is still signed, before it becomes an array index.
    if (pair < 0 || pair >= PortraitVideoTable::PairCount)
        return {};
    // Pair 0 gives video/Portraits/England/Schatz_Start.qvm and pair 39
    // video/Portraits/Frauen/Frau01_start.qvm. The spelling matters wherever file names are
    // case-sensitive.
    const SPortrait& portrait = kPortraits[static_cast<std::size_t>(pair)];
    return std::string("video/Portraits/") + portrait.folder + "/" + portrait.name +
           (pair < kLowerCaseEndings ? upper : lower);
}
} // namespace

std::string PortraitVideoTable::StartVideo(std::int32_t pair)
{
    return PortraitVideo(pair, "_Start.qvm", "_start.qvm");
}

std::string PortraitVideoTable::LoopVideo(std::int32_t pair)
{
    return PortraitVideo(pair, "_Loop.qvm", "_loop.qvm");
}
