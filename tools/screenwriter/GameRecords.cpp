/*
 * Packs nine page names and nine part numbers into one record of 4 + 9 * 256 + 9 * 4 + 8 = 2352
 * bytes.
 */
#include "GameRecords.h"

#include "ByteWriter.h"

namespace
{
constexpr std::uint32_t kStretchBgRecordSize = 2352;
constexpr std::size_t kStretchBgNameSize = 256;
} // namespace

std::vector<std::uint8_t> WriteStretchBgRecord(const std::array<std::string, 9>& pages,
                                               const std::array<std::int32_t, 9>& parts)
{
    CByteWriter out;
    out.U32(kStretchBgRecordSize);
    for (const std::string& page : pages)
    {
        // Cutting to 255 characters leaves room for at least one zero when the field is resized to
        // 256.
        std::string field = page.substr(0, kStretchBgNameSize - 1);
        field.resize(kStretchBgNameSize, '\0');
        out.Bytes(field.data(), field.size());
    }
    for (std::int32_t part : parts)
        out.I32(part);
    out.Zeros(8);
    return out.Take();
}
