#pragma once

namespace NK2dLib
{
// The map from part names to texture page and index. Start-up asks it for the default map; until texture
// pages and part maps are read, there is none to load.
class CPartMap
{
public:
    CPartMap() = default;
    virtual ~CPartMap() = default;

    CPartMap(const CPartMap&) = delete;
    CPartMap& operator=(const CPartMap&) = delete;

    // False: part maps are not read yet (start-up does not use the result).
    bool LoadPartMap(const char* fileName);
};
} // namespace NK2dLib
