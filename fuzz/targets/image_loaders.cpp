// The client's loaders of images, mipmap containers and tiled images, which pick their reader from the
// name's extension and fall back through the others; the bytes come from memory or from a file.
#include "ImageBase.h"
#include "ImageSupport.h"
#include "MipMapContainer.h"
#include "TiledImage.h"
#include "VyrClient.h"
#include "VyrResource.h"

namespace
{
// Hands arbitrary bytes to one of the client's three loaders, either from memory with a name
// beside them or from a file written under that name. The input's leading choices select loader,
// source and name and the rest is the content, so a name's extension need not match the bytes. An
// error caught by ErrorOf just ends the run; a load that raises none is noted as accepted.
const char* const kNames[] = {"bild.vyr", "bild.bmp", "bild.tga", "bild.jpg", "bild.dat", "bild", "b.VYR"};

NFuzz::Bytes ResourceBytes(std::uint32_t side)
{
    auto resource = NFuzz::Own(CVyrClient::Instance().ResourceFromImage(NFuzz::SamplePicture(side, side).Get()));
    CBufferStream stream(0, CBufferStream::kDefaultGrowBy);
    resource->Serialize(stream, 1);
    return NFuzz::BytesOf(*NFuzz::Own(stream.Detach()));
}
} // namespace

void NFuzz::Seeds(CSeeds& seeds)
{
    const Bytes file = ResourceBytes(4);
    for (std::uint8_t loader = 0; loader < 3; ++loader)
    {
        // The option bytes follow the order of the Choice calls below: loader, source, index into
        // kNames. So {loader, 0, 0} loads from memory as "bild.vyr", and {loader, 1, 6} from a
        // file called "b.VYR".
        seeds.Add("memory, loader " + std::to_string(loader), WithOptions({loader, 0, 0}, file));
        seeds.Add("file, loader " + std::to_string(loader), WithOptions({loader, 1, 6}, file));
    }
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    NFuzz::SilenceImageLibrary();
    NFuzz::CInput input(data, size);
    const std::size_t loader = input.Choice(3);
    const bool fromFile = input.Choice(2) == 1;
    const char* name = kNames[input.Choice(std::size(kNames))];
    const NFuzz::Bytes bytes = input.RestBytes();
    // One byte longer than the input, so even empty input has an allocated byte to point at. The
    // length passed on leaves that byte out.
    std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[bytes.size() + 1]);
    std::copy(bytes.begin(), bytes.end(), copy.get());
    const std::string file = (NFuzz::WorkFolder() / name).string();
    if (fromFile)
        NFuzz::WriteFile(file, bytes);
    IVyrClient& client = CVyrClient::Instance();
    const auto length = static_cast<std::uint32_t>(bytes.size());
    const SMipMapParams mipmap{12, 1, 0};
    const STileParams tiles{8, 2};
    const int error = NFuzz::ErrorOf(
        [&]
        {
            switch (loader)
            {
            case 0:
                NFuzz::Own(fromFile ? client.LoadImageFile(file.c_str()) : client.LoadImage(copy.get(), length, name));
                break;
            case 1:
                NFuzz::Own(fromFile ? client.LoadMipMapFile(&mipmap, file.c_str())
                                    : client.LoadMipMap(&mipmap, copy.get(), length, name));
                break;
            default:
                NFuzz::Own(fromFile ? client.LoadTiledImageFile(&tiles, file.c_str())
                                    : client.LoadTiledImage(&tiles, copy.get(), length, name));
                break;
            }
        });
    if (error == -1)
        NFuzz::NoteAccepted();
    return 0;
}
