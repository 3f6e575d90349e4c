// A WAV image as the engine's sound holders check it before making a sound buffer.
#include "ByteWriter.h"
#include "FuzzSupport.h"
#include "engine/DXWrapper/WaveImage.h"

#include <cstring>
#include <memory>

void NFuzz::Seeds(CSeeds& seeds)
{
    // 16-bit stereo PCM at 22050 Hz, four frames, with an odd "LIST" chunk and its pad byte before the data.
    CByteWriter out;
    out.Bytes("RIFF", 4);
    out.U32(4 + 8 + 16 + 8 + 3 + 1 + 8 + 16);
    out.Bytes("WAVE", 4);
    out.Bytes("fmt ", 4);
    out.U32(16);
    out.U16(1);
    out.U16(2);
    out.U32(22050);
    out.U32(22050 * 4);
    out.U16(4);
    out.U16(16);
    out.Bytes("LIST", 4);
    out.U32(3);
    out.Bytes("abc\0", 4);
    out.Bytes("data", 4);
    out.U32(16);
    for (std::uint8_t i = 0; i < 16; ++i)
        out.U8(i);
    seeds.Add("pcm16 stereo", out.Data());
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // An image of exactly its size, so that a read past it is a read past the allocation.
    std::unique_ptr<std::uint8_t[]> image(new std::uint8_t[size]);
    std::memcpy(image.get(), data, size);
    CWaveImage wave;
    const CWaveImage::EResult result = wave.Read(image.get(), size);
    if (result == CWaveImage::EResult::Malformed)
        NFuzz::Check(std::strlen(wave.Problem()) > 0, "a malformed image gives no reason");
    if (result != CWaveImage::EResult::Ok)
        return 0;
    NFuzz::NoteAccepted();
    const BYTE* begin = image.get();
    NFuzz::Check(wave.Samples() >= begin && wave.SampleBytes() <= size &&
                     static_cast<std::size_t>(wave.Samples() - begin) <= size - wave.SampleBytes(),
                 "the samples lie outside the image");
    return 0;
}
