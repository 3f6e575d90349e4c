/*
 * Gives each sound test a fresh DirectSound device and takes it down again, with helpers that fill
 * buffers with computed samples and measure the mix. SetUp picks the back end and then creates the
 * device; a test makes and plays buffers and, on the loopback device, calls Render and measures
 * each side of the result. What the helpers make goes into one list, which TearDown releases
 * before the device itself. Both ends check that OpenAL has no users left, so a leaked reference
 * shows up at the test that kept it.
 */
#pragma once

// A DirectSound device of the layer for each test, on the null back end or on the loopback device, whose
// mixed output the test renders and measures itself.

#include "OpenAl.h"
#include "dsound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <vector>

// The mix and the buffers of MakeTone share this rate, so that one frame of a tone played at its
// own pitch is one frame of output.
constexpr int kRenderRate = 44100;

// One side of rendered stereo output.
struct SChannel
{
    std::vector<float> samples;

    // Summed in double, so that a long run of small squares keeps its precision. An empty channel
    // gives 0 instead of dividing by zero; a full sine of amplitude 0.5 gives about 0.354.
    float Rms() const
    {
        double sum = 0.0;
        for (float s : samples)
            sum += static_cast<double>(s) * s;
        return samples.empty() ? 0.0f : static_cast<float>(std::sqrt(sum / static_cast<double>(samples.size())));
    }
    float Peak() const
    {
        float peak = 0.0f;
        for (float s : samples)
            peak = std::max(peak, std::fabs(s));
        return peak;
    }
    // Counts changes of sign between neighbours, with zero taken as positive, so silence gives 0.
    // A sine crosses twice in each cycle: one second at 1000 Hz gives about 2000.
    int ZeroCrossings() const
    {
        int crossings = 0;
        for (std::size_t i = 1; i < samples.size(); ++i)
            if ((samples[i - 1] < 0.0f) != (samples[i] < 0.0f))
                ++crossings;
        return crossings;
    }
};

struct SRendered
{
    SChannel left;
    SChannel right;
};

// For ratios of amplitude, not of power: 0.5 gives about -6.02 dB, and 0 gives minus infinity.
inline float Decibels(float ratio)
{
    return 20.0f * std::log10(ratio);
}

// Samples of a sine of `hertz` at `amplitude` (of full scale) for frame i at `rate`.
inline double Sine(double hertz, double amplitude, int rate, std::size_t i)
{
    return amplitude * std::sin(2.0 * 3.14159265358979323846 * hertz * static_cast<double>(i) / rate);
}

class CSoundTest : public ::testing::Test
{
protected:
    explicit CSoundTest(bool loopback) : m_loopback(loopback) {}

    void SetUp() override
    {
        // Never a real sound device, however the program is started.
        setenv("ALSOFT_DRIVERS", "null", 1);
        // A failed ASSERT here ends SetUp and the test body is skipped, but TearDown still runs;
        // that is why it has to cope with a null device.
        ASSERT_EQ(0, NOpenAl::Users()) << "a test before this one left the OpenAL context open";
        if (m_loopback)
        {
            // Asked for before the device is created. The 2 is the channel count, which Render
            // relies on when it splits the mix.
            ASSERT_TRUE(NOpenAl::UseLoopbackForTests(kRenderRate, 2));
        }
        ASSERT_EQ(DS_OK, DirectSoundCreate8(nullptr, &m_sound, nullptr));
        // DirectSound lets a program set the primary buffer's format only from the priority level
        // up.
        ASSERT_EQ(DS_OK, m_sound->SetCooperativeLevel(nullptr, DSSCL_PRIORITY));
    }

    void TearDown() override
    {
        // One Release for each entry, matching the one reference a helper took for it.
        for (IUnknown* object : m_objects)
            object->Release();
        m_objects.clear();
        if (m_sound)
            m_sound->Release();
        m_sound = nullptr;
        EXPECT_EQ(0, NOpenAl::Users()) << "the context outlived every object made on it";
    }

    // A secondary buffer of `frames` frames; `sample(frame, channel)` gives each sample in -1 to 1. Released
    // by the fixture.
    IDirectSoundBuffer8* MakeBuffer(DWORD flags, WORD channels, WORD bits, DWORD rate, std::size_t frames,
                                    const std::function<double(std::size_t, int)>& sample)
    {
        // The derived fields must agree with each other: 16-bit stereo at 44100 has a block of 4
        // bytes and 176400 bytes a second.
        WAVEFORMATEX format = {WAVE_FORMAT_PCM,
                               channels,
                               rate,
                               rate * channels * bits / 8u,
                               static_cast<WORD>(channels * bits / 8),
                               bits,
                               0};
        DSBUFFERDESC desc = {
            sizeof(DSBUFFERDESC), flags, static_cast<DWORD>(frames * format.nBlockAlign), 0, &format, GUID_NULL};
        IDirectSoundBuffer* buffer = nullptr;
        const HRESULT created = m_sound->CreateSoundBuffer(&desc, &buffer, nullptr);
        EXPECT_EQ(DS_OK, created);
        if (created != DS_OK)
            return nullptr;
        // The buffer is wanted through its newer interface. Once that holds its own reference the
        // first one is given back, which leaves a single reference for the list to release.
        IDirectSoundBuffer8* buffer8 = nullptr;
        EXPECT_EQ(S_OK, buffer->QueryInterface(IID_IDirectSoundBuffer8, reinterpret_cast<void**>(&buffer8)));
        buffer->Release();
        m_objects.push_back(buffer8);
        void* bytes = nullptr;
        DWORD size = 0;
        // With DSBLOCK_ENTIREBUFFER the offset and the size of 0 are not used, and the whole
        // buffer comes as one region, so no second pointer is needed.
        EXPECT_EQ(DS_OK, buffer8->Lock(0, 0, &bytes, &size, nullptr, nullptr, DSBLOCK_ENTIREBUFFER));
        auto* eight = static_cast<BYTE*>(bytes);
        auto* sixteen = static_cast<short*>(bytes);
        for (std::size_t f = 0; f < frames; ++f)
            for (int c = 0; c < channels; ++c)
            {
                // Clamped so that the casts below cannot wrap. 8-bit PCM is unsigned around 128
                // and 16-bit is signed around 0: 0.5 becomes 192 or 16384, and -1 becomes 1 or
                // -32767.
                const double v = std::clamp(sample(f, c), -1.0, 1.0);
                if (bits == 8)
                    eight[f * channels + c] = static_cast<BYTE>(std::lround(128.0 + v * 127.0));
                else
                    sixteen[f * channels + c] = static_cast<short>(std::lround(v * 32767.0));
            }
        EXPECT_EQ(DS_OK, buffer8->Unlock(bytes, size, nullptr, 0));
        return buffer8;
    }

    // A 1 kHz tone at half of full scale, mono, 16 bits, at the output rate.
    IDirectSoundBuffer8* MakeTone(DWORD flags, std::size_t frames = kRenderRate)
    {
        // The default length is one second, 1000 whole cycles, so the tone also loops without a
        // step at the seam.
        return MakeBuffer(flags, 1, 16, kRenderRate, frames,
                          [](std::size_t f, int) { return Sine(1000.0, 0.5, kRenderRate, f); });
    }

    IDirectSoundBuffer* MakePrimary(DWORD flags)
    {
        // DirectSound wants a primary buffer described with no size and no format.
        DSBUFFERDESC desc = {sizeof(DSBUFFERDESC), DSBCAPS_PRIMARYBUFFER | flags, 0, 0, nullptr, GUID_NULL};
        IDirectSoundBuffer* primary = nullptr;
        EXPECT_EQ(DS_OK, m_sound->CreateSoundBuffer(&desc, &primary, nullptr));
        if (primary)
            m_objects.push_back(primary);
        return primary;
    }

    // The reference that QueryInterface adds belongs to the list, so the test must not release the
    // result itself.
    template <class T> T* Query(IUnknown* object, REFIID riid)
    {
        T* result = nullptr;
        EXPECT_EQ(S_OK, object->QueryInterface(riid, reinterpret_cast<void**>(&result)));
        if (result)
            m_objects.push_back(result);
        return result;
    }

    // Renders `frames` frames and keeps the last `kept` of them (all when 0).
    SRendered Render(int frames, int kept = 0)
    {
        std::vector<float> mixed(static_cast<std::size_t>(frames) * 2);
        EXPECT_TRUE(NOpenAl::RenderLoopback(mixed.data(), frames));
        SRendered rendered;
        // Keeping only the end leaves the start of playback out of a measurement: 4410 frames with
        // 1000 kept begin at frame 3410. `kept` must not exceed `frames`.
        const int first = kept ? frames - kept : 0;
        for (int f = first; f < frames; ++f)
        {
            rendered.left.samples.push_back(mixed[2 * static_cast<std::size_t>(f)]);
            rendered.right.samples.push_back(mixed[2 * static_cast<std::size_t>(f) + 1]);
        }
        return rendered;
    }

    IDirectSound8* m_sound = nullptr;
    // Holds one reference for each entry.
    std::vector<IUnknown*> m_objects;

private:
    bool m_loopback;
};

class CNullSoundTest : public CSoundTest
{
protected:
    CNullSoundTest() : CSoundTest(false) {}
};

// An OpenAL Soft loopback device mixes only when asked, so playback advances by the frames a test
// renders and not by the clock.
class CRenderedSoundTest : public CSoundTest
{
protected:
    CRenderedSoundTest() : CSoundTest(true) {}
};
