/*
 * Loads a cursor image from its resource file into an A8R8G8B8 surface held by a managed resource.
 * MakeDeviceObjects decodes the file, copies the pixels into a locked surface and returns its byte
 * size; FreeDeviceObjects lets the surface go. Value0 and Value1 call Ping first while their value
 * is still unset.
 */
#include "ResrcCursor.h"

#include "Archiver.h"
#include "BaseException.h"
#include "ErrorId.h"
#include "GenericException.h"
#include "HRException.h"
#include "IVyrClient.h"
#include "IVyrException.h"
#include "ImageBase.h"
#include "RenderDevice.h"
#include "ResrcUtil.h"
#include "TextureUpload.h"

namespace
{
const char* const kResrcCursorSource = "Resource\\Cursor\\ResrcCursor";
} // namespace

CResrcCursor::CResrcCursor(const char* name) : CManagedResrc(name, 0, 0) {}

CResrcCursor::~CResrcCursor() = default;

CBaseResrc* CResrcCursor::Create(ArchiveHandle archive, const char* name, void*)
{
    // A name the archive doesn't map gives null, not an error.
    const char* mapped = MapVyrContainer(archive, name);
    return mapped ? new CResrcCursor(mapped) : nullptr;
}

void CResrcCursor::Ping()
{
    try
    {
        CManagedResrc::Ping();
    }
    catch (CBaseException* e)
    {
        e->AddCaller(kResrcCursorSource, __LINE__);
        throw;
    }
}

void CResrcCursor::Suspend()
{
    if (IsSuspended())
        return;
    CManagedResrc::Suspend();
}

unsigned CResrcCursor::Value0()
{
    // 0xFFFF counts as not yet set.
    if (m_value0 == 0xFFFF)
        Ping();
    return m_value0;
}

unsigned CResrcCursor::Value1()
{
    if (m_value1 == 0xFFFF)
        Ping();
    return m_value1;
}

unsigned CResrcCursor::MakeDeviceObjects()
{
    // Stays in scope for the whole function, as the image is decoded from its data.
    const CResrcFileMapping file(ResrcName());
    if (!file.Data())
        throw new CGenericException(NGantrova::INVALID_FILE, kResrcCursorSource, __LINE__);
    CDXAutoPtrDirect3DSurface8 surface;
    // Tells the handlers whether a lock is open, so they unlock only then.
    bool locked = false;
    try
    {
        auto image = CRef<CImageBase>::Adopt(EngineVyrClient()->LoadImage(file.Data(), file.Size(), ResrcName()));
        CheckHResult(
            RenderDevice()->CreateImageSurface(image->Width(), image->Height(), D3DFMT_A8R8G8B8, surface.Out()),
            kResrcCursorSource, __LINE__);
        D3DSURFACE_DESC desc{};
        CheckHResult(surface->GetDesc(&desc), kResrcCursorSource, __LINE__);
        D3DLOCKED_RECT bits{};
        CheckHResult(surface->LockRect(&bits, nullptr, D3DLOCK_NOSYSLOCK), kResrcCursorSource, __LINE__);
        locked = true;
        auto target = CRef<CImageBase>::Adopt(EngineVyrClient()->ImageFromSurface(&desc, &bits));
        target->Assign(image.Get());
        // The target image was made over the locked bits, so it has to go before they are
        // unlocked.
        target.Reset();
        surface->UnlockRect();
        locked = false;
        // Stored only once the copy has succeeded, so a failure leaves the member untouched.
        m_surface = surface;
        return TextureByteSize(D3DPOOL_SYSTEMMEM, D3DFMT_A8R8G8B8, desc.Width, desc.Height);
    }
    catch (IVyrException* e)
    {
        if (locked)
            surface->UnlockRect();
        ThrowVyrError(e, kResrcCursorSource, __LINE__, ResrcName(), true);
    }
    catch (...)
    {
        // Errors of other types are passed on unchanged once the surface is unlocked.
        if (locked)
            surface->UnlockRect();
        throw;
    }
}

void CResrcCursor::FreeDeviceObjects()
{
    m_surface.Release();
}
