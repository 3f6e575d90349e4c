/*
 * Keeps two progress values in an 8-byte file, each as a little-endian word XORed with its own
 * constant. Both readers decode the whole file through ReadValues and return one half. Writing
 * reads the stored values first and keeps the larger of each.
 */
#include "ScenarioFile.h"

#include "Paths.h"
#include "SafeWrite.h"

#include <algorithm>
#include <cstdio>

namespace
{
constexpr const char* FileName = "scenario.dat";
constexpr std::uint32_t GroupMix = 0x5A3C96E1;
constexpr std::uint32_t DifficultyMix = 0xC3A5718B;

// Both stored values; 0, 0 when the file cannot be read or is not exactly 8 bytes.
void ReadValues(std::uint8_t& group, std::uint8_t& difficulty)
{
    group = difficulty = 0;
    // A first start has none yet: no open that fails.
    if (!NWin32::FileExists(FileName))
        return;
    std::FILE* file = NWin32::OpenFile(FileName, "rb");
    if (!file)
        return;
    // The ninth byte exposes a longer file: fread then returns 9 and the content is refused.
    std::uint8_t image[9];
    const std::size_t read = std::fread(image, 1, sizeof image, file);
    std::fclose(file);
    if (read != 8)
        return;
    auto word = [&image](int at)
    { return image[at] | image[at + 1] << 8 | image[at + 2] << 16 | std::uint32_t(image[at + 3]) << 24; };
    // Group 3 is stored as 0x5A3C96E2, and the same XOR gives 3 back. Only the low byte is kept.
    group = static_cast<std::uint8_t>(word(0) ^ GroupMix);
    difficulty = static_cast<std::uint8_t>(word(4) ^ DifficultyMix);
}
} // namespace

std::uint8_t ReadScenarioGroup()
{
    std::uint8_t group, difficulty;
    ReadValues(group, difficulty);
    return group;
}

std::uint8_t ReadScenarioDifficulty()
{
    std::uint8_t group, difficulty;
    ReadValues(group, difficulty);
    return difficulty;
}

void WriteScenarioFile(std::uint8_t group, std::uint8_t difficulty)
{
    std::uint8_t storedGroup, storedDifficulty;
    ReadValues(storedGroup, storedDifficulty);
    if (difficulty == 1)
        difficulty = 2;
    // Writing 2, 1 over stored 4, 0 leaves 4, 2.
    const std::uint32_t words[2] = {std::max(group, storedGroup) ^ GroupMix,
                                    std::max(difficulty, storedDifficulty) ^ DifficultyMix};
    std::uint8_t image[8];
    for (int i = 0; i < 8; ++i)
        image[i] = static_cast<std::uint8_t>(words[i / 4] >> (8 * (i % 4)));
    NWin32::WriteFileSafely(FileName, image, sizeof image);
}
