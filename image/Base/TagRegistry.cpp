/*
 * Makes library objects from their 8-byte tags, and so rebuilds stored objects whose kind is not
 * known beforehand. A reader takes the tag from the stream, looks it up in one of two fixed lists,
 * makes an empty object and lets that read its own body. ReadImage accepts image tags only, while
 * ReadObject tries the containers first. If the tag is unknown or the body is refused, the stream
 * returns to where the tag began and the exception goes on to the caller.
 */
#include "TagRegistry.h"

#include "Bgr24Image.h"
#include "Bgr565Image.h"
#include "Bgra1555Image.h"
#include "Bgra32Image.h"
#include "Bgra4444Image.h"
#include "BitfieldImage.h"
#include "BmpResource.h"
#include "BufferStream.h"
#include "DxtImage.h"
#include "ImageException.h"
#include "JpegImages.h"
#include "JpgResource.h"
#include "MipMapContainer.h"
#include "Pal8Image.h"
#include "SldImages.h"
#include "TgaResource.h"
#include "TiledImage.h"

#include <cstring>

using namespace NVyr;

namespace
{
// Holds the new object while it reads its body; a refused body destroys it.
template <class T> T* ReadBody(T* created, CBufferStream& stream)
{
    // Adopt adds no reference, because the one that comes with the new object is the one Detach
    // hands to the caller. If Serialize throws, the destructor of this CRef releases it.
    CRef<T> object = CRef<T>::Adopt(created);
    object->Serialize(stream, 0);
    return object.Detach();
}

void ReadTag(CBufferStream& stream, char* tag)
{
    // The eight bytes get no terminating zero, so the tag must be compared with SameTag and not as
    // a C string.
    stream.ReadBytes(tag, kTagSize);
}
} // namespace

CTagRegistry& CTagRegistry::Library()
{
    // Built on the first call, and only once even if several threads arrive together.
    static CTagRegistry registry;
    return registry;
}

// Each row ties a tag to the factories of its class. A storable class without a row cannot be read
// back, as its tag raises code 13. Containers have no source factory, so CreateFrom cannot make
// them.
CTagRegistry::CTagRegistry()
    : m_imageList{
          {CSldDxt1Image::CreateEmpty, "IMSLDXT1", CSldDxt1Image::CreateFromSource},
          {CSldDxt3Image::CreateEmpty, "IMSLDXT3", CSldDxt3Image::CreateFromSource},
          {CSldDxt5Image::CreateEmpty, "IMSLDXT5", CSldDxt5Image::CreateFromSource},
          {CSld32Image::CreateEmpty, "IMSLD32 ", CSld32Image::CreateFromSource},
          {CSld8Image::CreateEmpty, "IMSLD8  ", CSld8Image::CreateFromSource},
          {CJpg32Image::CreateEmpty, "IMJPG32 ", CJpg32Image::CreateFromSource},
          {CJpg24Image::CreateEmpty, "IMJPG24 ", CJpg24Image::CreateFromSource},
          {CJpg24A1Image::CreateEmpty, "IMJPG24A", CJpg24A1Image::CreateFromSource},
          {CDxt1Image::CreateEmpty, "IMDXT1  ", CDxt1Image::CreateFromSource},
          {CDxt3Image::CreateEmpty, "IMDXT3  ", CDxt3Image::CreateFromSource},
          {CDxt5Image::CreateEmpty, "IMDXT5  ", CDxt5Image::CreateFromSource},
          {CBitfieldImage::CreateEmpty, "IMBF    ", CBitfieldImage::CreateFromSource},
          {CPal8Image::CreateEmpty, "IMPAL8  ", CPal8Image::CreateFromSource},
          {CJpgResource::CreateEmpty, "JPGRES  ", CJpgResource::CreateFromSource},
          {CBmpResource::CreateEmpty, "BMPRES  ", CBmpResource::CreateFromSource},
          {CTgaResource::CreateEmpty, "TGARES  ", CTgaResource::CreateFromSource},
          {CBgr24Image::CreateEmpty, "IMTC24  ", CBgr24Image::CreateFromSource},
          {CBgra32Image::CreateEmpty, "IMTC32  ", CBgra32Image::CreateFromSource},
          {CBgra1555Image::CreateEmpty, "IMHC1555", CBgra1555Image::CreateFromSource},
          {CBgra4444Image::CreateEmpty, "IMHC4444", CBgra4444Image::CreateFromSource},
          {CBgr565Image::CreateEmpty, "IMHC565 ", CBgr565Image::CreateFromSource},
          {CSld565Image::CreateEmpty, "IMSL565 ", CSld565Image::CreateFromSource},
          {CSld4444Image::CreateEmpty, "IMSL4444", CSld4444Image::CreateFromSource},
          {CSld1555Image::CreateEmpty, "IMSL1555", CSld1555Image::CreateFromSource},
      },
      m_containerList{
          {CMipMapContainer::CreateEmpty, "MIPMCONT"},
          {CTiledImage::CreateEmpty, "TILEDIM "},
      }
{
}

const CTagRegistry::SImageEntry* CTagRegistry::FindImage(const char* tag) const
{
    for (const SImageEntry& entry : m_imageList)
        if (SameTag(entry.tag, tag))
            return &entry;
    return nullptr;
}

// A null result is not yet an error: ReadObject takes it as the sign to try the image list.
const CTagRegistry::SContainerEntry* CTagRegistry::FindContainer(const char* tag) const
{
    for (const SContainerEntry& entry : m_containerList)
        if (SameTag(entry.tag, tag))
            return &entry;
    return nullptr;
}

CImageBase* CTagRegistry::CreateFrom(const char* tag, CImageBase* source, CImageBase* templateImage) const
{
    const SImageEntry* entry = FindImage(tag);
    if (entry == nullptr)
        ThrowImageError(kErrorUnknownTag);
    // Both pointers go to the class's factory as they came, without a null check here.
    return entry->createFrom(source, templateImage);
}

CImageBase* CTagRegistry::CreateImage(const char* tag) const
{
    const SImageEntry* entry = FindImage(tag);
    if (entry == nullptr)
        ThrowImageError(kErrorUnknownTag);
    return entry->create();
}

CImageBase* CTagRegistry::ReadImage(CBufferStream& stream) const
{
    const std::uint32_t start = stream.Position();
    try
    {
        char tag[kTagSize];
        ReadTag(stream, tag);
        return ReadBody(CreateImage(tag), stream);
    }
    catch (...)
    {
        // A container tag fails here too: TILEDIM read at position 40 moves the stream to 48,
        // CreateImage raises code 13, and the position returns to 40.
        stream.SetPosition(start);
        throw;
    }
}

CChunkObject* CTagRegistry::ReadObject(CBufferStream& stream) const
{
    const std::uint32_t start = stream.Position();
    try
    {
        char tag[kTagSize];
        ReadTag(stream, tag);
        if (const SContainerEntry* container = FindContainer(tag))
            return ReadBody(container->create(), stream);
        // CreateImage raises code 13 when the tag is in neither list, as with BGRAPAL8.
        return ReadBody<CChunkObject>(CreateImage(tag), stream);
    }
    catch (...)
    {
        stream.SetPosition(start);
        throw;
    }
}
