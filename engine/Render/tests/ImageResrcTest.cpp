/*
 * Tests image resources that spread one picture over several textures, and the palette entry that
 * an image can own. The static image is loaded from a tiled file, while the dynamic ones are made
 * from a parameter block and filled from memory or from another texture. Results are checked by
 * reading pixels back and comparing them with the gradient that was put in.
 */
#include "ErrorId.h"
#include "ImageFixture.h"
#include "ResrcDynamicImage.h"
#include "ResrcDynamicTexture.h"
#include "ResrcStaticImage.h"

#include <vector>

namespace
{
using ImageResrcTest = ImageTest;

TEST_F(ImageResrcTest, AStaticImageLargerThanOnePartIsLaidOutOverParts)
{
    const std::string path = WriteVyr("sea.vyr", Picture(300, 200, Gradient).Get(), true);
    auto* image = static_cast<CResrcStaticImage*>(
        m_manager->GetResource(path.c_str(), CResrcStaticImage::kTypeId, nullptr, false));
    EXPECT_EQ(300u, image->Width());
    EXPECT_EQ(200u, image->Height());
    ASSERT_GT(image->PartCount(), 1u);
    unsigned area = 0;
    for (unsigned part = 0; part < image->PartCount(); ++part)
    {
        // Binds the part to stage 0, which the next lines confirm by asking the device itself.
        image->ApplyPart(part, 0);
        IDirect3DBaseTexture8* bound = nullptr;
        RenderDevice()->GetTexture(0, &bound);
        EXPECT_EQ(static_cast<IDirect3DBaseTexture8*>(image->PartTexture(part)), bound);
        if (bound)
            bound->Release();
        // Parts may cover more than the picture, so the sum has only a lower bound of 60000
        // pixels.
        area += image->PartWidth(part) * image->PartHeight(part);
    }
    EXPECT_GE(area, 300u * 200u);
    // Every pixel of the picture lies in some part, where the part's texture holds it.
    image->ForEachPiece(RECT{0, 0, 300, 200},
                        [&](unsigned part, const RECT& inPart, const RECT& inImage)
                        {
                            // Each piece is sampled at its top-left pixel, once in picture
                            // coordinates and once in the part's own. Alpha is masked off, so only
                            // the colour counts.
                            EXPECT_EQ(Gradient(inImage.left, inImage.top) & 0xFFFFFF,
                                      TexturePixel(image->PartTexture(part), 0, inPart.left, inPart.top) & 0xFFFFFF);
                        });
    // The device keeps a reference to a bound texture, so the last part is unbound before its
    // image is released.
    RenderDevice()->SetTexture(0, nullptr);
    m_manager->Release(image);
}

TEST_F(ImageResrcTest, MemoryWritesCheckThePitchAndWritesPastTheImageAreClipped)
{
    // The null palette makes this an image without one, which is why SetPalette is refused below.
    SDynamicImageParams params{300, 280, nullptr, D3DFMT_A8R8G8B8};
    auto* image =
        static_cast<CResrcDynamicImage*>(m_manager->GetResource("Canvas", CResrcDynamicImage::kTypeId, &params, false));
    std::vector<std::uint32_t> pixels(300 * 280);
    for (unsigned y = 0; y < 280; ++y)
        for (unsigned x = 0; x < 300; ++x)
            pixels[y * 300 + x] = Gradient(x, y);
    // A row takes 300 * 4 = 1200 bytes, so a pitch of 1199 is the largest that is too small.
    EXPECT_EQ(NGantrova::INVALIDPARAM, Catch([&] { image->SetFromMemory(pixels.data(), 300 * 4 - 1); }).id);
    EXPECT_EQ(NGantrova::INVALIDPARAM, Catch([&] { image->SetFromMemory(nullptr, 300 * 4); }).id);
    EXPECT_EQ(NGantrova::MISSING_PALETTE, Catch([&] { image->SetPalette(pixels.data()); }).id);
    ASSERT_FALSE(Catch([&] { image->SetFromMemory(pixels.data(), 300 * 4); }).thrown);
    std::vector<std::uint32_t> back(300 * 280);
    image->ReadPixels(back.data(), 300 * 4);
    EXPECT_EQ(pixels, back);

    // A texture copied so that it straddles the four parts around (256, 256) and reaches past the image.
    SDynamicTextureParams whiteParams{64, 64, D3DFMT_A8R8G8B8, 1};
    auto* white = static_cast<CResrcDynamicTexture*>(
        m_manager->GetResource("White", CResrcDynamicTexture::kTypeId, &whiteParams, false));
    white->SetImage(Picture(64, 64, [](unsigned, unsigned) { return 0xFFFFFFFFu; }).Get());
    // The 64 x 64 texture would reach to (314, 314), but the image ends at 300 x 280. What remains
    // is columns 250 to 299 and rows 250 to 279.
    const POINT at{250, 250};
    image->CopyFromTexture(white, nullptr, &at);
    image->ReadPixels(back.data(), 300 * 4);
    // The corners of the clipped rectangle, one in each of the four parts.
    for (auto [x, y] : {std::pair{250u, 250u}, {299u, 250u}, {250u, 279u}, {299u, 279u}})
        EXPECT_EQ(0xFFFFFFFFu, back[y * 300 + x]) << x << "," << y;
    // The pixels just left of and just above the rectangle must keep the gradient.
    EXPECT_EQ(Gradient(249, 250), back[250 * 300 + 249]);
    EXPECT_EQ(Gradient(250, 249), back[249 * 300 + 250]);
    m_manager->Release(white);
    m_manager->Release(image);
}

TEST_F(ImageResrcTest, APalettisedImageGivesItsPaletteEntryBackWhenItGoes)
{
    // 1024 bytes are 256 entries of four bytes.
    std::vector<std::uint8_t> palette(1024, 0x40);
    SDynamicImageParams params{16, 16, palette.data(), D3DFMT_A8R8G8B8};
    auto* first =
        static_cast<CResrcDynamicImage*>(m_manager->GetResource("First", CResrcDynamicImage::kTypeId, &params, false));
    EXPECT_EQ(0, first->PaletteIndex());
    EXPECT_TRUE(first->HasPalette());
    m_manager->Release(first);
    auto* second =
        static_cast<CResrcDynamicImage*>(m_manager->GetResource("Second", CResrcDynamicImage::kTypeId, &params, false));
    // Index 0 again and a table size of one show that the entry was used again instead of a second
    // one being added.
    EXPECT_EQ(0, second->PaletteIndex());
    EXPECT_EQ(1u, CPaletteTable::Size());
    m_manager->Release(second);
}
} // namespace
