// The sound catalogue's two ini files, "sfx/sound.ini" and "music/music.ini": one of them is the input, the other
// a valid file whose sets must come through whatever the input holds.
#include "FuzzSupport.h"
#include "IniFolder.h"
#include "game/interface/SoundManager.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{
// The first set mixes an entry with its own volume, a name that WriteSoundFiles never writes
// (missing.wav) and a repeated name. The second has no Directory line and carries the folder in
// the name instead, with a backslash. When the music is the input, this text is the valid file, so
// the absent entry is part of that baseline too.
const char* const kSounds = "[SFX_TYP_SEESCHLACHT_SCHUSS]\r\n"
                            "Count=3\r\n"
                            "Directory=sfx\r\n"
                            "Sound0=shot.wav\r\n"
                            "Volume0=80\r\n"
                            "Sound1=missing.wav\r\n"
                            "Sound2=shot.wav\r\n"
                            "[SFX_TYP_EREIGNIS_LOGBUCH]\r\n"
                            "Count=1\r\n"
                            "Sound0=sfx\\click.wav\r\n";
// Here the Directory ends in a backslash, while the second set has no Directory and uses a forward
// slash in the name, so both spellings of a path are read. Both sounds of the first set name the
// same file.
const char* const kMusic = "[STREAM_TYP_SEEKARTE]\r\n"
                           "Count=2\r\n"
                           "Directory=music\\\r\n"
                           "Sound0=chart.wav\r\n"
                           "Sound1=chart.wav\r\n"
                           "Volume1=300\r\n"
                           "FadeIn=200\r\n"
                           "FadeOut=20\r\n"
                           "[STREAM_TYP_TUTORIAL]\r\n"
                           "Count=1\r\n"
                           "Sound0=music/chart.wav\r\n";

// Every entry of the kinds of one file, as text.
std::string Lists(bool streams)
{
    // The accessors are asked for the catalogue as the last Load left it, so a caller that wants
    // to compare two loads must keep the text of the first before loading again.
    const SoundManager& sounds = SoundManager::Get();
    std::string text;
    const std::int32_t kinds = streams ? SoundManager::kStreamKinds : SoundManager::kSfxKinds;
    // Kinds without entries add nothing to the text. Since each entry carries its kind's number
    // and entries follow in index order, two equal texts mean the same files, volumes and order in
    // the same kinds.
    for (std::int32_t kind = 0; kind < kinds; ++kind)
    {
        const std::uint32_t count = streams ? sounds.GetStreamCount(kind) : sounds.GetSfxCount(kind);
        for (std::uint32_t i = 0; i < count; ++i)
        {
            const auto index = static_cast<std::int32_t>(i);
            text += std::to_string(kind) + ":" +
                    (streams ? sounds.GetStreamFile(kind, index) : sounds.GetSfxFile(kind, index));
            text +=
                "," + std::to_string(streams ? sounds.GetStreamVolume(kind, index) : sounds.GetSfxVolume(kind, index));
            // Only streams have fade times. An effect reads "kind:file,volume;" and a stream
            // "kind:file,volume,fade in,fade out;".
            if (streams)
                text += "," + std::to_string(sounds.GetStreamFadeIn(kind, index)) + "," +
                        std::to_string(sounds.GetStreamFadeOut(kind, index));
            text += ";";
        }
    }
    return text;
}

void WriteSoundFiles()
{
    // The content is just the three letters without the terminating zero, not real audio. That is
    // enough here, because this target checks that files exist and never plays them. The files
    // must be there before the first Load, since a name without a file does not become an entry.
    NFuzz::WriteInput("sfx/shot.wav", reinterpret_cast<const std::uint8_t*>("wav"), 3);
    NFuzz::WriteInput("sfx/click.wav", reinterpret_cast<const std::uint8_t*>("wav"), 3);
    NFuzz::WriteInput("music/chart.wav", reinterpret_cast<const std::uint8_t*>("wav"), 3);
}
} // namespace

void NFuzz::Seeds(CSeeds& seeds)
{
    // The leading option byte picks the file that the rest replaces: 0 for the effects, 1 for the
    // music, matching the Choice(2) at the start of the target.
    seeds.Add("effects", WithOptions({0}, BytesOf(kSounds)));
    seeds.Add("music", WithOptions({1}, BytesOf(kMusic)));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    NFuzz::CInput input(data, size);
    const bool musicIsInput = input.Choice(2) == 1;
    WriteSoundFiles();
    SoundManager& sounds = SoundManager::Get();
    // What the valid file gives on its own.
    NFuzz::WriteInput("sfx/sound.ini", reinterpret_cast<const std::uint8_t*>(kSounds), std::strlen(kSounds));
    // Both valid files are written again for each input, which also replaces an ini file that an
    // earlier input put in their place. Otherwise the baseline below could hold that input's sets.
    NFuzz::WriteInput("music/music.ini", reinterpret_cast<const std::uint8_t*>(kMusic), std::strlen(kMusic));
    NFuzz::Check(sounds.Load(), "the catalogue's load is refused");
    // The argument asks for the kinds of the file that stays valid. With music as the input,
    // Lists(false) gives the effects from sfx/sound.ini; with effects as the input, Lists(true)
    // gives the streams.
    const std::string valid = Lists(!musicIsInput);

    // Only one of the two files is replaced; the other keeps its valid text for the second load.
    NFuzz::WriteInput(musicIsInput ? "music/music.ini" : "sfx/sound.ini", input.Rest(), input.RestSize());
    // Whatever the input holds, the load must still succeed, so a damaged ini file is no refusal
    // and each input that gets here counts as accepted. There is no Release between the two loads:
    // the second must replace the sets of the first, as entries added to them would show in the
    // comparison below.
    NFuzz::Check(sounds.Load(), "the catalogue's load is refused");
    NFuzz::NoteAccepted();
    NFuzz::Check(Lists(!musicIsInput) == valid, "the other file's sets changed");
    // Only files that exist become entries, and the lists answer within their ranges.
    for (std::int32_t kind = -1; kind <= SoundManager::kStreamKinds; ++kind)
    {
        // The loop runs from -1 up to and including kStreamKinds, one step outside the valid kinds
        // at either end, so the count, the file and the unplayed list must also agree with each
        // other for a kind that does not exist.
        const std::uint32_t count = sounds.GetStreamCount(kind);
        NFuzz::Check(count <= 1024, "a set holds more files than it may name");
        for (std::uint32_t i = 0; i < count; ++i)
        {
            const std::string file = sounds.GetStreamFile(kind, static_cast<std::int32_t>(i));
            NFuzz::Check(arc_Exists(nullptr, file.c_str()) != 0, "an entry names a file that does not exist");
        }
        // The count itself is the first index past the end. For an empty set that is index 0, so
        // the accessor has to answer with an empty name there too.
        NFuzz::Check(sounds.GetStreamFile(kind, static_cast<std::int32_t>(count)).empty(),
                     "an index past the end names a file");
        std::vector<std::int32_t> unplayed;
        // Nothing has been played since the load, so the unplayed list must be as long as the set.
        sounds.GetUnplayedStreams(kind, unplayed);
        NFuzz::Check(unplayed.size() == count, "a fresh load has played entries");
    }
    for (std::int32_t kind = 0; kind < SoundManager::kSfxKinds; ++kind)
        for (std::uint32_t i = 0; i < sounds.GetSfxCount(kind); ++i)
            NFuzz::Check(arc_Exists(nullptr, sounds.GetSfxFile(kind, static_cast<std::int32_t>(i)).c_str()) != 0,
                         "an effect names a file that does not exist");
    sounds.Release();
    return 0;
}
