/*
 * Reads, writes and converts a container file that holds one stored object, such as a mipmap
 * container or a tiled image, with optional user data. Loading runs from LoadFile through Read to
 * Serialize, which parses the buffer and checks the object against the kind in the flags. MipMap
 * and Tiled hand out the stored object when the kind matches and otherwise build a new one from
 * the picture Image returns. The kind bits in m_flags decide how m_object is cast, so the two must
 * change together.
 */
#include "VyrResource.h"

#include "BufferStream.h"
#include "ImageBase.h"
#include "ImageException.h"
#include "MipMapContainer.h"
#include "TagRegistry.h"
#include "TiledImage.h"
#include "image/Base/FileStream.h"

#include <cstring>

using namespace NVyr;

VYR_DEFINE_POOL(CVyrResource)

namespace
{
constexpr char kMagic[] = "VYRRES2.00";
constexpr std::uint32_t kMagicSize = 16;
// Only these ten characters are compared on reading; the six bytes of padding after them are
// skipped unchecked.
constexpr std::uint32_t kMagicLength = 10;

// The stored object must be what the kind says, as everything later takes it for that.
bool KindFits(std::uint32_t kind, const CChunkObject& object)
{
    if (kind == CVyrResource::kKindMipMap)
        return SameTag(object.Tag(), kTagMipMap);
    if (kind == CVyrResource::kKindTiled)
        return SameTag(object.Tag(), kTagTiled);
    // Kinds 0 and 3 accept whatever object was read, because m_object is not cast for them; Image
    // later refuses them with kErrorFileFormat.
    return true;
}
} // namespace

CVyrResource::CVyrResource() : CChunkObject(kTagResource) {}

CVyrResource::CVyrResource(CMipMapContainer* container) : CChunkObject(kTagResource), m_object(container)
{
    if (container == nullptr)
        ThrowImageError(kErrorNullPointer);
    m_flags = kKindMipMap;
}

CVyrResource::CVyrResource(CTiledImage* tiled) : CChunkObject(kTagResource), m_object(tiled)
{
    if (tiled == nullptr)
        ThrowImageError(kErrorNullPointer);
    m_flags = kKindTiled;
}

CVyrResource::~CVyrResource()
{
    m_userData.Reset();
    m_object.Reset();
}

CVyrResource* CVyrResource::Read(CBuffer* bytes)
{
    CRef<CVyrResource> resource(new CVyrResource());
    CBufferStream stream(bytes);
    resource->Serialize(stream, 0);
    return resource.Detach();
}

CVyrResource* CVyrResource::LoadFile(const char* name)
{
    auto bytes = CRef<CBuffer>::Adopt(ReadWholeFile(name));
    return Read(bytes.Get());
}

void CVyrResource::Serialize(CBufferStream& stream, int writing)
{
    if (writing)
    {
        if (!m_object)
            ThrowImageError(kErrorFileFormat);
        char magic[kMagicSize] = {};
        std::memcpy(magic, kMagic, kMagicLength);
        stream.WriteBytes(magic, kMagicSize);
        stream.WriteU32(m_flags);
        WriteObject(stream, *m_object);
        if (m_flags & kFlagUserData)
            stream.WriteBlock(m_userData.Get(), 0);
        return;
    }
    // A failed read puts the stream back here, so the caller can try the same bytes as something
    // else.
    const std::uint32_t start = stream.Position();
    try
    {
        char magic[kMagicSize];
        stream.ReadBytes(magic, kMagicSize);
        if (std::memcmp(magic, kMagic, kMagicLength) != 0)
            ThrowImageError(kErrorFileFormat);
        const std::uint32_t flags = stream.ReadU32();
        auto object = CRef<CChunkObject>::Adopt(CTagRegistry::Library().ReadObject(stream));
        if (!KindFits(flags & kKindMask, *object))
            ThrowImageError(kErrorFileFormat);
        CRef<CBuffer> userData;
        if (flags & kFlagUserData)
            userData = CRef<CBuffer>::Adopt(stream.ReadBlock(0));
        // The members change only after the object, its kind and the user data have all been read,
        // so a failure leaves the resource as it was.
        m_object = std::move(object);
        m_flags = flags;
        m_userData = std::move(userData);
    }
    catch (...)
    {
        stream.SetPosition(start);
        throw;
    }
}

CImageBase* CVyrResource::Image()
{
    switch (Kind())
    {
    case kKindMipMap:
    {
        // The kind is already known to be the mipmap one, so MipMap returns the stored container
        // and these parameters go unused. That also keeps Image and MipMap from calling each other
        // without end; the tiled case below works the same way.
        auto container = CRef<CMipMapContainer>::Adopt(MipMap({12, 1, 0}));
        if (container->LevelCount() == 0)
            ThrowImageError(kErrorInvalidParams);
        return container->Level(0);
    }
    case kKindTiled:
    {
        auto tiled = CRef<CTiledImage>::Adopt(Tiled({8, 8}));
        return tiled->WholeImage();
    }
    default:
        ThrowImageError(kErrorFileFormat);
    }
}

void CVyrResource::Save(const char* name)
{
    // The whole file is built in memory before the target is opened, so an empty resource throws
    // without touching an existing file.
    CBufferStream stream(0, CBufferStream::kDefaultGrowBy);
    Serialize(stream, 1);
    CFileStream file;
    file.Open(name, true);
    auto bytes = CRef<CBuffer>::Adopt(stream.Detach());
    file.Write(bytes->Data(), bytes->Size());
    file.Close();
}

CMipMapContainer* CVyrResource::MipMap(const SMipMapParams& params)
{
    // The temporary reference adds one count and Detach passes it to the caller, so the container
    // is shared with this resource, not copied.
    if (Kind() == kKindMipMap)
        return CRef<CMipMapContainer>(static_cast<CMipMapContainer*>(m_object.Get())).Detach();
    auto image = CRef<CImageBase>::Adopt(Image());
    return CMipMapContainer::Build(params, image.Get());
}

CTiledImage* CVyrResource::Tiled(const STileParams& params)
{
    if (Kind() == kKindTiled)
        return CRef<CTiledImage>(static_cast<CTiledImage*>(m_object.Get())).Detach();
    auto image = CRef<CImageBase>::Adopt(Image());
    return CTiledImage::Build(params, image.Get());
}

int CVyrResource::GetUserData(const void** data, std::uint32_t* size) const
{
    const bool present = (m_flags & kFlagUserData) && m_userData;
    if (data != nullptr)
        *data = present ? m_userData->Data() : nullptr;
    if (size != nullptr)
        *size = present ? m_userData->Size() : 0;
    return present ? 1 : 0;
}

void CVyrResource::SetUserData(const void* data, std::uint32_t size)
{
    if (data == nullptr)
    {
        m_userData.Reset();
        // Without the flag, Serialize writes no user data block.
        m_flags &= ~kFlagUserData;
        return;
    }
    if (size == 0)
        ThrowImageError(kErrorInvalidParams);
    // The copy is made before the flag is set, so a failed allocation leaves the old data and
    // flags in step.
    m_userData = CRef<CBuffer>::Adopt(new CDynamicBuffer(data, size));
    m_flags |= kFlagUserData;
}
