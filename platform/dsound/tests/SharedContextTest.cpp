// The 2D library's samples and the DirectSound buffers play on the one OpenAL context, whichever layer
// started first, and the context closes only when the last of them lets go.
#include "Miles.h"
#include "SoundFixture.h"

#include <cstring>
#include <string>

namespace
{
// A WAV file image of a 1 kHz tone at half of full scale, mono, 16 bits, at the output rate.
std::string ToneWave(int frames)
{
    // Appends the low bytes of the value, lowest first, as a WAV file needs: 0x0102 in 2 bytes
    // gives 02 01.
    auto word = [](std::string& out, std::uint32_t value, int bytes)
    {
        for (int i = 0; i < bytes; ++i)
            out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    };
    std::string samples;
    for (int f = 0; f < frames; ++f)
        word(samples,
             static_cast<std::uint16_t>(static_cast<short>(std::lround(Sine(1000.0, 0.5, kRenderRate, f) * 32767.0))),
             2);
    std::string wave = "RIFF";
    // The RIFF size leaves out its own 8-byte header: 4 bytes for WAVE, 24 for the format chunk
    // and 8 for the data chunk's header make up the 36.
    word(wave, static_cast<std::uint32_t>(36 + samples.size()), 4);
    wave += "WAVEfmt ";
    word(wave, 16, 4);
    // From here the format chunk in order: PCM, one channel, frames per second, bytes per second,
    // bytes per frame, bits per sample.
    word(wave, 1, 2);
    word(wave, 1, 2);
    word(wave, kRenderRate, 4);
    word(wave, kRenderRate * 2, 4);
    word(wave, 2, 2);
    word(wave, 16, 2);
    wave += "data";
    word(wave, static_cast<std::uint32_t>(samples.size()), 4);
    return wave + samples;
}

// Lets each test start the two layers in its own order on one loopback device. The context must
// have no holder before and after a test, so a forgotten release shows up in the test that caused
// it.
class CSharedContextTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // OpenAL Soft reads this variable when it sets itself up, so it has to be in place before
        // a device is opened.
        setenv("ALSOFT_DRIVERS", "null", 1);
        ASSERT_EQ(0, NOpenAl::Users());
        ASSERT_TRUE(NOpenAl::UseLoopbackForTests(kRenderRate, 2));
    }
    void TearDown() override
    {
        // Also runs after a test that has shut the sample system down itself. A test that releases
        // an interface sets its pointer to null, which keeps it from being released again here.
        // The wave is freed after the shutdown, so it outlives the sample that was given it.
        AIL_quick_shutdown();
        if (m_buffer)
            m_buffer->Release();
        if (m_sound)
            m_sound->Release();
        if (m_wave)
            AIL_mem_free_lock(m_wave);
        EXPECT_EQ(0, NOpenAl::Users());
    }

    void StartDirectSound()
    {
        ASSERT_EQ(DS_OK, DirectSoundCreate8(nullptr, &m_sound, nullptr));
        WAVEFORMATEX format = {WAVE_FORMAT_PCM, 1, kRenderRate, 2 * kRenderRate, 2, 16, 0};
        DSBUFFERDESC desc = {sizeof(DSBUFFERDESC), DSBCAPS_CTRLPAN, 2 * kRenderRate, 0, &format, GUID_NULL};
        ASSERT_EQ(DS_OK, m_sound->CreateSoundBuffer(&desc, &m_buffer, nullptr));
        void* bytes = nullptr;
        DWORD size = 0;
        // DSBLOCK_ENTIREBUFFER makes the byte count irrelevant, and the whole buffer from offset 0
        // is one piece, so no second region is asked for.
        ASSERT_EQ(DS_OK, m_buffer->Lock(0, 0, &bytes, &size, nullptr, nullptr, DSBLOCK_ENTIREBUFFER));
        // 1.5 kHz, apart from the sample's 1 kHz, so that the two add up whatever their phases.
        for (int f = 0; f < kRenderRate; ++f)
            static_cast<short*>(bytes)[f] =
                static_cast<short>(std::lround(Sine(1500.0, 0.5, kRenderRate, f) * 32767.0));
        ASSERT_EQ(DS_OK, m_buffer->Unlock(bytes, size, nullptr, 0));
        // Only on the right: the left side is the sample's alone.
        ASSERT_EQ(DS_OK, m_buffer->SetPan(DSBPAN_RIGHT));
    }

    void StartSample()
    {
        ASSERT_EQ(1, AIL_quick_startup(1, 0, kRenderRate, 16, 2));
        HDIGDRIVER driver = nullptr;
        AIL_quick_handles(&driver, nullptr, nullptr);
        HSAMPLE sample = AIL_allocate_sample_handle(driver);
        ASSERT_NE(nullptr, sample);
        const std::string wave = ToneWave(kRenderRate);
        // The string ends with this function while the sample plays on, so the image is copied
        // into memory that lasts until TearDown.
        m_wave = AIL_mem_alloc_lock(static_cast<U32>(wave.size()));
        std::memcpy(m_wave, wave.data(), wave.size());
        ASSERT_EQ(1, AIL_set_sample_file(sample, m_wave, 0));
        AIL_start_sample(sample);
        ASSERT_EQ(SMP_PLAYING, AIL_sample_status(sample));
    }

    SRendered Render()
    {
        // What is kept starts when every change of the last call has settled in the mix.
        std::vector<float> mixed(2 * 8820);
        EXPECT_TRUE(NOpenAl::RenderLoopback(mixed.data(), 8820));
        SRendered rendered;
        // Left and right samples alternate in the mix; the first 4410 of the 8820 frames are
        // dropped.
        for (std::size_t f = 4410; f < 8820; ++f)
        {
            rendered.left.samples.push_back(mixed[2 * f]);
            rendered.right.samples.push_back(mixed[2 * f + 1]);
        }
        return rendered;
    }

    IDirectSound8* m_sound = nullptr;
    IDirectSoundBuffer* m_buffer = nullptr;
    void* m_wave = nullptr;
};

TEST_F(CSharedContextTest, ASampleAndABufferRenderTogether)
{
    StartDirectSound();
    StartSample();
    EXPECT_EQ(2, NOpenAl::Users());
    const SRendered sampleOnly = Render();
    EXPECT_GT(sampleOnly.left.Rms(), 0.05f) << "the sample sounds on the loopback device the buffer opened";
    ASSERT_EQ(DS_OK, m_buffer->Play(0, 0, DSBPLAY_LOOPING));
    const SRendered both = Render();
    EXPECT_GT(both.left.Rms(), 0.05f);
    // Tones of different frequencies add by power: 0.354 and 0.354 give an RMS of 0.5, so the
    // right side gains about 0.15 even if the sample is at full level there.
    EXPECT_GT(both.right.Rms(), sampleOnly.right.Rms() + 0.1f) << "the buffer adds its tone on the right";
}

TEST_F(CSharedContextTest, ABufferPlaysOnAfterTheSampleSystemShutsDown)
{
    StartSample();
    StartDirectSound();
    ASSERT_EQ(DS_OK, m_buffer->Play(0, 0, DSBPLAY_LOOPING));
    AIL_quick_shutdown();
    EXPECT_EQ(1, NOpenAl::Users()) << "the buffer's device still holds the context";
    const SRendered after = Render();
    // An exact zero can be asked for because the buffer is panned fully to the right.
    EXPECT_EQ(0.0f, after.left.Peak()) << "the sample has gone";
    EXPECT_NEAR(0.0f, Decibels(after.right.Rms() / (0.5f / std::sqrt(2.0f))), 0.5f) << "the buffer plays on";
    m_sound->Release();
    m_sound = nullptr;
    EXPECT_EQ(1, NOpenAl::Users()) << "and the buffer outlives its device";
    DWORD status = 0;
    m_buffer->GetStatus(&status);
    EXPECT_EQ(DSBSTATUS_PLAYING | DSBSTATUS_LOOPING, status);
    m_buffer->Release();
    m_buffer = nullptr;
    EXPECT_EQ(0, NOpenAl::Users()) << "the last holder closes the context";
}
} // namespace
