#pragma once

#include "Archiver.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// What a container shows of its files, as the tests of the archive layer and of its writers read it.
namespace NArchiveContents
{
// The text of a mapping, or "<none>" when the name cannot be mapped (the mapping is released again).
inline std::string MapText(ArcContainer* container, const char* name)
{
    const void* data = nullptr;
    std::uint32_t size = 0;
    const char* mapped = arc_CreateMemMapped(container, name, &data, &size);
    if (!mapped)
    {
        EXPECT_EQ(data, nullptr);
        EXPECT_EQ(size, 0u);
        return "<none>";
    }
    std::string text(static_cast<const char*>(data), size);
    EXPECT_EQ(static_cast<const char*>(data)[size], '\0') << "an image ends with a zero byte";
    EXPECT_EQ(arc_ReleaseMemMapped(container, mapped), 1);
    return text;
}

// The names the container lists, in its order.
inline std::vector<std::string> Enumerate(ArcContainer* container)
{
    std::vector<std::string> names;
    ArcEnumeration* e = arc_GetFirstFileStart(container);
    while (const char* name = arc_GetNextFileName(container, e))
        names.emplace_back(name);
    arc_GetFileNameEnd(container, e);
    return names;
}
} // namespace NArchiveContents
