#pragma once

#include "BitmapTextPrinter.h"
#include "DXAPDirect3D.h"
#include "DynamicRenderer.h"
#include "Float.h"
#include "GanTypeTextPrinter.h"
#include "Win32Types.h"
#include "d3d8.h"

#include <cstdint>
#include <type_traits>
#include <vector>

class CBaseResrc;
class CResrcBitmapFont;
class CResrcStaticImage;
class CResrcStaticTexture;
class CResrcTrueTypeFontFace;

// A vertex of DrawTriangles: position in destination pixels, texture coordinates, colour.
struct STriangleVertex2D
{
    float x;
    float y;
    float u;
    float v;
    std::uint32_t colour;
};

// The engine's one 2D renderer: every screen, widget and text is drawn through it into the render target
// selected on the graphics device. What callers set is only recorded as pending; the flush, which every
// drawing operation runs first, applies it and turns it into commands of the dynamic renderer, whose
// buffers reach the device when they run out of room, at Flush and at End.
class CRenderer2D
{
public:
    CRenderer2D();
    virtual ~CRenderer2D();
    CRenderer2D(const CRenderer2D&) = delete;
    CRenderer2D& operator=(const CRenderer2D&) = delete;

    virtual void Begin();
    virtual void End();
    virtual void SetSourceTexture(CResrcStaticTexture* texture);
    virtual void SetSourceImage(CResrcStaticImage* image);
    // Images and textures by their type; anything else selects no source.
    virtual void SetSource(CBaseResrc* resource);
    virtual CBaseResrc* Source() const;
    virtual std::uint32_t SetColor(std::uint32_t colour);
    virtual std::uint32_t Color() const;
    virtual CFloat SetZValue(CFloat z);
    virtual CFloat ZValue() const;
    virtual int SetClipMode(int mode);
    virtual int ClipMode() const;
    virtual int SetRenderMode(int mode);
    virtual int RenderMode() const;
    virtual int SetTextureFilter(int filter);
    virtual int TextureFilter() const;
    virtual void Flush();
    virtual void BlitRect(int x, int y, int width, int height, int sourceX, int sourceY, int sourceWidth,
                          int sourceHeight);
    virtual void Blit(int x, int y, int sourceX, int sourceY, int width, int height);
    virtual void BlitAll(int x, int y);
    virtual void DrawRect(int x, int y, int width, int height);
    virtual void DrawLines(const POINT* points, int count);
    virtual void DrawLineStrip(const POINT* points, int count);
    virtual void DrawTriangles(const STriangleVertex2D* vertices, const std::uint16_t* indices, int vertexCount,
                               int triangleCount);
    virtual void SetBitmapTextFont(CResrcBitmapFont* font);
    virtual CResrcBitmapFont* BitmapTextFont() const;
    // 0 left, 1 right (the text ends at x), 2 centred.
    virtual int SetTextAlign(int align);
    virtual int TextAlign() const;
    virtual void DrawBitmapText(int x, int y, const char* text);
    virtual int MeasureBitmapText(const char* text) const;
    // Either kind of font; the printer is chosen by its type at the flush.
    virtual void SetFont(CBaseResrc* font);
    virtual void SetBitmapFont(CResrcBitmapFont* font);
    virtual void SetTrueTypeFont(CResrcTrueTypeFontFace* face);
    virtual CBaseResrc* Font() const;
    virtual POINT SetTextPosition(int x, int y);
    virtual void GetTextPosition(int* x, int* y) const;
    virtual int MoveTextPosition(int dx, int dy);
    virtual void PrintW(const char16_t* text, int byteOrder, unsigned flags, RECT* bounds, int length);
    virtual void Print(const char* text, unsigned flags, RECT* bounds, int length);
    virtual void SetClipRect(const RECT& rect);
    virtual void SetClipRect(int left, int top, int right, int bottom);
    virtual RECT ClipRect() const;
    virtual int SetDepthMode(int mode);
    virtual int DepthMode() const;
    virtual void PrintMappedW(const char16_t* text, int byteOrder, const STextMapping& mapping, unsigned flags,
                              int length);
    virtual void PrintMapped(const char* text, const STextMapping& mapping, unsigned flags, int length);
    virtual void BlitRectF(float x, float y, float width, float height, float sourceX, float sourceY, float sourceWidth,
                           float sourceHeight);
    virtual int SetAlphaFunc(int function);
    virtual int AlphaFunc() const;
    virtual int SetAlphaRef(int reference);
    virtual int AlphaRef() const;
    // Rectangles of the back buffer, in its pixels, that something opaque drawn later in the frame covers
    // whole: the parts of quads drawn into the back buffer that lie inside them are not sent. None by default.
    virtual void SetCoveredRects(const std::vector<RECT>& rects);
    const std::vector<RECT>& CoveredRects() const { return m_covered; }

    bool InBlock() const { return m_inBlock; }
    // The command buffer, for those who look at what the renderer appended.
    const CDynamicRenderer& Commands() const { return m_buffer; }

private:
    enum ESourceKind
    {
        SOURCE_NONE,
        SOURCE_TILED,
        SOURCE_TEXTURE,
    };
    // Through which setter a resource came: the flush dispatches on that, not on its type.
    enum EVia
    {
        VIA_NONE,
        VIA_IMAGE,
        VIA_TEXTURE,
        VIA_BITMAP_FONT,
        VIA_TRUETYPE,
    };
    enum EPrinter
    {
        PRINTER_NONE,
        PRINTER_TRUETYPE,
        PRINTER_BITMAP,
    };
    enum : std::uint32_t
    {
        DIRTY_SOURCE = 0x2,
        DIRTY_BITMAP_TEXT_FONT = 0x4,
        DIRTY_FONT = 0x8,
        DIRTY_COLOUR = 0x10,
        DIRTY_Z = 0x20,
        DIRTY_CLIP_MODE = 0x40,
        DIRTY_RENDER_MODE = 0x80,
        DIRTY_FILTER = 0x100,
        DIRTY_CLIP_RECT = 0x200,
        DIRTY_ALIGN = 0x4000,
        DIRTY_DEPTH = 0x8000,
        DIRTY_ALPHA_FUNC = 0x10000,
        DIRTY_ALPHA_REF = 0x20000,
    };

    // The thirteen state items; the resources each hold one reference.
    struct SState
    {
        CBaseResrc* source = nullptr;
        EVia sourceVia = VIA_NONE;
        CResrcBitmapFont* bitmapTextFont = nullptr;
        CBaseResrc* font = nullptr;
        EVia fontVia = VIA_NONE;
        std::uint32_t colour = 0xFFFFFFFF;
        float z = 0.0f;
        int clipMode = 0;
        int renderMode = 1;
        int filter = 0;
        RECT clip{0, 0, 0, 0};
        int align = 0;
        int depth = 15;
        int alphaFunc = 1;
        int alphaRef = 255;
    };

    // The tile layout of a tiled-image source.
    struct STileLayout
    {
        int width = 0;
        int height = 0;
        int strips = 1;
        int across = 0;
        int down = 0;
        int count = 0;
        int foldRun = 256;
    };

    void Reset();
    void ApplyState();
    void ApplySource();
    void ApplyFont();
    void CheckInBlock(unsigned line) const;
    [[noreturn]] void Fail(unsigned id, unsigned line, const char* text = nullptr) const;
    void Assign(CBaseResrc*& slot, CBaseResrc* value);
    // Marks bit dirty while the pending state differs there from the applied one.
    void MarkDirty(std::uint32_t bit, bool differs);
    // A setter of the pending state inside a block: the value set, its bit marked, the value before it returned.
    template <typename T> T Exchange(T SState::*field, std::type_identity_t<T> value, std::uint32_t bit, unsigned line);
    // A getter of the pending state inside a block.
    template <typename T> T Pending(T SState::*field, unsigned line) const;
    // Runs apply while bit is dirty, and clears it.
    template <typename TApply> void ApplyIfDirty(std::uint32_t bit, TApply apply);
    void SetPendingSource(CBaseResrc* resource, EVia via);
    void SetPendingFont(CBaseResrc* font, EVia via);
    void SelectDestination();
    void ReleaseDestination();

    // Appending to the command buffer.
    void MakeRoom(unsigned vertexBytes, unsigned indexBytes, unsigned commandBytes);
    void Viewport(const RECT& rect);
    void ByteCommand(std::uint8_t opcode, std::uint8_t value);
    void WriteRecordIfDirty();
    void SetRecordResource(CBaseResrc* resource);
    void Vertex(float x, float y, std::uint32_t colour, float u, float v);
    void Quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, bool textured);
    // The parts of the quad outside the covered rectangles from `first` on.
    void QuadAround(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, bool textured,
                    std::size_t first);
    void SendQuad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, bool textured);
    void Lines(const POINT* points, int count, bool strip);
    void TrianglesUnindexed(const STriangleVertex2D* vertices, const std::uint16_t* indices, int triangleCount);

    bool Overlaps(int x, int y, int width, int height) const;
    void PartBlit(std::int64_t x16, std::int64_t y16, std::int64_t w16, std::int64_t h16, int sx, int sy, int sw,
                  int sh, std::int64_t xstep, std::int64_t ystep);
    void BlitScaled(int x, int y, int width, int height, std::int64_t x16, std::int64_t y16, std::int64_t w16,
                    std::int64_t h16, float u0, float v0, float u1, float v1, int sx, int sy, int sw, int sh);
    template <typename Printing> void PrintWith(Printing printing);

    CDXAutoPtrDirect3DSurface8 m_destination;
    D3DSURFACE_DESC m_destinationDesc{};
    CDynamicRenderer m_buffer;
    ESourceKind m_sourceKind = SOURCE_NONE;
    int m_sourceWidth = 0;
    int m_sourceHeight = 0;
    float m_inverseWidth = 0.0f;
    float m_inverseHeight = 0.0f;
    CResrcStaticImage* m_sourceImage = nullptr;
    STileLayout m_tiles;
    int m_boundTile = -1;
    SRenderStateRecord m_record{1, nullptr, 0, 1, 1, 255};
    bool m_recordDirty = false;
    RECT m_fullTarget{0, 0, 0, 0};
    EPrinter m_printer = PRINTER_NONE;
    CGanTypeTextPrinter m_trueTypePrinter;
    CBitmapTextPrinter m_bitmapPrinter;
    int m_penX = 0;
    int m_penY = 0;
    SState m_applied;
    SState m_pending;
    std::uint32_t m_dirty = 0;
    CBaseResrc* m_nullResource = nullptr;
    bool m_inBlock = false;
    std::vector<RECT> m_covered;
    // The block draws into the device's back buffer, not into a render target.
    bool m_toBackBuffer = false;
};
