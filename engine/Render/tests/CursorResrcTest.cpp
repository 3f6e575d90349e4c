/*
 * Checks a cursor resource through load, suspend and rebuild, and then the device cursor that
 * refers to it. Both tests write a gradient picture to a file and fetch it through the resource
 * manager. Memory figures, pixels and reference counts show who holds the surface at each step.
 */
#include "ImageFixture.h"
#include "ResrcButtler.h"
#include "ResrcCursor.h"

namespace
{
using CursorResrcTest = ImageTest;

// Rows are Pitch bytes apart, which may be more than four bytes per pixel times the width.
std::uint32_t SurfacePixel(IDirect3DSurface8* surface, unsigned x, unsigned y)
{
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(D3D_OK, surface->LockRect(&locked, nullptr, D3DLOCK_READONLY));
    std::uint32_t pixel = 0;
    std::memcpy(&pixel, static_cast<const std::uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, 4);
    surface->UnlockRect();
    return pixel;
}

TEST_F(CursorResrcTest, ASuspendedCursorRebuildsTheSameSurface)
{
    const std::string path = WriteVyr("arrow.vyr", Picture(32, 32, Gradient).Get());
    auto* cursor =
        static_cast<CResrcCursor*>(m_manager->GetResource(path.c_str(), CResrcCursor::kTypeId, nullptr, false));
    // Loading alone creates no surface; the first Ping does.
    EXPECT_TRUE(cursor->IsSuspended());
    EXPECT_EQ(0u, cursor->MemorySize());
    cursor->Ping();
    ASSERT_FALSE(cursor->Surface().IsEmpty());
    EXPECT_EQ(32u * 32u * 4u, cursor->MemorySize());
    EXPECT_EQ(Gradient(5, 9), SurfacePixel(cursor->Surface(), 5, 9));
    cursor->Suspend();
    EXPECT_TRUE(cursor->Surface().IsEmpty());
    EXPECT_EQ(0u, cursor->MemorySize());
    cursor->Suspend(); // already suspended: nothing changes
    EXPECT_TRUE(cursor->IsSuspended());
    // Zero after two suspends shows that the second did not take the memory off the manager's
    // total again.
    EXPECT_EQ(0u, m_manager->MemTypeInfo(0)->inUse);
    cursor->Ping();
    EXPECT_EQ(Gradient(5, 9), SurfacePixel(cursor->Surface(), 5, 9));
    EXPECT_EQ(0xFFFFu, cursor->Value0());
    m_manager->Release(cursor);
}

TEST_F(CursorResrcTest, TheDeviceCursorIsSetUntilAReset)
{
    const std::string path = WriteVyr("hand.vyr", Picture(16, 16, Gradient).Get());
    {
        CResrcButtler<CResrcCursor, CResrcCursor::kTypeId, 0> handle(path.c_str());
        CCursor* cursor = m_graphics->CursorInterface();
        cursor->SetCursor(2, 3, handle);
        ASSERT_EQ(1u, Device().cursorImages.size());
        EXPECT_EQ(handle->Surface().Get(), Device().cursorImages[0]);
        EXPECT_EQ(handle.Get(), cursor->Current());
        // One reference is the handle's and one the device cursor's; the reset gives the second
        // back.
        EXPECT_EQ(2u, handle->RefCount());
        cursor->SetCursor(2, 3, handle); // the same one again: the device is not called
        EXPECT_EQ(1u, Device().cursorImages.size());
        ASSERT_FALSE(Catch([&] { m_graphics->Reset(Windowed()); }).thrown);
        EXPECT_EQ(nullptr, cursor->Current());
        EXPECT_EQ(1u, handle->RefCount());
        cursor->SetCursor(0, 0, handle);
        EXPECT_EQ(2u, Device().cursorImages.size());
        // Gives up the device cursor's reference, so the end of the handle's scope drops the last
        // one and the manager unloads the file.
        cursor->ReleaseCursor();
    }
    EXPECT_FALSE(m_manager->IsLoaded(path.c_str()));
}
} // namespace
