/*
 * Fills a panel with slices cut from texture pages, in three rows: 0 to 2 on top, 3 to 5 in the
 * middle, 6 to 8 at the bottom. Corners keep their part's size, while edges and centre stretch to
 * fill the rest. Load or the slice setters choose a page and part per slice, Layout turns these
 * and the panel's size into rectangles, and OnDraw draws them at the origin. Each slice holds its
 * own count on its page.
 */
#include "StretchBg.h"

#include "ByteReader.h"
#include "FixedField.h"
#include "LibraryGlobals.h"
#include "NamedObjectRegistry.h"
#include "RenderData.h"
#include "TexturePage.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

using namespace NK2dLib;

namespace
{
// In the record the part numbers follow 4 leading bytes and the block of fixed-size page names.
constexpr std::uint32_t kStretchBgPartsOffset = 4 + CStretchBg::kSliceCount * CStretchBg::kPageNameSize;

// Screen records and page files may hold any 32-bit size; the layout works in 64 bits and stores what fits.
std::int32_t Saturate(std::int64_t value)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

std::int64_t Extent(std::int32_t from, std::int32_t to)
{
    // The difference of two 32-bit edges can need 33 bits, so it is taken in 64; edges in reverse
    // order still give a positive extent.
    return std::llabs(std::int64_t{to} - from);
}

// The page registered under the name, registered and loaded when it is new, with one count for the caller.
CTexturePage* AcquireStretchBgPage(const std::string& name)
{
    if (!g_pNamedObjectRegistry)
        return nullptr;
    // A file registered as a font, an ini or a sound is refused as a page that does not load.
    return g_pNamedObjectRegistry->AcquireAs<CTexturePage>(name.c_str(), 0);
}
} // namespace

CStretchBg::CStretchBg(const std::string& name, CObject* parent, std::int32_t definitionId)
    : CDrawable(name, parent, definitionId)
{
}

CStretchBg::~CStretchBg()
{
    ClearSlices();
}

const std::string& CStretchBg::GetClassName() const
{
    static const std::string name = "CStretchBg";
    return name;
}

bool CStretchBg::Load(CChunkStream& stream)
{
    // The old slices go first, so a failed load leaves none of them behind.
    ClearSlices();
    if (!CDrawable::Load(stream))
        return false;
    std::uint8_t record[kRecordSize] = {};
    stream.Read(record, kRecordSize);
    CByteReader parts(record, kRecordSize);
    parts.Seek(kStretchBgPartsOffset);
    for (int slice = 0; slice < kSliceCount; ++slice)
    {
        const std::string name = FixedFieldText(record + 4 + slice * kPageNameSize, kPageNameSize);
        // Read even when the name is empty, so that the reader stays in step with the slice
        // number.
        const std::int32_t part = parts.I32();
        if (!name.empty())
            SetSliceByName(slice, name, part);
    }
    return true;
}

void CStretchBg::OnDraw(CDrawMessage& message)
{
    CRenderData* context = message.GetRenderData();
    if (!context)
        return;
    const CScreenPoint& origin = context->GetOrigin();
    for (const SSlice& slice : m_slices)
    {
        auto* page = static_cast<CTexturePage*>(slice.page.Get());
        const std::int32_t width = Saturate(std::int64_t{slice.rect.right} - slice.rect.left);
        const std::int32_t height = Saturate(std::int64_t{slice.rect.bottom} - slice.rect.top);
        // A slice squeezed to nothing stays away: stretching reads -1 as the part's own size.
        if (!page || slice.part < 0 || width <= 0 || height <= 0)
            continue;
        DrawTextureRect(page, slice.part, context->GetRenderer2D(), Saturate(std::int64_t{origin.x} + slice.rect.left),
                        Saturate(std::int64_t{origin.y} + slice.rect.top), width, height, 2);
    }
}

void CStretchBg::OnSize(CSizeMessage& message)
{
    // The size comes from the message; the slice setters take it from the drawable's rectangle
    // instead.
    Layout(message.GetWidth(), message.GetHeight());
}

void CStretchBg::SetSliceByName(int slice, const std::string& pageName, std::int32_t part)
{
    if (slice < 0 || slice >= kSliceCount)
        return;
    if (pageName.empty() || part < 0)
    {
        SSlice& cleared = m_slices[static_cast<std::size_t>(slice)];
        // The slice's rectangle is kept, so its size still counts when the neighbours are laid
        // out.
        cleared.page = CResourceRef();
        cleared.part = -1;
        Layout(Saturate(Extent(m_rect.left, m_rect.right)), Saturate(Extent(m_rect.top, m_rect.bottom)));
        return;
    }
    // This reference owns the count from the acquire and gives it back on return, also when
    // SetSlice throws; SetSlice takes a count of its own. A page that could not be had arrives as
    // null and leaves the slice undrawn.
    const CResourceRef page(AcquireStretchBgPage(pageName));
    SetSlice(slice, static_cast<CTexturePage*>(page.Get()), part);
}

void CStretchBg::SetSlice(int slice, CTexturePage* page, std::int32_t part)
{
    if (slice < 0 || slice >= kSliceCount)
        return;
    // A part the page lacks throws before the slice changes.
    if (page && part >= 0)
        page->GetPartRect(part);
    SSlice& target = m_slices[static_cast<std::size_t>(slice)];
    if (page != target.page.Get())
    {
        // The reference takes over a count without adding one, so it is added here first. Setting
        // the same page again skips this and leaves the counts alone.
        if (page && g_pNamedObjectRegistry)
            g_pNamedObjectRegistry->AddRef(page);
        target.page = CResourceRef(page);
    }
    target.part = part;
    // A part of another size moves the neighbours too, so the whole panel is laid out again.
    Layout(Saturate(Extent(m_rect.left, m_rect.right)), Saturate(Extent(m_rect.top, m_rect.bottom)));
}

void CStretchBg::ClearSlices()
{
    for (SSlice& slice : m_slices)
    {
        slice.page = CResourceRef();
        slice.part = -1;
    }
}

CTexturePage* CStretchBg::GetSlicePage(int slice) const
{
    // Takes an index from 0 to kSliceCount - 1.
    return static_cast<CTexturePage*>(m_slices[static_cast<std::size_t>(slice)].page.Get());
}

void CStretchBg::Layout(std::int32_t width, std::int32_t height)
{
    std::int64_t w[kSliceCount];
    std::int64_t h[kSliceCount];
    bool placed[kSliceCount];
    for (int s = 0; s < kSliceCount; ++s)
    {
        const SSlice& slice = m_slices[static_cast<std::size_t>(s)];
        auto* page = static_cast<CTexturePage*>(slice.page.Get());
        // A slice without a part keeps its rectangle, and that rectangle's size pushes the others.
        placed[s] = page && slice.part >= 0;
        // A placed slice is measured by its part, not by its stretched rectangle, so repeated
        // layouts do not build on each other.
        const CScreenRect& rect = placed[s] ? *page->GetPartRect(slice.part) : slice.rect;
        w[s] = Extent(rect.left, rect.right);
        h[s] = Extent(rect.top, rect.bottom);
    }
    const std::int64_t W = width;
    const std::int64_t H = height;
    const auto place =
        [&](int s, std::int64_t left, std::int64_t top, std::int64_t sliceWidth, std::int64_t sliceHeight)
    {
        if (!placed[s])
            return;
        // A panel smaller than its corners squeezes its edges and centre to nothing, never below.
        CScreenRect& rect = m_slices[static_cast<std::size_t>(s)].rect;
        rect.left = Saturate(left);
        rect.top = Saturate(top);
        rect.right = Saturate(left + std::max<std::int64_t>(sliceWidth, 0));
        rect.bottom = Saturate(top + std::max<std::int64_t>(sliceHeight, 0));
    };
    place(0, 0, 0, w[0], h[0]);
    // Right-hand slices are placed back from the panel's right edge: with a width of 200 and
    // corners 16 wide, slice 2 starts at 184 and the edge between them gets 200 - 16 - 16 = 168.
    place(2, W - w[2], 0, w[2], h[2]);
    place(1, w[0], 0, W - w[0] - w[2], h[1]);
    place(6, 0, H - h[6], w[6], h[6]);
    place(8, W - w[8], H - h[8], w[8], h[8]);
    // With unequal corners the centre takes the smaller inset and the larger span. At a width of
    // 200, with slice 6 being 20 wide and the other corners 16, it starts at 16 and is max(168,
    // 164) = 168 wide.
    place(4, std::min(w[0], w[6]), std::min(h[0], h[2]), std::max(W - w[0] - w[2], W - w[6] - w[8]),
          std::max(H - h[0] - h[6], H - h[2] - h[8]));
    // Each side edge fills the height between the corners above and below it, with its own part's
    // width.
    place(3, 0, h[0], w[3], H - h[0] - h[6]);
    place(5, W - w[5], h[2], w[5], H - h[2] - h[8]);
    place(7, w[6], H - h[7], W - w[6] - w[8], h[7]);
}
