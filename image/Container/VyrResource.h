#pragma once

#include "Buffer.h"
#include "ChunkObject.h"
#include "CountedRef.h"
#include "Pooled.h"
#include "VyrParams.h"

#include <cstdint>

class CImageBase;
class CMipMapContainer;
class CTiledImage;

// The library's own image file (".vyr") in memory: a magic, flags, one stored object (a mipmap container
// or a tiled image) and user data carried without being read. It answers its picture as one image, as a
// mipmap container or as a tiled image, converting when the stored shape is another.
// Not final: the engine binds the library at run time and reaches these operations only through the
// vtable.
class CVyrResource : public CChunkObject
{
    VYR_POOLED
public:
    static constexpr std::uint32_t kKindMask = 3;
    static constexpr std::uint32_t kKindMipMap = 1;
    static constexpr std::uint32_t kKindTiled = 2;
    static constexpr std::uint32_t kFlagUserData = 16;

    // An empty resource: no object, no user data.
    CVyrResource();
    // Holds the container or the tiled image (one more reference on it).
    explicit CVyrResource(CMipMapContainer* container);
    explicit CVyrResource(CTiledImage* tiled);
    ~CVyrResource() override;

    // The bytes are read where they are: every image read from them keeps views into the buffer.
    static CVyrResource* Read(CBuffer* bytes);
    static CVyrResource* LoadFile(const char* name);

    // The file's layout: magic "VYRRES2.00" padded with zeros to 16 bytes, flags, the object's tag and body,
    // then (flag 16) the user data's count and bytes.
    void Serialize(CBufferStream& stream, int writing) override;
    // The picture as one image (counted).
    virtual CImageBase* Image();
    virtual void Save(const char* name);
    virtual CMipMapContainer* MipMap(const SMipMapParams& params);
    virtual CTiledImage* Tiled(const STileParams& params);
    // 1 with the user data's address and size, else 0 with null and 0.
    virtual int GetUserData(const void** data, std::uint32_t* size) const;
    // Null removes the user data; otherwise it is copied (size 0 is code 9).
    virtual void SetUserData(const void* data, std::uint32_t size);
    virtual std::uint32_t Kind() const { return m_flags & kKindMask; }

    std::uint32_t Flags() const { return m_flags; }

private:
    CRef<CChunkObject> m_object;
    std::uint32_t m_flags = 0;
    CRef<CBuffer> m_userData;
};
