// A WAV image handed to the sound system's sample, in a block of its own as the engine hands images over, on
// the null sound device. A refused image leaves the sample with the sound it had.
#include "ByteWriter.h"
#include "FuzzSupport.h"
#include "Miles.h"

#include <cstdlib>
#include <cstring>

namespace
{
NFuzz::Bytes Wave(std::uint16_t format, std::uint16_t channels, std::uint16_t bits, std::uint32_t frames)
{
    const std::uint32_t frameBytes = channels * bits / 8u;
    CByteWriter out;
    out.Bytes("RIFF", 4);
    out.U32(4 + 8 + 16 + 8 + frames * frameBytes);
    out.Bytes("WAVE", 4);
    out.Bytes("fmt ", 4);
    out.U32(16);
    out.U16(format);
    out.U16(channels);
    out.U32(22050);
    out.U32(22050 * frameBytes);
    out.U16(static_cast<std::uint16_t>(frameBytes));
    out.U16(bits);
    out.Bytes("data", 4);
    out.U32(frames * frameBytes);
    for (std::uint32_t i = 0; i < frames * frameBytes; ++i)
        out.U8(static_cast<std::uint8_t>(i * 37));
    return out.Data();
}

struct SSound
{
    HDIGDRIVER driver = nullptr;
    HSAMPLE sample = nullptr;
    void* held = nullptr;
    SSound()
    {
        NFuzz::Check(AIL_quick_startup(1, 0, 22050, 16, 2) == 1, "the null sound device does not start");
        AIL_quick_handles(&driver, nullptr, nullptr);
        sample = AIL_allocate_sample_handle(driver);
        NFuzz::Check(sample != nullptr, "no sample handle");
        // The sound the sample holds before each input; the engine keeps the image while the sample lives.
        // Two seconds long, so that the null device is still playing it when it is asked a moment later; the
        // sample decodes it again after every input that was taken, so it is no longer than that.
        const NFuzz::Bytes first = Wave(1, 1, 16, 22050 * 2);
        held = AIL_mem_alloc_lock(static_cast<U32>(first.size()));
        std::memcpy(held, first.data(), first.size());
        NFuzz::Check(AIL_set_sample_file(sample, held, 1) == 1, "the held sound is refused");
    }
};
} // namespace

void NFuzz::Seeds(CSeeds& seeds)
{
    seeds.Add("pcm16 stereo", Wave(1, 2, 16, 32));
    seeds.Add("pcm8 mono", Wave(1, 1, 8, 40));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Started once: the device and the sample outlive the inputs, as in the game.
    static SSound sound;
    if (size == 0)
        return 0;
    void* block = AIL_mem_alloc_lock(static_cast<U32>(size));
    std::memcpy(block, data, size);
    AIL_end_sample(sound.sample);
    const S32 taken = AIL_set_sample_file(sound.sample, block, 1);
    if (taken == 1)
        NFuzz::NoteAccepted();
    else
        NFuzz::Check(taken == 0, "the sample's answer is neither taken nor refused");
    if (taken != 1)
    {
        AIL_start_sample(sound.sample);
        NFuzz::Check(AIL_sample_status(sound.sample) == SMP_PLAYING, "a refused image took the sample's sound");
        AIL_end_sample(sound.sample);
    }
    else
    {
        // The sample has decoded what it needs: the old image may go; the next input restores a sound.
        NFuzz::Check(AIL_set_sample_file(sound.sample, sound.held, 1) == 1, "the held sound is refused");
    }
    AIL_mem_free_lock(block);
    return 0;
}
