#pragma once

#include <cstdint>

// The records that pass between the font library and its callers.
namespace NGanType
{
// Selects one rendering of a face.
struct SGlyphSize
{
    std::int32_t width = 0; // pixels
    std::int32_t height = 0;
    std::uint32_t flags = 0;
};

// Bits of SGlyphSize::flags.
constexpr std::uint32_t kSizeKerning = 0x0001;     // apply pair kerning between glyphs
constexpr std::uint32_t kSizeAntiAliased = 0x0002; // grey levels; otherwise monochrome
constexpr std::uint32_t kSizeGap = 0x0004;         // one free pixel right of and below every glyph box
constexpr std::uint32_t kSizeNoHinting = 0x0200;
constexpr std::uint32_t kSizeForceAutoHint = 0x2000;

// A writable pixel buffer of a glyph page, handed out by CCharsetBitmap::Lock.
struct SGlyphTarget
{
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t pitch = 0; // bytes from one row to the next
    void* pixels = nullptr;
    std::int32_t format = 0; // kTarget*
};

constexpr std::int32_t kTargetCoverage = 1;  // one byte a pixel
constexpr std::int32_t kTargetArgbClear = 2; // 32-bit ARGB, empty pixels 0x00000000
constexpr std::int32_t kTargetArgbWhite = 4; // 32-bit ARGB, empty pixels 0x00FFFFFF (the engine's pages)

struct SGlyphRect
{
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    bool operator==(const SGlyphRect&) const = default;
};

// Where one laid-out glyph is on its page and where it goes on the screen.
struct SGlyphPlacement
{
    std::int32_t page = 0;
    SGlyphRect source;
    SGlyphRect destination; // pixels
};

// A pen position in 26.6 fixed point.
struct SPen
{
    std::int32_t x = 0;
    std::int32_t y = 0;
};

// A glyph as the cache keeps it; only the library looks inside.
struct SGlyphNode;
} // namespace NGanType
