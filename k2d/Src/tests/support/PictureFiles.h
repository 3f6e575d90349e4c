#pragma once

// Texture-page and part-map files laid out byte by byte from their formats, independently of the library's
// own writers.

#include "K2dFileWriter.h"

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

// A 256-byte name field.
inline std::string PageNameField(const std::string& name)
{
    std::string field = name;
    field.resize(256, '\0');
    return field;
}

struct SPagePart
{
    std::int32_t x, y, width, height;
    std::string name;
};

// A page file: container, header record (flag bit 0 asks for an engine texture), part records.
inline std::string PageFile(const std::string& bitmap, std::int32_t count, std::uint32_t flags,
                            const std::vector<SPagePart>& parts)
{
    CK2dFileWriter out;
    out.Bytes("SH_TEXPG", 8).U32(284).I32(count);
    const std::string name = PageNameField(bitmap);
    out.Bytes(name.data(), name.size()).U32(flags).Zeros(8);
    for (const SPagePart& part : parts)
    {
        const std::string partName = PageNameField(part.name);
        out.U32(284).I32(part.x).I32(part.y).I32(part.width).I32(part.height);
        out.Bytes(partName.data(), partName.size()).Zeros(8);
    }
    return out.Bytes();
}

// A part map: the entry count, then (name hash, page file, index) per entry.
inline std::string PartMapFile(const std::vector<std::tuple<std::uint32_t, std::string, std::uint32_t>>& entries,
                               std::uint32_t count)
{
    CK2dFileWriter out;
    out.U32(count);
    for (const auto& [hash, page, index] : entries)
        out.U32(hash).String(page).U32(index);
    return out.Bytes();
}
