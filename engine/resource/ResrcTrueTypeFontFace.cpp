/*
 * Renders the glyphs of one font size into texture pages through the font library's glyph cache.
 * Ping builds the cache over the face's pages, and the library then works through the page
 * methods: Create fetches a texture, Lock hands out plain memory for a rectangle, and Unlock
 * copies that memory into the texture. The face holds references to its font and page textures
 * through the resource manager and gives them back when destroyed.
 */
#include "ResrcTrueTypeFontFace.h"

#include "Bgra32Image.h"
#include "EngineState.h"
#include "ErrorId.h"
#include "FileResource.h"
#include "FontFactory.h"
#include "GanTypeTextPrinter.h"
#include "GenericException.h"
#include "GlyphCache.h"
#include "HRException.h"
#include "IVyrClient.h"
#include "IVyrException.h"
#include "Renderer2D.h"
#include "ResrcDynamicTexture.h"
#include "ResrcTrueTypeFont.h"
#include "TextureUpload.h"
#include "TgaResource.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
const char* const kResrcTrueTypeFontFaceSource = "Resource\\Font\\ResrcTrueTypeFontFace";

// The dynamic texture of a face's page.
std::string PageName(const char* face, std::int32_t index)
{
    // Face "body" with page 1 gives "body_1", so faces need distinct names to keep their pages
    // apart.
    return std::string(face ? face : "") + "_" + std::to_string(index);
}
} // namespace

// ---- Glyph pages

CGanCharsetBitmap::~CGanCharsetBitmap()
{
    Release();
}

void CGanCharsetBitmap::Create(std::int32_t width, std::int32_t height, std::int32_t index)
{
    m_width = width;
    m_height = height;
    CResrcManager* manager = CResrcManager::EngineManager();
    SDynamicTextureParams params{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                                 D3DFMT_A4R4G4B4, 1};
    // The new texture is fetched before the old one is given back, so m_texture still holds a
    // valid reference if GetResource throws.
    auto* texture = static_cast<CResrcDynamicTexture*>(
        manager->GetResource(PageName(m_faceName, index).c_str(), CResrcDynamicTexture::kTypeId, &params, false));
    manager->Release(m_texture);
    m_texture = texture;
}

void CGanCharsetBitmap::Release()
{
    m_image.Reset();
    // The manager may already be gone when a page is destroyed. Clearing the pointer afterwards
    // lets Release run twice, as it does when the face's destructor calls it before the page's
    // own.
    if (m_texture)
        if (CResrcManager* manager = CResrcManager::EngineManager())
            manager->Release(m_texture);
    m_texture = nullptr;
}

bool CGanCharsetBitmap::Lock(NGanType::SGlyphTarget& target, std::int32_t left, std::int32_t top, std::int32_t right,
                             std::int32_t bottom)
{
    // Right and bottom are exclusive, so 256 is allowed on a page 256 wide. An empty rectangle
    // passes; a reversed or outlying one is refused before anything changes.
    if (left < 0 || top < 0 || right > m_width || bottom > m_height || right < left || bottom < top)
        return false;
    // The image lies over memory of the page's own: the engine reaches no image's pixels directly.
    const auto width = static_cast<std::uint32_t>(right - left), height = static_cast<std::uint32_t>(bottom - top);
    const std::uint32_t pitch = 4 * width;
    // The four extra bytes keep the buffer from being empty when the rectangle is. A 10 by 12
    // rectangle has a pitch of 40 and takes 484 bytes, all zero at first.
    std::vector<std::uint8_t> pixels(std::size_t(pitch) * height + 4);
    m_image = CRef<CBgra32Image>::Adopt(
        EngineVyrClient()->CreateBgra32ImageData(width, height, pitch, 0, pixels.data(), pitch * height));
    // Moving a vector keeps its storage in place, so the image made over pixels.data() now lies
    // over m_pixels. The former image was replaced above, before the buffer under it goes away.
    m_pixels = std::move(pixels);
    m_locked = RECT{left, top, right, bottom};
    target.width = right - left;
    target.height = bottom - top;
    target.pitch = static_cast<std::int32_t>(pitch);
    target.pixels = m_pixels.data();
    target.format = NGanType::kTargetArgbWhite;
    return true;
}

void CGanCharsetBitmap::Unlock()
{
    if (!m_image)
        return;
    // Blits already queued from this page must reach the device before the page changes under them.
    if (CRenderer2D* renderer = EngineState().renderer2D)
        renderer->Flush();
    // The local reference lets go of the image on return, while the bytes under it stay in
    // m_pixels until the next Lock.
    const CRef<CBgra32Image> image = std::move(m_image);
    if (m_texture && m_locked.right > m_locked.left && m_locked.bottom > m_locked.top)
        m_texture->PutImage(image.Get(), POINT{m_locked.left, m_locked.top});
}

// ---- The face

CResrcTrueTypeFontFace::CResrcTrueTypeFontFace(const char* name) : CBaseResrc(name, FLAG_SUSPENDED) {}

// The name is copied and owned by the resource, so the caller's string may be temporary. The font
// is fetched here, but no glyph cache is made until Ping.
CResrcTrueTypeFontFace::CResrcTrueTypeFontFace(const char* name, const STrueTypeFaceParams& params)
    : CBaseResrc(strdup(name ? name : ""), FLAG_SUSPENDED | FLAG_OWNS_NAME),
      m_size{params.width, params.height, params.flags}
{
    if (params.width == 0 || params.height == 0)
        throw new CGenericException(NGantrova::INVALIDPARAM, kResrcTrueTypeFontFaceSource, __LINE__);
    std::int32_t faceIndex = params.faceIndex;
    m_font = static_cast<CResrcTrueTypeFont*>(
        CResrcManager::EngineManager()->GetResource(params.font, CResrcTrueTypeFont::kTypeId, &faceIndex, false));
}

CResrcTrueTypeFontFace::~CResrcTrueTypeFontFace()
{
    // The cache goes first because it was built on both the pages and the font's face. The font
    // goes last, since its destructor deletes that face.
    if (m_cache)
        m_cache->Delete();
    for (CGanCharsetBitmap& page : m_pages)
        page.Release();
    if (m_font)
        if (CResrcManager* manager = CResrcManager::EngineManager())
            manager->Release(m_font);
}

CBaseResrc* CResrcTrueTypeFontFace::Create(ArchiveHandle, const char* name, void* parameters)
{
    if (!parameters)
        return nullptr;
    return new CResrcTrueTypeFontFace(name, *static_cast<const STrueTypeFaceParams*>(parameters));
}

void CResrcTrueTypeFontFace::Ping()
{
    // A face made without a font stays suspended and has no cache, which is why the callers of
    // Cache test for null.
    if (!IsSuspended() || !m_font)
        return;
    CreateCharsetCache();
    // The flag is cleared only after the cache exists; if its creation throws, the next Ping
    // starts over.
    ClearFlag(FLAG_SUSPENDED);
}

void CResrcTrueTypeFontFace::CreateCharsetCache()
{
    // Pointers and names must be set before the cache is made, as the library reaches the pages
    // through them and Create builds the texture name from the face name. The pointers lead into
    // this object, so it must not be copied.
    for (int i = 0; i < kPageCount; ++i)
    {
        m_pagePointers[i] = &m_pages[i];
        m_pages[i].SetFaceName(ResrcName());
    }
    // This pings the font, so a file that cannot be opened throws here, before any cache is
    // requested.
    FontFace* face = m_font->Face();
    FontFactory* factory = EngineState().fontFactory;
    m_cache = factory ? factory->CreateGlyphCache(face, &m_size, m_pagePointers, kPageCount, kPageSize, kPageSize)
                      : nullptr;
    if (!m_cache)
    {
        auto* e = new CGenericException(NGantrova::NULL_POINTER_USAGE, kResrcTrueTypeFontFaceSource, __LINE__);
        e->InfoStream() << "Unable to create charset cache" << '\n';
        throw e;
    }
}

GlyphCache* CResrcTrueTypeFontFace::Cache()
{
    Ping();
    return m_cache;
}

const NGanType::SGlyphNode* CResrcTrueTypeFontFace::Glyph(unsigned code)
{
    GlyphCache* cache = Cache();
    // Only the low 16 bits of the code count: 0x10041 looks up the same glyph as 0x0041.
    return cache ? cache->CacheGlyph(static_cast<std::uint16_t>(code & 0xFFFF)) : nullptr;
}

void CResrcTrueTypeFontFace::CacheTextW(const char16_t* text)
{
    if (GlyphCache* cache = Cache(); cache && text)
        cache->CacheTextW(text);
}

std::int32_t CResrcTrueTypeFontFace::LineHeight()
{
    GlyphCache* cache = Cache();
    return cache ? cache->LineHeight() : 0;
}

CResrcTrueTypeFont* CResrcTrueTypeFontFace::Font()
{
    return m_font;
}

std::int32_t CResrcTrueTypeFontFace::PageCount()
{
    return m_pageCount;
}

CResrcDynamicTexture* CResrcTrueTypeFontFace::PageTexture(std::int32_t page)
{
    Ping();
    if (page < 0 || page >= kPageCount)
        return nullptr;
    // The library creates a page on its first glyph; a page asked for before that is made now.
    if (!m_pages[page].Texture() && m_cache)
        m_cache->Page(page);
    return m_pages[page].Texture();
}

bool CResrcTrueTypeFontFace::SavePage(std::int32_t page, const char* fileName)
{
    CResrcDynamicTexture* texture = PageTexture(page);
    if (!texture || !fileName || texture->Texture().IsEmpty())
        return false;
    IDirect3DTexture8* surface = texture->Texture().Get();
    D3DSURFACE_DESC desc{};
    D3DLOCKED_RECT locked{};
    CheckHResult(surface->GetLevelDesc(0, &desc), kResrcTrueTypeFontFaceSource, __LINE__);
    CheckHResult(surface->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), kResrcTrueTypeFontFaceSource, __LINE__);
    try
    {
        IVyrClient* client = EngineVyrClient();
        // The page's 16-bit pixels are converted to 32-bit BGRA before the TGA is built. The three
        // references live inside the try block, so they are let go before the surface is unlocked.
        auto raw = CRef<CImageBase>::Adopt(client->ImageFromSurface(&desc, &locked));
        auto image = CRef<CImageBase>::Adopt(client->ConvertBgra32Image(raw.Get()));
        auto file = CRef<CFileResource>::Adopt(client->CreateTgaResourceFrom(image.Get(), 0));
        file->SaveFile(fileName);
    }
    catch (IVyrException* e)
    {
        // Unlocking comes first because the next call raises the error and does not come back.
        surface->UnlockRect(0);
        ThrowVyrError(e, kResrcTrueTypeFontFaceSource, __LINE__, fileName, false);
    }
    catch (...)
    {
        surface->UnlockRect(0);
        throw;
    }
    surface->UnlockRect(0);
    return true;
}

void CResrcTrueTypeFontFace::MeasureTextW(RECT* bounds, const char16_t* text, int x, int y, int byteOrder,
                                          unsigned flags, int length)
{
    // Pinging up front brings out a failure to make the cache before the printer starts. The
    // measurement is a print with null as its first argument, and the printer receives bounds for
    // the result.
    Ping();
    CGanTypeTextPrinter printer;
    printer.SetFace(this);
    printer.SetPosition(x, y);
    printer.PrintW(nullptr, text, byteOrder, flags, bounds, length);
}

void CResrcTrueTypeFontFace::MeasureText(RECT* bounds, const char* text, int x, int y, unsigned flags, int)
{
    Ping();
    CGanTypeTextPrinter printer;
    printer.SetFace(this);
    printer.SetPosition(x, y);
    // The unnamed last parameter is not used; the printer gets 0 in its place, unlike
    // MeasureTextW, which passes its length on.
    printer.Print(nullptr, text, flags, bounds, 0);
}
