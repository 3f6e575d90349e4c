// A QVM video as the plug-in takes it: the creators' check of the file, then the stream opened over exactly the
// input's bytes, every frame preloaded with its sound decoded, and every picture decoded into a 32-bit image of
// the header's size through the image library. A refused file leaves the stream unopened; a taken one keeps every
// picture and sound inside the file and every decoded sample inside its buffer.
#include "Bgra32Image.h"
#include "CountedRef.h"
#include "IVyrClient.h"
#include "IVyrException.h"
#include "ImageSupport.h"
#include "JpgResource.h"
#include "QvmFile.h"
#include "QvmSound.h"
#include "QvmStream.h"
#include "QvmWriter.h"

#include <cstring>
#include <memory>

namespace
{
// Pictures larger than this are only checked, not decoded, to keep the fuzzer's runs short.
constexpr std::uint64_t kMostDecodedPixels = 1 << 16;

IVyrClient* QvmFuzzClient()
{
    static IVyrClient* client = []
    {
        IVyrClient* made = nullptr;
        VyrInitialize(&made, '2' | '0' << 8 | '2' << 16 | '0' << 24);
        return made;
    }();
    return client;
}

NFuzz::Bytes SampleVideo(bool stereo)
{
    NQvmWriter::SVideo video;
    video.width = 16;
    video.height = 8;
    video.soundWord = NQvmWriter::ImaSoundWord(9, stereo);
    const NQvmWriter::CBytes sound = {0x64, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x20, 0x00,
                                      0x8F, 0x07, 0x31, 0xC4, 0x07, 0x70, 0x12, 0x9E};
    video.frames.push_back({NQvmWriter::SolidJpeg(16, 8, 0xC02010), sound});
    video.frames.push_back({NQvmWriter::Jpeg(16, 8, [](unsigned x, unsigned y) { return x * 0x100F00u + y * 9; }),
                            NQvmWriter::CBytes(sound.begin(), sound.begin() + 11)});
    video.frames.push_back({NQvmWriter::SolidJpeg(16, 8, 0x10E040), {}});
    return NQvmWriter::Write(video);
}
} // namespace

void NFuzz::Seeds(CSeeds& seeds)
{
    SilenceImageLibrary();
    seeds.Add("mono sound", SampleVideo(false));
    seeds.Add("stereo sound", SampleVideo(true));
    seeds.Add("no sound", NQvmWriter::Write(NQvmWriter::SolidVideo(4)));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    NFuzz::SilenceImageLibrary();
    const std::unique_ptr<std::uint8_t[]> bytes(new std::uint8_t[size ? size : 1]);
    if (size)
        std::memcpy(bytes.get(), data, size);
    const auto length = static_cast<std::uint32_t>(size);
    CQvmStream stream(bytes.get(), length);
    if (!NQvm::CheckFile(bytes.get(), size))
    {
        NFuzz::Check(!stream.Open(200), "the stream opened a file the check refused");
        SQvmInfo info{};
        stream.GetInfo(&info);
        NFuzz::Check(info.frames == 0 && info.fileSize == 0, "a refused file left the stream opened");
        return 0;
    }
    NFuzz::Check(stream.Open(200), "the stream refused a file the check took");
    NFuzz::NoteAccepted();
    SQvmInfo info{};
    stream.GetInfo(&info);
    NFuzz::Check(stream.CacheCount() >= info.frames, "the cache has no slot for every frame");
    stream.Reset();

    const std::uint8_t* end = bytes.get() + size;
    IVyrClient* client = QvmFuzzClient();
    bool decode = client && std::uint64_t{info.width} * info.height <= kMostDecodedPixels;
    CRef<CBgra32Image> target;
    try
    {
        // A size the library cannot make an image of (0 wide, say) leaves only the checks.
        if (decode)
            target = CRef<CBgra32Image>::Adopt(client->CreateBgra32Image(info.width, info.height));
    }
    catch (IVyrException* e)
    {
        e->Release();
        decode = false;
    }
    for (std::uint32_t f = 0; f < info.frames; ++f)
    {
        const SQvmFrame& frame = stream.LoadFrame(static_cast<int>(f));
        NFuzz::Check(frame.index == static_cast<int>(f), "a checked frame was not loaded");
        NFuzz::Check(frame.picture >= bytes.get() && frame.picture + frame.pictureSize <= end,
                     "a picture lies outside the file");
        if (frame.sound)
            NFuzz::Check(frame.sound + frame.soundSize <= end, "a sound lies outside the file");
        NFuzz::Check(frame.pcmBytes / 2 <= frame.pcm.size(), "decoded samples passed their buffer");
        if (!decode || frame.pictureSize < 10 || std::memcmp(frame.picture + 6, "JFIF", 4) != 0)
            continue;
        try
        {
            auto picture = CRef<CJpgResource>::Adopt(client->CreateJpgResourceData(frame.picture, frame.pictureSize));
            target->Assign(picture.Get());
        }
        catch (IVyrException* e)
        {
            e->Release();
        }
    }
    return 0;
}
