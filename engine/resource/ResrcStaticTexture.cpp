/*
 * Decodes an image file into a chain of mip levels and uploads it to a Direct3D texture. The
 * constructor only notes the name and pool; MakeDeviceObjects does the work, and it records the
 * size, level count and format only once the upload has succeeded. FreeDeviceObjects drops the
 * texture but keeps that layout, so the size and format getters can answer later without loading
 * again. A getter that still finds its unset mark calls Ping first.
 */
#include "ResrcStaticTexture.h"

#include "Archiver.h"
#include "Bgra32Image.h"
#include "ErrorId.h"
#include "GenericException.h"
#include "IVyrClient.h"
#include "IVyrException.h"
#include "MipMapContainer.h"
#include "RenderDevice.h"
#include "ResrcUtil.h"
#include "TextureUpload.h"
#include "VyrResource.h"

#include <cstring>
#include <new>
#include <strings.h>

namespace
{
const char* const kResrcStaticTextureSource = "Resource\\Texture\\ResrcStaticTexture";

// The test looks at the last three characters only, ignoring case and not asking for a dot:
// "wall.VYR" passes and "wall.tga" does not. A name under three characters counts as a container,
// which also keeps the pointer arithmetic inside the string.
bool NamesAContainer(const char* name)
{
    const std::size_t length = std::strlen(name);
    return length < 3 || strcasecmp(name + length - 3, "vyr") == 0;
}

} // namespace

CResrcStaticTexture::CResrcStaticTexture(const char* name, const void* pool, unsigned flags)
    : CManagedResrc(name, 0, flags),
      m_pool(pool ? static_cast<D3DPOOL>(*static_cast<const int*>(pool)) : D3DPOOL_MANAGED)
{
}

CResrcStaticTexture::~CResrcStaticTexture() = default;

// The resource gets the name returned by the mapping, not the caller's pointer. A failed mapping
// gives null rather than an exception.
CBaseResrc* CResrcStaticTexture::Create(ArchiveHandle archive, const char* name, void* parameters)
{
    const char* mapped = MapVyrContainer(archive, name);
    return mapped ? new CResrcStaticTexture(mapped, parameters) : nullptr;
}

const char* CResrcStaticTexture::SourceName() const
{
    return kResrcStaticTextureSource;
}

// Sizes are cut to 16 bits, and 0xFFFF is the mark for "not known yet", so real values must stay
// below 65535. A kind that calls this early lets the getters answer without a Ping.
void CResrcStaticTexture::SetLayout(unsigned width, unsigned height, unsigned levels, D3DFORMAT format, D3DPOOL pool)
{
    m_width = static_cast<std::uint16_t>(width);
    m_height = static_cast<std::uint16_t>(height);
    m_levels = static_cast<std::uint16_t>(levels);
    m_format = format;
    m_pool = pool;
}

void CResrcStaticTexture::Ping()
{
    CManagedResrc::Ping();
}

void CResrcStaticTexture::Suspend()
{
    if (IsSuspended())
        return;
    CManagedResrc::Suspend();
}

unsigned CResrcStaticTexture::MakeDeviceObjects()
{
    const char* name = ResrcName();
    CResrcFileMapping file(name);
    if (!file.Data())
        throw new CGenericException(NGantrova::INVALID_FILE, kResrcStaticTextureSource, __LINE__);
    IVyrClient* vyr = EngineVyrClient();
    const SMipMapParams chainParams{12, 1, 0};
    CRef<CMipMapContainer> chain;
    // Each load starts without a hint, so one from an earlier load cannot outlive a change to a
    // file that has none.
    std::memset(m_hint, 0, sizeof m_hint);
    if (NamesAContainer(name))
    {
        try
        {
            auto resource = CRef<CVyrResource>::Adopt(vyr->LoadResourceData(file.Data(), file.Size()));
            const void* user = nullptr;
            std::uint32_t userSize = 0;
            // The tag is part of the 16 bytes copied, so m_hint[0] holds "IHHW" itself and
            // m_hint[3] the last four bytes.
            if (resource->GetUserData(&user, &userSize) && userSize == 16 && std::memcmp(user, "IHHW", 4) == 0)
                std::memcpy(m_hint, user, 16);
            chain = CRef<CMipMapContainer>::Adopt(resource->MipMap(chainParams));
        }
        catch (IVyrException* e)
        {
            // Read as a plain image file below.
            e->Release();
            // The hint may already be copied when MipMap throws; it must not steer the format of
            // the plain image read next.
            std::memset(m_hint, 0, sizeof m_hint);
            chain.Reset();
        }
    }
    try
    {
        if (!chain)
            chain = CRef<CMipMapContainer>::Adopt(vyr->LoadMipMap(&chainParams, file.Data(), file.Size(), name));
        auto top = CRef<CImageBase>::Adopt(chain->Level(0));
        const unsigned width = top->Width();
        const unsigned height = top->Height();
        UINT levels = chain->LevelCount();
        // Bit 0 of the last hint word asks for 16 instead of 24; without a hint the word is zero
        // and 24 is used.
        D3DFORMAT format = TextureFormatForImage(top.Get(), m_pool, (m_hint[3] & 1) ? 16 : 24);
        unsigned size = 0;
        CDXAutoPtrDirect3DTexture8 texture = CreateTextureEvicting(width, height, levels, m_pool, format, size, -1);
        for (UINT i = 0; i < levels && i < chain->LevelCount(); ++i)
        {
            auto level = CRef<CImageBase>::Adopt(chain->Level(i));
            UploadTextureLevel(texture, level.Get(), i);
        }
        // Nothing is stored until every level is uploaded. If an upload throws, the local pointer
        // lets go of the new texture and the members keep their former values.
        SetLayout(width, height, levels, format, m_pool);
        m_texture = texture;
        return size;
    }
    catch (IVyrException* e)
    {
        ThrowVyrError(e, kResrcStaticTextureSource, __LINE__, name, true);
    }
    catch (const std::bad_alloc&)
    {
        // A picture too large for the memory is a texture that cannot be made, not the end of the game.
        auto* e = new CGenericException(NGantrova::VYR_EXCEPTION, kResrcStaticTextureSource, __LINE__);
        e->InfoStream() << "Image Name: " << (name ? name : "") << "\nErrorstring Out of memory\n";
        throw e;
    }
}

void CResrcStaticTexture::FreeDeviceObjects()
{
    m_texture.Release();
}

D3DFORMAT CResrcStaticTexture::Format()
{
    if (m_format == D3DFMT_UNKNOWN)
        Ping();
    return m_format;
}

unsigned CResrcStaticTexture::Height()
{
    if (m_height == 0xFFFF)
        Ping();
    return m_height;
}

// The width serves as the mark here because SetLayout writes width and level count together.
unsigned CResrcStaticTexture::LevelCount()
{
    if (m_width == 0xFFFF)
        Ping();
    return m_levels;
}

unsigned CResrcStaticTexture::Width()
{
    if (m_width == 0xFFFF)
        Ping();
    return m_width;
}

void CResrcStaticTexture::ReadLevel(unsigned level, void* memory, unsigned pitch)
{
    Ping();
    // Halving stops at one pixel: for a 256 by 64 texture, level 7 gives 2 by 1, since 64 >> 7 is
    // 0. The caller's memory must hold pitch * h bytes.
    const unsigned w = std::max(1u, Width() >> level);
    const unsigned h = std::max(1u, Height() >> level);
    try
    {
        IVyrClient* vyr = EngineVyrClient();
        auto target = CRef<CImageBase>::Adopt(vyr->CreateBgra32ImageData(w, h, pitch, 0, memory, pitch * h));
        CTextureLevelLock lock;
        lock.Open(m_texture, level);
        CRef<CImageBase> picture = lock.LockAsImage(nullptr);
        ScaleImage(picture, w, h);
        target->Assign(picture.Get());
        // The picture came from the lock, so it is let go before the level is unlocked.
        picture.Reset();
        lock.Unlock(false);
    }
    catch (IVyrException* e)
    {
        ThrowVyrError(e, SourceName(), __LINE__, ResrcName(), true);
    }
}

const CDXAutoPtrDirect3DTexture8& CResrcStaticTexture::Texture() const
{
    return m_texture;
}

void CResrcStaticTexture::Apply(unsigned stage)
{
    Ping();
    RenderDevice()->SetTexture(stage, m_texture);
}
