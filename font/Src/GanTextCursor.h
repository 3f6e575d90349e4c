#pragma once

#include "TextCursor.h"

#include <cstdint>

namespace NGanType
{
class CGanGlyphCache;

// Lays a text out over a glyph cache with a pen in 26.6 fixed point, applying pair kerning when the cache's
// size asks for it.
class CGanTextCursor final : public TextCursor
{
public:
    void Delete() override;
    int Reset() override;
    void SetTextW(const char16_t* text, std::int32_t byteOrder, std::int32_t length) override;
    void SetText(const char* text, std::int32_t length) override;
    SPen SetPosition(std::int32_t x, std::int32_t y) override;
    std::int32_t GetPosition(std::int32_t* x, std::int32_t* y) const override;
    std::int32_t MovePosition(std::int32_t dx, std::int32_t dy) override;
    void SetGlyphCache(GlyphCache* cache) override;
    bool Begin(std::uint32_t flags) override;
    bool Next(SGlyphPlacement& placement) override;
    void End() override;

    // The pen in 26.6.
    SPen Pen() const { return {m_penX, m_penY}; }

private:
    ~CGanTextCursor() override = default;

    // Moves on to the next character to lay out, handling line breaks on the way; 0 when the text is over.
    void ReadNext();

    CGanGlyphCache* m_cache = nullptr;
    std::int32_t m_penX = 0;
    std::int32_t m_penY = 0;
    const unsigned char* m_text = nullptr;
    std::int32_t m_encoding = 0; // 0 8-bit, 1 16-bit little-endian, 2 16-bit big-endian
    std::int32_t m_length = 0;
    std::int32_t m_index = 0;
    std::uint16_t m_current = 0;
    std::uint32_t m_flags = 0;
    std::int32_t m_savedX = 0;
    std::int32_t m_savedY = 0;
};
} // namespace NGanType
