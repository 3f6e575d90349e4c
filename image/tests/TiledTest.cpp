/*
 * Checks how a picture is divided into tiles and how tiled images are built, joined, assigned,
 * stored and read back on that division. CPartEnum takes a width, a height and a shift and yields
 * parts, each a source rectangle with its place in a numbered tile; two helpers drain its part and
 * tile cursors into vectors so that whole layouts can be compared. The image tests cut up a
 * generated picture and compare pixels in 32-bit form after each round trip. A stored tiled image
 * must agree with the layout its own numbers imply, so the last test alters single stored bytes
 * and expects a refusal.
 */
#include "Bgr565Image.h"
#include "MipMapContainer.h"
#include "Pal8Image.h"
#include "PartEnum.h"
#include "SldImages.h"
#include "TagRegistry.h"
#include "TiledImage.h"
#include "VyrClient.h"
#include "VyrResource.h"
#include "VyrTestSupport.h"

namespace
{
// NextPart answers 0 at the end and stays there, so a second call on the same enumerator gives an
// empty list unless ResetParts comes first. A row holds the source corner, the corner inside the
// tile, the part's size and the tile's index.
std::vector<std::array<std::uint32_t, 7>> Parts(CPartEnum& parts)
{
    std::vector<std::array<std::uint32_t, 7>> all;
    SVyrPart p{};
    while (parts.NextPart(&p))
        all.push_back({p.srcX, p.srcY, p.tileX, p.tileY, p.partWidth, p.partHeight, p.tileIndex});
    return all;
}

// The tile cursor runs apart from the part cursor: tests call this after Parts has used up the
// parts and still get the tiles.
std::vector<std::pair<std::uint32_t, std::uint32_t>> Tiles(CPartEnum& parts)
{
    std::vector<std::pair<std::uint32_t, std::uint32_t>> all;
    std::uint32_t w = 0, h = 0;
    while (parts.NextTile(&w, &h))
        all.push_back({w, h});
    return all;
}

// The colour bytes repeat after 256 columns, so pixels that far apart differ only in alpha: (0, 0)
// has 255 and (256, 0) has 251, as 256 % 7 is 4. That difference exposes two swapped parts when
// the tile side is 256.
CRef<CBgra32Image> TiledPicture(std::uint32_t w, std::uint32_t h)
{
    return MakeBgra32(
        w, h,
        [](std::uint32_t x, std::uint32_t y) {
            return SBgra{std::uint8_t(x), std::uint8_t(y), std::uint8_t(x ^ y), std::uint8_t(255 - (x + y) % 7)};
        });
}

// Both sides are converted to 32 bits first, so tiled, palettised and 16-bit images compare by
// colour. The sizes are asserted before the loops because these index both copies by the size of
// the first.
void ExpectSameTiledPicture(CImageBase& a, CImageBase& b)
{
    auto wa = Own(a.NewBgra32()), wb = Own(b.NewBgra32());
    ASSERT_EQ(wa->Width(), wb->Width());
    ASSERT_EQ(wa->Height(), wb->Height());
    for (std::uint32_t y = 0; y < wa->Height(); ++y)
        for (std::uint32_t x = 0; x < wa->Width(); ++x)
            ASSERT_EQ(PixelAt(*wa, x, y), PixelAt(*wb, x, y)) << x << "," << y;
}

using A7 = std::array<std::uint32_t, 7>;
} // namespace

TEST(PartEnumTest, SquarePictures)
{
    CPartEnum one(256, 256, 8);
    EXPECT_EQ(std::vector<A7>({{0, 0, 0, 0, 256, 256, 0}}), Parts(one));
    EXPECT_EQ((std::vector<std::pair<std::uint32_t, std::uint32_t>>{{256, 256}}), Tiles(one));

    // A shift of 7 means a side of 128, so the picture splits in two both ways. This layout goes
    // down before it goes across: tile 1 starts at (0, 128).
    CPartEnum four(256, 256, 7);
    EXPECT_EQ(4u, four.TileCount());
    EXPECT_EQ(std::vector<A7>({{0, 0, 0, 0, 128, 128, 0},
                               {0, 128, 0, 0, 128, 128, 1},
                               {128, 0, 0, 0, 128, 128, 2},
                               {128, 128, 0, 0, 128, 128, 3}}),
              Parts(four));
    EXPECT_EQ((std::vector<std::pair<std::uint32_t, std::uint32_t>>(4, {128, 128})), Tiles(four));
}

TEST(PartEnumTest, AWideStripPacksFourStripsIntoOneTile)
{
    // 1000 columns cut at 256 leave three strips of 256 and one of 232. At 64 rows each, four of
    // them stack to exactly 256 and share tile 0.
    CPartEnum parts(1000, 64, 8);
    EXPECT_EQ(1u, parts.TileCount());
    EXPECT_EQ(std::vector<A7>({{0, 0, 0, 0, 256, 64, 0},
                               {256, 0, 0, 64, 256, 64, 0},
                               {512, 0, 0, 128, 256, 64, 0},
                               {768, 0, 0, 192, 232, 64, 0}}),
              Parts(parts));
    SVyrPart none{};
    EXPECT_EQ(0, parts.NextPart(&none)) << "the call after the fourth";
    EXPECT_EQ((std::vector<std::pair<std::uint32_t, std::uint32_t>>{{256, 256}}), Tiles(parts));

    SVyrPart at{};
    // Column 300 lies in the strip for columns 256 to 511, which sits at row 64 of the tile.
    // Locate answers where the part starts, not where the point lands: tileX is 0 although the
    // point is 44 columns in.
    parts.Locate(&at, 300, 10);
    EXPECT_EQ(0u, at.tileIndex);
    EXPECT_EQ(64u, at.tileY);
    EXPECT_EQ(0u, at.tileX);
    EXPECT_EQ(256u, at.srcX);
    EXPECT_EQ(0u, at.srcY);
    parts.Locate(&at, 999, 63);
    EXPECT_EQ(232u, at.partWidth);
    EXPECT_EQ(192u, at.tileY);
    // Columns end at 999, so the width itself is already outside.
    EXPECT_EQ(9, CodeOf([&] { parts.Locate(&at, 1000, 0); }));

    // The part cursor ran out above; without the reset the list would be empty.
    parts.ResetParts();
    EXPECT_EQ(4u, Parts(parts).size());
}

TEST(PartEnumTest, ATallStripPacksSideBySide)
{
    CPartEnum parts(64, 1000, 8);
    EXPECT_EQ(std::vector<A7>({{0, 0, 0, 0, 64, 256, 0},
                               {0, 256, 64, 0, 64, 256, 0},
                               {0, 512, 128, 0, 64, 256, 0},
                               {0, 768, 192, 0, 64, 232, 0}}),
              Parts(parts));
    EXPECT_EQ((std::vector<std::pair<std::uint32_t, std::uint32_t>>{{256, 256}}), Tiles(parts));
    SVyrPart at{};
    // Row 600 falls in the third part, rows 512 to 767, which lies 128 columns into the tile.
    parts.Locate(&at, 10, 600);
    EXPECT_EQ(128u, at.tileX);
    EXPECT_EQ(512u, at.srcY);
}

TEST(PartEnumTest, LargePicturesSplitTheirStripsOverTiles)
{
    CPartEnum parts(600, 1000, 8);
    // 600 columns give 256, 256 and 88; 1000 rows give three times 256 and then 232. Indices run
    // across first here, so tile 3 opens the second row and tile 9 the fourth.
    EXPECT_EQ(3u, parts.TilesAcross());
    EXPECT_EQ(4u, parts.TilesDown());
    EXPECT_EQ(12u, parts.TileCount());
    const auto all = Parts(parts);
    ASSERT_GE(all.size(), 4u);
    EXPECT_EQ((A7{0, 0, 0, 0, 256, 256, 0}), all[0]);
    EXPECT_EQ((A7{256, 0, 0, 0, 256, 256, 1}), all[1]);
    EXPECT_EQ((A7{512, 0, 0, 0, 88, 256, 2}), all[2]);
    EXPECT_EQ((A7{0, 256, 0, 0, 256, 256, 3}), all[3]);
    EXPECT_EQ(12u, all.size());
    const auto tiles = Tiles(parts);
    ASSERT_EQ(12u, tiles.size());
    EXPECT_EQ((std::pair<std::uint32_t, std::uint32_t>{128, 256}), tiles[2]) << "88 wide rounds up to 128";
    EXPECT_EQ((std::pair<std::uint32_t, std::uint32_t>{256, 256}), tiles[9]) << "232 high rounds up to 256";
}

// A picture without pixels has nothing to divide: no parts, no tiles.
TEST(PartEnumTest, EmptyPicturesHaveNoParts)
{
    for (auto [w, h] : {std::pair{0u, 100u}, std::pair{100u, 0u}, std::pair{0u, 0u}})
    {
        CPartEnum parts(w, h, 8);
        EXPECT_EQ(0u, parts.TileCount());
        SVyrPart p{};
        EXPECT_EQ(0, parts.NextPart(&p));
        std::uint32_t tw, th;
        EXPECT_EQ(0, parts.NextTile(&tw, &th));
    }
    // The shift has an upper bound of its own: 17 is refused even though the picture is a valid 4
    // × 4.
    EXPECT_EQ(9, CodeOf([] { CPartEnum(4, 4, 17); }));
}

TEST(TiledImageTest, BuildsTilesOfThePicturesClassAndGivesThePictureBack)
{
    auto source = TiledPicture(600, 100);
    const STileParams params{8, 7};
    auto tiled = Own(CVyrClient::Instance().CreateTiledImage(&params, source.Get()));
    EXPECT_EQ(128u, tiled->TileSize());
    // An enumerator with the same size and shift serves as the reference. NextTile has to run once
    // per index, or the two sequences drift apart.
    CPartEnum layout(600, 100, 7);
    EXPECT_EQ(layout.TileCount(), tiled->TileCount());
    for (std::uint32_t i = 0; i < tiled->TileCount(); ++i)
    {
        auto tile = Own(tiled->Tile(i));
        EXPECT_STREQ("IMTC32  ", std::string(tile->Tag(), 8).c_str());
        std::uint32_t w, h, lw, lh;
        tiled->TileDimensions(i, &w, &h);
        layout.NextTile(&lw, &lh);
        EXPECT_EQ(lw, w);
        EXPECT_EQ(lh, h);
    }
    EXPECT_EQ(9, CodeOf([&] { Own(tiled->Tile(tiled->TileCount())); }));
    // The bad index must be refused before the outputs are written, which is why null pointers do
    // here.
    EXPECT_EQ(9, CodeOf([&] { tiled->TileDimensions(tiled->TileCount(), nullptr, nullptr); }));
    auto whole = Own(tiled->WholeImage());
    ExpectSameTiledPicture(*whole, *source);
    EXPECT_EQ(source->AlphaKind(), tiled->AlphaKind());

    // Assign writes every part back into its tile.
    auto other = TiledPicture(600, 100);
    // The bottom right pixel lies in a part clipped by the picture's edge, so an Assign that
    // skipped such parts would show.
    SetPixel(*other, 599, 99, SBgra{1, 2, 3, 4});
    tiled->Assign(other.Get());
    ExpectSameTiledPicture(*tiled, *other);
    EXPECT_EQ(5, CodeOf([&] { tiled->Assign(TiledPicture(10, 10).Get()); }));
}

TEST(TiledImageTest, HighColourSourcesGiveHighColourTiles)
{
    auto source = Own(CVyrClient::Instance().ConvertBgr565Image(TiledPicture(300, 20).Get(), 0));
    const STileParams params{8, 8};
    auto tiled = Own(CTiledImage::Build(params, source.Get()));
    EXPECT_STREQ("IMHC565 ", std::string(Own(tiled->Tile(0))->Tag(), 8).c_str());
    // The comparison is with the 565 source, not the 32-bit picture, because narrowing has already
    // dropped low bits.
    ExpectSameTiledPicture(*tiled, *source);
}

TEST(TiledImageTest, PalettisedTilesShareOnePaletteWhenStored)
{
    auto indices = Own(CPal8Image::ConvertFrom(TiledPicture(40, 300).Get()));
    const STileParams params{8, 6};
    // A shift of 6 gives a side of 64, and two strips 40 wide do not fit beside each other in it,
    // so a tile 1 exists to be read below.
    auto tiled = Own(CTiledImage::Build(params, indices.Get()));
    EXPECT_EQ(1, tiled->IsPaletted());
    const Bytes stored = Stored(*tiled);
    auto buffer = BufferOf(stored);
    CBufferStream stream(buffer.Get());
    auto read = Own(static_cast<CTiledImage*>(CTagRegistry::Library().ReadObject(stream)));
    auto tile = Own(static_cast<CPal8Image*>(read->Tile(1)));
    EXPECT_EQ(256u, tile->Palette().EntryCount());
    EXPECT_EQ(BytesOf(*indices->Palette().Data()), BytesOf(*tile->Palette().Data())) << "the shared palette";
    auto whole = Own(read->WholeImage());
    EXPECT_STREQ("IMPAL8  ", std::string(whole->Tag(), 8).c_str());
    ExpectSameTiledPicture(*whole, *indices);

    // SetPalette reaches every tile.
    std::vector<std::uint8_t> entries(4 * 256, 7);
    auto grey = Own(CVyrClient::Instance().CreateBgraPalette(entries.data(), 256));
    // The result counts the tiles that took the palette; the 32-bit image below has none to change
    // and answers 0.
    EXPECT_EQ(read->TileCount(), read->SetPalette(grey.Get()));
    EXPECT_EQ(7, Own(static_cast<CPal8Image*>(read->Tile(0)))->Palette().Entries()[0]);
    auto plain = Own(CTiledImage::Build(params, TiledPicture(4, 4).Get()));
    EXPECT_EQ(0u, plain->SetPalette(grey.Get()));
}

TEST(TiledImageTest, SldPalettisedTilesTakeTheSharedPalette)
{
    auto packed = Own(CSld8Image::ConvertFrom(TiledPicture(20, 20).Get()));
    const STileParams params{8, 8};
    auto tiled = Own(CTiledImage::Build(params, packed.Get()));
    EXPECT_STREQ("IMSLD8  ", std::string(Own(tiled->Tile(0))->Tag(), 8).c_str());
    auto buffer = BufferOf(Stored(*tiled));
    CBufferStream stream(buffer.Get());
    auto read = Own(static_cast<CTiledImage*>(CTagRegistry::Library().ReadObject(stream)));
    auto tile = Own(static_cast<CSld8Image*>(read->Tile(0)));
    EXPECT_EQ(0, tile->NoOwnPalette());
    ExpectSameTiledPicture(*read, *packed);
}

TEST(TiledImageTest, AResourceOfATiledImageKeepsItsKind)
{
    auto source = TiledPicture(64, 64);
    auto resource = Own(CVyrClient::Instance().ResourceFromImageTiled(source.Get()));
    EXPECT_EQ(2u, resource->Kind());
    auto container = Own(resource->MipMap({12, 0, 0}));
    // 64, 32, 16, 8, 4, 2 and 1 make seven levels. Asking for them must not turn the tiled
    // resource into a mipmap one.
    EXPECT_EQ(7u, container->LevelCount());
    EXPECT_EQ(2u, resource->Kind());
    // Shift 5 asks for a side of 32, but a resource that already holds tiles answers those.
    auto stored = Own(resource->Tiled({8, 5}));
    EXPECT_EQ(256u, stored->TileSize()) << "the stored tiles, not new ones";
    ExpectSameTiledPicture(*Own(resource->Image()), *source);

    CBufferStream writer(0, CBufferStream::kDefaultGrowBy);
    resource->Serialize(writer, 1);
    auto bytes = Own(writer.Detach());
    auto read = Own(CVyrResource::Read(bytes.Get()));
    EXPECT_EQ(2u, read->Kind());
    const STileParams params{8, 8};
    auto loaded = Own(CVyrClient::Instance().LoadTiledImage(&params, bytes->Data(), bytes->Size(), "t.vyr"));
    ExpectSameTiledPicture(*loaded, *source);

    // A mipmap resource answers a tiled image built from its picture.
    auto mip = Own(CVyrClient::Instance().ResourceFromImage(source.Get()));
    auto built = Own(mip->Tiled({8, 4}));
    EXPECT_EQ(16u, built->TileSize());
    ExpectSameTiledPicture(*built, *source);
}

TEST(TiledImageTest, StoredLayoutsAreChecked)
{
    // 300 columns at a side of 128 make three strips of 40 rows, 120 in all, which fit one tile.
    // At 456 columns there are four, and 160 rows need a second tile, which contradicts the stored
    // count.
    auto tiled = Own(CTiledImage::Build({8, 7}, TiledPicture(300, 40).Get()));
    const Bytes stored = Stored(*tiled);
    Bytes shift = stored;
    shift[8] = 17;
    Bytes count = stored;
    count[12] = std::uint8_t(count[12] - 1);
    Bytes size = stored;
    size[size.size() - 8] = 0xC8; // width 300 becomes 456: two tiles
    for (const Bytes& bytes : {shift, count, size})
    {
        auto buffer = BufferOf(bytes);
        CBufferStream stream(buffer.Get());
        EXPECT_EQ(3, CodeOf([&] { Own(CTagRegistry::Library().ReadObject(stream)); }));
        // A refusal puts the stream back at the start, tag included, so another reader could still
        // try the same bytes.
        EXPECT_EQ(0u, stream.Position());
    }
}
