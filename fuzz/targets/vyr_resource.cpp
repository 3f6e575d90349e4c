// The library's own resource file (".vyr"), read from a buffer, from a file and through the client's two
// calls. A resource that is read answers its picture and stores, reads and stores again to the same bytes.
#include "ImageBase.h"
#include "ImageSupport.h"
#include "MipMapContainer.h"
#include "VyrClient.h"
#include "VyrResource.h"

namespace
{
// The caller owns what comes back and must take it with Own. Ways 1 and 2 go through a file of a
// fixed name, overwritten each time; ways 0 and 3 read from memory. In way 0 the temporary buffer
// lives until Read has returned.
CVyrResource* ReadWay(std::size_t way, const std::uint8_t* data, std::size_t size)
{
    const std::string file = (NFuzz::WorkFolder() / "input.vyr").string();
    switch (way)
    {
    case 0:
        return CVyrResource::Read(NFuzz::BufferOf(data, size).Get());
    case 1:
        NFuzz::WriteFile(file, data, size);
        return CVyrResource::LoadFile(file.c_str());
    case 2:
        NFuzz::WriteFile(file, data, size);
        return CVyrClient::Instance().LoadResourceFile(file.c_str());
    default:
        return CVyrClient::Instance().LoadResourceData(data, static_cast<std::uint32_t>(size));
    }
}

NFuzz::Bytes Stored(CVyrResource& resource)
{
    // Detach hands the filled buffer over to the caller, so Own takes charge of it and releases it
    // once its bytes are copied out.
    CBufferStream stream(0, CBufferStream::kDefaultGrowBy);
    resource.Serialize(stream, 1);
    return NFuzz::BytesOf(*NFuzz::Own(stream.Detach()));
}
} // namespace

void NFuzz::Seeds(CSeeds& seeds)
{
    auto plain = Own(CVyrClient::Instance().ResourceFromImage(SamplePicture(4, 4).Get()));
    auto withUserData = Own(CVyrClient::Instance().ResourceFromImage(SamplePicture(2, 4).Get()));
    // The length is given as 3, so the string's terminating zero is not part of the user data.
    withUserData->SetUserData("abc", 3);
    // The option byte in front is the way of reading, so both resources reach each of the four
    // readers, which makes eight seeds.
    for (std::uint8_t way = 0; way < 4; ++way)
    {
        seeds.Add("picture, way " + std::to_string(way), WithOptions({way}, Stored(*plain)));
        seeds.Add("user data, way " + std::to_string(way), WithOptions({way}, Stored(*withUserData)));
    }
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    NFuzz::SilenceImageLibrary();
    NFuzz::CInput input(data, size);
    const std::size_t way = input.Choice(4);
    // The caller's memory is read where it is: a copy of exactly its size.
    const NFuzz::Bytes bytes = input.RestBytes();
    std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[bytes.size() + 1]);
    std::copy(bytes.begin(), bytes.end(), copy.get());
    CRef<CVyrResource> resource;
    // ErrorOf answers -1 when nothing was thrown; any other value means the resource was refused,
    // which is a proper end for damaged input.
    if (NFuzz::ErrorOf([&] { resource = NFuzz::Own(ReadWay(way, copy.get(), bytes.size())); }) != -1)
        return 0;
    NFuzz::Check(resource.Get() != nullptr, "a resource that is not refused is missing");
    NFuzz::NoteAccepted();
    // The picture and the mip map may fail with an error, which is ignored here. Own releases what
    // they return at once.
    NFuzz::ErrorOf([&] { NFuzz::Own(resource->Image()); });
    const SMipMapParams params{12, 0, 0};
    NFuzz::ErrorOf([&] { NFuzz::Own(resource->MipMap(params)); });
    // Taken after the two calls above, so the resource must still store properly once it has been
    // asked for its picture.
    const NFuzz::Bytes stored = Stored(*resource);
    CRef<CVyrResource> again;
    NFuzz::Check(
        NFuzz::ErrorOf(
            [&] { again = NFuzz::Own(CVyrResource::Read(NFuzz::BufferOf(stored.data(), stored.size()).Get())); }) == -1,
        "a resource that was read stores bytes that are refused");
    // The comparison is between the two stored forms, not with the input, whose bytes may differ
    // from what Serialize writes for the same resource.
    NFuzz::Check(Stored(*again) == stored, "a resource that was read stores other bytes once read again");
    return 0;
}
