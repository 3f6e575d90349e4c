/*
 * Reads from two ini files which sound files belong to each kind of effect and music, and answers
 * questions about them; it plays nothing itself. Load fills one array of lists, the effect kinds
 * first and the stream kinds behind them, offset by kSfxKinds. The getters check the kind, apply
 * that offset and fetch the entry through Entry, so a bad kind or index yields an empty name or 0.
 * Streams also carry a played mark, with which a caller can go through a set without repeats.
 * Before Load the lists have no entries.
 */
#include "game/interface/SoundManager.h"

#include "Application.h"
#include "Archiver.h"
#include "IniReader.h"
#include "LibraryGlobals.h"
#include "NamedObjectRegistry.h"

#include <algorithm>
#include <cstdio>

namespace
{
// The position is the effect kind's number and the text its section in sound.ini, so order and
// spelling must both stay. The count must equal kSfxKinds, or null names would reach the ini
// reader.
const char* const kSfxKindNames[SoundManager::kSfxKinds] = {
    "SFX_TYP_STADT_GEBAEUDE_STADTTOR",
    "SFX_TYP_STADT_GEBAEUDE_WOHNHAUS",
    "SFX_TYP_STADT_GEBAEUDE_FISCH",
    "SFX_TYP_STADT_GEBAEUDE_FLEISCH",
    "SFX_TYP_STADT_GEBAEUDE_HOLZ",
    "SFX_TYP_STADT_GEBAEUDE_LAGERHAUS",
    "SFX_TYP_STADT_GEBAEUDE_KNEIPE",
    "SFX_TYP_STADT_GEBAEUDE_KIRCHE",
    "SFX_TYP_STADT_GEBAEUDE_MARKTSTAND",
    "SFX_TYP_STADT_GEBAEUDE_HAFENDOCK",
    "SFX_TYP_STADT_GEBAEUDE_WERFT",
    "SFX_TYP_STADT_SCHIFF",
    "SFX_TYP_STADT_SCHIFF_ANLEGEN",
    "SFX_TYP_STADT_SCHIFF_ABLEGEN",
    "SFX_TYP_STADT_ATMO",
    "SFX_TYP_STADTSCHLACHT_SCHUSS",
    "SFX_TYP_STADTSCHLACHT_TOD",
    "SFX_TYP_STADTSCHLACHT_SCHWERT",
    "SFX_TYP_STADTSCHLACHT_GEWINN",
    "SFX_TYP_SEEKARTE_SCHIFF",
    "SFX_TYP_SEEKARTE_SCHIFF_ANDERE",
    "SFX_TYP_SEEKARTE_ATMO",
    "SFX_TYP_SEESCHLACHT_SCHUSS",
    "SFX_TYP_SEESCHLACHT_EINSCHLAG_WASSER",
    "SFX_TYP_SEESCHLACHT_EINSCHLAG_SCHIFF",
    "SFX_TYP_SEESCHLACHT_EINSCHLAG_SCHIFF_WAFFE",
    "SFX_TYP_SEESCHLACHT_SINKEN",
    "SFX_TYP_SEESCHLACHT_KOLLISION_SCHIFF",
    "SFX_TYP_SEESCHLACHT_KOLLISION_RIF",
    "SFX_TYP_SEESCHLACHT_KOLLISION_SANDBANK",
    "SFX_TYP_SEESCHLACHT_ENTERN",
    "SFX_TYP_SEESCHLACHT_TRUEMMER",
    "SFX_TYP_SEESCHLACHT_SCHUSS_X1",
    "SFX_TYP_SEESCHLACHT_SCHUSS_X3",
    "SFX_TYP_SEESCHLACHT_SCHUSS_X6",
    "SFX_TYP_SEESCHLACHT_SCHUSS_X10",
    "SFX_TYP_SEESCHLACHT_SCHUSS_X15",
    "SFX_TYP_SEESCHLACHT_SCHUSS_X20",
    "SFX_TYP_SEESCHLACHT_SCHUSS_X25",
    "SFX_TYP_SEESCHLACHT_MASTBRUCH",
    "SFX_TYP_SEESCHLACHT_FEUER",
    "SFX_TYP_SEEKARTE_AMBIENT",
    "SFX_TYP_EREIGNIS_CHRONIK",
    "SFX_TYP_EREIGNIS_KONVOI_ANLEGEN",
    "SFX_TYP_EREIGNIS_REPARATUR_BEENDET",
    "SFX_TYP_EREIGNIS_GELD_PLUS",
    "SFX_TYP_EREIGNIS_GELD_MINUS",
    "SFX_TYP_EREIGNIS_SEESCHLACHT_GEWINN",
    "SFX_TYP_EREIGNIS_STADTSCHLACHT_GEWINN",
    "SFX_TYP_EREIGNIS_LOGBUCH",
};

// The same holds for the stream kinds and the sections of music.ini; the list of a kind lies at
// kSfxKinds plus its position here.
const char* const kStreamKindNames[SoundManager::kStreamKinds] = {
    "STREAM_TYP_MAINMENU",
    "STREAM_TYP_STADT_ENGLAND",
    "STREAM_TYP_STADT_SPANIEN",
    "STREAM_TYP_STADT_HOLLAND",
    "STREAM_TYP_STADT_FRANKREICH",
    "STREAM_TYP_STADT_PIRAT",
    "STREAM_TYP_STADT_SPIELER",
    "STREAM_TYP_SEEKARTE",
    "STREAM_TYP_SEESCHLACHT",
    "STREAM_TYP_STADTSCHLACHT",
    "STREAM_TYP_STADT_ATMO",
    "STREAM_TYP_SEEKARTE_ATMO",
    "STREAM_TYP_STADTSCHLACHT_ATMO",
    "STREAM_TYP_SEESCHLACHT_ATMO",
    "STREAM_TYP_STADT_JINGLE",
    "STREAM_TYP_SEEKARTE_JINGLE",
    "STREAM_TYP_TUTORIAL",
    "STREAM_TYP_STADT_INNENRAUM_LAGERHAUS",
    "STREAM_TYP_STADT_INNENRAUM_SCHIFFSDOCK",
    "STREAM_TYP_STADT_INNENRAUM_WERFT",
    "STREAM_TYP_STADT_INNENRAUM_KNEIPE",
    "STREAM_TYP_STADT_INNENRAUM_GOUVERNEUR",
    "STREAM_TYP_STADT_INNENRAUM_VIZEGOUVERNEUR",
    "STREAM_TYP_STADT_INNENRAUM_KIRCHE",
    "STREAM_TYP_STADT_INNENRAUM_MARKTSTAND",
    "STREAM_TYP_EREIGNIS_ARBEITER_FEHLEN",
    "STREAM_TYP_EREIGNIS_ATTACKEVONSEE",
    "STREAM_TYP_EREIGNIS_ENTDECKUNG_GOLDFUND",
    "STREAM_TYP_EREIGNIS_GEBAEUDE_FERTIG",
    "STREAM_TYP_EREIGNIS_GOLDFUND",
    "STREAM_TYP_EREIGNIS_GOUVERNEUR",
    "STREAM_TYP_EREIGNIS_HANDELSROUTE_UNTERBROCHEN",
    "STREAM_TYP_EREIGNIS_HOCHZEIT",
    "STREAM_TYP_EREIGNIS_MISSION_ERFUELLT",
    "STREAM_TYP_EREIGNIS_MISSION_FEHLGESCHLAGEN",
    "STREAM_TYP_EREIGNIS_PIRAT_ANGRIFF",
    "STREAM_TYP_EREIGNIS_ROHSTOFFE_FEHLEN",
    "STREAM_TYP_EREIGNIS_SCHIFF_GESUNKEN",
    "STREAM_TYP_EREIGNIS_SEESCHLACHT_BEGINNT_NEG",
    "STREAM_TYP_EREIGNIS_SEUCHE",
    "STREAM_TYP_EREIGNIS_STADT_WIRD_ANGEGRIFFEN",
    "STREAM_TYP_EREIGNIS_AUFSTIEG_GEHILFE",
    "STREAM_TYP_EREIGNIS_AUFSTIEG_SCHIFFSJUNGE",
    "STREAM_TYP_EREIGNIS_AUFSTIEG_LEICHTMATROSE",
    "STREAM_TYP_EREIGNIS_AUFSTIEG_MATROSE",
    "STREAM_TYP_EREIGNIS_AUFSTIEG_SEEMANN",
    "STREAM_TYP_EREIGNIS_AUFSTIEG_STEUERMANN",
    "STREAM_TYP_EREIGNIS_AUFSTIEG_NAVIGATOR",
    "STREAM_TYP_EREIGNIS_AUFSTIEG_KAPITAEN",
    "STREAM_TYP_EREIGNIS_AUFSTIEG_ADMIRAL",
    "STREAM_TYP_EREIGNIS_AUFSTIEG_HERRSCHER_DER_MEERE",
    "STREAM_TYP_EREIGNIS_VERSTECK",
    "STREAM_TYP_EREIGNIS_SEESCHLACHT_BEGINNT_POS",
};

// Folder and file names as the ini gives them, each at most this long.
constexpr std::uint32_t kNameSize = 261;
// The files a set may name: far more than any set has, and few enough that a broken count cannot hold the load
// for minutes (each file is looked up in the archives and on disk).
constexpr std::int32_t kMaxSetFiles = 1024;

// The folder's separator as path joining adds it: none after an empty folder or one that ends in a separator.
std::string JoinPath(const std::string& folder, const std::string& file)
{
    // Must come first, since back() may not be called on an empty string.
    if (folder.empty())
        return file;
    const char last = folder.back();
    return last == '\\' || last == '/' ? folder + file : folder + "\\" + file;
}

std::string ReadName(NK2dLib::CIniReader& reader, const char* section, const char* key)
{
    // Filled with zeros so that the result is a terminated string whatever the reader writes; a
    // missing key gives the empty default.
    char value[kNameSize] = {};
    reader.GetString(section, key, "", value, kNameSize);
    return value;
}

} // namespace

SoundManager& SoundManager::Get()
{
    // Created at the first call and kept until the program ends, so every caller shares the same
    // lists and played marks.
    static SoundManager manager;
    return manager;
}

const char* SoundManager::SfxKindName(std::int32_t kind)
{
    return kind >= 0 && kind < kSfxKinds ? kSfxKindNames[kind] : nullptr;
}

const char* SoundManager::StreamKindName(std::int32_t kind)
{
    return kind >= 0 && kind < kStreamKinds ? kStreamKindNames[kind] : nullptr;
}

bool SoundManager::Load()
{
    // Emptying the lists first lets Load run again without doubling the entries; the played marks
    // are lost with them.
    Release();
    // The numbers reserve room only; a set may hold more entries.
    for (std::int32_t list = 0; list < kSfxKinds + kStreamKinds; ++list)
        m_lists[static_cast<std::size_t>(list)].reserve(list < kSfxKinds ? 10 : 20);
    ArcContainer* archive = NK2dLib::g_pApplication ? NK2dLib::g_pApplication->GetArchive() : nullptr;
    // Reads one ini section into one list; both files use the same keys, so effects and streams
    // share it.
    const auto readSet = [&](NK2dLib::CIniReader& reader, const char* section, List& list)
    {
        // Only the upper end is limited here. A missing, zero or negative count makes the loop
        // below run not at all.
        const std::int32_t count = std::min(reader.GetInt(section, "Count", 0), kMaxSetFiles);
        const std::string folder = ReadName(reader, section, "Directory");
        for (std::int32_t i = 0; i < count; ++i)
        {
            char key[32];
            // File and volume are paired by number, Sound0 with Volume0 and so on, counted from 0.
            std::snprintf(key, sizeof key, "Sound%d", i);
            const std::string file = ReadName(reader, section, key);
            std::snprintf(key, sizeof key, "Volume%d", i);
            // The volume is stored with its file, so leaving out a missing file cannot shift the
            // pairs: if Sound1 is absent, Sound2 moves to index 1 and keeps Volume2.
            SEntry entry;
            // A file without a volume of its own gets 100.
            entry.volume = static_cast<std::uint8_t>(reader.GetInt(section, key, 100));
            entry.file = JoinPath(folder, file);
            // The fades are keys of the whole section, so each entry of a set carries the same two
            // values.
            entry.fadeIn = static_cast<std::uint8_t>(reader.GetInt(section, "FadeIn", 0));
            entry.fadeOut = static_cast<std::uint8_t>(reader.GetInt(section, "FadeOut", 0));
            // A file the archives lack is left out, so that the indices count only what can play.
            if (arc_Exists(archive, entry.file.c_str()))
                list.push_back(std::move(entry));
        }
    };
    // Without a reader the effect lists simply stay empty, and the music is still read.
    NK2dLib::CIniReader* sounds = NK2dLib::AcquireIniReader("sfx/sound.ini");
    if (sounds)
        for (std::int32_t kind = 0; kind < kSfxKinds; ++kind)
            readSet(*sounds, kSfxKindNames[kind], m_lists[static_cast<std::size_t>(kind)]);
    NK2dLib::CIniReader* music = NK2dLib::AcquireIniReader("music/music.ini");
    NK2dLib::ReleaseIniReader(sounds);
    if (music)
        for (std::int32_t kind = 0; kind < kStreamKinds; ++kind)
            readSet(*music, kStreamKindNames[kind], m_lists[static_cast<std::size_t>(kSfxKinds + kind)]);
    NK2dLib::ReleaseIniReader(music);
    // The result is true even when an ini file could not be had; a caller sees that only from
    // counts of 0.
    return true;
}

void SoundManager::Release()
{
    // Swapping with a fresh list also gives back the memory, which clear() would keep reserved.
    for (List& list : m_lists)
        List().swap(list);
}

// Takes the combined list number, stream kinds already offset. The pointer leads into the list's
// own storage and is void after the next Load or Release.
const SoundManager::SEntry* SoundManager::Entry(std::int32_t list, std::int32_t index) const
{
    // A negative index has to be refused before the cast below, which would turn it into a huge
    // number.
    if (list < 0 || list >= kSfxKinds + kStreamKinds || index < 0)
        return nullptr;
    const List& entries = m_lists[static_cast<std::size_t>(list)];
    return static_cast<std::size_t>(index) < entries.size() ? &entries[static_cast<std::size_t>(index)] : nullptr;
}

std::uint32_t SoundManager::GetSfxCount(std::int32_t kind) const
{
    return kind >= 0 && kind < kSfxKinds ? static_cast<std::uint32_t>(m_lists[static_cast<std::size_t>(kind)].size())
                                         : 0;
}

std::uint32_t SoundManager::GetStreamCount(std::int32_t kind) const
{
    // The kind is checked before the offset is added; otherwise a negative one would land in the
    // effect lists.
    return kind >= 0 && kind < kStreamKinds
               ? static_cast<std::uint32_t>(m_lists[static_cast<std::size_t>(kSfxKinds + kind)].size())
               : 0;
}

std::string SoundManager::GetSfxFile(std::int32_t kind, std::int32_t index) const
{
    // Only the upper limit is tested here, because a larger kind would reach the stream lists;
    // Entry itself refuses negative ones.
    const SEntry* entry = kind < kSfxKinds ? Entry(kind, index) : nullptr;
    return entry ? entry->file : std::string();
}

std::string SoundManager::GetStreamFile(std::int32_t kind, std::int32_t index) const
{
    // Both limits are needed or implied by the offset: kind -1 would become kSfxKinds - 1, the
    // last effect list.
    const SEntry* entry = kind >= 0 && kind < kStreamKinds ? Entry(kSfxKinds + kind, index) : nullptr;
    return entry ? entry->file : std::string();
}

std::uint8_t SoundManager::GetSfxVolume(std::int32_t kind, std::int32_t index) const
{
    // An entry that does not exist reports volume 0, the same as one set to 0 in the ini.
    const SEntry* entry = kind < kSfxKinds ? Entry(kind, index) : nullptr;
    return entry ? entry->volume : 0;
}

std::uint8_t SoundManager::GetStreamVolume(std::int32_t kind, std::int32_t index) const
{
    const SEntry* entry = kind >= 0 && kind < kStreamKinds ? Entry(kSfxKinds + kind, index) : nullptr;
    return entry ? entry->volume : 0;
}

std::uint8_t SoundManager::GetStreamFadeIn(std::int32_t kind, std::int32_t index) const
{
    // 0 stands both for no such entry and for a section without the key.
    const SEntry* entry = kind >= 0 && kind < kStreamKinds ? Entry(kSfxKinds + kind, index) : nullptr;
    return entry ? entry->fadeIn : 0;
}

std::uint8_t SoundManager::GetStreamFadeOut(std::int32_t kind, std::int32_t index) const
{
    const SEntry* entry = kind >= 0 && kind < kStreamKinds ? Entry(kSfxKinds + kind, index) : nullptr;
    return entry ? entry->fadeOut : 0;
}

void SoundManager::MarkStreamPlayed(std::int32_t kind, std::int32_t index)
{
    // Entry returns a const pointer for the getters' sake. Casting that away is allowed because
    // this method is not const and the lists belong to the object. An unknown index changes
    // nothing.
    if (kind >= 0 && kind < kStreamKinds)
        if (SEntry* entry = const_cast<SEntry*>(Entry(kSfxKinds + kind, index)))
            entry->played = true;
}

void SoundManager::ClearStreamPlayed(std::int32_t kind)
{
    // Starts the set afresh, so that GetUnplayedStreams offers all of its entries again.
    if (kind >= 0 && kind < kStreamKinds)
        for (SEntry& entry : m_lists[static_cast<std::size_t>(kSfxKinds + kind)])
            entry.played = false;
}

void SoundManager::GetUnplayedStreams(std::int32_t kind, std::vector<std::int32_t>& out) const
{
    // Cleared before the kind is tested, so that a reused vector never keeps the indices of an
    // earlier call.
    out.clear();
    if (kind < 0 || kind >= kStreamKinds)
        return;
    const List& entries = m_lists[static_cast<std::size_t>(kSfxKinds + kind)];
    // With three entries and index 1 marked, the result is 0 and 2, ready for the stream getters.
    // An empty result can mean that all were played, that the set has no files or that the kind is
    // unknown.
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (!entries[i].played)
            out.push_back(static_cast<std::int32_t>(i));
}

std::uint32_t SoundManager::Random()
{
    // A linear congruential step: the next state depends on the last one alone, so the same start
    // gives the same sequence.
    m_random = m_random * 214013u + 2531011u;
    // The upper bits are used because the low bits of such a generator repeat after short periods.
    // The result lies between 0 and 32767; from state 0 the new state is 2531011, which gives 38.
    return (m_random >> 16) & 0x7FFF;
}
