/*
 * Checks a video's frame table against the file size before playback.
 */
#include "QvmFile.h"

namespace NQvm
{
bool CheckFile(const void* data, std::size_t size)
{
    if (!data || size < kHeaderSize)
        return false;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    const std::uint64_t frames = ReadWord(bytes + 16);
    // Bounding this offset first makes entry i + 1 readable for the last frame: 2 frames give 56,
    // the 32-byte header plus 3 entries.
    const std::uint64_t first = FirstFrameOffset(frames);
    // A picture of no pixels has nothing to show in.
    if (frames == 0 || first > size || ReadWord(bytes + 4) == 0 || ReadWord(bytes + 8) == 0)
        return false;
    const std::uint8_t* table = bytes + kHeaderSize;
    std::uint64_t end = first;
    for (std::uint64_t i = 0; i < frames; ++i)
    {
        const std::uint32_t position = ReadWord(table + kTableEntrySize * i);
        const std::uint32_t next = ReadWord(table + kTableEntrySize * (i + 1));
        const std::uint32_t picture = ReadWord(table + kTableEntrySize * i + 4);
        if (next < position || picture > next - position)
            return false;
        // With first 56 and positions 0, 100, 250, end reaches 156, then 306.
        end += next - position;
        if (end > size)
            return false;
    }
    return true;
}
} // namespace NQvm
