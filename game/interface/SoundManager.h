#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The game's catalogue of sounds: for each of 50 effect kinds ("sfx/sound.ini") and 53 stream kinds
// ("music/music.ini") the files that may play for it, each with its volume in percent and the set's fade values.
// It chooses nothing: the situation sound player picks an entry with the catalogue's own random generator.
// There is one, SoundManager::Get(); it reads through the 2D library's ini readers and the application's archives.
class SoundManager
{
public:
    static constexpr std::int32_t kSfxKinds = 50;
    static constexpr std::int32_t kStreamKinds = 53;

    static SoundManager& Get();

    // The section names of the kinds in index order; null outside the range.
    static const char* SfxKindName(std::int32_t kind);
    static const char* StreamKindName(std::int32_t kind);

    // Reads both files again: every entry whose file exists in the mounted archives (or on disk), of the first
    // 1,024 files a set names. Missing files or sections give empty lists. Always true.
    bool Load();
    void Release();

    // 0, empty or 0 for a kind or index out of range.
    std::uint32_t GetSfxCount(std::int32_t kind) const;
    std::uint32_t GetStreamCount(std::int32_t kind) const;
    std::string GetSfxFile(std::int32_t kind, std::int32_t index) const;
    std::string GetStreamFile(std::int32_t kind, std::int32_t index) const;
    std::uint8_t GetSfxVolume(std::int32_t kind, std::int32_t index) const;
    std::uint8_t GetStreamVolume(std::int32_t kind, std::int32_t index) const;
    std::uint8_t GetStreamFadeIn(std::int32_t kind, std::int32_t index) const;
    std::uint8_t GetStreamFadeOut(std::int32_t kind, std::int32_t index) const;

    void MarkStreamPlayed(std::int32_t kind, std::int32_t index);
    void ClearStreamPlayed(std::int32_t kind);
    // The indices of the kind's entries not played yet, ascending.
    void GetUnplayedStreams(std::int32_t kind, std::vector<std::int32_t>& out) const;

    // The classic 15-bit generator, state × 214013 + 2531011: 0 to 32767.
    void SeedRandom(std::uint32_t seed) { m_random = seed; }
    std::uint32_t Random();

private:
    struct SEntry
    {
        std::uint8_t volume = 100;
        std::uint8_t fadeIn = 0;
        std::uint8_t fadeOut = 0;
        std::string file;
        bool played = false;
    };
    using List = std::vector<SEntry>;

    // Effect lists first, then stream lists.
    const SEntry* Entry(std::int32_t list, std::int32_t index) const;

    std::array<List, kSfxKinds + kStreamKinds> m_lists;
    std::uint32_t m_random = 1;
};
