// A BMP, TGA or JPEG file taken whole as a resource of the library: from memory, from a buffer, from a file,
// or as the body of a stored resource. A file that is taken gives its picture in 32 bits (a JPEG file may
// still fail to decode), and that picture written as a file of the same kind is taken again at the same
// size.
#include "Bgra32Image.h"
#include "BmpResource.h"
#include "ImageSupport.h"
#include "JpegCodec.h"
#include "JpgResource.h"
#include "Pal8Image.h"
#include "TgaResource.h"

namespace
{
constexpr std::size_t kKinds = 3;
constexpr std::size_t kWays = 4;

CFileResource* Read(std::size_t kind, std::size_t way, const std::uint8_t* data, std::size_t size)
{
    const auto length = static_cast<std::uint32_t>(size);
    const std::string file = (NFuzz::WorkFolder() / "picture").string();
    if (way == 2)
        NFuzz::WriteFile(file, data, size);
    if (way == 3)
    {
        // The body of a stored resource: its own width and height, then the file.
        CFileResource* empty = static_cast<CFileResource*>(kind == 0   ? CBmpResource::CreateEmpty()
                                                           : kind == 1 ? CTgaResource::CreateEmpty()
                                                                       : CJpgResource::CreateEmpty());
        CRef<CFileResource> held = NFuzz::Own(empty);
        CRef<CBuffer> bytes = NFuzz::BufferOf(data, size);
        CBufferStream stream(bytes.Get());
        held->Serialize(stream, 0);
        return held.Detach();
    }
    switch (kind)
    {
    case 0:
        return way == 0   ? CBmpResource::FromMemory(data, length)
               : way == 1 ? CBmpResource::FromBuffer(NFuzz::BufferOf(data, size).Get())
                          : CBmpResource::FromFile(file.c_str());
    case 1:
        return way == 0   ? CTgaResource::FromMemory(data, length)
               : way == 1 ? CTgaResource::FromBuffer(NFuzz::BufferOf(data, size).Get())
                          : CTgaResource::FromFile(file.c_str());
    default:
        return way == 0   ? CJpgResource::FromMemory(data, length)
               : way == 1 ? CJpgResource::FromBuffer(NFuzz::BufferOf(data, size).Get())
                          : CJpgResource::FromFile(file.c_str());
    }
}

// A BMP file of a 2 × 2 picture as image programs write them, with a colour table of two entries in front of
// the rows and the data offset naming where those start: 24-bit, or 16-bit behind the masks given.
NFuzz::Bytes TabledBmp(std::uint32_t bitCount, std::initializer_list<std::uint32_t> masks)
{
    NFuzz::Bytes file(54, 0);
    const auto put = [&file](std::size_t at, std::uint32_t value, int bytes)
    {
        for (int i = 0; i < bytes; ++i)
            file[at + i] = std::uint8_t(value >> (8 * i));
    };
    file[0] = 'B', file[1] = 'M';
    put(14, 40, 4);
    put(18, 2, 4);
    put(22, 2, 4);
    put(26, 1, 2);
    put(28, bitCount, 2);
    put(30, masks.size() ? 3 : 0, 4);
    put(46, 2, 4);
    for (std::uint32_t mask : masks)
        for (int i = 0; i < 4; ++i)
            file.push_back(std::uint8_t(mask >> (8 * i)));
    file.insert(file.end(), 8, 0x40);
    put(10, std::uint32_t(file.size()), 4);
    const std::size_t row = bitCount == 16 ? 4 : 8;
    for (std::size_t i = 0; i < 2 * row; ++i)
        file.push_back(std::uint8_t(0x11 * i + 3));
    return file;
}

CFileResource* Written(std::size_t kind, CImageBase* picture, CImageBase* templateImage)
{
    if (kind == 0)
        return CBmpResource::FromImage(picture, templateImage);
    if (kind == 1)
        return CTgaResource::FromImage(picture);
    return CJpgResource::FromImage(picture, 90);
}
} // namespace

void NFuzz::Seeds(CSeeds& seeds)
{
    SilenceImageLibrary();
    auto picture = SamplePicture(5, 3);
    auto paletted = Own(CPal8Image::ConvertFrom(picture.Get()));
    for (std::uint8_t kind = 0; kind < kKinds; ++kind)
    {
        const Bytes file = BytesOf(*Own(Written(kind, picture.Get(), nullptr))->FileData());
        for (std::uint8_t way = 0; way < 3; ++way)
            seeds.Add("kind " + std::to_string(kind) + " way " + std::to_string(way), WithOptions({kind, way}, file));
        auto stored = Own(Written(kind, picture.Get(), nullptr));
        seeds.Add("kind " + std::to_string(kind) + " stored", WithOptions({kind, 3}, BodyOf(*stored)));
    }
    seeds.Add("8-bit bmp", WithOptions({0, 0}, BytesOf(*Own(Written(0, picture.Get(), paletted.Get()))->FileData())));
    seeds.Add("24-bit bmp with a colour table", WithOptions({0, 0}, TabledBmp(24, {})));
    seeds.Add("5-6-5 bmp with a colour table", WithOptions({0, 0}, TabledBmp(16, {0xF800, 0x07E0, 0x001F})));
    seeds.Add("5-5-5 bmp with a colour table", WithOptions({0, 0}, TabledBmp(16, {0x7C00, 0x03E0, 0x001F})));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    NFuzz::SilenceImageLibrary();
    NFuzz::CInput input(data, size);
    const std::size_t kind = input.Choice(kKinds);
    const std::size_t way = input.Choice(kWays);
    // The resource may keep a view of the caller's bytes: they live as long as it does.
    const NFuzz::Bytes bytes = input.RestBytes();
    std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[bytes.size() + 1]);
    std::copy(bytes.begin(), bytes.end(), copy.get());
    CRef<CFileResource> resource;
    if (NFuzz::ErrorOf([&] { resource = NFuzz::Own(Read(kind, way, copy.get(), bytes.size())); }) != -1)
        return 0;
    NFuzz::NoteAccepted();
    const std::uint32_t width = resource->Width();
    const std::uint32_t height = resource->Height();
    // A JPEG file is taken only up to the ceiling and, Huffman-coded, with a bit for each block it claims; the
    // decoder fills in what the data does not hold all the same, as a BMP or TGA file must hold its picture but a
    // run-length one still stands for far more than its bytes. Decoding or writing a huge picture only measures
    // the machine's memory, past the fuzzer's limits.
    NFuzz::Check(kind != 2 || std::uint64_t(width) * height <= NJpeg::kMostPixels, "a JPEG past the ceiling was taken");
    constexpr std::uint64_t kLargestPicture = 1u << 22;
    constexpr std::uint64_t kLargestJpeg = 1u << 20;
    if (std::uint64_t(width) * height > (kind == 2 ? kLargestJpeg : kLargestPicture))
        return 0;
    CRef<CBgra32Image> picture;
    const int error = NFuzz::ErrorOf([&] { picture = NFuzz::Own(CBgra32Image::ConvertFrom(resource.Get())); });
    // A JPEG file is taken on its header; its data may still fail to decode, with the library's error.
    if (kind == 2 && error != -1)
        return 0;
    NFuzz::Check(error == -1, "a BMP or TGA file that was taken gives no picture");
    NFuzz::Check(picture->Width() == width && picture->Height() == height, "a file's picture has another size");
    // An 8-bit BMP file may hold no pixels; a picture of none is no file of any kind to write.
    if (std::uint64_t(width) * height == 0)
        return 0;
    auto again = NFuzz::Own(Written(kind, picture.Get(), nullptr));
    const NFuzz::Bytes file = NFuzz::BytesOf(*again->FileData());
    auto back = NFuzz::Own(Read(kind, 0, file.data(), file.size()));
    NFuzz::Check(back->Width() == width && back->Height() == height, "a picture written again has another size");
    return 0;
}
