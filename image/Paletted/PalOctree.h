#pragma once

#include "Pooled.h"

#include <cstdint>

class CBgraPalette;
class CBgra32Image;
class CPal8Image;

// A node of the colour tree; nodes come from their own pool, as one picture can make tens of thousands.
class CPalNode
{
    VYR_POOLED
public:
    CPalNode() = default;
    // Destroys the children first.
    virtual ~CPalNode();
    CPalNode(const CPalNode&) = delete;
    CPalNode& operator=(const CPalNode&) = delete;

    std::uint32_t isLeaf = 0;
    // 64-bit sums, so that no number of pixels in one leaf wraps its average.
    std::uint64_t pixelCount = 0;
    std::uint64_t sumRed = 0, sumGreen = 0, sumBlue = 0;
    std::uint32_t paletteIndex = 0;
    CPalNode* children[8] = {};
    CPalNode* nextReducible = nullptr;
};

// Reduces the colours of a picture to at most maxColours with an eight-level octree: every pixel goes in, the
// deepest most recently made inner node is folded whenever there are too many leaves, the leaves' averages
// become the palette. Use: every AddColour, one BuildPalette, then LookupIndex.
class CPalOctree
{
public:
    explicit CPalOctree(std::uint32_t maxColours);
    virtual ~CPalOctree();
    CPalOctree(const CPalOctree&) = delete;
    CPalOctree& operator=(const CPalOctree&) = delete;

    // A colour as the 32-bit image stores it: blue in bits 0-7, green 8-15, red 16-23; alpha is ignored.
    void AddColour(std::uint32_t colour);
    // Gives the palette new entries: the leaves' colours, opaque, then opaque white up to maxColours.
    void BuildPalette(CBgraPalette& palette);
    std::uint32_t LookupIndex(std::uint32_t colour) const;

    std::uint32_t LeafCount() const { return m_leafCount; }

    // The palettised image of a 32-bit picture (counted): 256 colours, top-down, rows of the width rounded up
    // to 8.
    static CPal8Image* Quantise(const CBgra32Image& source);

private:
    void ReduceOne();

    CPalNode* m_root = nullptr;
    std::uint32_t m_leafCount = 0;
    std::uint32_t m_maxColours;
    CPalNode* m_reducible[9] = {};
};
