/*
 * Saves the front or back buffer as a TGA, BMP, JPG or Vyr file through the image library. The
 * public methods hand a callback to the Save template, which locks the screen surface with Grab,
 * wraps it in a library image, runs the callback and unlocks with Ungrab. A screen that cannot be
 * read gives a debugger message and false, while a missing library or a library exception leaves
 * as a CGenericException that names the file.
 */
#include "ScreenGrabber.h"

#include "Bgr24Image.h"
#include "Bgr565Image.h"
#include "Bgra32Image.h"
#include "BmpResource.h"
#include "CountedRef.h"
#include "EngineState.h"
#include "ErrorId.h"
#include "FileResource.h"
#include "GenericException.h"
#include "IVyrClient.h"
#include "IVyrException.h"
#include "JpgResource.h"
#include "Pal8Image.h"
#include "RenderDevice.h"
#include "TgaResource.h"
#include "TiledImage.h"
#include "VyrParams.h"
#include "VyrResource.h"
#include "platform/win32/Messages.h"

#include <algorithm>
#include <string>

namespace
{
const char* const kScreenGrabberSource = "Render\\ScreenGrabber";

[[noreturn]] void ThrowWithFile(const char* fileName, const std::string& text)
{
    auto* e = new CGenericException(NGantrova::VYR_EXCEPTION, kScreenGrabberSource, __LINE__);
    e->InfoStream() << "Filename: " << (fileName ? fileName : "") << "\n" << text;
    throw e;
}

// Returns false so that a caller can report and fail in one statement; a null name is printed as
// an empty one.
bool NotSaved(const char* fileName, const std::string& reason)
{
    OutputDebugStringA(
        ("Screenshot \"" + std::string(fileName ? fileName : "") + "\" not saved: " + reason + "\n").c_str());
    return false;
}

IVyrClient* ImageLibrary(const char* fileName)
{
    IVyrClient* client = EngineState().vyrClient;
    if (!client)
        ThrowWithFile(fileName, "Errorstring The image library is not loaded\n");
    return client;
}
} // namespace

CScreenGrabber::~CScreenGrabber()
{
    Ungrab();
}

const char* CScreenGrabber::Grab(int source, D3DLOCKED_RECT& locked, D3DSURFACE_DESC& desc)
{
    IDirect3DDevice8* device = RenderDevice();
    CDXAutoPtrDirect3DSurface8 surface;
    if (source == 1)
    {
        D3DDISPLAYMODE mode{};
        // GetFrontBuffer in Direct3D 8 copies the whole display into a surface of this format, so
        // the size comes from the display mode, not from the back buffer.
        if (device->GetDisplayMode(&mode) != D3D_OK ||
            device->CreateImageSurface(mode.Width, mode.Height, D3DFMT_A8R8G8B8, surface.Out()) != D3D_OK ||
            device->GetFrontBuffer(surface) != D3D_OK)
            return "the front buffer could not be copied";
    }
    else if (device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, surface.Out()) != D3D_OK || surface.IsEmpty())
        return "there is no back buffer";
    surface->GetDesc(&desc);
    if (surface->LockRect(&locked, nullptr, D3DLOCK_READONLY) != D3D_OK)
    {
        // A surface that cannot be locked is read through a copy in system memory.
        CDXAutoPtrDirect3DSurface8 copy;
        // CopyRects does not convert formats, so the copy takes the size and format of the
        // original, and desc stays true for either surface.
        if (device->CreateImageSurface(desc.Width, desc.Height, desc.Format, copy.Out()) != D3D_OK ||
            device->CopyRects(surface, nullptr, 0, copy, nullptr) != D3D_OK ||
            copy->LockRect(&locked, nullptr, D3DLOCK_READONLY) != D3D_OK)
            return "the screen could not be read";
        surface = copy;
    }
    // Keeps the surface alive after the local pointers go, since locked points into its memory
    // until Ungrab.
    m_locked = surface;
    return nullptr;
}

void CScreenGrabber::Ungrab()
{
    // Empty means that nothing is locked, so a repeated call, or the one in the destructor, does
    // nothing.
    if (m_locked.IsEmpty())
        return;
    m_locked->UnlockRect();
    m_locked.Release();
}

template <typename Writing> bool CScreenGrabber::Save(int source, const char* fileName, Writing writing)
{
    if (!fileName)
        return NotSaved(fileName, "no file name");
    // Fetched before the surface is locked, so the throw for a missing library leaves nothing to
    // unlock.
    IVyrClient* client = ImageLibrary(fileName);
    D3DLOCKED_RECT locked{};
    D3DSURFACE_DESC desc{};
    if (const char* problem = Grab(source, locked, desc))
        return NotSaved(fileName, problem);
    try
    {
        // The picture lies over the locked surface; everything made from it goes before the unlock.
        auto screen = CRef<CImageBase>::Adopt(client->ImageFromSurface(&desc, &locked));
        writing(*client, screen.Get());
    }
    catch (IVyrException* e)
    {
        // The text is copied first because it may not outlast the exception released below.
        // Unwinding has already destroyed the screen image by the time the handler runs, so the
        // surface can be unlocked.
        const std::string text = e->Text() ? e->Text() : "";
        e->Release();
        Ungrab();
        ThrowWithFile(fileName, "Errorstring " + text + "\n");
    }
    catch (...)
    {
        Ungrab();
        throw;
    }
    Ungrab();
    return true;
}

namespace
{
// The screen converted to the depth asked for: palettised by the library's quantiser, 565 without
// dithering, 24 or 32 bits.
CRef<CImageBase> Converted(IVyrClient& client, CImageBase* screen, int bitsPerPixel)
{
    // The callers refuse depths outside their own lists, so the default is reached only with 32.
    switch (bitsPerPixel)
    {
    case 8:
        return CRef<CImageBase>::Adopt(client.ConvertPal8Image(screen, 0, 0));
    case 16:
        return CRef<CImageBase>::Adopt(client.ConvertBgr565Image(screen, 0));
    case 24:
        return CRef<CImageBase>::Adopt(client.ConvertBgr24Image(screen));
    default:
        return CRef<CImageBase>::Adopt(client.ConvertBgra32Image(screen));
    }
}
} // namespace

bool CScreenGrabber::SaveTga(int source, int bitsPerPixel, const char* fileName)
{
    // Checked before Save, so a bad depth costs no grab and cannot fall into the 32-bit default of
    // Converted.
    if (bitsPerPixel != 8 && bitsPerPixel != 16 && bitsPerPixel != 24 && bitsPerPixel != 32)
        return NotSaved(fileName, "a TGA file has 8, 16, 24 or 32 bits per pixel, not " + std::to_string(bitsPerPixel));
    return Save(source, fileName,
                [&](IVyrClient& client, CImageBase* screen)
                {
                    // Locals are destroyed in reverse order: file goes before the image it was
                    // made from, and both go before the unlock.
                    const CRef<CImageBase> image = Converted(client, screen, bitsPerPixel);
                    auto file = CRef<CFileResource>::Adopt(client.CreateTgaResourceFrom(image.Get(), 0));
                    file->SaveFile(fileName);
                });
}

bool CScreenGrabber::SaveBmp(int source, int bitsPerPixel, const char* fileName)
{
    if (bitsPerPixel != 8 && bitsPerPixel != 16 && bitsPerPixel != 24)
        return NotSaved(fileName, "a BMP file has 8, 16 or 24 bits per pixel, not " + std::to_string(bitsPerPixel));
    return Save(source, fileName,
                [&](IVyrClient& client, CImageBase* screen)
                {
                    const CRef<CImageBase> image = Converted(client, screen, bitsPerPixel);
                    auto file = CRef<CFileResource>::Adopt(client.CreateBmpResourceFrom(image.Get(), 0));
                    file->SaveFile(fileName);
                });
}

bool CScreenGrabber::SaveJpg(int source, unsigned quality, const char* fileName)
{
    // Limited while still unsigned, so 250 becomes 100 and a huge value cannot turn negative in
    // the cast.
    const int clamped = static_cast<int>(std::min(quality, 100u));
    return Save(source, fileName,
                [&](IVyrClient& client, CImageBase* screen)
                {
                    const CRef<CImageBase> image = Converted(client, screen, 8);
                    auto file = CRef<CFileResource>::Adopt(client.CreateJpgResourceQuality(image.Get(), clamped));
                    file->SaveFile(fileName);
                });
}

bool CScreenGrabber::SaveVyr(int source, const char* fileName)
{
    return Save(source, fileName,
                [&](IVyrClient& client, CImageBase* screen)
                {
                    // The Vyr resource is built from a tiled image, so the screen is cut into
                    // tiles first.
                    const STileParams tiles{8, 8};
                    auto tiled = CRef<CTiledImage>::Adopt(client.CreateTiledImage(&tiles, screen));
                    auto resource = CRef<CVyrResource>::Adopt(client.ResourceFromTiledImage(tiled.Get()));
                    resource->Save(fileName);
                });
}
