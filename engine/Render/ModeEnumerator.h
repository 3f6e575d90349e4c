#pragma once

#include "d3d8.h"

#include <cstdint>

// Which display modes an enumeration keeps: the three values, a format (0 = any) and a comparison for each
// value (0 always, 1 >, 2 >=, 3 <, 4 <=, 5 ==, any other never).
struct SModeFilter
{
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t refreshRate;
    std::uint32_t format;
    std::uint32_t widthCompare;
    std::uint32_t heightCompare;
    std::uint32_t refreshRateCompare;
};

// One block: the count, a pointer to the first mode (just behind the header) and the modes.
struct SModeList
{
    std::uint32_t count;
    D3DDISPLAYMODE* modes;
};

namespace NGantrova
{
class IModeEnumerator
{
public:
    virtual SModeList* EnumModes(unsigned adapter, const SModeFilter* filter) = 0;
    virtual void FreeModes(SModeList* list) = 0;

protected:
    ~IModeEnumerator() = default;
};
} // namespace NGantrova

class CModeEnumerator : public NGantrova::IModeEnumerator
{
public:
    SModeList* EnumModes(unsigned adapter, const SModeFilter* filter) override;
    void FreeModes(SModeList* list) override;
    virtual ~CModeEnumerator() = default;
};
