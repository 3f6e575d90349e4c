#pragma once

#include "Tag.h"

#include <vector>

class CBufferStream;
class CChunkObject;
class CImageBase;

// Maps tags to the classes of the library: a reader rebuilds an object from its tag, a builder makes an
// object of the same class as a given one from any image. Filled once, never changed afterwards.
class CTagRegistry
{
public:
    // Each callback returns its new object counted.
    using FCreate = CChunkObject* (*)();
    using FCreateImage = CImageBase* (*)();
    using FCreateFrom = CImageBase* (*)(CImageBase* source, CImageBase* templateImage);

    static CTagRegistry& Library();

    // An object of the class of tag made from source, with the settings of templateImage (counted).
    CImageBase* CreateFrom(const char* tag, CImageBase* source, CImageBase* templateImage) const;
    // A new empty image of the class of tag (counted).
    CImageBase* CreateImage(const char* tag) const;
    // Reads a tag and the body of an image of that class; code 13 for a tag of no image class.
    CImageBase* ReadImage(CBufferStream& stream) const;
    // As ReadImage, but containers are looked for first.
    CChunkObject* ReadObject(CBufferStream& stream) const;

private:
    struct SImageEntry
    {
        FCreateImage create;
        char tag[NVyr::kTagSize + 1];
        FCreateFrom createFrom;
    };
    struct SContainerEntry
    {
        FCreate create;
        char tag[NVyr::kTagSize + 1];
    };

    CTagRegistry();
    const SImageEntry* FindImage(const char* tag) const;
    const SContainerEntry* FindContainer(const char* tag) const;

    std::vector<SImageEntry> m_imageList;
    std::vector<SContainerEntry> m_containerList;
};
