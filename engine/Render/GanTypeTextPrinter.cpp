/*
 * Prints text by letting the font library's cursor place the glyphs and copying each from its
 * face's page textures through the 2D renderer. A print call first gives the text to the cursor,
 * then walks it: Begin, Next until it runs out, End. The plain walk blits rectangles and can
 * measure as well, while the mapped walk stretches the layout onto four coloured corners and draws
 * triangles. A face must be selected before printing, otherwise the walk throws. Both walks put
 * the renderer's former source back when they finish.
 */
#include "GanTypeTextPrinter.h"

#include "EngineState.h"
#include "ErrorId.h"
#include "FontFactory.h"
#include "GenericException.h"
#include "HeldSource.h"
#include "Renderer2D.h"
#include "ResrcDynamicTexture.h"
#include "ResrcManager.h"
#include "ResrcTrueTypeFontFace.h"
#include "TextCursor.h"

#include <algorithm>
#include <cmath>

namespace
{
const char* const kGanTypeTextPrinterSource = "Render\\GanTypeTextPrinter";
} // namespace

CGanTypeTextPrinter::CGanTypeTextPrinter()
{
    if (FontFactory* factory = EngineState().fontFactory)
        m_cursor = factory->CreateTextCursor();
}

CGanTypeTextPrinter::~CGanTypeTextPrinter()
{
    if (m_cursor)
        m_cursor->Delete();
    // Cleared so that SetFace does not touch the deleted cursor and just gives up the printer's
    // reference to the face.
    m_cursor = nullptr;
    SetFace(nullptr);
}

// The new face is counted before the old one is released, and the cursor changes to the new cache
// in between, so it does not point into a face that may just have gone.
void CGanTypeTextPrinter::SetFace(CResrcTrueTypeFontFace* face)
{
    if (face == m_face)
        return;
    // Made before anything changes: a face whose font cannot be read leaves the printer as it was.
    GlyphCache* cache = face ? face->Cache() : nullptr;
    CResrcManager* manager = CResrcManager::EngineManager();
    if (manager)
        manager->AddRef(face);
    CResrcTrueTypeFontFace* old = m_face;
    m_face = face;
    if (m_cursor)
        m_cursor->SetGlyphCache(cache);
    if (manager)
        manager->Release(old);
}

// The pen lives in one place: in the cursor if there is one, otherwise in the printer's own
// fields.
void CGanTypeTextPrinter::SetPosition(int x, int y)
{
    if (m_cursor)
    {
        m_cursor->SetPosition(x, y);
        return;
    }
    m_x = x;
    m_y = y;
}

// Either pointer may be null when the caller wants just one coordinate.
void CGanTypeTextPrinter::GetPosition(int* x, int* y) const
{
    if (m_cursor)
    {
        std::int32_t cx = 0, cy = 0;
        m_cursor->GetPosition(&cx, &cy);
        if (x)
            *x = cx;
        if (y)
            *y = cy;
        return;
    }
    if (x)
        *x = m_x;
    if (y)
        *y = m_y;
}

int CGanTypeTextPrinter::MovePosition(int dx, int dy)
{
    if (m_cursor)
        return m_cursor->MovePosition(dx, dy);
    m_x += dx;
    m_y += dy;
    return m_y;
}

// The exception is made on the heap and thrown by pointer, so whoever catches it for good has to
// delete it.
void ThrowNoFontSelected(const char* source, unsigned line)
{
    auto* e = new CGenericException(NGantrova::NULL_POINTER_USAGE, source, line);
    e->InfoStream() << "No TrueTypeFontFace seleced";
    throw e;
}

// Takes the caller's line so that the exception names the walk that failed rather than this check.
void CGanTypeTextPrinter::CheckFace(unsigned line) const
{
    // Without the font library there is no cursor, and no face could have been read either.
    if (!m_face || !m_cursor)
        ThrowNoFontSelected(kGanTypeTextPrinterSource, line);
}

// Measures and, when asked, draws in the same pass. Without a renderer the draw flag is dropped,
// which turns the walk into a pure measurement; MappedWalk relies on that.
void CGanTypeTextPrinter::Walk(CRenderer2D* renderer, unsigned flags, RECT* bounds)
{
    CheckFace(__LINE__);
    if (!renderer)
        flags &= ~kPrintDraw;
    const CHeldSource remembered(renderer ? renderer->Source() : nullptr);
    int x = 0, y = 0;
    // Read before Begin, so the bounds start from the pen's place before the walk.
    GetPosition(&x, &y);
    CTextBounds box(x, y);
    if (m_cursor->Begin(flags))
    {
        // Starting at -1 makes a first glyph on page 0 select its texture too. After that the
        // texture changes just with the page: pages 0, 0, 1 cost two selections.
        std::int32_t page = -1;
        NGanType::SGlyphPlacement glyph;
        while (m_cursor->Next(glyph))
        {
            const NGanType::SGlyphRect& to = glyph.destination;
            const NGanType::SGlyphRect& from = glyph.source;
            // Grown before the drawing checks, so glyphs without pixels, and walks that do not
            // draw, still count towards the bounds.
            box.Grow(to.left, to.top, to.right, to.bottom);
            if (!(flags & kPrintDraw))
                continue;
            if (glyph.page != page)
            {
                renderer->SetSourceTexture(m_face->PageTexture(glyph.page));
                page = glyph.page;
            }
            if (from.right > from.left && from.bottom > from.top)
                renderer->Blit(to.left, to.top, from.left, from.top, from.right - from.left, from.bottom - from.top);
        }
    }
    // A cursor without a cache began nothing and has no pen of the walk's start to go back to.
    if (m_face->Cache())
        m_cursor->End();
    box.WriteTo(bounds);
    if (renderer)
        renderer->SetSource(remembered.Get());
}

namespace
{
// Where a point of the plain layout goes when the area is stretched onto the four corners, and its colour.
class CMapping
{
public:
    // Keeps a pointer to the caller's corners, which must outlive this object; the area is copied.
    CMapping(const STextMapping& mapping, const RECT& area) : m_corners(mapping.corners), m_area(area) {}

    // Interpolates along the top edge (corners 0 to 1) and the bottom edge (3 to 2), then between
    // the two. In an area of 100 by 20 the point (50, 5) has fractions 0.5 and 0.25; on corners
    // spanning 200 by 40 from the origin it lands at (100, 10). An area without width or height
    // uses fraction 0 instead of dividing.
    STriangleVertex2D Map(float x, float y) const
    {
        const float width = static_cast<float>(m_area.right - m_area.left);
        const float height = static_cast<float>(m_area.bottom - m_area.top);
        const float f = width != 0.0f ? (x - static_cast<float>(m_area.left)) / width : 0.0f;
        const float v = height != 0.0f ? (y - static_cast<float>(m_area.top)) / height : 0.0f;
        const STextMapping::SCorner &c0 = m_corners[0], &c1 = m_corners[1], &c2 = m_corners[2], &c3 = m_corners[3];
        const float topX = c0.x + (c1.x - c0.x) * f, topY = c0.y + (c1.y - c0.y) * f;
        const float bottomX = c3.x + (c2.x - c3.x) * f, bottomY = c3.y + (c2.y - c3.y) * f;
        STriangleVertex2D out{};
        out.x = topX + (bottomX - topX) * v;
        out.y = topY + (bottomY - topY) * v;
        out.colour = 0;
        for (int shift = 24; shift >= 0; shift -= 8)
        {
            const auto channel = [&](std::uint32_t colour) { return static_cast<float>((colour >> shift) & 0xFF); };
            const float top = channel(c0.colour) + (channel(c1.colour) - channel(c0.colour)) * f;
            const float bottom = channel(c3.colour) + (channel(c2.colour) - channel(c3.colour)) * f;
            // A point outside the area has a fraction below 0 or above 1, so a channel can leave
            // its byte: from 0 to 255 at 1.5 gives 382.5, held to 255. Unclamped, it would spill
            // into the neighbouring channels.
            const long value = std::clamp(std::lround(top + (bottom - top) * v), 0L, 255L);
            out.colour |= static_cast<std::uint32_t>(value) << shift;
        }
        return out;
    }

private:
    const STextMapping::SCorner* m_corners;
    RECT m_area;
};
} // namespace

void CGanTypeTextPrinter::MappedWalk(CRenderer2D* renderer, const STextMapping& mapping, unsigned flags)
{
    // Comes before the early return, so a missing face is reported even when nothing would be
    // drawn.
    CheckFace(__LINE__);
    if (!(flags & kPrintDraw) || !renderer)
        return;
    RECT area{};
    if (mapping.source)
        area = *mapping.source;
    else
    {
        // Measured where the drawing walk starts: the measuring walk leaves the pen where it was.
        Walk(nullptr, flags & ~(kPrintDraw | kPrintKeepHorizontal | kPrintKeepVertical), &area);
    }
    const CMapping map(mapping, area);
    const CHeldSource remembered(renderer->Source());
    if (m_cursor->Begin(flags))
    {
        std::int32_t page = -1;
        float inverseWidth = 0.0f, inverseHeight = 0.0f;
        NGanType::SGlyphPlacement glyph;
        while (m_cursor->Next(glyph))
        {
            if (glyph.page != page)
            {
                CResrcDynamicTexture* texture = m_face->PageTexture(glyph.page);
                renderer->SetSourceTexture(texture);
                page = glyph.page;
                // Reset at each page change, so that a page without a usable texture does not take
                // over the scale of the previous one.
                inverseWidth = inverseHeight = 0.0f;
                if (texture)
                {
                    // A texture that reports no size yet is pinged so that its size can be read;
                    // if it still has none the coordinates stay 0.
                    if (texture->Width() == 0 || texture->Height() == 0)
                        texture->Ping();
                    if (texture->Width() != 0 && texture->Height() != 0)
                    {
                        inverseWidth = 1.0f / static_cast<float>(texture->Width());
                        inverseHeight = 1.0f / static_cast<float>(texture->Height());
                    }
                }
            }
            const NGanType::SGlyphRect& to = glyph.destination;
            const NGanType::SGlyphRect& from = glyph.source;
            if (from.right <= from.left || from.bottom <= from.top)
                continue;
            const auto fx = [](std::int32_t v) { return static_cast<float>(v); };
            STriangleVertex2D corners[4] = {map.Map(fx(to.left), fx(to.top)), map.Map(fx(to.right), fx(to.top)),
                                            map.Map(fx(to.right), fx(to.bottom)), map.Map(fx(to.left), fx(to.bottom))};
            // Turns texels into fractions of the page: texel 64 on a page 256 wide gives 0.25.
            const float u0 = fx(from.left) * inverseWidth, u1 = fx(from.right) * inverseWidth;
            const float v0 = fx(from.top) * inverseHeight, v1 = fx(from.bottom) * inverseHeight;
            corners[0].u = u0, corners[0].v = v0;
            corners[1].u = u1, corners[1].v = v0;
            corners[2].u = u1, corners[2].v = v1;
            corners[3].u = u0, corners[3].v = v1;
            // Two triangles sharing the diagonal from corner 0 to corner 2.
            static constexpr std::uint16_t kIndices[6] = {0, 1, 2, 2, 3, 0};
            renderer->DrawTriangles(corners, kIndices, 4, 2);
        }
    }
    // A cursor without a cache began nothing and has no pen of the walk's start to go back to.
    if (m_face->Cache())
        m_cursor->End();
    renderer->SetSource(remembered.Get());
}

void CGanTypeTextPrinter::PrintW(CRenderer2D* renderer, const char16_t* text, int byteOrder, unsigned flags,
                                 RECT* bounds, int length)
{
    // Without a cursor the text is dropped here and the walk throws in CheckFace; the other print
    // methods do the same.
    if (m_cursor)
        m_cursor->SetTextW(text, byteOrder, length);
    Walk(renderer, flags, bounds);
}

void CGanTypeTextPrinter::Print(CRenderer2D* renderer, const char* text, unsigned flags, RECT* bounds, int length)
{
    if (m_cursor)
        m_cursor->SetText(text, length);
    Walk(renderer, flags, bounds);
}

void CGanTypeTextPrinter::PrintMappedW(CRenderer2D* renderer, const char16_t* text, int byteOrder,
                                       const STextMapping& mapping, unsigned flags, int length)
{
    if (m_cursor)
        m_cursor->SetTextW(text, byteOrder, length);
    MappedWalk(renderer, mapping, flags);
}

void CGanTypeTextPrinter::PrintMapped(CRenderer2D* renderer, const char* text, const STextMapping& mapping,
                                      unsigned flags, int length)
{
    if (m_cursor)
        m_cursor->SetText(text, length);
    MappedWalk(renderer, mapping, flags);
}

// Does nothing; the pen, the face and the cursor's text stay as they are.
void CGanTypeTextPrinter::Reset() {}
