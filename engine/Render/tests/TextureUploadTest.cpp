/*
 * Tests the path from an image to the pixels of a Direct3D texture: the size count, creation with
 * eviction, scaling onto a level, and locking. CreateTextureEvicting takes the level count, format
 * and size by reference, and its last argument names the memory type to evict from, or -1 for
 * none. UploadTextureLevel then fills one level, which TexturePixel reads back for comparison with
 * Gradient. Failures are provoked through a lock held on purpose and through the device's
 * outOfVideoMemory counter.
 */
#include "TextureUpload.h"
#include "HRException.h"
#include "ImageFixture.h"
#include "ResrcRenderTarget.h"

namespace
{
using TextureUploadTest = ImageTest;

TEST(TextureByteSize, CountsLevelZeroAndTheManagedCopy)
{
    // The size is width × height × bytes a pixel, doubled for D3DPOOL_MANAGED alone. DXT1 takes
    // half a byte a pixel and DXT3 a whole one: 64 × 64 × 1 × 2 = 8192. The system memory case is
    // not doubled: 3 × 5 × 4 = 60.
    const struct
    {
        D3DPOOL pool;
        D3DFORMAT format;
        unsigned width, height, bytes;
    } cases[] = {
        {D3DPOOL_MANAGED, D3DFMT_DXT1, 16, 16, 256},          // 16 × 16 / 2, twice
        {D3DPOOL_DEFAULT, D3DFMT_A8R8G8B8, 256, 256, 262144}, // 4 bytes a pixel
        {D3DPOOL_MANAGED, D3DFMT_P8, 32, 16, 1024},           {D3DPOOL_MANAGED, D3DFMT_DXT3, 64, 64, 8192},
        {D3DPOOL_MANAGED, D3DFMT_R5G6B5, 10, 10, 400},        {D3DPOOL_SYSTEMMEM, D3DFMT_X8R8G8B8, 3, 5, 60},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.bytes, TextureByteSize(c.pool, c.format, c.width, c.height)) << c.format;
}

TEST_F(TextureUploadTest, AnImageOfAnotherSizeIsScaledOntoTheLevel)
{
    // Neither size is a multiple of the other, so the scaling has to work with a fractional step.
    UINT levels = 1;
    D3DFORMAT format = D3DFMT_A8R8G8B8;
    unsigned size = 0;
    CDXAutoPtrDirect3DTexture8 texture = CreateTextureEvicting(96, 96, levels, D3DPOOL_MANAGED, format, size, -1);
    EXPECT_EQ(96u * 96u * 4u * 2u, size);
    auto image = Picture(64, 64, Gradient);
    // For example, pixel (10, 20) takes (7, 13): 10 × 43690 + 32768 = 469668, which is 7 after the
    // shift, and 20 × 43690 + 32768 = 906568 gives 13.
    UploadTextureLevel(texture, image.Get(), 0);
    // Nearest scaling by 2/3: step 43690, sample (i × 43690 + 32768) >> 16.
    for (auto [x, y] : {std::pair{0u, 0u}, {10u, 20u}, {11u, 21u}, {95u, 95u}})
        EXPECT_EQ(Gradient((x * 43690 + 32768) >> 16, (y * 43690 + 32768) >> 16), TexturePixel(texture, 0, x, y))
            << x << "," << y;
}

// Twice and four times over: 64 × 64 and 32 × 32 into 128 × 128. Pixel i takes (i × step + 32768) >> 16, the
// last ones, past the image's edge, its last pixel.
TEST_F(TextureUploadTest, ExactEnlargementsAreScaledOntoTheLevel)
{
    for (unsigned side : {64u, 32u})
    {
        UINT levels = 1;
        D3DFORMAT format = D3DFMT_A8R8G8B8;
        unsigned size = 0;
        CDXAutoPtrDirect3DTexture8 texture = CreateTextureEvicting(128, 128, levels, D3DPOOL_MANAGED, format, size, -1);
        auto image = Picture(side, side, Gradient);
        // Asserted apart from the pixels, since the unclamped formula points past the image here
        // and the upload must neither fail nor read there.
        ASSERT_FALSE(Catch([&] { UploadTextureLevel(texture, image.Get(), 0); }).thrown) << side;
        // The step is in 16.16 fixed point: 32768, half a pixel, for side 64 and 16384 for side
        // 32.
        const unsigned step = side * 65536 / 128;
        // With side 64, pixel 127 gives (127 × 32768 + 32768) >> 16 = 64, one past the last, and
        // is held at 63. With side 32, pixels 126 and 127 both give 32 and are held at 31.
        const auto source = [&](unsigned i) { return std::min(side - 1, (i * step + 32768) >> 16); };
        for (auto [x, y] : {std::pair{0u, 0u}, {1u, 2u}, {77u, 40u}, {126u, 127u}, {127u, 127u}})
            EXPECT_EQ(Gradient(source(x), source(y)), TexturePixel(texture, 0, x, y)) << side << ": " << x << "," << y;
    }
}

TEST_F(TextureUploadTest, LevelsTheTextureDoesNotHaveAreSkipped)
{
    UINT levels = 2;
    D3DFORMAT format = D3DFMT_A8R8G8B8;
    unsigned size = 0;
    CDXAutoPtrDirect3DTexture8 texture = CreateTextureEvicting(64, 64, levels, D3DPOOL_MANAGED, format, size, -1);
    // The number of levels comes back from the creation. The rest of the test needs level 1 to
    // exist and level 5 not to.
    ASSERT_EQ(2u, levels);
    auto image = Picture(32, 32, Gradient);
    EXPECT_FALSE(Catch([&] { UploadTextureLevel(texture, image.Get(), 5); }).thrown);
    // Level 1 of a 64 × 64 texture is 32 × 32, the size of the image, so pixels arrive unscaled.
    UploadTextureLevel(texture, image.Get(), 1);
    EXPECT_EQ(Gradient(31, 30), TexturePixel(texture, 1, 31, 30));
}

TEST_F(TextureUploadTest, ADefaultPoolLevelReadsBackTheImage)
{
    UINT levels = 1;
    D3DFORMAT format = D3DFMT_A8R8G8B8;
    unsigned size = 0;
    // Direct3D 8 does not let an ordinary default-pool texture be locked, so neither the upload
    // nor the read can go straight to it.
    CDXAutoPtrDirect3DTexture8 texture = CreateTextureEvicting(32, 16, levels, D3DPOOL_DEFAULT, format, size, -1);
    auto image = Picture(32, 16, Gradient);
    UploadTextureLevel(texture, image.Get(), 0);
    for (unsigned y = 0; y < 16; y += 5)
        for (unsigned x = 0; x < 32; x += 7)
            EXPECT_EQ(Gradient(x, y), TexturePixel(texture, 0, x, y));
    // Reading goes through the same copy: a lock of a default-pool level sees the pixels too.
    CTextureLevelLock lock;
    lock.Open(texture, 0);
    // The locked bits start at the rectangle's corner (4, 3). One pitch down and 4 bytes on is the
    // pixel (5, 4).
    RECT rect{4, 3, 8, 5};
    const D3DLOCKED_RECT bits = lock.LockRect(&rect);
    std::uint32_t pixel = 0;
    std::memcpy(&pixel, static_cast<const std::uint8_t*>(bits.pBits) + bits.Pitch + 4, 4);
    EXPECT_EQ(Gradient(5, 4), pixel);
    lock.Unlock(false);
}

TEST_F(TextureUploadTest, ACopyIntoAnEmptyRectangleChangesNothing)
{
    UINT levels = 1;
    D3DFORMAT format = D3DFMT_A8R8G8B8;
    unsigned size = 0;
    CDXAutoPtrDirect3DTexture8 texture = CreateTextureEvicting(16, 16, levels, D3DPOOL_MANAGED, format, size, -1);
    UploadTextureLevel(texture, Picture(16, 16, Gradient).Get(), 0);
    auto white = Picture(8, 8, [](unsigned, unsigned) { return 0xFFFFFFFFu; });
    // The first rectangle has no width and the second no height, so each side is tried as zero by
    // itself.
    CopyImageToTexture(RECT{4, 4, 4, 12}, 16, 16, texture, nullptr, white.Get());
    CopyImageToTexture(RECT{4, 4, 12, 4}, 16, 16, texture, nullptr, white.Get());
    for (unsigned y = 0; y < 16; ++y)
        for (unsigned x = 0; x < 16; ++x)
            ASSERT_EQ(Gradient(x, y), TexturePixel(texture, 0, x, y));
    // The same copy with a real rectangle is scaled into it, and nothing beside it changes.
    CopyImageToTexture(RECT{4, 4, 6, 12}, 16, 16, texture, nullptr, white.Get());
    // The rectangle covers columns 4 and 5 and rows 4 to 11. (5, 11) is its last pixel, while (6,
    // 11) and (5, 12) are the nearest neighbours outside.
    EXPECT_EQ(0xFFFFFFFFu, TexturePixel(texture, 0, 5, 11));
    EXPECT_EQ(Gradient(6, 11), TexturePixel(texture, 0, 6, 11));
    EXPECT_EQ(Gradient(5, 12), TexturePixel(texture, 0, 5, 12));
}

TEST_F(TextureUploadTest, ALockFailureListsTheRectangleAskedFor)
{
    UINT levels = 1;
    D3DFORMAT format = D3DFMT_A8R8G8B8;
    unsigned size = 0;
    CDXAutoPtrDirect3DTexture8 texture = CreateTextureEvicting(32, 16, levels, D3DPOOL_MANAGED, format, size, -1);
    D3DLOCKED_RECT held{};
    ASSERT_EQ(D3D_OK, texture->LockRect(0, &held, nullptr, 0)); // a second lock of the level is refused
    const RECT part{1, 2, 5, 6};
    // With no rectangle the message has to list the whole level, 0, 0, 32, 16, instead of reading
    // through the null pointer.
    for (const RECT* rect : {static_cast<const RECT*>(nullptr), &part})
    {
        CTextureLevelLock lock;
        lock.Open(texture, 0);
        bool thrown = false;
        // The exception is thrown as a pointer, so the handler has to free it with Delete once its
        // text has been copied.
        try
        {
            lock.LockRect(rect);
        }
        catch (CHRException* e)
        {
            thrown = true;
            EXPECT_EQ(D3DERR_INVALIDCALL, e->HResult());
            const std::string expected = rect ? "Lock Left: 1\nLock Top: 2\nLock Right: 5\nLock Bottom: 6\n"
                                              : "Lock Left: 0\nLock Top: 0\nLock Right: 32\nLock Bottom: 16\n";
            const std::string info = e->InfoStream().str();
            // Format 21 is D3DFMT_A8R8G8B8 and pool 1 is D3DPOOL_MANAGED, as asked for above. The
            // text is matched in three pieces, which leaves open what stands between them.
            EXPECT_EQ(0u, info.find("Error Locking Texture\nFormat: 21\nType: 1\n")) << info;
            EXPECT_NE(std::string::npos, info.find("Pool: 1\n")) << info;
            EXPECT_NE(std::string::npos, info.find("Width: 32\nHeight: 16\n" + expected)) << info;
            e->Delete();
        }
        EXPECT_TRUE(thrown);
    }
    // Gives back the lock held since the start, which made both attempts fail.
    texture->UnlockRect(0);
}

TEST_F(TextureUploadTest, OutOfVideoMemoryEvictsAndTriesAgainWhileThatFreesSomething)
{
    // The target is there to be evicted: it is resident and belongs to memory type 0, the one
    // passed to the creations below.
    SRenderTargetParams params{32, 32, D3DFMT_A8R8G8B8, 0};
    auto* target =
        static_cast<CResrcRenderTarget*>(m_manager->GetResource("Victim", CResrcRenderTarget::kTypeId, &params, false));
    target->Ping();
    ASSERT_FALSE(target->IsSuspended());
    UINT levels = 1;
    D3DFORMAT format = D3DFMT_A8R8G8B8;
    unsigned size = 0;

    // The counter is the number of creations that will fail. With 1, the first try fails, the
    // target is suspended and the second try succeeds, hence two creations.
    Device().outOfVideoMemory = 1;
    int before = Device().textureCreations;
    CDXAutoPtrDirect3DTexture8 made = CreateTextureEvicting(16, 16, levels, D3DPOOL_MANAGED, format, size, 0);
    EXPECT_FALSE(made.IsEmpty());
    EXPECT_EQ(before + 2, Device().textureCreations);
    EXPECT_TRUE(target->IsSuspended()) << "the resident target made room";

    // Nothing left to suspend: the error comes through after one more try.
    target->Ping();
    // More failures than tries: the first one evicts the target, the second finds nothing to evict
    // and throws, so again two creations are counted.
    Device().outOfVideoMemory = 5;
    before = Device().textureCreations;
    SCaught caught = Catch([&] { CreateTextureEvicting(16, 16, levels, D3DPOOL_MANAGED, format, size, 0); });
    EXPECT_TRUE(caught.thrown);
    EXPECT_EQ(before + 2, Device().textureCreations);

    // Without a memory type nothing is evicted.
    Device().outOfVideoMemory = 0;
    // The target was evicted above and needs a creation of its own to come back, so the failures
    // left over had to be cleared first.
    target->Ping();
    Device().outOfVideoMemory = 1;
    EXPECT_TRUE(Catch([&] { CreateTextureEvicting(16, 16, levels, D3DPOOL_MANAGED, format, size, -1); }).thrown);
    EXPECT_FALSE(target->IsSuspended());
    Device().outOfVideoMemory = 0;
    m_manager->Release(target);
}
} // namespace
