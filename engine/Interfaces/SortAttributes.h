#pragma once

#include <cstdint>

// The caller's order for the attribute ranges of one mesh merged into a compiled mesh: a count, then that many
// keys, key l belonging to attribute record l of the mesh's first level. The caller keeps the record (count
// and keys in one block) alive until the compile has run.
struct SSortAttributes
{
    std::uint32_t count;

    const std::uint32_t* Keys() const { return &count + 1; }
};

static_assert(sizeof(SSortAttributes) == 4, "the keys follow the count directly");
