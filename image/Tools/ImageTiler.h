#pragma once

#include "CountedObject.h"
#include "CountedRef.h"
#include "PixelImage.h"
#include "Pooled.h"

class CBgra32Image;
class CImageBase;
class CPal8Image;

// Hands out rectangles of an image of any kind as directly addressable 32-bit or palettised images and writes
// what was changed through them back into the image. A 32-bit or palettised source is its own working image;
// an SLD 8-bit one is decompressed to a palettised copy and any other converted once to 32 bits, and the copy goes back
// into the source at Commit (or at the end) when parts were taken for writing.
// Not final: the engine binds the library at run time and reaches these operations only through the
// vtable.
class CImageTiler : public CCountedObject
{
    VYR_POOLED
public:
    explicit CImageTiler(CImageBase* source);
    ~CImageTiler() override;

    // Both give a new image (counted) viewing the rectangle of the working image; code 7 outside it.
    virtual CImageBase* GetPartForWriting(const SVyrRect& rect);
    virtual CImageBase* GetPartForReading(const SVyrRect& rect);
    virtual void Commit();

private:
    CRef<CImageBase> m_source;
    CRef<CBgra32Image> m_workingBgra32;
    CRef<CPal8Image> m_workingPal8;
    int m_partsWritten = 0;
};
