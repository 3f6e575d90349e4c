#pragma once

#include <cstdint>

// One face of a font file, made by FontFactory. Names are never null.
class FontFace
{
public:
    virtual void Delete() = 0;
    virtual std::int32_t FaceCount() const = 0; // faces in the font file
    virtual const char* FamilyName() const = 0;
    virtual const char* StyleName() const = 0;
    virtual std::int32_t CharmapCount() const = 0;
    // The name of that charmap's encoding, "Unknown" out of range or for an encoding the library does not know.
    virtual const char* CharmapName(std::int32_t index) const = 0;
    virtual const char* SelectedCharmapName() const = 0;

protected:
    virtual ~FontFace() = default;
};
