// The body of an image of any class (plain, palettised, bit-field, DXT, JPEG, SLD), a palette, a mipmap
// container or a tiled image, read into an object of that class that holds a picture already. A refused body
// leaves the object and the stream's position as they were; a body that is taken stores, reads and stores
// again to the same bytes.
#include "Bgr24Image.h"
#include "Bgr565Image.h"
#include "Bgra1555Image.h"
#include "Bgra4444Image.h"
#include "BgraPalette.h"
#include "BitfieldImage.h"
#include "DxtImage.h"
#include "ImageSupport.h"
#include "JpegImages.h"
#include "MipMapContainer.h"
#include "Pal8Image.h"
#include "SldImages.h"
#include "TiledImage.h"

namespace
{
constexpr std::size_t kClasses = 20;

// An object of the chosen class made from the picture; index picks a second form where the class has one.
CRef<CChunkObject> Make(std::size_t which, CBgra32Image* picture, int index)
{
    switch (which)
    {
    case 0:
        return CRef<CChunkObject>(picture);
    case 1:
        return NFuzz::Own<CChunkObject>(CBgr24Image::ConvertFrom(picture));
    case 2:
        return NFuzz::Own<CChunkObject>(CBgra1555Image::ConvertFrom(picture, 0));
    case 3:
        return NFuzz::Own<CChunkObject>(CBgra4444Image::ConvertFrom(picture, 0));
    case 4:
        return NFuzz::Own<CChunkObject>(CBgr565Image::ConvertFrom(picture, 0));
    case 5:
    {
        const std::uint8_t entries[] = {9, 9, 9, 9, 1, 2, 3, 4, 10, 20, 30, 40};
        return NFuzz::Own<CChunkObject>(new CBgraPalette(entries, 2 + index, 1));
    }
    case 6:
        return NFuzz::Own<CChunkObject>(CMipMapContainer::Build({12, std::uint32_t(1 - index), 0}, picture));
    case 7:
        return NFuzz::Own<CChunkObject>(CPal8Image::ConvertFrom(picture));
    case 8:
        return NFuzz::Own<CChunkObject>(CBitfieldImage::CreateAlphaMask(*picture));
    case 9:
        return NFuzz::Own<CChunkObject>(CDxt1Image::ConvertFrom(picture));
    case 10:
        return NFuzz::Own<CChunkObject>(CDxt5Image::ConvertFrom(picture));
    case 11:
        return NFuzz::Own<CChunkObject>(CJpg24Image::ConvertFrom(picture, 80));
    case 12:
        return NFuzz::Own<CChunkObject>(CJpg32Image::ConvertFrom(picture, 80));
    case 13:
        return NFuzz::Own<CChunkObject>(CJpg24A1Image::ConvertFrom(picture, 80));
    case 14:
        return NFuzz::Own<CChunkObject>(CSld32Image::ConvertFrom(picture));
    case 15:
        return NFuzz::Own<CChunkObject>(CSld8Image::ConvertFrom(NFuzz::Own(CPal8Image::ConvertFrom(picture)).Get()));
    case 16:
        return NFuzz::Own<CChunkObject>(CSldDxt1Image::ConvertFrom(picture));
    case 17:
        return NFuzz::Own<CChunkObject>(CSld565Image::ConvertFrom(picture, 0));
    case 18:
        return NFuzz::Own<CChunkObject>(CSldChannelImage::Split(*picture, picture->Width() + index));
    default:
        return NFuzz::Own<CChunkObject>(CTiledImage::Build({4, std::uint32_t(1 + index)}, picture));
    }
}

// An object of the chosen class with a small picture of its own.
CRef<CChunkObject> Prepared(std::size_t which)
{
    return Make(which, NFuzz::SamplePicture(4, 4).Get(), 0);
}

// Another picture of the same class, for the seeds.
CRef<CChunkObject> Other(std::size_t which)
{
    return Make(which, NFuzz::SamplePicture(8, 4).Get(), 1);
}
} // namespace

void NFuzz::Seeds(CSeeds& seeds)
{
    for (std::uint8_t which = 0; which < kClasses; ++which)
        seeds.Add("class " + std::to_string(which), WithOptions({which}, BodyOf(*Other(which))));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    NFuzz::SilenceImageLibrary();
    NFuzz::CInput input(data, size);
    const std::size_t which = input.Choice(kClasses);
    CRef<CChunkObject> target = Prepared(which);
    const NFuzz::Bytes before = NFuzz::BodyOf(*target);
    CRef<CBuffer> bytes = NFuzz::BufferOf(input.Rest(), input.RestSize());
    CBufferStream stream(bytes.Get());
    if (NFuzz::ErrorOf([&] { target->Serialize(stream, 0); }) != -1)
    {
        NFuzz::Check(stream.Position() == 0, "a refused body moved the stream");
        NFuzz::Check(NFuzz::BodyOf(*target) == before, "a refused body changed the object");
        return 0;
    }
    NFuzz::NoteAccepted();
    const NFuzz::Bytes body = NFuzz::BodyOf(*target);
    CRef<CChunkObject> again = Prepared(which);
    CRef<CBuffer> stored = NFuzz::BufferOf(body.data(), body.size());
    CBufferStream back(stored.Get());
    NFuzz::Check(NFuzz::ErrorOf([&] { again->Serialize(back, 0); }) == -1,
                 "a body that was taken stores bytes that are refused");
    NFuzz::Check(NFuzz::BodyOf(*again) == body, "a body that was taken stores other bytes once read again");
    return 0;
}
