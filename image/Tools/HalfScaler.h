#pragma once

#include <cstdint>

class CBgra32Image;
class CImageBase;

// Makes the next level of a mip chain: half the size each way (not below 1). Mode 0 averages, mode 2
// treats pixels as normal vectors, any other mode weights colours by alpha. One static object, not
// reference counted.
class CHalfScaler
{
public:
    static CHalfScaler& Instance();

    // The source's sides must be powers of two and the target half its size (code 9 otherwise).
    virtual void HalveInto(CBgra32Image* target, CImageBase* source, std::uint32_t mode) const;
    // A new 32-bit image (counted) of half the size.
    virtual CBgra32Image* Halved(CImageBase* source, std::uint32_t mode) const;

protected:
    CHalfScaler() = default;
    ~CHalfScaler() = default;
};
