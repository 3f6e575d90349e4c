#pragma once

#include <cstdint>

class CBgra32Image;
class CImageBase;

// Scales to any size by bilinear filtering in 16.16 fixed point; the source needs at least two pixels each
// way (code 12 otherwise). One static object, not reference counted.
class CBilinearScaler
{
public:
    static CBilinearScaler& Instance();

    // Fills the existing target, whose size is the new size.
    virtual void ScaleInto(CBgra32Image* target, CImageBase* source) const;
    // A new 32-bit image (counted) of that size.
    virtual CBgra32Image* Scaled(CImageBase* source, std::uint32_t width, std::uint32_t height) const;

protected:
    CBilinearScaler() = default;
    ~CBilinearScaler() = default;
};
