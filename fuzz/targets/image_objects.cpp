// A stored image or container (tag, then body) read through the tag registry, as images, as objects, or as
// objects where containers are looked for first. What is read stores, reads and stores again to the same bytes.
#include "Bgr24Image.h"
#include "Bgr565Image.h"
#include "Bgra1555Image.h"
#include "Bgra4444Image.h"
#include "ImageSupport.h"
#include "MipMapContainer.h"
#include "TagRegistry.h"

namespace
{
// Reads a stored object from arbitrary bytes and checks that storing it is stable. The first
// choice of the input selects the registry call and the rest becomes the stream. A refused read
// must leave the stream at its start; an accepted object is stored, read back through the same
// call and stored once more.
CChunkObject* ReadAs(std::size_t how, CBufferStream& stream)
{
    return how == 0 ? CTagRegistry::Library().ReadImage(stream) : CTagRegistry::Library().ReadObject(stream);
}
} // namespace

void NFuzz::Seeds(CSeeds& seeds)
{
    auto picture = SamplePicture(3, 2);
    seeds.Add("bgra32", WithOptions({0}, StoredOf(*picture)));
    seeds.Add("bgr24", WithOptions({0}, StoredOf(*Own(CBgr24Image::ConvertFrom(picture.Get())))));
    seeds.Add("bgra1555", WithOptions({0}, StoredOf(*Own(CBgra1555Image::ConvertFrom(picture.Get(), 0)))));
    seeds.Add("bgra4444", WithOptions({0}, StoredOf(*Own(CBgra4444Image::ConvertFrom(picture.Get(), 0)))));
    seeds.Add("bgr565", WithOptions({0}, StoredOf(*Own(CBgr565Image::ConvertFrom(picture.Get(), 0)))));
    seeds.Add("part of a picture", WithOptions({0}, StoredOf(*Own(picture->SubImage({1, 0, 3, 2})))));
    auto container = Own(CMipMapContainer::Build({12, 1, 0}, SamplePicture(4, 2).Get()));
    // Option 1 goes through ReadObject, while the plain images above use option 0 and so
    // ReadImage.
    seeds.Add("mipmap container", WithOptions({1}, StoredOf(*container)));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    NFuzz::SilenceImageLibrary();
    NFuzz::CInput input(data, size);
    const std::size_t how = input.Choice(2);
    CRef<CBuffer> bytes = NFuzz::BufferOf(input.Rest(), input.RestSize());
    CBufferStream stream(bytes.Get());
    CRef<CChunkObject> object;
    const int error = NFuzz::ErrorOf([&] { object = NFuzz::Own(ReadAs(how, stream)); });
    // ErrorOf gives -1 when nothing was raised; with any other value object was never assigned, so
    // the run ends before it is used.
    if (error != -1)
    {
        NFuzz::Check(stream.Position() == 0, "a refused object moved the stream");
        return 0;
    }
    NFuzz::Check(object.Get() != nullptr, "a read that is not refused gives no object");
    NFuzz::NoteAccepted();
    const NFuzz::Bytes stored = NFuzz::StoredOf(*object);
    CRef<CBuffer> again = NFuzz::BufferOf(stored.data(), stored.size());
    CBufferStream back(again.Get());
    CRef<CChunkObject> reread;
    // This has to come before the comparison below, because reread stays empty if the second read
    // raises.
    NFuzz::Check(NFuzz::ErrorOf([&] { reread = NFuzz::Own(ReadAs(how, back)); }) == -1,
                 "an object that was read stores bytes that are refused");
    // Compared with the first stored bytes, not with the input, which may differ from what the
    // object writes, for instance by bytes left over after it.
    NFuzz::Check(NFuzz::StoredOf(*reread) == stored, "an object that was read stores other bytes once read again");
    return 0;
}
