/*
 * Checks the scratch pad, a fixed block handed out and taken back like a stack in steps of 16
 * bytes, and the engine's plain and aligned heap functions. Pad tests follow Used and the offset
 * of each returned pointer, and make sure that a refused call leaves the pad as it was.
 */
#include "ErrorDataBase.h"
#include "GanMemory.h"
#include "GenericException.h"
#include "ScratchPad.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
// Distance in bytes from the start of the pad's block, which makes the expected positions
// independent of where the block lies.
std::uintptr_t Offset(const CScratchPad& pad, void* p)
{
    return reinterpret_cast<std::uintptr_t>(p) - reinterpret_cast<std::uintptr_t>(pad.Block());
}
} // namespace

TEST(ScratchPad, Rounding)
{
    const std::pair<unsigned, unsigned> cases[] = {{0, 0}, {1, 16}, {15, 16}, {16, 16}, {17, 32}, {40, 48}};
    for (auto [size, rounded] : cases)
    {
        CScratchPad pad(1);
        pad.Alloc(size);
        EXPECT_EQ(rounded, pad.Used()) << size;
        // Free takes the size that was asked for, not the rounded one, and returns the bytes
        // really released: 40 gives 48.
        EXPECT_EQ(rounded, pad.Free(size)) << size;
        EXPECT_EQ(0u, pad.Used());
    }
}

TEST(ScratchPad, LastInFirstOut)
{
    CScratchPad pad(512);
    EXPECT_EQ(524288u, pad.Capacity());
    EXPECT_EQ(0u, reinterpret_cast<std::uintptr_t>(pad.Block()) % 16);
    EXPECT_EQ(0u, Offset(pad, pad.Alloc(1)));
    EXPECT_EQ(16u, pad.Used());
    EXPECT_EQ(16u, Offset(pad, pad.Alloc(40)));
    EXPECT_EQ(64u, pad.Used());
    EXPECT_EQ(48u, pad.Free(40));
    EXPECT_EQ(16u, pad.Used());
    // A request for 0 bytes returns the current top and takes nothing, so the next allocation
    // would start at the same place.
    EXPECT_EQ(16u, Offset(pad, pad.Alloc(0)));
    EXPECT_EQ(16u, pad.Used());
}

// The pad checks its end: an allocation past the block throws the overflow error and changes nothing.
TEST(ScratchPad, OverflowThrowsInsteadOfPassingTheEnd)
{
    // Gives the thrown exception its texts, since the pad names no table of its own.
    CErrorDataBase table;
    CScratchPad pad(1);
    pad.Alloc(1000);
    // 1000 bytes round up to 1008 of 1024, leaving 16. 25 needs 32, and 0xFFFFFFFF would wrap
    // round to 0 if rounded up in 32 bits.
    const unsigned tooBig[] = {25, 1024, 0xFFFFFFFFu};
    for (unsigned size : tooBig)
    {
        try
        {
            pad.Alloc(size);
            ADD_FAILURE() << "no throw for " << size;
        }
        catch (CGenericException* e)
        {
            EXPECT_EQ(NGantrova::SCRATCHPAD_OVERFLOW, e->ErrorCode());
            EXPECT_STREQ("SCRATCHPAD_OVERFLOW", e->StrError());
            e->Delete();
        }
        EXPECT_EQ(1008u, pad.Used());
    }
    EXPECT_EQ(1008u, Offset(pad, pad.Alloc(16)));
    EXPECT_EQ(1024u, pad.Used());
}

TEST(ScratchPad, ReleasingMoreThanUsedThrows)
{
    CErrorDataBase table;
    CScratchPad pad(1);
    pad.Alloc(16);
    try
    {
        // 17 rounds up to 32, more than the 16 in use.
        pad.Free(17);
        FAIL() << "no throw";
    }
    catch (CGenericException* e)
    {
        EXPECT_EQ(NGantrova::SCRATCHPAD_OVERFLOW, e->ErrorCode());
        e->Delete();
    }
    EXPECT_EQ(16u, pad.Used());
}

TEST(GanMemory, AlignedBlocksAreAlignedAndUsable)
{
    // Blocks are kept until all sizes are done, so the allocator cannot return one well-placed
    // address again and again.
    std::vector<void*> blocks;
    for (unsigned size = 0; size < 100; ++size)
    {
        void* p = GanAlignedMalloc(size);
        ASSERT_NE(nullptr, p);
        EXPECT_EQ(0u, reinterpret_cast<std::uintptr_t>(p) % 16) << size;
        std::memset(p, 0xAB, size);
        blocks.push_back(p);
    }
    for (void* p : blocks)
        GanAlignedFree(p);
    GanAlignedFree(nullptr);

    void* plain = GanMalloc(64);
    ASSERT_NE(nullptr, plain);
    std::memset(plain, 1, 64);
    GanFree(plain);
}
