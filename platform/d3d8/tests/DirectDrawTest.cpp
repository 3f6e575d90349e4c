/*
 * Drives the DirectDraw interfaces as a DXT encoder and checks the blocks that come out. SEncoder
 * wraps a picture in a source surface, blits it onto a DXT surface and copies the locked blocks;
 * the tests then decode them with the two small decoders here or compare them byte for byte with
 * squish. Other tests cover the size for partial blocks and the requests that must be refused.
 * Pictures go in as BGRA, while the colour decoder gives RGBA.
 */
#include "D3D8Log.h"
#include "D3D8Types.h"
#include "ddraw.h"

#include <gtest/gtest.h>
#include <squish.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
// Published DXT colour-block decoding: two 5:6:5 endpoints, four (or three and transparent) colours.
void DecodeColourBlock(const std::uint8_t* block, bool dxt1, std::uint8_t out[16][4])
{
    // Endpoints are stored low byte first.
    const unsigned c0 = block[0] | (block[1] << 8);
    const unsigned c1 = block[2] | (block[3] << 8);
    int colours[4][4];
    auto expand = [](unsigned c, int* rgb)
    {
        // Scales each field so that its largest value gives exactly 255; the division rounds down,
        // so a 5-bit 16 gives 4080 / 31 = 131.
        rgb[0] = ((c >> 11) & 31) * 255 / 31;
        rgb[1] = ((c >> 5) & 63) * 255 / 63;
        rgb[2] = (c & 31) * 255 / 31;
    };
    expand(c0, colours[0]);
    expand(c1, colours[1]);
    colours[0][3] = colours[1][3] = 255;
    // Only DXT1 uses the order of the endpoints as a switch. Equal endpoints, as a block of one
    // colour may have, select the three-colour form, in which index 3 is transparent black.
    const bool four = !dxt1 || c0 > c1;
    for (int i = 0; i < 3; ++i)
    {
        colours[2][i] = four ? (2 * colours[0][i] + colours[1][i]) / 3 : (colours[0][i] + colours[1][i]) / 2;
        colours[3][i] = four ? (colours[0][i] + 2 * colours[1][i]) / 3 : 0;
    }
    colours[2][3] = 255;
    colours[3][3] = four ? 255 : 0;
    for (int p = 0; p < 16; ++p)
    {
        // One byte per row, two bits per pixel, leftmost pixel in the lowest bits: pixel 6 is in
        // byte 5, shifted by 4.
        const int index = (block[4 + p / 4] >> ((p % 4) * 2)) & 3;
        for (int c = 0; c < 4; ++c)
            out[p][c] = static_cast<std::uint8_t>(colours[index][c]);
    }
}

// DXT5 alpha: two endpoints and 3-bit indices, eight or six interpolated values.
void DecodeAlphaBlock(const std::uint8_t* block, std::uint8_t out[16])
{
    const int a0 = block[0];
    const int a1 = block[1];
    int values[8] = {a0, a1};
    // With a0 > a1 the six values between are sevenths: 255 and 0 give values[2] = 1530 / 7 = 218
    // down to values[7] = 36. Otherwise four values are fifths, and indices 6 and 7 mean 0 and
    // 255.
    for (int i = 1; i < 7; ++i)
        values[i + 1] =
            a0 > a1 ? ((7 - i) * a0 + i * a1) / 7 : (i < 5 ? ((5 - i) * a0 + i * a1) / 5 : (i == 5 ? 0 : 255));
    // The sixteen 3-bit indices fill 48 bits and cross byte borders (pixel 5 uses bits 15 to 17),
    // so they are gathered into one integer first.
    std::uint64_t bits = 0;
    for (int i = 0; i < 6; ++i)
        bits |= static_cast<std::uint64_t>(block[2 + i]) << (8 * i);
    for (int p = 0; p < 16; ++p)
        out[p] = static_cast<std::uint8_t>(values[(bits >> (3 * p)) & 7]);
}

// Owns one DirectDraw object through two of its interfaces. Encode can be called repeatedly, since
// it makes and releases its own surfaces each time.
struct SEncoder
{
    IDirectDraw* directDraw = nullptr;
    IDirectDraw4* directDraw4 = nullptr;

    SEncoder()
    {
        EXPECT_EQ(DirectDrawCreate(nullptr, &directDraw, nullptr), DD_OK);
        EXPECT_EQ(directDraw->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
        EXPECT_EQ(directDraw->QueryInterface(IID_IDirectDraw4, reinterpret_cast<void**>(&directDraw4)), S_OK);
    }
    ~SEncoder()
    {
        // The version 4 interface goes first, so that the release after it is the last one and
        // must report zero; a leftover reference shows as a failure.
        if (directDraw4)
            directDraw4->Release();
        EXPECT_EQ(directDraw->Release(), 0u);
    }

    // The image library's sequence: a BGRA surface over the caller's pixels, a DXT texture surface, a blit,
    // and a lock that hands out the blocks.
    std::vector<std::uint8_t> Encode(std::vector<std::uint8_t>& bgra, DWORD width, DWORD height, DWORD fourCC)
    {
        DDSURFACEDESC2 source = {};
        source.dwSize = sizeof(source);
        source.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PITCH | DDSD_LPSURFACE | DDSD_PIXELFORMAT;
        // Pins the numeric values of the six flags together.
        EXPECT_EQ(source.dwFlags, 0x180Fu);
        source.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
        source.dwWidth = width;
        source.dwHeight = height;
        source.lPitch = static_cast<LONG>(width * 4);
        // The surface is described over the caller's memory, so bgra must hold width * height * 4
        // bytes and must not be resized before from is released.
        source.lpSurface = bgra.data();
        // The masks put blue in the lowest byte, which in memory is the order B, G, R, A.
        source.ddpfPixelFormat = {32,        DDPF_RGB | DDPF_ALPHAPIXELS, 0, 32, 0x00FF0000, 0x0000FF00, 0x000000FF,
                                  0xFF000000};
        DDSURFACEDESC2 target = {};
        target.dwSize = sizeof(target);
        target.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
        target.ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY;
        target.dwWidth = width;
        target.dwHeight = height;
        // The D3DFMT_DXT constants are themselves the four-character codes, so callers pass them
        // straight in.
        target.ddpfPixelFormat = {32, DDPF_FOURCC, fourCC, 0, 0, 0, 0, 0};
        IDirectDrawSurface4* from = nullptr;
        IDirectDrawSurface4* to = nullptr;
        EXPECT_EQ(directDraw4->CreateSurface(&source, &from, nullptr), DD_OK);
        EXPECT_EQ(directDraw4->CreateSurface(&target, &to, nullptr), DD_OK);
        EXPECT_EQ(to->Blt(nullptr, from, nullptr, 0, nullptr), DD_OK);
        DDSURFACEDESC2 locked = {};
        locked.dwSize = sizeof(locked);
        EXPECT_EQ(to->Lock(nullptr, &locked, DDLOCK_WAIT, nullptr), DD_OK);
        // The pointer is good only while the surface is locked, so the blocks are copied before
        // Unlock. dwLinearSize is the size of all blocks in bytes.
        std::vector<std::uint8_t> blocks(static_cast<std::uint8_t*>(locked.lpSurface),
                                         static_cast<std::uint8_t*>(locked.lpSurface) + locked.dwLinearSize);
        DDSURFACEDESC2 again = {};
        again.dwSize = sizeof(again);
        // A second lock is refused while the first is held, and does not add to it: one Unlock
        // ends the lock and the next one finds none.
        EXPECT_EQ(to->Lock(nullptr, &again, DDLOCK_WAIT, nullptr), DDERR_SURFACEBUSY);
        EXPECT_EQ(to->Unlock(nullptr), DD_OK);
        EXPECT_EQ(to->Unlock(nullptr), DDERR_NOTLOCKED);
        // Zero here shows that the blit left no reference between the two surfaces.
        EXPECT_EQ(to->Release(), 0u);
        EXPECT_EQ(from->Release(), 0u);
        return blocks;
    }
};
} // namespace

TEST(DirectDrawTest, Dxt1OfTwoColoursDecodesExactly)
{
    SEncoder encoder;
    // 8x4: the left block red, the right block's top half white and bottom half black.
    std::vector<std::uint8_t> bgra(8 * 4 * 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
        {
            std::uint8_t* p = &bgra[(y * 8 + x) * 4];
            // Only the right block uses v: its rows 0 and 1 are white, rows 2 and 3 black.
            const std::uint8_t v = y < 2 ? 255 : 0;
            p[0] = x < 4 ? 0 : v;
            p[1] = x < 4 ? 0 : v;
            p[2] = x < 4 ? 255 : v;
            p[3] = 255;
        }
    const std::vector<std::uint8_t> blocks = encoder.Encode(bgra, 8, 4, D3DFMT_DXT1);
    // Two DXT1 blocks of 8 bytes each.
    ASSERT_EQ(blocks.size(), 16u);
    std::uint8_t decoded[16][4];
    DecodeColourBlock(blocks.data(), true, decoded);
    // Pure red survives 5:6:5 without loss, since 31 expands to 255. Alpha is compared too, so a
    // pixel that used the transparent index would fail.
    for (int p = 0; p < 16; ++p)
        EXPECT_EQ(D3DCOLOR_ARGB(decoded[p][3], decoded[p][0], decoded[p][1], decoded[p][2]), 0xFFFF0000u) << p;
    DecodeColourBlock(blocks.data() + 8, true, decoded);
    for (int p = 0; p < 16; ++p)
    {
        // Pixels 0 to 7 are the top two rows of the block.
        const std::uint8_t v = p < 8 ? 255 : 0;
        EXPECT_EQ(decoded[p][0], v) << p;
        EXPECT_EQ(decoded[p][2], v) << p;
    }
}

TEST(DirectDrawTest, Dxt5KeepsAnAlphaRamp)
{
    SEncoder encoder;
    std::vector<std::uint8_t> bgra(4 * 4 * 4);
    for (int p = 0; p < 16; ++p)
    {
        bgra[p * 4 + 0] = 0x40;
        bgra[p * 4 + 1] = 0x80;
        bgra[p * 4 + 2] = 0xC0;
        // Sixteen even steps from 0 to 255.
        bgra[p * 4 + 3] = static_cast<std::uint8_t>(p * 17);
    }
    const std::vector<std::uint8_t> blocks = encoder.Encode(bgra, 4, 4, D3DFMT_DXT5);
    ASSERT_EQ(blocks.size(), 16u);
    std::uint8_t alpha[16];
    // A DXT5 block has its 8 alpha bytes first and the colour block after them, and that colour
    // block is read in the four-colour form whatever the order of its endpoints.
    DecodeAlphaBlock(blocks.data(), alpha);
    std::uint8_t colour[16][4];
    DecodeColourBlock(blocks.data() + 8, false, colour);
    for (int p = 0; p < 16; ++p)
    {
        // Eight values across 0 to 255 lie about 36 apart, so even the best encoding can be some
        // 18 off; 20 leaves a little room.
        EXPECT_NEAR(alpha[p], p * 17, 20) << p;
        // The picture was written blue first and is decoded red first, hence 0xC0 at index 0. The
        // tolerance takes in 5:6:5 rounding: 0xC0 is 192, and the nearest 5-bit value, 23, expands
        // to 189.
        EXPECT_NEAR(colour[p][0], 0xC0, 8);
        EXPECT_NEAR(colour[p][1], 0x80, 8);
        EXPECT_NEAR(colour[p][2], 0x40, 8);
    }
}

TEST(DirectDrawTest, Dxt3SizeCoversPartialBlocks)
{
    SEncoder encoder;
    std::vector<std::uint8_t> bgra(6 * 5 * 4, 0xFF);
    // 6x5 rounds up to two blocks each way, at 16 bytes a block: 64 bytes.
    EXPECT_EQ(encoder.Encode(bgra, 6, 5, D3DFMT_DXT3).size(), 2u * 2u * 16u);
}

TEST(DirectDrawTest, RefusesWhatItDoesNotEncode)
{
    // The sink swallows the log lines of the expected refusals; it is put back at the end of the
    // test.
    ND3D8Log::Sink previous = ND3D8Log::SetSink([](const std::string&) {});
    SEncoder encoder;
    DDSURFACEDESC2 desc = {};
    desc.dwSize = sizeof(desc);
    desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
    desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY;
    desc.dwWidth = desc.dwHeight = 4;
    desc.ddpfPixelFormat = {32, DDPF_FOURCC, D3DFMT_DXT2, 0, 0, 0, 0, 0};
    IDirectDrawSurface4* surface = nullptr;
    EXPECT_EQ(encoder.directDraw4->CreateSurface(&desc, &surface, nullptr), DDERR_INVALIDPIXELFORMAT);
    desc.ddpfPixelFormat.dwFourCC = D3DFMT_DXT1;
    // A dwSize other than the structure's own is refused. Once it is put back, the same
    // description succeeds, so the size alone caused the refusal.
    desc.dwSize = 100;
    EXPECT_EQ(encoder.directDraw4->CreateSurface(&desc, &surface, nullptr), DDERR_INVALIDPARAMS);
    desc.dwSize = sizeof(desc);
    ASSERT_EQ(encoder.directDraw4->CreateSurface(&desc, &surface, nullptr), DD_OK);
    RECT rect = {0, 0, 4, 4};
    // A blit needs a source surface, and the source must not be DXT itself.
    EXPECT_EQ(surface->Blt(&rect, nullptr, nullptr, 0, nullptr), DDERR_UNSUPPORTED);
    EXPECT_EQ(surface->Blt(nullptr, surface, nullptr, 0, nullptr), DDERR_UNSUPPORTED) << "DXT onto DXT";
    surface->Release();
    IDirectDraw* second = nullptr;
    GUID driver = {};
    // Only the default driver, given as null, is accepted, and likewise only a null window in the
    // call below; SEncoder passes null for both.
    EXPECT_EQ(DirectDrawCreate(&driver, &second, nullptr), DDERR_INVALIDPARAMS);
    EXPECT_EQ(encoder.directDraw->SetCooperativeLevel(reinterpret_cast<HWND>(1), DDSCL_NORMAL), DDERR_INVALIDPARAMS);
    ND3D8Log::SetSink(previous);
}

// A picture of one colour (every texture before its contents come) is encoded block by block as the encoder itself
// would: the same bytes as the encoder's whole run over it, for every format, colour and alpha.
TEST(DirectDrawTest, APictureOfOneColourGivesTheEncodersOwnBlocks)
{
    SEncoder encoder;
    struct SCase
    {
        DWORD width, height, fourCC;
        std::uint8_t b, g, r, a;
    };
    // The last two sizes are not multiples of four: 6x6 takes 2x2 blocks and 10x4 takes 3x1, so
    // blocks that reach past the edge of the picture are compared as well.
    const SCase cases[] = {
        {256, 256, D3DFMT_DXT1, 0, 0, 0, 0},     {256, 256, D3DFMT_DXT1, 40, 90, 200, 255},
        {4, 4, D3DFMT_DXT1, 13, 200, 77, 255},   {64, 8, D3DFMT_DXT3, 40, 90, 200, 128},
        {32, 32, D3DFMT_DXT5, 255, 255, 255, 7}, {16, 64, D3DFMT_DXT5, 1, 2, 3, 255},
        {6, 6, D3DFMT_DXT1, 40, 90, 200, 255},   {10, 4, D3DFMT_DXT5, 40, 90, 200, 60},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " " + std::to_string(c.fourCC) + " " +
                     std::to_string(c.a));
        // The same picture twice: blue first for the surface, red first for squish.
        std::vector<std::uint8_t> bgra;
        std::vector<squish::u8> rgba;
        for (DWORD i = 0; i < c.width * c.height; ++i)
        {
            bgra.insert(bgra.end(), {c.b, c.g, c.r, c.a});
            rgba.insert(rgba.end(), {c.r, c.g, c.b, c.a});
        }
        const int kind = c.fourCC == D3DFMT_DXT1   ? squish::kDxt1
                         : c.fourCC == D3DFMT_DXT3 ? squish::kDxt3
                                                   : squish::kDxt5;
        // The size counts partial blocks as whole ones: 10x4 in DXT5 needs 3 * 16 = 48 bytes.
        std::vector<std::uint8_t> expected(
            static_cast<size_t>(squish::GetStorageRequirements(int(c.width), int(c.height), kind)));
        // The fit has to be the one the surface's encoder uses, because the comparison below is of
        // exact bytes and another fit may choose other endpoints.
        squish::CompressImage(rgba.data(), int(c.width), int(c.height), expected.data(),
                              kind | squish::kColourClusterFit);
        EXPECT_EQ(encoder.Encode(bgra, c.width, c.height, c.fourCC), expected);
    }
}
