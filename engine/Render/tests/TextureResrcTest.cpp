/*
 * Tests the texture, dynamic image and render target resources handed out by m_manager, using the
 * counters of Device() to see when the device is really asked for something. A resource is
 * requested by name and type id, with an optional parameter record, and goes back through Release.
 * Static textures read a file written just before, but load it at the first call that needs the
 * picture, so the effects of loading show only after a call such as Width. Dynamic resources and
 * render targets are described by their record instead. Pixels are compared with Gradient at the
 * position they should have come from.
 */
#include "ErrorId.h"
#include "ImageFixture.h"
#include "JpgResource.h"
#include "ResrcDynamicImage.h"
#include "ResrcDynamicTexture.h"
#include "ResrcRenderTarget.h"
#include "ResrcStaticTexture.h"

#include <fstream>
#include <iterator>
#include <vector>

namespace
{
using TextureResrcTest = ImageTest;

TEST_F(TextureResrcTest, AStaticTextureLoadsOnceAndReloadsAfterASuspension)
{
    const std::string path = WriteVyr("stone.vyr", Picture(64, 32, Gradient).Get());
    auto* texture = static_cast<CResrcStaticTexture*>(
        m_manager->GetResource(path.c_str(), CResrcStaticTexture::kTypeId, nullptr, false));
    EXPECT_TRUE(texture->IsSuspended());
    // The texture is still suspended here, so the count is taken before Width, the first call that
    // needs the picture. All the questions that follow may cost one creation between them.
    const int before = Device().textureCreations;
    EXPECT_EQ(64u, texture->Width());
    EXPECT_EQ(32u, texture->Height());
    EXPECT_EQ(before + 1, Device().textureCreations);
    EXPECT_EQ(D3DFMT_X8R8G8B8, texture->Format()) << "an opaque picture";
    // One level of 64 × 32 pixels at 4 bytes is 8192 bytes, doubled to 16384 for the managed copy.
    EXPECT_EQ(64u * 32u * 4u * 2u, texture->MemorySize());
    EXPECT_EQ(before + 1, Device().textureCreations) << "asking again does not reload";
    EXPECT_EQ(Gradient(40, 20), TexturePixel(texture->Texture(), 0, 40, 20));

    // Suspending drops the texture but not the resource: the pointer stays valid, and neither
    // Texture nor MemorySize brings the picture back.
    m_manager->SuspendMemType(0);
    EXPECT_TRUE(texture->IsSuspended());
    EXPECT_TRUE(texture->Texture().IsEmpty());
    EXPECT_EQ(0u, texture->MemorySize());
    // Counted afresh, so that the one creation seen below belongs to Apply, which has to reload
    // before it can bind.
    const int reloaded = Device().textureCreations;
    texture->Apply(0);
    EXPECT_FALSE(texture->IsSuspended());
    EXPECT_EQ(reloaded + 1, Device().textureCreations);
    EXPECT_EQ(Gradient(3, 30), TexturePixel(texture->Texture(), 0, 3, 30));
    // ReadLevel takes its pitch in bytes, 64 × 4 = 256, while the vector is indexed in pixels:
    // (63, 31) is entry 31 × 64 + 63 = 2047, the last.
    std::vector<std::uint32_t> pixels(64 * 32);
    texture->ReadLevel(0, pixels.data(), 64 * 4);
    EXPECT_EQ(Gradient(63, 31), pixels[31 * 64 + 63]);
    // Apply left the texture bound to stage 0, and a Direct3D device keeps a reference to a bound
    // texture, so it is unbound before the release.
    RenderDevice()->SetTexture(0, nullptr);
    m_manager->Release(texture);
}

// The opaque picture of the test above loads in 32 bits without a hint. With this one it takes 16,
// and no bit goes to alpha because no pixel needs it.
TEST_F(TextureResrcTest, AHintAsksForASixteenBitFormat)
{
    const std::uint32_t hint[4] = {NVyr::FourCC('I', 'H', 'H', 'W'), 0, 0, 1};
    const std::string path = WriteVyr("light.vyr", Picture(16, 16, Gradient).Get(), false, hint, 16);
    auto* texture = static_cast<CResrcStaticTexture*>(
        m_manager->GetResource(path.c_str(), CResrcStaticTexture::kTypeId, nullptr, false));
    EXPECT_EQ(D3DFMT_R5G6B5, texture->Format()) << "an opaque picture narrowed to 16 bits";
    EXPECT_EQ(1u, texture->Hint()[3]);
    m_manager->Release(texture);
}

TEST_F(TextureResrcTest, FilesWithoutTheContainerHeaderAreRefused)
{
    const std::string path = (m_folder / "plain.vyr").string();
    // Written by hand, since WriteVyr makes files that load. It must be closed before the loop, as
    // the text may sit in the stream's buffer until then.
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fputs("VYRRES2.0x and more", f);
    std::fclose(f);
    // The refusal comes from GetResource itself and does not wait for the first use, so there is
    // no resource to release.
    for (unsigned type : {CResrcStaticTexture::kTypeId, 5u, 12u})
        EXPECT_EQ(NGantrova::RESRC_NOT_FOUND,
                  Catch([&] { m_manager->GetResource(path.c_str(), type, nullptr, false); }).id)
            << type;
}

// A texture file whose JPEG picture claims 2000 × 2000 pixels over the few hundred bytes of a 16 × 16 one would
// be decoded in full from made-up data (16384 × 16384 would be 2 GB). The image library refuses the picture, and
// the texture is the blank 64 × 64 picture of a file it cannot read: the game goes on.
TEST_F(TextureResrcTest, AJpegWhoseFrameItsDataCannotHoldLoadsAsTheBlankPicture)
{
    // A real 16 × 16 JPEG is coded first and only its claimed sizes are overwritten, so the rest
    // of the stream stays well formed.
    auto coded = CRef<CJpgResource>::Adopt(CJpgResource::FromImage(Picture(16, 16, Gradient).Get(), 80));
    const std::string path = WriteVyr("sails.vyr", coded.Get());
    std::vector<std::uint8_t> bytes;
    {
        // The inner scope closes the input before the same file is opened for writing.
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // The first level's stream: the chunk's width and height come before its byte count, the frame header after
    // its start.
    std::size_t soi = 0;
    // FF D8 is the marker that starts a JPEG stream.
    while (soi + 2 < bytes.size() && !(bytes[soi] == 0xFF && bytes[soi + 1] == 0xD8))
        ++soi;
    // Also keeps soi - 12 from wrapping round, as the offsets are unsigned.
    ASSERT_GE(soi, 12u);
    // The container stores its sizes low byte first: 2000 is 0x07D0, written as D0 07.
    for (const std::size_t at : {soi - 12, soi - 8})
        bytes[at] = 2000 & 0xFF, bytes[at + 1] = 2000 >> 8;
    // FF C0 starts a baseline frame header: two bytes of marker, two of length, one of precision,
    // then height and width. JPEG stores these high byte first, so 2000 becomes 07 D0 here. The
    // bound keeps the last write, at i + 8, inside the file.
    for (std::size_t i = soi; i + 9 < bytes.size(); ++i)
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0)
        {
            bytes[i + 5] = 2000 >> 8, bytes[i + 6] = 2000 & 0xFF, bytes[i + 7] = 2000 >> 8, bytes[i + 8] = 2000 & 0xFF;
            break;
        }
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before it is loaded.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    auto* texture = static_cast<CResrcStaticTexture*>(
        m_manager->GetResource(path.c_str(), CResrcStaticTexture::kTypeId, nullptr, false));
    ASSERT_NE(nullptr, texture);
    // The picture is decoded at Width, not in GetResource, so this is where an exception would
    // surface.
    const SCaught caught = Catch(
        [&]
        {
            EXPECT_EQ(64u, texture->Width());
            EXPECT_EQ(64u, texture->Height());
        });
    EXPECT_FALSE(caught.thrown) << caught.info;
    m_manager->Release(texture);
}

TEST_F(TextureResrcTest, DynamicTexturesTakeTheirRecord)
{
    // The palette format of the record is replaced by D3DFMT_A4R4G4B4, while its level count is
    // taken as given.
    SDynamicTextureParams params{256, 64, D3DFMT_P8, 3};
    auto* texture = static_cast<CResrcDynamicTexture*>(
        m_manager->GetResource("Page", CResrcDynamicTexture::kTypeId, &params, false));
    EXPECT_EQ(D3DFMT_A4R4G4B4, texture->Format());
    EXPECT_EQ(3u, texture->LevelCount());
    EXPECT_EQ(0u, texture->MemorySize()) << "never counted, never evicted";
    m_manager->Release(texture);

    // A 32-bit format this time, so that written pixels compare exactly; four bits a channel would
    // round them.
    SDynamicTextureParams plain{256, 64, D3DFMT_A8R8G8B8, 3};
    texture = static_cast<CResrcDynamicTexture*>(
        m_manager->GetResource("Plain", CResrcDynamicTexture::kTypeId, &plain, false));
    // Level 2 is 64 × 16: a block of exactly that many pixels is read.
    std::vector<std::uint32_t> block(64 * 16);
    for (unsigned y = 0; y < 16; ++y)
        for (unsigned x = 0; x < 64; ++x)
            block[y * 64 + x] = Gradient(x, y);
    // The pitch is the block's own, 64 × 4 = 256 bytes, not the 1024 that a row of level 0 takes.
    texture->WriteLevelFromMemory(2, block.data(), 64 * 4);
    EXPECT_EQ(Gradient(63, 15), TexturePixel(texture->Texture(), 2, 63, 15));
    EXPECT_EQ(Gradient(10, 7), TexturePixel(texture->Texture(), 2, 10, 7));
    EXPECT_EQ(0u, TexturePixel(texture->Texture(), 0, 10, 7)) << "other levels stay";
    texture->Suspend();
    EXPECT_FALSE(texture->Texture().IsEmpty()) << "a dynamic texture keeps its texture";
    m_manager->Release(texture);
}

TEST_F(TextureResrcTest, CopyFromTextureCopiesTheWholeSourceToTheOrigin)
{
    // The source is smaller than the target, so the edge of the copy falls inside the target.
    // Pixels (32, 15) and (31, 16) lie one step past it and must stay zero.
    SDynamicTextureParams small{32, 16, D3DFMT_A8R8G8B8, 1};
    SDynamicTextureParams large{64, 64, D3DFMT_A8R8G8B8, 1};
    auto* source = static_cast<CResrcDynamicTexture*>(
        m_manager->GetResource("Source", CResrcDynamicTexture::kTypeId, &small, false));
    auto* target = static_cast<CResrcDynamicTexture*>(
        m_manager->GetResource("Target", CResrcDynamicTexture::kTypeId, &large, false));
    source->SetImage(Picture(32, 16, Gradient).Get());
    target->CopyFromTexture(source, nullptr, nullptr);
    EXPECT_EQ(Gradient(0, 0), TexturePixel(target->Texture(), 0, 0, 0));
    EXPECT_EQ(Gradient(31, 15), TexturePixel(target->Texture(), 0, 31, 15));
    EXPECT_EQ(0u, TexturePixel(target->Texture(), 0, 32, 15));
    EXPECT_EQ(0u, TexturePixel(target->Texture(), 0, 31, 16));
    const POINT at{10, 20};
    // The corner (4, 4) of the part lands on (10, 20), so target pixel (11, 22) is source pixel
    // (5, 6).
    const RECT part{4, 4, 8, 8};
    target->CopyFromTexture(source, &part, &at);
    EXPECT_EQ(Gradient(5, 6), TexturePixel(target->Texture(), 0, 11, 22));
    EXPECT_EQ(NGantrova::INVALIDPARAM, Catch([&] { target->CopyFromTexture(target, nullptr, nullptr); }).id);
    m_manager->Release(source);
    m_manager->Release(target);
}

TEST_F(TextureResrcTest, RenderTargetsCountTheirFormatAndFaces)
{
    // The expected bytes are width × height × bytes a pixel, times six for a cube and with no
    // second copy: the cube has 128 × 128 × 4 × 6 = 393216. It takes its side from the width
    // alone, its height being 0.
    const struct
    {
        const char* name;
        SRenderTargetParams params;
        // When false, GetResource gets a null record and the target falls back to 16 × 16 in
        // D3DFMT_R5G6B5, 512 bytes.
        bool record;
        unsigned width, height, bytes;
        D3DFORMAT format;
    } cases[] = {
        {"Cube", {128, 0, D3DFMT_A8R8G8B8, 1}, true, 128, 128, 128 * 128 * 4 * 6, D3DFMT_A8R8G8B8},
        {"Plain", {0, 0, D3DFMT_UNKNOWN, 0}, false, 16, 16, 16 * 16 * 2, D3DFMT_R5G6B5},
        {"Wide", {64, 32, D3DFMT_R5G6B5, 0}, true, 64, 32, 64 * 32 * 2, D3DFMT_R5G6B5},
    };
    for (const auto& c : cases)
    {
        SRenderTargetParams params = c.params;
        auto* target = static_cast<CResrcRenderTarget*>(
            m_manager->GetResource(c.name, CResrcRenderTarget::kTypeId, c.record ? &params : nullptr, false));
        // Makes the target resident, so that there is a surface to count.
        target->Ping();
        EXPECT_EQ(c.bytes, target->MemorySize()) << c.name;
        EXPECT_EQ(c.width, target->Width()) << c.name;
        EXPECT_EQ(c.height, target->Height()) << c.name;
        EXPECT_EQ(c.format, target->Format()) << c.name;
        EXPECT_EQ(1u, target->LevelCount());
        EXPECT_EQ(c.params.cube != 0, !target->CubeTexture().IsEmpty()) << c.name;
        m_manager->Release(target);
    }
}
// Dynamic images and textures are drawn into by the 2D renderer's own means: the device is not touched.
TEST_F(TextureResrcTest, DynamicImagesAndTexturesAreAcceptedAsTargetsWithoutTheDevice)
{
    SDynamicTextureParams texture{32, 32, D3DFMT_A8R8G8B8, 1};
    SDynamicImageParams image{32, 32, nullptr, D3DFMT_A8R8G8B8};
    // The record travels as an untyped pointer, so the compiler cannot check that it fits the type
    // id beside it; the two must be paired by hand.
    for (auto [type, params] :
         {std::pair<unsigned, void*>{CResrcDynamicImage::kTypeId, &image}, {CResrcDynamicTexture::kTypeId, &texture}})
    {
        SCOPED_TRACE(type);
        CBaseResrc* target = m_manager->GetResource("Dynamic", type, params, false);
        const int before = Device().targetChanges;
        SCaught caught = Catch([&] { m_graphics->RenderTarget(target); });
        EXPECT_FALSE(caught.thrown) << caught.id << " " << caught.info;
        EXPECT_EQ(target, m_graphics->RenderTarget());
        EXPECT_FALSE(m_graphics->_IsHardwareTarget());
        EXPECT_EQ(before, Device().targetChanges);
        // The renderer lets go of the target before the release, or it would keep a pointer to a
        // resource that may be gone.
        m_graphics->RenderTarget(nullptr);
        m_manager->Release(target);
    }
}
} // namespace
