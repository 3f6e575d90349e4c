#include "ScreenGrabber.h"

#include "ByteWriter.h"
#include "ErrorId.h"
#include "GenericException.h"
#include "Messages.h"
#include "Paths.h"
#include "RenderDevice.h"

#include <cstdio>
#include <cstring>

namespace
{
const char* const kSource = "Render\\ScreenGrabber";

// One pixel of the grabbed surface as blue, green, red, alpha.
struct SBgra
{
    std::uint8_t b, g, r, a;
};

bool ReadablePixels(D3DFORMAT format)
{
    return format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8 || format == D3DFMT_R5G6B5;
}

SBgra PixelAt(const D3DLOCKED_RECT& locked, D3DFORMAT format, UINT x, UINT y)
{
    const auto* row = static_cast<const std::uint8_t*>(locked.pBits) + static_cast<std::ptrdiff_t>(y) * locked.Pitch;
    if (format == D3DFMT_R5G6B5)
    {
        const unsigned v = row[x * 2] | (row[x * 2 + 1] << 8);
        const unsigned r = (v >> 11) & 31, g = (v >> 5) & 63, b = v & 31;
        return {static_cast<std::uint8_t>((b << 3) | (b >> 2)), static_cast<std::uint8_t>((g << 2) | (g >> 4)),
                static_cast<std::uint8_t>((r << 3) | (r >> 2)), 255};
    }
    const std::uint8_t* p = row + x * 4;
    // A surface without alpha keeps undefined bytes there; the picture is opaque.
    return {p[0], p[1], p[2], format == D3DFMT_X8R8G8B8 ? std::uint8_t(255) : p[3]};
}

// TGA as the image library writes it: uncompressed true colour, rows from the bottom up, not padded.
std::vector<std::uint8_t> TgaFile(const D3DLOCKED_RECT& locked, const D3DSURFACE_DESC& desc, int bits)
{
    CByteWriter out;
    out.U8(0);
    out.U8(0);
    out.U8(2);
    out.Zeros(5);
    out.U16(0);
    out.U16(0);
    out.U16(static_cast<std::uint16_t>(desc.Width));
    out.U16(static_cast<std::uint16_t>(desc.Height));
    out.U8(static_cast<std::uint8_t>(bits));
    out.U8(bits == 32 ? 8 : 0);
    for (UINT y = desc.Height; y-- > 0;)
        for (UINT x = 0; x < desc.Width; ++x)
        {
            const SBgra p = PixelAt(locked, desc.Format, x, y);
            out.U8(p.b);
            out.U8(p.g);
            out.U8(p.r);
            if (bits == 32)
                out.U8(p.a);
        }
    return out.Take();
}

[[noreturn]] void ThrowWithFile(unsigned id, const char* fileName, const std::string& text)
{
    auto* e = new CGenericException(id, kSource, __LINE__);
    e->InfoStream() << "Filename: " << (fileName ? fileName : "") << "\n" << text;
    throw e;
}

bool NotSaved(const char* fileName, const std::string& reason)
{
    OutputDebugStringA(
        ("Screenshot \"" + std::string(fileName ? fileName : "") + "\" not saved: " + reason + "\n").c_str());
    return false;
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
        if (device->CreateImageSurface(desc.Width, desc.Height, desc.Format, copy.Out()) != D3D_OK ||
            device->CopyRects(surface, nullptr, 0, copy, nullptr) != D3D_OK ||
            copy->LockRect(&locked, nullptr, D3DLOCK_READONLY) != D3D_OK)
            return "the screen could not be read";
        surface = copy;
    }
    m_locked = surface;
    return nullptr;
}

void CScreenGrabber::Ungrab()
{
    if (m_locked.IsEmpty())
        return;
    m_locked->UnlockRect();
    m_locked.Release();
}

void CScreenGrabber::NoImageLibrary(const char* what, const char* fileName)
{
    ThrowWithFile(NGantrova::VYR_EXCEPTION, fileName,
                  std::string("Errorstring ") + what + " needs the image library, which this build does not have\n");
}

bool CScreenGrabber::SaveTga(int source, int bitsPerPixel, const char* fileName)
{
    if (bitsPerPixel != 8 && bitsPerPixel != 16 && bitsPerPixel != 24 && bitsPerPixel != 32)
        return NotSaved(fileName, "a TGA file has 8, 16, 24 or 32 bits per pixel, not " + std::to_string(bitsPerPixel));
    // Palettised and high-colour files go through the image library's quantiser and conversions.
    if (bitsPerPixel == 8 || bitsPerPixel == 16)
        NoImageLibrary(bitsPerPixel == 8 ? "An 8-bit TGA" : "A 16-bit TGA", fileName);
    if (!fileName)
        return NotSaved(fileName, "no file name");
    D3DLOCKED_RECT locked{};
    D3DSURFACE_DESC desc{};
    if (const char* problem = Grab(source, locked, desc))
        return NotSaved(fileName, problem);
    std::vector<std::uint8_t> file;
    const bool readable = ReadablePixels(desc.Format);
    if (readable)
        file = TgaFile(locked, desc, bitsPerPixel);
    Ungrab();
    if (!readable)
        return NotSaved(fileName, "the screen's pixel format " + std::to_string(desc.Format) + " cannot be saved");
    std::FILE* f = NWin32::OpenFile(fileName, "wb");
    if (!f)
        return NotSaved(fileName, "the file could not be created");
    const bool written = std::fwrite(file.data(), 1, file.size(), f) == file.size();
    const bool closed = std::fclose(f) == 0;
    if (!written || !closed)
    {
        // A cut file is worse than none.
        std::error_code ignored;
        std::filesystem::remove(NWin32::ResolvePath(fileName), ignored);
        return NotSaved(fileName, "the file could not be written");
    }
    return true;
}

bool CScreenGrabber::SaveBmp(int, int bitsPerPixel, const char* fileName)
{
    if (bitsPerPixel != 8 && bitsPerPixel != 16 && bitsPerPixel != 24)
        return NotSaved(fileName, "a BMP file has 8, 16 or 24 bits per pixel, not " + std::to_string(bitsPerPixel));
    NoImageLibrary("A BMP file", fileName);
}

bool CScreenGrabber::SaveJpg(int, unsigned, const char* fileName)
{
    NoImageLibrary("A JPEG file", fileName);
}

bool CScreenGrabber::SaveVyr(int, const char* fileName)
{
    NoImageLibrary("The image library's container", fileName);
}
