#pragma once

#include <cstdint>

class CCaseTable;
class ITransformationNode;

namespace NGantrova
{
// Type id 34: a merged object under the parent, compiled into vertices of the format.
struct SMergedObjectDesc
{
    ITransformationNode* parent = nullptr;
    std::uint32_t fvf = 0;
};

// What travels down a merged object's walk over a node: whether nested nodes are walked, the name filter
// (patterns separated by '|', null for every mesh) and the folding table it is compared through.
struct SRecDat
{
    bool recursive = false;
    const char* filter = nullptr;
    const CCaseTable* table = nullptr;
};
} // namespace NGantrova
