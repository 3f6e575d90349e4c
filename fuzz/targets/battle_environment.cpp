// The sea battle's bump environment data ("Images\Water\env.raw") on any bytes, copied into a locked level as the
// battle view copies it: each row holds the data's bytes of that row and zeros where the data ends, whatever the
// pitch, the padding beyond a row is never written, and only data of the exact size counts as whole.
#include "FuzzSupport.h"
#include "game/seachart/BattleEnvironment.h"

#include <vector>

void NFuzz::Seeds(CSeeds& seeds)
{
    Bytes whole(NBattleEnvironment::kSize);
    for (std::size_t at = 0; at < whole.size(); ++at)
        whole[at] = static_cast<std::uint8_t>(at * 7 + at / 1024);
    seeds.Add("whole", whole);
    seeds.Add("short", Bytes(whole.begin(), whole.begin() + 1000));
    Bytes longer = whole;
    longer.resize(whole.size() + 4096, 0x55);
    seeds.Add("long", longer);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace NBattleEnvironment;
    // Pitches of the row and of a padded row, by the data's length.
    const std::ptrdiff_t pitch = kRowBytes + static_cast<std::ptrdiff_t>(size % 3) * 32;
    constexpr std::uint8_t kPad = 0xA7;
    std::vector<std::uint8_t> level(static_cast<std::size_t>(pitch) * kSide, kPad);
    const bool whole = CopyRows(data, size, level.data(), pitch);
    NFuzz::Check(whole == (size == kSize), "only data of the exact size is whole");
    // No data is refused: what a file lacks stays flat.
    NFuzz::NoteAccepted();
    for (std::uint32_t row = 0; row < kSide; ++row)
    {
        const std::uint8_t* line = level.data() + static_cast<std::ptrdiff_t>(row) * pitch;
        for (std::uint32_t column = 0; column < kRowBytes; ++column)
        {
            const std::size_t at = static_cast<std::size_t>(row) * kRowBytes + column;
            NFuzz::Check(line[column] == (at < size ? data[at] : 0), "a texel is not the data's or zero");
        }
        for (std::ptrdiff_t pad = kRowBytes; pad < pitch; ++pad)
            NFuzz::Check(line[pad] == kPad, "the padding after a row was written");
    }
    return 0;
}
