#pragma once

#include <cstdint>

class CBgra32Image;
class CImageBase;

// Scales to any size by taking the nearest pixel, so palettised pictures stay palettised. One static
// object, not reference counted.
class CNearestScaler
{
public:
    static CNearestScaler& Instance();

    virtual void ScaleInto(CBgra32Image* target, CImageBase* source) const;
    // A new image (counted): palettised for a palettised source, else 32-bit.
    virtual CImageBase* Scaled(CImageBase* source, std::uint32_t width, std::uint32_t height) const;

protected:
    CNearestScaler() = default;
    ~CNearestScaler() = default;
};
