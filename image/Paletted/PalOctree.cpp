/*
 * Turns a 32-bit picture into one index byte per pixel by growing a colour tree and cutting it
 * back as it grows. Quantise drives the work: a first pass feeds each pixel to AddColour, which
 * calls ReduceOne while the leaves exceed the limit; BuildPalette then numbers the leaves, and a
 * second pass asks LookupIndex for each pixel's number. The indices mean nothing until
 * BuildPalette has run, and colours added after it would leave them stale.
 */
#include "PalOctree.h"

#include "Bgra32Image.h"
#include "BgraPalette.h"
#include "ImageException.h"
#include "Pal8Image.h"

#include <cstring>

using namespace NVyr;

VYR_DEFINE_POOL(CPalNode)

namespace
{
// Picks a child, 0 to 7, from one bit of each channel, highest bit first. For 0xFF8000, level 0
// reads bits 1, 1, 0 and gives 6; level 1 reads 1, 0, 0 and gives 4. The level must stay within 0
// to 7, or the shift count turns negative.
int Octant(std::uint32_t colour, int level)
{
    const int s = 7 - level;
    const int red = (colour >> (16 + s)) & 1, green = (colour >> (8 + s)) & 1, blue = (colour >> s) & 1;
    return 4 * red + 2 * green + blue;
}
} // namespace

CPalNode::~CPalNode()
{
    for (CPalNode* child : children)
        delete child;
}

CPalOctree::CPalOctree(std::uint32_t maxColours) : m_maxColours(maxColours)
{
    // BuildPalette's local array holds 256 entries and an image index is one byte, so a higher
    // limit would fit neither.
    if (maxColours < 1 || maxColours > 256)
        ThrowImageError(kErrorInvalidParams);
}

CPalOctree::~CPalOctree()
{
    delete m_root;
}

void CPalOctree::AddColour(std::uint32_t colour)
{
    CPalNode** slot = &m_root;
    for (int level = 0;; ++level)
    {
        if (*slot == nullptr)
        {
            *slot = new CPalNode();
            // Eight levels use up the eight bits of each channel, so a node at depth 8 stands for
            // one exact colour. Shallower nodes go to the head of their level's list, from which
            // ReduceOne picks.
            if (level == 8)
            {
                (*slot)->isLeaf = 1;
                ++m_leafCount;
            }
            else
            {
                (*slot)->nextReducible = m_reducible[level];
                m_reducible[level] = *slot;
            }
        }
        CPalNode* node = *slot;
        // A folded node ends the descent early: later colours below it join its sums instead of
        // growing new children.
        if (node->isLeaf)
        {
            ++node->pixelCount;
            node->sumRed += (colour >> 16) & 255;
            node->sumGreen += (colour >> 8) & 255;
            node->sumBlue += colour & 255;
            break;
        }
        slot = &node->children[Octant(colour, level)];
    }
    // Folding a node with a single child leaves the leaf count as it was, so one call may not be
    // enough.
    while (m_leafCount > m_maxColours)
        ReduceOne();
}

void CPalOctree::ReduceOne()
{
    // In the deepest non-empty list, a node's children are all leaves, since an inner child would
    // be listed one level further down. Adding up the direct children is therefore enough.
    int level = 7;
    while (level > 0 && m_reducible[level] == nullptr)
        --level;
    CPalNode* node = m_reducible[level];
    if (node == nullptr)
        return;
    // The node leaves the list for good; folding it a second time would overwrite its sums with
    // zeros.
    m_reducible[level] = node->nextReducible;
    std::uint64_t red = 0, green = 0, blue = 0;
    std::uint32_t removed = 0;
    for (CPalNode*& child : node->children)
        if (child != nullptr)
        {
            node->pixelCount += child->pixelCount;
            red += child->sumRed, green += child->sumGreen, blue += child->sumBlue;
            delete child;
            child = nullptr;
            ++removed;
        }
    node->sumRed = red, node->sumGreen = green, node->sumBlue = blue;
    node->isLeaf = 1;
    // With 257 leaves, folding a node with three children gives 257 - 3 + 1 = 255.
    m_leafCount = m_leafCount - removed + 1;
}

void CPalOctree::BuildPalette(CBgraPalette& palette)
{
    std::uint8_t entries[256 * 4];
    std::uint32_t n = 0;
    auto walk = [&](auto& self, CPalNode* node) -> void
    {
        if (node->isLeaf)
        {
            node->paletteIndex = n;
            std::uint8_t* entry = entries + std::size_t(n) * 4;
            // The averages round down: two pixels with red 10 and 13 give 23 / 2 = 11.
            const std::uint64_t count = node->pixelCount != 0 ? node->pixelCount : 1;
            entry[0] = std::uint8_t(node->sumBlue / count);
            entry[1] = std::uint8_t(node->sumGreen / count);
            entry[2] = std::uint8_t(node->sumRed / count);
            entry[3] = 255;
            ++n;
            return;
        }
        for (CPalNode* child : node->children)
            if (child != nullptr)
                self(self, child);
    };
    if (m_leafCount > 0 && m_root != nullptr)
        walk(walk, m_root);
    for (std::uint32_t i = n; i < m_maxColours; ++i)
        std::memset(entries + std::size_t(i) * 4, 255, 4);
    const std::uint32_t count = n > m_maxColours ? n : m_maxColours;
    palette.SetEntries(CRef<CBuffer>::Adopt(new CDynamicBuffer(entries, count * 4)).Get());
}

std::uint32_t CPalOctree::LookupIndex(std::uint32_t colour) const
{
    // A colour that was added ends at a leaf even after folding. Any other colour may reach a
    // missing child and then gets the inner node's index, which BuildPalette leaves at 0.
    const CPalNode* node = m_root;
    if (node == nullptr)
        return 0;
    for (int level = 0; !node->isLeaf; ++level)
    {
        const CPalNode* child = level < 8 ? node->children[Octant(colour, level)] : nullptr;
        if (child == nullptr)
            return node->paletteIndex;
        node = child;
    }
    return node->paletteIndex;
}

CPal8Image* CPalOctree::Quantise(const CBgra32Image& source)
{
    const std::uint32_t w = source.Width(), h = source.Height();
    CRef<CBgraPalette> palette(new CBgraPalette());
    auto image = CRef<CPal8Image>::Adopt(CPal8Image::Create(w, h, palette.Get()));
    CPalOctree tree(256);
    const std::uint8_t* data = source.Data();
    if (data == nullptr && w != 0 && h != 0)
        ThrowImageError(kErrorNullPointer);
    auto colourAt = [](const std::uint8_t* p)
    { return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24; };
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x)
            tree.AddColour(colourAt(data + std::size_t(y) * source.Pitch() + std::size_t(x) * 4));
    CBgraPalette built;
    tree.BuildPalette(built);
    image->SetPalette(&built);
    // The first pass only gathers colours and can read rows as stored; here each source row must
    // match the output row, whatever the source's direction.
    const SRowWalk rows = source.RowsFor(image->BottomUp());
    std::uint8_t* out = image->WritableData();
    for (std::uint32_t y = 0; y < h; ++y)
    {
        const std::uint8_t* row = rows.Row(y);
        for (std::uint32_t x = 0; x < w; ++x)
            out[std::size_t(y) * image->Pitch() + x] =
                std::uint8_t(tree.LookupIndex(colourAt(row + std::size_t(x) * 4)));
    }
    return image.Detach();
}
