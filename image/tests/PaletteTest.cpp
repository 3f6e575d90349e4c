/*
 * Tests the 8-bit paletted image, the octree that builds its palettes and the one-bit image that
 * also serves as an alpha mask. Pictures are reduced to indices and read back through the palette,
 * in some cases from memory stored bottom-up, so helpers translate picture rows into stored rows.
 * Storage tests write an image, read it back by its tag, then patch single bytes of pitch or pixel
 * count to break one bound at a time. Exact strides matter throughout, as pixels are reached by
 * pitch and not by width.
 */
#include "BitfieldImage.h"
#include "Pal8Image.h"
#include "PalOctree.h"
#include "TagRegistry.h"
#include "VyrClient.h"
#include "VyrTestSupport.h"

#include <algorithm>
#include <set>

namespace
{
// Packs each entry as blue, green, red, alpha, the order in which Entry reads them back. An empty
// list is allowed and makes a palette without entries.
CRef<CBgraPalette> PaletteOf(const std::vector<SBgra>& entries)
{
    std::vector<std::uint8_t> bytes;
    for (const SBgra& e : entries)
        bytes.insert(bytes.end(), {e.b, e.g, e.r, e.a});
    return CRef<CBgraPalette>(new CBgraPalette(bytes.data(), std::uint32_t(entries.size()), 1));
}

SBgra Entry(const CBgraPalette& palette, std::uint32_t i)
{
    const std::uint8_t* e = palette.Entries() + i * 4;
    return {e[0], e[1], e[2], e[3]};
}

// Takes picture coordinates with row 0 at the top. In a bottom-up image the rows are stored in
// reverse, so with a height of 2 the top row is stored row 1.
std::uint8_t IndexAt(const CPal8Image& image, std::uint32_t x, std::uint32_t y)
{
    const std::uint32_t stored = image.BottomUp() ? image.Height() - 1 - y : y;
    return image.Data()[std::size_t(stored) * image.Pitch() + x];
}

// One row in which no colour repeats, up to the 600 pixels used here. Blue and red return after
// 256 pixels: x = 0 and x = 256 both have blue 0 and red 255. Green, x / 37, is 0 for one and 6
// for the other and keeps them apart.
CRef<CBgra32Image> Distinct(std::uint32_t count)
{
    return MakeBgra32(count, 1,
                      [](std::uint32_t x, std::uint32_t) {
                          return SBgra{std::uint8_t(x * 7), std::uint8_t(x / 37), std::uint8_t(255 - x), 255};
                      });
}
} // namespace

TEST(PaletteTest, FewColoursAreKeptExactlyAndTheRestIsWhite)
{
    auto source = Distinct(200);
    auto image = Own(CPal8Image::ConvertFrom(source.Get()));
    const CBgraPalette& palette = image->Palette();
    ASSERT_EQ(256u, palette.EntryCount());
    for (std::uint32_t x = 0; x < 200; ++x)
        EXPECT_EQ(PixelAt(*source, x, 0), Entry(palette, IndexAt(*image, x, 0))) << x;
    // Equal colours alone wouldn't show that each colour has its own index, so the indices in use
    // are counted as well.
    std::set<std::uint8_t> used;
    for (std::uint32_t x = 0; x < 200; ++x)
        used.insert(IndexAt(*image, x, 0));
    EXPECT_EQ(200u, used.size());
    for (std::uint32_t i = 200; i < 256; ++i)
        EXPECT_EQ((SBgra{255, 255, 255, 255}), Entry(palette, i)) << i;
    // The conversion must hand over an image with a single reference; an extra one would keep it
    // alive after its owner lets go.
    EXPECT_EQ(1, image->RefCount());
    // Rows are padded to a multiple of 8 bytes, and 200 is already one, so nothing is added.
    EXPECT_EQ(8u * 25, image->Pitch());
}

TEST(PaletteTest, ManyColoursArePrunedTo256)
{
    auto source = Distinct(600);
    auto image = Own(CPal8Image::ConvertFrom(source.Get()));
    EXPECT_EQ(256u, image->Palette().EntryCount());
    // A second tree takes the same colours one by one, because the limit has to hold after each
    // insertion and not just once the palette is built.
    CPalOctree tree(256);
    for (std::uint32_t x = 0; x < 600; ++x)
    {
        const SBgra p = PixelAt(*source, x, 0);
        // The tree takes blue in the lowest byte, then green, then red. The top byte stays zero,
        // as alpha plays no part.
        tree.AddColour(p.b | p.g << 8 | std::uint32_t(p.r) << 16);
        EXPECT_LE(tree.LeafCount(), 256u);
    }
}

TEST(PaletteTest, AlphaIsIgnoredAndEveryEntryIsOpaque)
{
    auto source = MakeBgra32(2, 1,
                             [](std::uint32_t x, std::uint32_t) {
                                 return SBgra{10, 20, 30, std::uint8_t(x ? 255 : 0)};
                             });
    auto image = Own(CPal8Image::ConvertFrom(source.Get()));
    EXPECT_EQ(IndexAt(*image, 0, 0), IndexAt(*image, 1, 0));
    EXPECT_EQ((SBgra{10, 20, 30, 255}), Entry(image->Palette(), IndexAt(*image, 0, 0)));
    // The two pixels share the first entry, so the second is unused and holds the white filler. A
    // tree that told colours apart by alpha would have put the second pixel's colour here.
    EXPECT_EQ((SBgra{255, 255, 255, 255}), Entry(image->Palette(), 1));
}

// A leaf's sums hold more pixels than 32 bits can: 16,843,010 white pixels still average white.
TEST(PaletteTest, LargeLeavesDoNotWrapTheirSums)
{
    CPalOctree tree(256);
    // The count is the smallest that overflows: 16,843,010 × 255 is 4,294,967,550, which is 2^32 +
    // 254. A 32-bit sum would keep just 254, and the average would come out as 0 instead of 255.
    for (std::uint32_t i = 0; i < 16843010u; ++i)
        tree.AddColour(0x00FFFFFF);
    CBgraPalette palette;
    tree.BuildPalette(palette);
    EXPECT_EQ((SBgra{255, 255, 255, 255}), Entry(palette, 0));
    EXPECT_EQ(0u, tree.LookupIndex(0x00FFFFFF));
}

TEST(PaletteTest, BottomUpSourcesTurnTopDown)
{
    std::uint8_t memory[2 * 8] = {};
    memory[0] = 200; // stored row 0 is the picture's bottom row
    auto source = Own(CBgra32Image::CreateOverMemory(1, 2, 8, 1, memory, sizeof memory));
    auto image = Own(CPal8Image::ConvertFrom(source.Get()));
    EXPECT_EQ(0, image->BottomUp());
    // The result is top-down, so its second stored row is the bottom of the picture. Had the rows
    // been copied in stored order, the 200 would be in the first row.
    EXPECT_EQ(200, Entry(image->Palette(), image->Data()[image->Pitch()]).b) << "the last row holds stored row 0";
}

TEST(PaletteTest, PalettisedConversionSharesPixelsAndAssignCopiesIndices)
{
    auto grey = Own(CVyrClient::Instance().CreateGreyPalette());
    auto first = Own(CPal8Image::Create(4, 2, grey.Get()));
    first->Clear();
    auto shared = Own(CPal8Image::ConvertFrom(first.Get()));
    // Written after the conversion, so the new image can show the 9 only if both use the same
    // pixel memory.
    first->WritableData()[1] = 9;
    EXPECT_EQ(9, shared->Data()[1]);

    auto colours = PaletteOf({{1, 1, 1, 255}, {2, 2, 2, 255}});
    auto other = Own(CPal8Image::Create(4, 2, colours.Get()));
    other->Assign(first.Get());
    // Indices are taken as they are, without matching colours: 9 stays 9 although this palette has
    // just two entries.
    EXPECT_EQ(9, other->Data()[1]);
    EXPECT_EQ(2u, other->Palette().EntryCount()) << "the palette stays";
    // The sizes must agree; a height of 3 for a target of 2 gives code 5.
    EXPECT_EQ(5, CodeOf([&] { other->Assign(Own(CPal8Image::Create(4, 3, grey.Get())).Get()); }));
    EXPECT_EQ(14, CodeOf([&] { other->Assign(nullptr); }));
}

TEST(PaletteTest, NearestEntryCountsAlphaAndPrefersTheLowerIndex)
{
    auto palette = PaletteOf({{0, 0, 0, 255}, {0, 0, 0, 0}, {100, 100, 100, 255}, {120, 100, 100, 255}});
    auto image = Own(CPal8Image::Create(3, 1, palette.Get()));
    auto source = MakeBgra32(3, 1,
                             [](std::uint32_t x, std::uint32_t)
                             {
                                 if (x == 0)
                                     return SBgra{0, 0, 0, 10}; // nearer the transparent entry
                                 if (x == 1)
                                     return SBgra{110, 100, 100, 255}; // exactly between 2 and 3
                                 return SBgra{119, 100, 100, 255};
                             });
    image->Assign(source.Get());
    // Alpha counts like a colour channel: 10 is 245 away from the opaque black and only 10 from
    // the transparent one. In the next pixel, blue 110 is 10 away from both 100 and 120, and the
    // tie goes to index 2.
    EXPECT_EQ(1, IndexAt(*image, 0, 0));
    EXPECT_EQ(2, IndexAt(*image, 1, 0));
    EXPECT_EQ(3, IndexAt(*image, 2, 0));

    // With no entries there is nothing to search, and the index has to fall back to 0.
    auto empty = Own(CVyrClient::Instance().CreateBgraPalette(nullptr, 0));
    auto none = Own(CPal8Image::Create(1, 1, empty.Get()));
    none->Assign(Own(CBgra32Image::Create(1, 1)).Get());
    EXPECT_EQ(0, none->Data()[0]);
}

TEST(PaletteTest, AlphaKindComesFromEveryEntry)
{
    // Kind 0 means that no entry is transparent, 1 that alpha is either 0 or 255, and 2 that some
    // value lies between. In the first three rows the second entry alone decides; an empty palette
    // counts as opaque.
    const std::pair<std::vector<SBgra>, int> cases[] = {
        {{{1, 1, 1, 255}, {2, 2, 2, 255}}, 0},
        {{{1, 1, 1, 255}, {2, 2, 2, 0}}, 1},
        {{{1, 1, 1, 255}, {2, 2, 2, 128}}, 2},
        {{}, 0},
    };
    for (const auto& [entries, kind] : cases)
    {
        auto palette = PaletteOf(entries);
        auto image = Own(CPal8Image::Create(2, 2, palette.Get()));
        image->Clear();
        EXPECT_EQ(kind, image->AlphaKind());
    }
    auto graded = PaletteOf({{1, 1, 1, 128}});
    auto image = Own(CPal8Image::Create(2, 2, graded.Get()));
    EXPECT_EQ(NVyr::kFormatP8, image->TextureFormat(0));
    // With paletted formats ruled out, the graded alpha of 128 leads to a format that has several
    // alpha bits.
    EXPECT_EQ(NVyr::kFormatA4R4G4B4, image->TextureFormat(NVyr::kNoPaletted));
}

// A palette shorter than the indices in use (a BMP with 16 colours) pads with opaque white instead of reading
// past its entries.
TEST(PaletteTest, IndicesPastThePaletteGiveOpaqueWhite)
{
    auto palette = PaletteOf({{1, 2, 3, 4}});
    auto image = Own(CPal8Image::Create(2, 1, palette.Get()));
    image->WritableData()[0] = 0;
    image->WritableData()[1] = 200;
    auto wide = Own(image->NewBgra32());
    EXPECT_EQ((SBgra{1, 2, 3, 4}), PixelAt(*wide, 0, 0));
    EXPECT_EQ((SBgra{255, 255, 255, 255}), PixelAt(*wide, 1, 0));
}

TEST(PaletteTest, SubImagesViewTheParent)
{
    auto grey = Own(CVyrClient::Instance().CreateGreyPalette());
    auto image = Own(CPal8Image::Create(4, 4, grey.Get()));
    image->Clear();
    auto sub = Own(image->SubImage({1, 1, 4, 4}));
    // Four pixels are padded to a pitch of 8, so one row down and one column in is 8 + 1 bytes.
    // The equal address shows a view, and the view has to keep the parent's pitch.
    EXPECT_EQ(image->Data() + 8 + 1, sub->Data());
    sub->WritableData()[0] = 5;
    EXPECT_EQ(5, IndexAt(*image, 1, 1));
    // Right and bottom are exclusive. The rows try an edge past the right, one past the bottom,
    // left beyond right, top beyond bottom, and a width of zero.
    for (const SVyrRect& bad :
         {SVyrRect{0, 0, 5, 4}, SVyrRect{0, 0, 4, 5}, SVyrRect{3, 0, 2, 4}, SVyrRect{0, 3, 4, 2}, SVyrRect{2, 0, 2, 4}})
        EXPECT_EQ(7, CodeOf([&] { Own(image->SubImage(bad)); }))
            << bad.left << "," << bad.top << "," << bad.right << "," << bad.bottom;
}

TEST(PaletteTest, CreationChecks)
{
    auto grey = Own(CVyrClient::Instance().CreateGreyPalette());
    std::uint8_t memory[16] = {};
    // A pitch of 7 can't hold 8 pixels. The same fault gives code 3 here, but 9 when the image is
    // laid over memory given by the caller.
    EXPECT_EQ(3, CodeOf([&] { Own(CPal8Image::CreateWithPitch(8, 2, 7, grey.Get())); }));
    // Two rows of 8 bytes need 16, so 15 is one short; exactly 16 is accepted further down.
    EXPECT_EQ(9, CodeOf([&] { Own(CPal8Image::CreateOverMemory(8, 2, 8, 0, memory, 15, grey.Get())); }));
    EXPECT_EQ(9, CodeOf([&] { Own(CPal8Image::CreateOverMemory(8, 2, 7, 0, memory, 16, grey.Get())); }));
    EXPECT_EQ(9, CodeOf([&] { Own(CPal8Image::CreateOverMemory(8, 2, 8, 0, nullptr, 16, grey.Get())); }));
    EXPECT_EQ(14, CodeOf([&] { Own(CPal8Image::Create(8, 2, nullptr)); }));
    // The image works directly on this array. The array is declared earlier in the test and so
    // outlives the image.
    auto image = Own(CPal8Image::CreateOverMemory(8, 2, 8, 0, memory, 16, grey.Get()));
    EXPECT_EQ(memory, image->Data());
    EXPECT_EQ(14, CodeOf([&] { image->SetPalette(nullptr); }));
}

TEST(PaletteTest, StoredImagesReadBackWithOrWithoutTheirPalette)
{
    auto colours = PaletteOf({{1, 2, 3, 255}, {4, 5, 6, 255}, {7, 8, 9, 255}});
    auto image = Own(CPal8Image::Create(3, 2, colours.Get()));
    image->Clear();
    image->WritableData()[2] = 2;
    const Bytes stored = Stored(*image);
    auto buffer = BufferOf(stored);
    CBufferStream stream(buffer.Get());
    auto read = Own(static_cast<CPal8Image*>(CTagRegistry::Library().ReadImage(stream)));
    EXPECT_EQ(3u, read->Palette().EntryCount());
    EXPECT_EQ(2, read->Data()[2]);
    // Reading must use up exactly what was written, or anything stored behind the image would be
    // read from the wrong place.
    EXPECT_EQ(stored.size(), stream.Position());

    CBufferStream writer(0, CBufferStream::kDefaultGrowBy);
    image->SerializeWithFlags(writer, 1, CPal8Image::kPaletteAbsent);
    auto bare = Own(writer.Detach());
    auto grey = Own(CVyrClient::Instance().CreateGreyPalette());
    auto target = Own(CPal8Image::Create(1, 1, grey.Get()));
    CBufferStream reader(bare.Get());
    // The 0 makes Serialize read. The stream was written without a palette, so the target takes
    // the size and indices from it but keeps its own 256 greys instead of the 3 colours of the
    // source.
    target->Serialize(reader, 0);
    EXPECT_EQ(256u, target->Palette().EntryCount()) << "the palette it had";
    EXPECT_EQ(3u, target->Width());
}

TEST(PaletteTest, StoredPitchAndSizeMustHoldTheRows)
{
    auto grey = Own(CVyrClient::Instance().CreateGreyPalette());
    auto image = Own(CPal8Image::Create(5, 3, grey.Get()));
    image->Clear();
    const Bytes stored = Stored(*image);
    // pitch below the width
    Bytes narrow = stored;
    // Directly behind the tag is the pitch, low byte first. It was 8 and becomes 4, less than the
    // width of 5.
    narrow[8] = 4;
    // the pixel count one byte below pitch × (height − 1) + width
    Bytes shortCount = stored;
    // The 24 pixel bytes, 8 × 3, end the image, and their count starts 8 bytes before them. The
    // assertion confirms this position before the byte is patched; otherwise the test could damage
    // another field.
    const std::size_t countAt = stored.size() - 24 - 8;
    ASSERT_EQ(24u, U32At(stored, countAt));
    // The last row needs no padding, so 8 × 2 + 5 = 21 bytes are the least that will do, and 20
    // has to be refused.
    shortCount[countAt] = 8 * 2 + 5 - 1;
    for (const Bytes& bytes : {narrow, shortCount})
    {
        auto buffer = BufferOf(bytes);
        CBufferStream stream(buffer.Get());
        EXPECT_EQ(3, CodeOf([&] { Own(CTagRegistry::Library().ReadImage(stream)); }));
    }
}

TEST(BitfieldTest, RowsAndBitOrder)
{
    // Rows are padded to whole groups of 32 bits: 9 bits need 2 bytes and get 4, while 33 bits
    // need 5 and get 8.
    EXPECT_EQ(4u, CBitfieldImage::DefaultPitch(9));
    EXPECT_EQ(4u, CBitfieldImage::DefaultPitch(32));
    EXPECT_EQ(8u, CBitfieldImage::DefaultPitch(33));
    // The top bit of a byte is its leftmost pixel, and a set bit is black. The two bytes set
    // pixels 0 and 8 of the first row; the second row starts at byte 4 and stays white.
    std::uint8_t bits[8] = {0x80, 0x80, 0, 0, 0, 0, 0, 0};
    auto buffer = Own<CBuffer>(new CStaticBuffer(bits, 8));
    auto image = Own(CBitfieldImage::OverBuffer(buffer.Get(), 9, 2, 4, 0));
    auto wide = Own(image->NewBgra32());
    EXPECT_EQ((SBgra{0, 0, 0, 255}), PixelAt(*wide, 0, 0));
    EXPECT_EQ((SBgra{255, 255, 255, 255}), PixelAt(*wide, 1, 0));
    EXPECT_EQ((SBgra{0, 0, 0, 255}), PixelAt(*wide, 8, 0)) << "pixel 8 is the second byte's top bit";

    auto indices = Own(image->ConvertToPal8());
    auto back = Own(indices->NewBgra32());
    for (std::uint32_t y = 0; y < 2; ++y)
        for (std::uint32_t x = 0; x < 9; ++x)
            EXPECT_EQ(PixelAt(*wide, x, y), PixelAt(*back, x, y));
    // The index is the reverse of the bit: the set bit at pixel 0 becomes index 0, black, and a
    // clear bit becomes 1, white.
    EXPECT_EQ(0, IndexAt(*indices, 0, 0));
    EXPECT_EQ(1, IndexAt(*indices, 1, 0));
}

TEST(BitfieldTest, AlphaMaskInPictureOrder)
{
    const std::uint8_t alphas[6] = {0, 127, 128, 255, 200, 1};
    for (int bottomUp : {0, 1})
    {
        std::uint8_t memory[2 * 16] = {};
        // Rows of 3 pixels take 12 of their 16 bytes, and both row orders are tried. The pixels
        // are set by picture position, so the mask must come out the same each time.
        auto source = Own(CBgra32Image::CreateOverMemory(3, 2, 16, bottomUp, memory, sizeof memory));
        for (int i = 0; i < 6; ++i)
            SetPixel(*source, i % 3, i / 3, SBgra{9, 9, 9, alphas[i]});
        auto mask = Own(CBitfieldImage::CreateAlphaMask(*source));
        // The mask is one long row without padding between picture rows: 3 × 2 pixels make a width
        // of 6 and a height of 1.
        EXPECT_EQ(6u, mask->Width());
        EXPECT_EQ(1u, mask->Height());
        // From the top bit down, the six alphas give 0, 0, 1, 1, 1, 0, as 128 and above set a bit.
        // Here a set bit means opaque, while in a converted picture it means dark.
        EXPECT_EQ(0b00111000, mask->Pixels()->Data()[0]) << "bottomUp " << bottomUp;

        auto target = MakeBgra32(3, 2, [](auto, auto) { return SBgra{1, 2, 3, 77}; });
        mask->ApplyAlphaMask(*target);
        // Alpha is replaced, not blended: the 77 is gone and the colour stays.
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ((SBgra{1, 2, 3, std::uint8_t(alphas[i] >= 128 ? 255 : 0)}), PixelAt(*target, i % 3, i / 3));
    }
    // A mask with fewer bits than the picture has pixels is refused before anything changes.
    auto small = Own(CBitfieldImage::CreateAlphaMask(*MakeBgra32(4, 8, [](auto, auto) { return SBgra{}; })));
    auto large = MakeBgra32(8, 8, [](auto, auto) { return SBgra{1, 2, 3, 77}; });
    EXPECT_EQ(3, CodeOf([&] { small->ApplyAlphaMask(*large); }));
    EXPECT_EQ(77, PixelAt(*large, 0, 0).a);
}

TEST(BitfieldTest, StoredBodyAndItsChecks)
{
    auto source = MakeBgra32(9, 3,
                             [](std::uint32_t x, std::uint32_t) {
                                 return x % 2 ? SBgra{} : SBgra{255, 255, 255, 255};
                             });
    auto image = Own(CBitfieldImage::ConvertFrom(source.Get()));
    auto wide = Own(image->NewBgra32());
    // Even columns are white and odd ones black with alpha 0. The one-bit image can't hold alpha,
    // so both come back opaque.
    EXPECT_EQ((SBgra{255, 255, 255, 255}), PixelAt(*wide, 0, 0));
    EXPECT_EQ((SBgra{0, 0, 0, 255}), PixelAt(*wide, 1, 0)) << "dark pixels become set bits";

    const Bytes stored = Stored(*image);
    auto buffer = BufferOf(stored);
    CBufferStream stream(buffer.Get());
    auto read = Own(static_cast<CBitfieldImage*>(CTagRegistry::Library().ReadImage(stream)));
    EXPECT_EQ(9u, read->Width());
    EXPECT_EQ(4u, read->Pitch());

    Bytes narrow = stored;
    // In this stored form the pitch comes 8 bytes after the tag. Nine pixels need 2 bytes, so a
    // pitch of 1 would make the rows overlap.
    narrow[8 + 8] = 1; // pitch 1 for 2 bytes a row
    Bytes shortCount = stored;
    // Two full rows of 4 bytes and the 2 used bytes of the last make 10, and one less must be
    // refused.
    shortCount[8 + 16] = 4 * 2 + 2 - 1;
    for (const Bytes& bytes : {narrow, shortCount})
    {
        auto bad = BufferOf(bytes);
        CBufferStream in(bad.Get());
        EXPECT_EQ(3, CodeOf([&] { Own(CTagRegistry::Library().ReadImage(in)); }));
    }
}
