#pragma once

#include "BaseResrc.h"
#include "CharsetBitmap.h"
#include "CountedRef.h"
#include "GlyphTypes.h"
#include "ResrcManager.h"
#include "Win32Types.h"

#include <cstdint>
#include <vector>

class CBgra32Image;
class CResrcDynamicTexture;
class CResrcTrueTypeFont;
class GlyphCache;

// Creation record of a TrueType face (resource type 14).
struct STrueTypeFaceParams
{
    std::int32_t width;  // pixels
    std::int32_t height; // pixels
    std::uint32_t flags; // NGanType::kSize*
    const char* font;    // name of the TrueType font resource
    std::int32_t faceIndex;
};

// A glyph page of a face: a 256 × 256 dynamic texture the font library renders glyphs into, a rectangle
// at a time through a small 32-bit image.
class CGanCharsetBitmap : public NGanType::CCharsetBitmap
{
public:
    CGanCharsetBitmap() = default;
    ~CGanCharsetBitmap();
    CGanCharsetBitmap(const CGanCharsetBitmap&) = delete;
    CGanCharsetBitmap& operator=(const CGanCharsetBitmap&) = delete;

    void SetFaceName(const char* name) { m_faceName = name; }
    void Create(std::int32_t width, std::int32_t height, std::int32_t index) override;
    void Release() override;
    bool Lock(NGanType::SGlyphTarget& target, std::int32_t left, std::int32_t top, std::int32_t right,
              std::int32_t bottom) override;
    void Unlock() override;

    CResrcDynamicTexture* Texture() const { return m_texture; }

private:
    const char* m_faceName = nullptr;
    CResrcDynamicTexture* m_texture = nullptr;
    RECT m_locked{0, 0, 0, 0};
    CRef<CBgra32Image> m_image;
    std::vector<std::uint8_t> m_pixels; // under m_image
};

// One pixel size of a TrueType font, whose glyphs the font library renders into two glyph pages. Its
// glyph cache is made on first use.
class CResrcTrueTypeFontFace : public CBaseResrc
{
public:
    static constexpr unsigned kTypeId = 14;
    static constexpr std::int32_t kPageCount = 2;
    static constexpr std::int32_t kPageSize = 256;

    // A face without a font, for those who only tell faces from other fonts.
    explicit CResrcTrueTypeFontFace(const char* name);
    CResrcTrueTypeFontFace(const char* name, const STrueTypeFaceParams& params);
    ~CResrcTrueTypeFontFace() override;
    CResrcTrueTypeFontFace(const CResrcTrueTypeFontFace&) = delete;
    CResrcTrueTypeFontFace& operator=(const CResrcTrueTypeFontFace&) = delete;

    // parameters: an STrueTypeFaceParams.
    static CBaseResrc* Create(ArchiveHandle archive, const char* name, void* parameters);

    void Ping() override;

    virtual const NGanType::SGlyphNode* Glyph(unsigned code);
    virtual void CacheTextW(const char16_t* text);
    virtual std::int32_t LineHeight();
    virtual CResrcTrueTypeFont* Font();
    virtual std::int32_t PageCount();
    // False when the page is no page of the face or the file cannot be written.
    virtual bool SavePage(std::int32_t page, const char* fileName);
    virtual void MeasureTextW(RECT* bounds, const char16_t* text, int x, int y, int byteOrder, unsigned flags,
                              int length);
    virtual void MeasureText(RECT* bounds, const char* text, int x, int y, unsigned flags, int ignored);

    // Pings first; null for an index that is not a page.
    CResrcDynamicTexture* PageTexture(std::int32_t page);
    // Pings first.
    GlyphCache* Cache();
    void CreateCharsetCache();

private:
    std::int32_t m_pageCount = kPageCount;
    NGanType::SGlyphSize m_size;
    GlyphCache* m_cache = nullptr;
    NGanType::CCharsetBitmap* m_pagePointers[kPageCount]{};
    CResrcTrueTypeFont* m_font = nullptr;
    CGanCharsetBitmap m_pages[kPageCount];
};
