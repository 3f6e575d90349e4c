/*
 * Exercises the uncompressed image classes: row layout, argument checks, conversion between
 * formats, sub-images, alpha and texture formats, and writes. Tests that apply to more than one
 * format walk the table kClasses and call each entry's factory, so a format added there joins
 * those loops. Own takes over the one reference a factory returns, and CodeOf runs a call and
 * yields its error number for comparison. Several tests depend on whether a result shares its
 * source's memory or has its own, so they compare Data() pointers or write through one image and
 * read through the other.
 */
#include "Bgr24Image.h"
#include "Bgr565Image.h"
#include "Bgra1555Image.h"
#include "Bgra4444Image.h"
#include "TagRegistry.h"
#include "VyrTestSupport.h"

#include <functional>

namespace
{
using FCreate = std::function<CPixelImage*(std::uint32_t, std::uint32_t)>;

// A row of the format table. The factory returns the common base pointer, which lets one loop body
// serve all formats, and the caller has to take over the reference.
struct SClass
{
    // Eight characters, padded with blanks, because the tests compare exactly eight characters of
    // Tag().
    const char* tag;
    std::uint32_t bytesPerPixel;
    FCreate create;
};

// The order matters: AllocatedRowsAreRoundedUpToEightBytes pairs its pitches with these rows by
// index, so a row added here needs a pitch at the same place there.
const SClass kClasses[] = {
    {"IMTC24  ", 3, [](std::uint32_t w, std::uint32_t h) { return CBgr24Image::Create(w, h); }},
    {"IMTC32  ", 4, [](std::uint32_t w, std::uint32_t h) { return CBgra32Image::Create(w, h); }},
    {"IMHC1555", 2, [](std::uint32_t w, std::uint32_t h) { return CBgra1555Image::Create(w, h); }},
    {"IMHC4444", 2, [](std::uint32_t w, std::uint32_t h) { return CBgra4444Image::Create(w, h); }},
    {"IMHC565 ", 2, [](std::uint32_t w, std::uint32_t h) { return CBgr565Image::Create(w, h); }},
};

// A 4 × 4 32-bit image whose pixel (x, y) is (x, y, x + y, 255).
CRef<CBgra32Image> Grid4()
{
    // No two pixels are equal, so a view with a wrong start or a wrong pitch reads a pixel that
    // fails the comparison.
    return MakeBgra32(4, 4,
                      [](std::uint32_t x, std::uint32_t y) {
                          return SBgra{std::uint8_t(x), std::uint8_t(y), std::uint8_t(x + y), 255};
                      });
}
} // namespace

TEST(PixelImageTest, AllocatedRowsAreRoundedUpToEightBytes)
{
    // In the order of kClasses. Rounding up to a multiple of eight takes 9 and 12 to 16, and 6 to
    // 8.
    const std::uint32_t pitches[] = {16, 16, 8, 8, 8}; // 9, 12, 6, 6, 6 bytes of pixels per row
    for (std::size_t i = 0; i < std::size(kClasses); ++i)
    {
        auto image = Own(kClasses[i].create(3, 2));
        EXPECT_EQ(pitches[i], image->Pitch()) << kClasses[i].tag;
        // The padding belongs to the buffer: two rows of pitch 16 take 32 bytes, although 24-bit
        // pixels fill only 18 of them.
        EXPECT_EQ(pitches[i] * 2, image->Pixels()->Size());
        EXPECT_EQ(kClasses[i].bytesPerPixel, image->BytesPerPixel());
        EXPECT_EQ(0, image->BottomUp());
        EXPECT_EQ(1, image->RefCount());
        // The string is built with an explicit length, so the comparison does not rely on a
        // terminator after the tag.
        EXPECT_STREQ(kClasses[i].tag, std::string(image->Tag(), 8).c_str());
        // A width of zero is accepted and gives rows of no bytes, whatever the height.
        auto empty = Own(kClasses[i].create(0, 5));
        EXPECT_EQ(0u, empty->Pitch());
    }
}

TEST(PixelImageTest, PitchBelowTheRowIsRefused)
{
    // Three 32-bit pixels need 12 bytes, so 11 is one short. This class reports 3 where the other
    // four report 9, and callers that compare codes see the difference.
    EXPECT_EQ(3, CodeOf([] { CBgra32Image::CreateWithPitch(3, 2, 11); }));
    // One byte short again: the rows need 3 × 3 = 9 bytes here and 3 × 2 = 6 in the 16-bit formats
    // below.
    EXPECT_EQ(9, CodeOf([] { CBgr24Image::CreateWithPitch(3, 2, 8); }));
    EXPECT_EQ(9, CodeOf([] { CBgra1555Image::CreateWithPitch(3, 2, 5); }));
    EXPECT_EQ(9, CodeOf([] { CBgra4444Image::CreateWithPitch(3, 2, 5); }));
    EXPECT_EQ(9, CodeOf([] { CBgr565Image::CreateWithPitch(3, 2, 5); }));
    // An exact row length is enough. The rounding to eight bytes belongs to Create, so a pitch of
    // 12 is kept as given and two rows take 24 bytes.
    auto image = Own(CBgra32Image::CreateWithPitch(3, 2, 12));
    EXPECT_EQ(12u, image->Pitch());
    EXPECT_EQ(24u, image->Pixels()->Size());
}

TEST(PixelImageTest, OverMemoryNeedsRoomForEveryRow)
{
    std::uint8_t memory[64] = {};
    // Four rows of 8 bytes need 32, so 31 is refused. The next call has memory enough but a pitch
    // below the 2 × 4 bytes of a row, and the third has no memory at all.
    EXPECT_EQ(9, CodeOf([&] { CBgra32Image::CreateOverMemory(2, 4, 8, 0, memory, 31); }));
    EXPECT_EQ(9, CodeOf([&] { CBgra32Image::CreateOverMemory(2, 4, 7, 0, memory, 64); }));
    EXPECT_EQ(9, CodeOf([&] { CBgr565Image::CreateOverMemory(2, 4, 8, 0, nullptr, 64); }));
    // More memory than the 32 bytes needed is fine. The 1 makes the image bottom-up.
    auto image = Own(CBgra32Image::CreateOverMemory(2, 4, 8, 1, memory, 40));
    EXPECT_EQ(memory, image->Data());
    EXPECT_EQ(1, image->BottomUp());
    // Picture row 0 is stored row 3 here, which starts at byte 3 × 8 = 24.
    SetPixel(*image, 0, 0, {1, 2, 3, 4});
    EXPECT_EQ(1, memory[24]) << "the top of a bottom-up picture is its last stored row";
}

// Converting an image to the class it already has gives a second image over the same memory.
// Whoever wants a private copy must not rely on ConvertFrom, since a write through either image
// shows in both.
TEST(PixelImageTest, SameClassConversionSharesThePixels)
{
    auto bgra = Grid4();
    auto same = Own(CBgra32Image::ConvertFrom(bgra.Get()));
    SetPixel(*same, 1, 1, {7, 7, 7, 7});
    EXPECT_EQ((SBgra{7, 7, 7, 7}), PixelAt(*bgra, 1, 1));

    auto hc = Own(CBgra4444Image::Create(2, 2));
    // The second argument changes nothing when the class already matches: even with 3 the pixels
    // are shared and not converted again.
    auto shared = Own(CBgra4444Image::ConvertFrom(hc.Get(), 3));
    EXPECT_EQ(hc->Data(), shared->Data());
    auto tc = Own(CBgr24Image::Create(2, 2));
    EXPECT_EQ(tc->Data(), Own(CBgr24Image::ConvertFrom(tc.Get()))->Data());
}

TEST(PixelImageTest, AssignChecksItsSource)
{
    auto small = Grid4();
    for (const SClass& c : kClasses)
    {
        auto image = Own(c.create(2, 3));
        // Assigning an image to itself has to pass without an error, while a null source gives 14.
        EXPECT_NO_THROW(image->Assign(image.Get())) << c.tag;
        EXPECT_EQ(14, CodeOf([&] { image->Assign(nullptr); })) << c.tag;
        // A 2 × 2 source does not fit a 2 × 3 target. Assign neither crops nor resizes, and this
        // holds for the 32-bit class too, where no conversion would be needed.
        auto other = Own(CBgra32Image::Create(2, 2));
        EXPECT_EQ(5, CodeOf([&] { image->Assign(other.Get()); })) << c.tag;
    }
}

TEST(PixelImageTest, EveryClassRoundTripsThroughThirtyTwoBits)
{
    // 0 and 255 are the values that every format holds exactly.
    auto source =
        MakeBgra32(3, 2,
                   [](std::uint32_t x, std::uint32_t y) {
                       // The integer arithmetic makes the columns differ: blue is 0, 255, 0 and
                       // red is 0, 0, 255 for x = 0, 1, 2, and green tells the rows apart. Swapped
                       // channels or misplaced pixels therefore show.
                       return SBgra{std::uint8_t(x % 2 * 255), std::uint8_t(y * 255), std::uint8_t(x / 2 * 255), 255};
                   });
    for (const SClass& c : kClasses)
    {
        auto image = Own(c.create(3, 2));
        image->Assign(source.Get());
        auto back = Own(image->NewBgra32());
        EXPECT_EQ(1, back->RefCount());
        for (std::uint32_t y = 0; y < 2; ++y)
            for (std::uint32_t x = 0; x < 3; ++x)
                EXPECT_EQ(PixelAt(*source, x, y), PixelAt(*back, x, y)) << c.tag << " at " << x << ", " << y;
    }
}

TEST(PixelImageTest, BottomUpSourceStaysUpright)
{
    // Two rows of two 32-bit pixels, 8 bytes each. Column 1 is not set and stays zero.
    std::uint8_t memory[2 * 8] = {};
    auto bottomUp = Own(CBgra32Image::CreateOverMemory(2, 2, 8, 1, memory, sizeof memory));
    // 255 and 0 are held exactly by every format.
    SetPixel(*bottomUp, 0, 0, {255, 0, 0, 255});
    // Only the blue of the first column differs between the rows, 255 at the top and 0 below, so a
    // picture turned upside down swaps the two values checked at the end.
    SetPixel(*bottomUp, 0, 1, {0, 0, 0, 255});
    for (const SClass& c : kClasses)
    {
        auto image = Own(c.create(2, 2));
        image->Assign(bottomUp.Get());
        auto wide = Own(image->NewBgra32());
        // Stored row 0 of the top-down copy holds the source's last stored row, the picture's top.
        EXPECT_EQ(255, wide->Data()[0]) << c.tag;
        // The byte at Pitch() is the blue of the second stored row, the bottom of the picture.
        EXPECT_EQ(0, wide->Data()[wide->Pitch()]) << c.tag;
    }
}

TEST(PixelImageTest, SubImageViewsItsRectangle)
{
    // The rectangle lies in the middle on purpose: in a bottom-up image of four rows, picture rows
    // 1 and 2 are stored rows 2 and 1, so the view covers the same bytes in both orders.
    for (int bottomUp : {0, 1})
    {
        std::uint8_t memory[64] = {};
        auto image = Own(CBgra32Image::CreateOverMemory(4, 4, 16, bottomUp, memory, 64));
        // The right and bottom edges are excluded, so 1 to 3 is two pixels wide and two high.
        auto sub = Own(image->SubImage({1, 1, 3, 3}));
        // (1, 1, 3, 3) of a 4 × 4 image of pitch 16 views bytes 20 to 20 + 8 + 16 - 1 = 43, either row order.
        EXPECT_EQ(memory + 20, sub->Data()) << bottomUp;
        EXPECT_EQ(24u, sub->Pixels()->Size());
        EXPECT_EQ(2u, sub->Width());
        EXPECT_EQ(2u, sub->Height());
        EXPECT_EQ(16u, sub->Pitch());
        EXPECT_EQ(bottomUp, sub->BottomUp());
    }
    auto image = Grid4();
    // A rectangle off the centre, 3 wide and 2 high. Its pixel (2, 1) is the parent's (1 + 2, 2 +
    // 1) = (3, 3).
    auto sub = Own(static_cast<CBgra32Image*>(image->SubImage({1, 2, 4, 4})));
    EXPECT_EQ(PixelAt(*image, 3, 3), PixelAt(*sub, 2, 1));
    SetPixel(*sub, 0, 0, {99, 99, 99, 99});
    EXPECT_EQ((SBgra{99, 99, 99, 99}), PixelAt(*image, 1, 2)) << "a sub-image shares its parent's pixels";
}

TEST(PixelImageTest, SubImageOutsideOrEmptyIsRefused)
{
    auto image = Grid4();
    // The first two reach one pixel past the right and the bottom edge, and the next two have
    // their edges in the wrong order, such as left 3 with right 2.
    const SVyrRect bad[] = {{0, 0, 5, 1},
                            {0, 0, 1, 5},
                            {3, 0, 2, 1},
                            {0, 3, 1, 2},
                            // An empty rectangle has no first and last pixel to view.
                            {2, 0, 2, 4},
                            {0, 1, 4, 1},
                            {0, 0, 0, 0}};
    for (const SVyrRect& r : bad)
        EXPECT_EQ(7, CodeOf([&] { image->SubImage(r); }))
            << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    // The full rectangle is still allowed, which fixes the limit at right = width and bottom =
    // height.
    auto whole = Own(image->SubImage({0, 0, 4, 4}));
    EXPECT_EQ(image->Data(), whole->Data());
}

// A sub-image is stored as the span of bytes it views, with the parent's pitch and with the
// parent's pixels that lie between its rows. A reader that assumed a tight pitch of 8 would take
// its second row from the wrong place.
TEST(PixelImageTest, StoredSubImageKeepsItsParentsPitch)
{
    auto image = Grid4();
    auto sub = Own(image->SubImage({1, 1, 3, 3}));
    const Bytes stored = Stored(*sub);
    // tag, bpp, pitch, bottom-up, N at 20: (3 - 1) × 4 + 16 × (2 - 1) = 24 pixel bytes.
    EXPECT_EQ(16u, U32At(stored, 12));
    EXPECT_EQ(24u, U32At(stored, 20));
    auto buffer = BufferOf(stored);
    CBufferStream stream(buffer.Get());
    // The registry chooses the class by the stored tag, so the cast is right only because a 32-bit
    // image was written.
    auto read = Own(static_cast<CBgra32Image*>(CTagRegistry::Library().ReadImage(stream)));
    EXPECT_EQ(16u, read->Pitch());
    // The sub-image starts at (1, 1), so its (1, 1) is the parent's (2, 2). It lies in the second
    // row and is found only with the stored pitch of 16.
    EXPECT_EQ(PixelAt(*image, 2, 2), PixelAt(*read, 1, 1));
}

// The kind is 0 when every alpha is 255, 1 when there are only 0 and 255 with at least one 0, and
// 2 as soon as one value lies between. The texture format follows: 22 for kind 0 and 21 for the
// others.
TEST(PixelImageTest, AlphaKindCountsOpaqueClearAndGraded)
{
    struct SCase
    {
        // Four alphas in row order, so pixel (x, y) takes entry y * 2 + x.
        std::vector<std::uint8_t> alphas;
        int kind;
        std::uint32_t format; // TextureFormat with no flags
    };
    const SCase cases[] = {
        {{0, 255, 255, 0}, 1, 21},
        {{0, 255, 254, 255}, 2, 21},
        {{255, 255, 255, 255}, 0, 22},
        {{0, 0, 0, 0}, 1, 21},
    };
    for (const SCase& c : cases)
    {
        auto image = MakeBgra32(2, 2,
                                [&](std::uint32_t x, std::uint32_t y) {
                                    return SBgra{0, 0, 0, c.alphas[y * 2 + x]};
                                });
        EXPECT_EQ(c.kind, image->AlphaKind());
        EXPECT_EQ(c.format, image->TextureFormat(0));
    }
    // A picture without pixels counts as opaque, because no alpha speaks against it.
    EXPECT_EQ(0, Own(CBgra32Image::Create(0, 0))->AlphaKind());
    // These classes give the kind of their format: 1 for the single alpha bit, 2 for four alpha
    // bits and 0 for the two formats without alpha.
    EXPECT_EQ(1, Own(CBgra1555Image::Create(1, 1))->AlphaKind());
    EXPECT_EQ(2, Own(CBgra4444Image::Create(1, 1))->AlphaKind());
    EXPECT_EQ(0, Own(CBgr565Image::Create(1, 1))->AlphaKind());
    EXPECT_EQ(0, Own(CBgr24Image::Create(1, 1))->AlphaKind());
}

TEST(PixelImageTest, FixedFormatsGoThroughTheRestrictionRule)
{
    // With no flags each class gives its own format, and a flag can replace it: 8 turns 20 into
    // 23, 4 turns 25 into 21 and 128 turns 23 into 22. The format with alpha ends at 21 and the
    // one without at 22, the same two numbers as in the alpha test.
    EXPECT_EQ(20u, Own(CBgr24Image::Create(1, 1))->TextureFormat(0));
    EXPECT_EQ(23u, Own(CBgr24Image::Create(1, 1))->TextureFormat(8));
    EXPECT_EQ(25u, Own(CBgra1555Image::Create(1, 1))->TextureFormat(0));
    EXPECT_EQ(21u, Own(CBgra1555Image::Create(1, 1))->TextureFormat(4));
    EXPECT_EQ(26u, Own(CBgra4444Image::Create(1, 1))->TextureFormat(0));
    EXPECT_EQ(23u, Own(CBgr565Image::Create(1, 1))->TextureFormat(0));
    EXPECT_EQ(22u, Own(CBgr565Image::Create(1, 1))->TextureFormat(128));
}

// Blue, green and red are a vector stored with an offset of 127. The offset is taken off, the
// vector is scaled to length 127 and rounded, and the offset is added again; alpha is left as it
// was.
TEST(PixelImageTest, RenormalizeNormalsScalesToLength127)
{
    struct SCase
    {
        SBgra in, out;
    };
    const SCase cases[] = {
        {{127, 127, 127, 9}, {127, 127, 127, 9}}, // length 0: left alone
        {{127, 127, 128, 8}, {127, 127, 254, 8}}, // length 1: R becomes 127 + 127
        // Each component 128 × 127 / 221.70 = 73.3, rounded to 73, plus 127.
        {{255, 255, 255, 7}, {200, 200, 200, 7}},
        // (60, 0, 80) has length 100: 76.2 and 101.6 round to 76 and 102.
        {{187, 127, 207, 6}, {203, 127, 229, 6}},
    };
    for (const SCase& c : cases)
    {
        auto image = MakeBgra32(1, 1, [&](auto, auto) { return c.in; });
        image->RenormalizeNormals();
        EXPECT_EQ(c.out, PixelAt(*image, 0, 0)) << c.in;
    }
}

TEST(PixelImageTest, ClearZeroesTheWholeView)
{
    for (const SClass& c : kClasses)
    {
        auto image = Own(c.create(3, 2));
        // The fill covers the padding as well. In a 565 row only 6 of the 8 bytes are pixels, and
        // the comparison over the whole buffer fails if Clear skips the other two.
        std::memset(image->WritableData(), 0xAB, image->Pixels()->Size());
        image->Clear();
        EXPECT_EQ(Bytes(image->Pixels()->Size(), 0), BytesOf(*image->Pixels())) << c.tag;
    }
}

// CopyInto does not convert. A 1555 target is refused although its pixels are also two bytes wide,
// since the same bits would mean other colours.
TEST(PixelImageTest, CopyIntoNeedsTheSameClassAndSize)
{
    auto source = Own(CBgr565Image::Create(2, 2));
    std::memset(source->WritableData(), 0x5A, source->Pixels()->Size());
    auto target = Own(CBgr565Image::Create(2, 2));
    source->CopyInto(target.Get());
    EXPECT_EQ(0x5A, target->Data()[0]);
    auto other = Own(CBgra1555Image::Create(2, 2));
    EXPECT_EQ(5, CodeOf([&] { source->CopyInto(other.Get()); }));
    auto bigger = Own(CBgr565Image::Create(2, 3));
    EXPECT_EQ(5, CodeOf([&] { source->CopyInto(bigger.Get()); }));
}

TEST(PixelImageTest, ThirtyTwoBitFormOfA32BitImageIsAView)
{
    auto image = Grid4();
    auto view = Own(image->NewBgra32());
    EXPECT_EQ(image->Data(), view->Data());
    // The 1555 image is a temporary that is released at the end of this statement, so the 32-bit
    // form has to live on without its source.
    auto one = Own(Own(CBgra1555Image::Create(1, 1))->NewBgra32());
    EXPECT_EQ(1u, one->Width());
    EXPECT_EQ(1, one->RefCount());
}

TEST(PixelImageTest, SwapRedBlueExchangesTheOuterBytes)
{
    auto image = MakeBgra32(1, 1, [](auto, auto) { return SBgra{1, 2, 3, 4}; });
    image->SwapRedBlue();
    EXPECT_EQ((SBgra{3, 2, 1, 4}), PixelAt(*image, 0, 0));
}

// Images of read-only memory, such as a mapped file, can be read but refuse every write.
TEST(PixelImageTest, ReadOnlyPixelsRefuseWrites)
{
    auto image = Own(CBgra32Image::Create(2, 2));
    image->Clear();
    const Bytes bytes = Stored(*image);
    // The cast hands the stored bytes over as read-only memory. They are declared before the
    // buffer and the image that use them, so they are destroyed after both.
    auto constant =
        Own<CBuffer>(new CStaticBuffer(static_cast<const void*>(bytes.data()), std::uint32_t(bytes.size())));
    CBufferStream reader(constant.Get());
    auto read = Own(static_cast<CBgra32Image*>(CTagRegistry::Library().ReadImage(reader)));
    // Asking for the writable pointer is no error but gives null, so callers must test it. The
    // methods that change pixels fail with 14 instead.
    EXPECT_EQ(nullptr, read->WritableData());
    EXPECT_EQ(14, CodeOf([&] { read->Clear(); }));
    EXPECT_EQ(14, CodeOf([&] { read->RenormalizeNormals(); }));
    EXPECT_EQ(14, CodeOf([&] { read->Assign(image.Get()); }));
    // Another class needs pixels of its own, which are writable. A conversion to the 32-bit class
    // would share the read-only memory.
    auto copy = Own(CBgr565Image::ConvertFrom(read.Get(), 0));
    EXPECT_NE(nullptr, copy->WritableData()) << "a conversion of it is the caller's own";
}
