// What the layer's buffers sound like: rendered on OpenAL Soft's loopback device and measured.
#include "SoundFixture.h"

namespace
{
using CDirectSoundRenderTest = CRenderedSoundTest;

// A tone of amplitude 0.5: its RMS over whole periods.
const float kToneRms = 0.5f / std::sqrt(2.0f);
// One tenth of a second, a whole number of the tone's periods; what is measured starts after the first
// mix, when every gain has settled.
constexpr int kMeasured = kRenderRate / 10;
// Frames rendered in front of the measured ones within the same call: the tests ask for kSettle +
// kMeasured frames and take their levels from the last kMeasured.
constexpr int kSettle = 4096;

// Each case plays a fresh tone and compares its RMS with the tone's own, so 0 dB means unchanged.
// -600 is -6 dB, a factor of 10^(-6/20) or about 0.5, which brings the RMS from 0.354 to about
// 0.177.
TEST_F(CDirectSoundRenderTest, VolumeIsInHundredthsOfADecibel)
{
    const struct
    {
        LONG volume;
        float expectedDb; // below the tone's own level
    } cases[] = {{0, 0.0f}, {-600, -6.0f}, {-2000, -20.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.volume);
        IDirectSoundBuffer8* buffer = MakeTone(DSBCAPS_CTRLVOLUME);
        ASSERT_EQ(DS_OK, buffer->SetVolume(c.volume));
        ASSERT_EQ(DS_OK, buffer->Play(0, 0, 0));
        const SRendered out = Render(kSettle + kMeasured, kMeasured);
        EXPECT_NEAR(c.expectedDb, Decibels(out.left.Rms() / kToneRms), 0.5f);
        EXPECT_NEAR(c.expectedDb, Decibels(out.right.Rms() / kToneRms), 0.5f);
        // The buffers share one mix, so one left playing would add to the level of the next case
        // and spoil the exact silence expected below.
        buffer->Stop();
    }
    // DSBVOLUME_MIN is -10000, which by plain conversion would still leave a gain of 0.00001. The
    // exact zero peaks below hold only if the minimum is turned into no sound at all.
    IDirectSoundBuffer8* silent = MakeTone(DSBCAPS_CTRLVOLUME);
    ASSERT_EQ(DS_OK, silent->SetVolume(DSBVOLUME_MIN));
    ASSERT_EQ(DS_OK, silent->Play(0, 0, 0));
    const SRendered out = Render(kSettle + kMeasured);
    EXPECT_EQ(0.0f, out.left.Peak());
    EXPECT_EQ(0.0f, out.right.Peak());
}

// DirectSound's pan leaves the near side as it is and lowers the far one by the pan's hundredths of a
// decibel.
TEST_F(CDirectSoundRenderTest, PanLowersTheFarSideOnly)
{
    const struct
    {
        LONG pan;
        float leftDb;
        float rightDb; // a large negative number: silent
    } cases[] = {{DSBPAN_LEFT, 0.0f, -1000.0f},
                 {-600, 0.0f, -6.0f},
                 {DSBPAN_CENTER, 0.0f, 0.0f},
                 {1000, -10.0f, 0.0f},
                 {DSBPAN_RIGHT, -1000.0f, 0.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pan);
        IDirectSoundBuffer8* buffer = MakeTone(DSBCAPS_CTRLPAN);
        ASSERT_EQ(DS_OK, buffer->SetPan(c.pan));
        ASSERT_EQ(DS_OK, buffer->Play(0, 0, 0));
        const SRendered out = Render(kSettle + kMeasured, kMeasured);
        for (const auto& [channel, db] : {std::pair{&out.left, c.leftDb}, std::pair{&out.right, c.rightDb}})
        {
            // The -1000 in the table is a marker and not a level to be met: silence has no finite
            // decibel value, so these sides are checked by their peak.
            if (db < -100.0f)
            {
                EXPECT_EQ(0.0f, channel->Peak());
            }
            else
            {
                EXPECT_NEAR(db, Decibels(channel->Rms() / kToneRms), 0.5f);
            }
        }
        if (c.pan == DSBPAN_CENTER)
        {
            // Comparing sample by sample is stricter than comparing levels: a delay between the
            // sides could pass the RMS check and would fail here.
            EXPECT_EQ(out.left.samples, out.right.samples) << "the centre is the same on both sides";
        }
        buffer->Stop();
    }
}

TEST_F(CDirectSoundRenderTest, AStereoBufferKeepsItsChannelsApart)
{
    IDirectSoundBuffer8* buffer =
        MakeBuffer(0, 2, 8, kRenderRate, kRenderRate,
                   [](std::size_t f, int c) { return c == 0 ? Sine(1000.0, 0.5, kRenderRate, f) : 0.0; });
    ASSERT_EQ(DS_OK, buffer->Play(0, 0, 0));
    const SRendered out = Render(kSettle + kMeasured, kMeasured);
    EXPECT_NEAR(0.0f, Decibels(out.left.Rms() / kToneRms), 0.5f) << "8-bit samples, within their steps";
    // One step of an 8-bit sample is 1/128, about 0.008 of full scale, so the limit lets the
    // silent side be off by one step but not by two.
    EXPECT_LT(out.right.Peak(), 0.01f);
}

TEST_F(CDirectSoundRenderTest, TwiceTheFrequencyGivesTwiceTheZeroCrossings)
{
    IDirectSoundBuffer8* plain = MakeTone(DSBCAPS_CTRLFREQUENCY);
    ASSERT_EQ(DS_OK, plain->Play(0, 0, 0));
    const int original = Render(kSettle + kMeasured, kMeasured).left.ZeroCrossings();
    plain->Stop();
    EXPECT_NEAR(200, original, 2) << "1 kHz crosses zero twice a millisecond";
    IDirectSoundBuffer8* faster = MakeTone(DSBCAPS_CTRLFREQUENCY);
    // The tone should come out at 2 kHz, about 400 crossings in the same tenth of a second. With a
    // baseline of 200 the tolerance of 0.03 accepts 394 to 406.
    ASSERT_EQ(DS_OK, faster->SetFrequency(2 * kRenderRate));
    ASSERT_EQ(DS_OK, faster->Play(0, 0, 0));
    const int doubled = Render(kSettle + kMeasured, kMeasured).left.ZeroCrossings();
    EXPECT_NEAR(2.0, static_cast<double>(doubled) / original, 0.03);
}

TEST_F(CDirectSoundRenderTest, ThePlayCursorMovesWithWhatIsRendered)
{
    // Cursor positions are in bytes and a frame here takes 2 of them, hence the factor 2 in the
    // sums below; position 2000 is frame 1000.
    IDirectSoundBuffer8* buffer = MakeTone(0, kRenderRate);
    ASSERT_EQ(DS_OK, buffer->SetCurrentPosition(2000));
    ASSERT_EQ(DS_OK, buffer->Play(0, 0, 0));
    DWORD play = 0;
    DWORD write = 0;
    buffer->GetCurrentPosition(&play, &write);
    EXPECT_EQ(2000u, play);
    EXPECT_EQ(2000u + 2 * kRenderRate / 100, write) << "the write cursor keeps 10 ms ahead while playing";
    // Playback advances by what the test renders and not by the clock, so the cursor can be
    // checked exactly: 441 frames move it by 882 bytes, from 2000 to 2882.
    Render(441);
    buffer->GetCurrentPosition(&play, nullptr);
    EXPECT_EQ(2000u + 2 * 441, play);
    ASSERT_EQ(DS_OK, buffer->SetCurrentPosition(10000));
    buffer->GetCurrentPosition(&play, nullptr);
    EXPECT_EQ(10000u, play) << "a playing buffer goes on from the new position";
    ASSERT_EQ(DS_OK, buffer->Stop());
    // These frames must not count: a cursor that still ran would stand at 10882.
    Render(441);
    buffer->GetCurrentPosition(&play, &write);
    EXPECT_EQ(10000u, play) << "a stopped buffer keeps its position";
    EXPECT_EQ(10000u, write);
    ASSERT_EQ(DS_OK, buffer->Play(0, 0, 0));
    Render(100);
    buffer->GetCurrentPosition(&play, nullptr);
    EXPECT_EQ(10200u, play) << "and plays on from it";
}

TEST_F(CDirectSoundRenderTest, ALoopingBufferPlaysOnAndAPlainOneEnds)
{
    // A twentieth of a second holds 50 whole periods of the 1 kHz tone, so the looping buffer
    // joins its end to its start without a jump and keeps the level of a steady tone.
    constexpr int kLength = kRenderRate / 20;
    IDirectSoundBuffer8* looping = MakeTone(0, kLength);
    IDirectSoundBuffer8* plain = MakeTone(0, kLength);
    ASSERT_EQ(DS_OK, looping->Play(0, 0, DSBPLAY_LOOPING));
    ASSERT_EQ(DS_OK, plain->Play(0, 0, 0));
    Render(kLength + 512);
    DWORD status = 0;
    plain->GetStatus(&status);
    EXPECT_EQ(0u, status) << "its length has been rendered";
    DWORD play = 1;
    plain->GetCurrentPosition(&play, nullptr);
    EXPECT_EQ(0u, play) << "a buffer that played to its end starts again from the beginning";
    looping->GetStatus(&status);
    EXPECT_EQ(DSBSTATUS_PLAYING | DSBSTATUS_LOOPING, status);
    const SRendered later = Render(2 * kLength, kLength);
    EXPECT_NEAR(0.0f, Decibels(later.left.Rms() / kToneRms), 0.5f) << "only the looping one sounds";
    looping->GetCurrentPosition(&play, nullptr);
    // The looping buffer has run 3 * kLength + 512 frames by now. The remainder drops the finished
    // rounds and leaves frame 512, byte 1024, given a kLength above 512.
    EXPECT_EQ(static_cast<DWORD>((kLength + 512 + 2 * kLength) % kLength * 2), play);
    ASSERT_EQ(DS_OK, plain->Play(0, 0, 0));
    plain->GetStatus(&status);
    EXPECT_EQ(DSBSTATUS_PLAYING, status) << "played again after its end";
}

TEST_F(CDirectSoundRenderTest, ADuplicatePlaysWithItsOwnVolume)
{
    IDirectSoundBuffer8* original = MakeTone(DSBCAPS_CTRLVOLUME);
    ASSERT_EQ(DS_OK, original->SetVolume(DSBVOLUME_MIN));
    IDirectSoundBuffer* copy = nullptr;
    ASSERT_EQ(DS_OK, m_sound->DuplicateSoundBuffer(original, &copy));
    m_objects.push_back(copy);
    // Set explicitly, so the test does not depend on the volume a duplicate starts with.
    ASSERT_EQ(DS_OK, copy->SetVolume(0));
    ASSERT_EQ(DS_OK, original->Play(0, 0, 0));
    ASSERT_EQ(DS_OK, copy->Play(0, 0, 0));
    const SRendered out = Render(kSettle + kMeasured, kMeasured);
    // Both tones start at the same frame, so an original still audible at full volume would add in
    // phase and read about +6 dB instead of 0.
    EXPECT_NEAR(0.0f, Decibels(out.left.Rms() / kToneRms), 0.5f) << "the duplicate alone, at full volume";
    DWORD status = 0;
    original->GetStatus(&status);
    EXPECT_EQ(DSBSTATUS_PLAYING, status) << "the original plays too, silent";
}

// DirectSound's coordinates are left-handed: with the listener facing +z and up +y, +x is to its right;
// facing +x, its right is -z.
TEST_F(CDirectSoundRenderTest, ASourceToTheListenersRightIsLouderOnTheRight)
{
    // The listener is an interface of the primary buffer, which needs DSBCAPS_CTRL3D to offer it.
    // One listener serves all the cases and is turned anew in each.
    IDirectSound3DListener8* listener =
        Query<IDirectSound3DListener8>(MakePrimary(DSBCAPS_CTRL3D), IID_IDirectSound3DListener8);
    const struct
    {
        const char* name;
        D3DVECTOR front;
        D3DVECTOR source;
        bool rightLouder;
    } cases[] = {
        {"facing +z, source at +x", {0, 0, 1}, {5, 0, 0}, true},
        {"facing +z, source at -x", {0, 0, 1}, {-5, 0, 0}, false},
        {"facing +x, source at -z", {1, 0, 0}, {0, 0, -5}, true},
        {"facing +x, source at +z", {1, 0, 0}, {0, 0, 5}, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const DS3DLISTENER ear = {sizeof(DS3DLISTENER), {0, 0, 0}, {0, 0, 0}, c.front, {0, 1, 0}, 1.0f, 1.0f, 1.0f};
        ASSERT_EQ(DS_OK, listener->SetAllParameters(&ear, DS3D_IMMEDIATE));
        IDirectSoundBuffer8* buffer = MakeTone(DSBCAPS_CTRL3D);
        auto* source = Query<IDirectSound3DBuffer8>(buffer, IID_IDirectSound3DBuffer8);
        DS3DBUFFER parameters = {};
        // The structure's size has to be filled in before the call that reads into it. Starting
        // from the current parameters leaves all but the position as they were.
        parameters.dwSize = sizeof parameters;
        source->GetAllParameters(&parameters);
        parameters.vPosition = c.source;
        ASSERT_EQ(DS_OK, source->SetAllParameters(&parameters, DS3D_IMMEDIATE));
        ASSERT_EQ(DS_OK, buffer->Play(0, 0, 0));
        const SRendered out = Render(kSettle + kMeasured, kMeasured);
        const float louder = c.rightLouder ? out.right.Rms() : out.left.Rms();
        const float quieter = c.rightLouder ? out.left.Rms() : out.right.Rms();
        // Guards the ratio below: two sides that are both almost silent could otherwise differ by
        // 6 dB and pass.
        EXPECT_GT(louder, 0.01f);
        // The floor keeps the division defined when the far side is silent; 6 dB asks for about
        // twice the amplitude on the near side.
        EXPECT_GT(Decibels(louder / std::max(quieter, 1e-6f)), 6.0f);
        buffer->Stop();
    }
}

// Minimum and maximum distance are the inverse clamped distance model: beyond the maximum a source gets no
// quieter.
TEST_F(CDirectSoundRenderTest, BeyondItsMaximumDistanceASourceIsNoQuieter)
{
    // Measures a source straight ahead at the given distance. The results are used as ratios to
    // one another, so one channel is enough, and each call stops its buffer so that the next is
    // measured alone.
    auto levelAt = [&](float distance)
    {
        IDirectSoundBuffer8* buffer = MakeTone(DSBCAPS_CTRL3D);
        auto* source = Query<IDirectSound3DBuffer8>(buffer, IID_IDirectSound3DBuffer8);
        const DS3DBUFFER parameters = {
            sizeof(DS3DBUFFER), {0, 0, distance}, {0, 0, 0}, 360, 360, {0, 0, 1}, 0, 2.0f, 10.0f, DS3DMODE_NORMAL};
        // ASSERT_EQ returns without a value and would not compile in a lambda that returns a
        // float, hence EXPECT_EQ.
        EXPECT_EQ(DS_OK, source->SetAllParameters(&parameters, DS3D_IMMEDIATE));
        buffer->Play(0, 0, 0);
        const float level = Render(kSettle + kMeasured, kMeasured).left.Rms();
        buffer->Stop();
        return level;
    };
    const float atMinimum = levelAt(2.0f);
    const float atFive = levelAt(5.0f);
    const float atMaximum = levelAt(10.0f);
    const float beyond = levelAt(40.0f);
    // Rolloff 1: the level falls as minimum / distance between the two.
    EXPECT_NEAR(Decibels(2.0f / 5.0f), Decibels(atFive / atMinimum), 0.5f);
    EXPECT_NEAR(Decibels(2.0f / 10.0f), Decibels(atMaximum / atMinimum), 0.5f);
    // Without the clamp, going from 10 to 40 would cost another 12 dB.
    EXPECT_NEAR(0.0f, Decibels(beyond / atMaximum), 0.1f);
}

TEST_F(CDirectSoundRenderTest, TheMasterVolumeScalesEveryBuffer)
{
    IDirectSoundBuffer* primary = MakePrimary(DSBCAPS_CTRLVOLUME | DSBCAPS_CTRL3D);
    IDirectSoundBuffer8* flat = MakeTone(DSBCAPS_CTRLPAN);
    ASSERT_EQ(DS_OK, flat->SetPan(DSBPAN_LEFT));
    IDirectSoundBuffer8* spatial = MakeTone(DSBCAPS_CTRL3D);
    auto* source = Query<IDirectSound3DBuffer8>(spatial, IID_IDirectSound3DBuffer8);
    // Head-relative mode measures the position from the listener, so the source sits one unit to
    // the right wherever the listener is. That equals the minimum distance, so nothing is lost to
    // distance.
    const DS3DBUFFER right = {sizeof(DS3DBUFFER), {1, 0, 0}, {0, 0, 0}, 360,    360,
                              {0, 0, 1},          0,         1.0f,      100.0f, DS3DMODE_HEADRELATIVE};
    ASSERT_EQ(DS_OK, source->SetAllParameters(&right, DS3D_IMMEDIATE));
    flat->Play(0, 0, DSBPLAY_LOOPING);
    spatial->Play(0, 0, DSBPLAY_LOOPING);
    const SRendered full = Render(kSettle + kMeasured, kMeasured);
    // Changed while both buffers play; the settling frames of the next render take up the move to
    // the new gain. Comparing with the first render makes the buffers' own levels in the mix
    // irrelevant.
    ASSERT_EQ(DS_OK, primary->SetVolume(-600));
    const SRendered lowered = Render(kSettle + kMeasured, kMeasured);
    // Each side carries both buffers, and both fall by the master volume.
    EXPECT_NEAR(-6.0f, Decibels(lowered.left.Rms() / full.left.Rms()), 0.5f);
    EXPECT_NEAR(-6.0f, Decibels(lowered.right.Rms() / full.right.Rms()), 0.5f);
    ASSERT_EQ(DS_OK, primary->SetVolume(DSBVOLUME_MIN));
    const SRendered silent = Render(kSettle + kMeasured, kMeasured);
    EXPECT_EQ(0.0f, silent.left.Peak());
    EXPECT_EQ(0.0f, silent.right.Peak());
}
} // namespace
