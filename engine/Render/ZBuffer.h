#pragma once

#include "RectSet.h"
#include "Win32Types.h"

#include <cstdint>

// A software depth buffer in main memory with a coarse level of 8 × 8-pixel tiles. Entries are either
// 16-bit depths (0 nearest, 0xFFFF farthest) or 32-bit values: a generation base in the top byte plus the
// depth in 16.8 fixed point, so that a clear only lowers the generation on 127 of 128 frames. The arrays
// are rounded up to whole tiles; the margin beyond width and height is filled before tiles are summed.
class CZBuffer
{
public:
    enum
    {
        STATE_CLEARED = 1,
        STATE_DIRTY = 2,
        STATE_COARSE_CURRENT = 4
    };
    // Answers of TestRect.
    enum
    {
        TEST_OCCLUDED = 0,
        TEST_VISIBLE = 1,
        TEST_UNDECIDED = 2,
        TEST_BAD_FORMAT = 4,
        TEST_NO_TILES = 12,
        TEST_NOT_HIERARCHICAL = 20
    };

    CZBuffer();
    CZBuffer(const CZBuffer&) = delete;
    CZBuffer& operator=(const CZBuffer&) = delete;

    virtual void Create(int width, int height, int bytesPerPixel, int hierarchical);
    virtual void Clear();
    virtual int Width() const { return m_width; }
    virtual int Height() const { return m_height; }
    virtual int Pitch() const { return m_pitch; }
    virtual void CopyTo(void* destination, int destinationPitch, int destinationFormat);
    virtual void MarkDirty(const RECT& rect);
    virtual void MarkDirtyUnclipped(const RECT& rect);
    virtual void MarkAllDirty();
    virtual int TestRect(const RECT& rect, unsigned depth);
    virtual int TestRectUnclipped(const RECT& rect, unsigned depth);
    virtual int CountVisible(const RECT& rect, unsigned depth) const;
    virtual int CountVisibleUnclipped(const RECT& rect, unsigned depth) const;
    virtual std::uint32_t Generation() const { return m_generation; }
    virtual std::uint32_t FarValue() const { return m_farValue; }
    virtual void* Data() const { return m_data; }
    virtual int BytesPerPixel() const { return m_bytesPerPixel; }
    virtual void Release() { delete this; }
    virtual ~CZBuffer();

    int State() const { return m_state; }
    const void* CoarseLevel() const { return m_coarse; }
    int CoarsePitch() const { return m_coarsePitch; }
    int TileColumns() const { return (m_width + 7) >> 3; }
    int TileRows() const { return (m_height + 7) >> 3; }
    // Rows of the entry array, margin included.
    int ArrayRows() const { return (m_height + 7) & ~7; }
    CRectSet& DirtySet() { return m_dirty; }

protected:
    void UpdateCoarse();

private:
    void FillMargin(int tileX0, int tileY0, int tileX1, int tileY1);
    void SummariseTiles(int tileX0, int tileY0, int tileX1, int tileY1);
    int TestTiles(int tileX0, int tileY0, int tileX1, int tileY1, std::uint32_t value) const;
    std::uint32_t CompareValue(unsigned depth) const;
    int Count(int left, int top, int right, int bottom, unsigned depth) const;

    std::uint8_t* m_data = nullptr;
    int m_width = 0;
    int m_height = 0;
    int m_pitch = 0;
    int m_bytesPerPixel = 0;
    std::uint32_t m_farValue = 0;
    std::uint32_t m_generation = 0;
    std::uint8_t* m_coarse = nullptr;
    int m_coarsePitch = 0;
    int m_state = STATE_CLEARED;
    CRectSet m_dirty;
};
