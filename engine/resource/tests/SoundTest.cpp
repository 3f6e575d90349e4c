// Sound resources: voices loaded from the archive's WAV files and duplicated on demand, played through the
// DirectSound layer.
#include "DirectX.h"
#include "MeshFixture.h"
#include "OpenAl.h"
#include "ResrcSound.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace
{
constexpr DWORD kRate = 44100;

// A WAV file of a 1 kHz tone at a quarter of full scale: mono, 16 bits.
NMeshWriter::Bytes ToneFile(DWORD frames)
{
    NMeshWriter::Bytes file;
    // Appends the low bytes of a value, lowest first, as WAV files store numbers.
    auto word = [&](std::uint32_t value, int bytes)
    {
        for (int i = 0; i < bytes; ++i)
            file.push_back(static_cast<std::uint8_t>((value >> (8 * i)) & 0xFF));
    };
    // Copies exactly four characters, so the id must have at least that many; "fmt " needs its
    // space.
    auto text = [&](const char* id) { file.insert(file.end(), id, id + 4); };
    text("RIFF");
    // The size of what follows this field: 4 for WAVE, 24 for the format chunk and 8 for the head
    // of the data chunk, plus 2 bytes a frame. The samples therefore start at byte 44.
    word(36 + frames * 2, 4);
    text("WAVE");
    text("fmt ");
    word(16, 4);
    word(1, 2);
    word(1, 2);
    word(kRate, 4);
    word(kRate * 2, 4);
    word(2, 2);
    word(16, 2);
    text("data");
    word(frames * 2, 4);
    for (DWORD f = 0; f < frames; ++f)
    {
        const double v = 0.25 * std::sin(2.0 * 3.14159265358979323846 * 1000.0 * f / kRate);
        // Goes through short, so that negative samples keep their 16-bit pattern when they are
        // widened.
        word(static_cast<std::uint16_t>(static_cast<short>(std::lround(v * 32767.0))), 2);
    }
    return file;
}

// The samples of a buffer, as its lock shows them.
std::vector<std::uint8_t> SamplesOf(const CDXAutoPtrDirectSoundBuffer8& voice)
{
    void* bytes = nullptr;
    DWORD size = 0;
    // With the entire-buffer flag the lock ignores the offset and size given. It starts at 0, so
    // there is no wrapped second part to ask for.
    EXPECT_EQ(DS_OK, voice->Lock(0, 0, &bytes, &size, nullptr, nullptr, DSBLOCK_ENTIREBUFFER));
    std::vector<std::uint8_t> samples(static_cast<std::uint8_t*>(bytes), static_cast<std::uint8_t*>(bytes) + size);
    EXPECT_EQ(DS_OK, voice->Unlock(bytes, size, nullptr, 0));
    return samples;
}

// Mounts an archive with a good tone, a text and a cut WAV, and puts a DirectSound object in the
// global pointer the sounds use. Sounds made through Sound are released in TearDown before that
// object.
class CSoundResrcTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Never a real sound device, however the program is started.
        setenv("ALSOFT_DRIVERS", "null", 1);
        // Half a second: 22050 frames, 44100 bytes of samples.
        m_tone = ToneFile(kRate / 2);
        m_files.Add("click.wav", m_tone);
        m_files.Add("notes.txt", NMeshWriter::Bytes{'n', 'o', ' ', 's', 'o', 'u', 'n', 'd'});
        NMeshWriter::Bytes broken = m_tone;
        // Keeps the head and 16 bytes of samples, while the head still promises 44100.
        broken.resize(60);
        m_files.Add("broken.wav", broken);
        m_files.Mount();
        if (m_loopback)
        {
            // The loopback must be chosen before the DirectSound object is made on the next step.
            ASSERT_TRUE(NOpenAl::UseLoopbackForTests(static_cast<int>(kRate), 2));
        }
        NDirectX::dxapDS8 = CDXAutoPtrDirectSound8(nullptr, true);
    }

    void TearDown() override
    {
        // The sounds hold voices, so they go before the device. The count of users then shows
        // whether something still holds the audio layer.
        for (CResrcSound* sound : m_sounds)
            m_files.Manager().Release(sound);
        NDirectX::dxapDS8.ForceRelease();
        EXPECT_EQ(0, NOpenAl::Users());
    }

    // Asks for a sound, type 21, with its two parameter words, and leaves the release to TearDown.
    // The tests ask for the same file with different words and count on a separate sound for each
    // call.
    CResrcSound* Sound(const char* name, DWORD flags, DWORD algorithm)
    {
        DWORD parameters[2] = {flags, algorithm};
        auto* sound = static_cast<CResrcSound*>(m_files.Manager().GetResource(name, 21, parameters, true));
        m_sounds.push_back(sound);
        return sound;
    }

    // The samples of the file's data chunk.
    std::vector<std::uint8_t> FileSamples() const { return {m_tone.begin() + 44, m_tone.end()}; }

    CArchiveFiles m_files;
    NMeshWriter::Bytes m_tone;
    std::vector<CResrcSound*> m_sounds;
    // Set by a derived fixture in its constructor, which runs before SetUp reads it.
    bool m_loopback = false;
};

TEST_F(CSoundResrcTest, TheFirstPingLoadsVoiceZeroOfEight)
{
    CResrcSound* sound = Sound("click.wav", DSBCAPS_CTRLVOLUME, 0);
    EXPECT_EQ(21u, sound->TypeId());
    EXPECT_TRUE(sound->IsSuspended()) << "a sound starts suspended, with no voices";
    EXPECT_EQ(0u, sound->VoiceCount());
    EXPECT_EQ(DSBCAPS_CTRLVOLUME, sound->CreationFlags());
    EXPECT_EQ(0u, sound->Algorithm3D());
    EXPECT_EQ(0u, sound->SelectedVoice());
    EXPECT_EQ(0u, sound->MemoryType());
    sound->Ping();
    EXPECT_FALSE(sound->IsSuspended());
    // The first ping makes room for eight voices but loads only voice 0; the others stay empty
    // until they are selected and pinged.
    ASSERT_EQ(8u, sound->VoiceCount());
    ASSERT_FALSE(sound->Voice(0).IsEmpty());
    for (unsigned v = 1; v < 8; ++v)
        EXPECT_TRUE(sound->Voice(v).IsEmpty()) << v;
    EXPECT_EQ(FileSamples(), SamplesOf(sound->Voice(0)));
    EXPECT_EQ(0u, sound->MemorySize()) << "the memory budget never suspends a sound";
}

TEST_F(CSoundResrcTest, APingFillsTheSelectedVoiceWithADuplicateOfVoiceZero)
{
    CResrcSound* sound = Sound("click.wav", DSBCAPS_CTRLVOLUME, 0);
    // Voice 0 must be loaded as well, because the selected voice is made as its duplicate.
    sound->SelectVoice(5);
    sound->Ping();
    ASSERT_EQ(8u, sound->VoiceCount());
    ASSERT_FALSE(sound->Voice(5).IsEmpty());
    EXPECT_NE(sound->Voice(0).Get(), sound->Voice(5).Get());
    EXPECT_EQ(FileSamples(), SamplesOf(sound->Voice(5)));
    for (unsigned v : {1u, 2u, 3u, 4u, 6u, 7u})
        EXPECT_TRUE(sound->Voice(v).IsEmpty()) << v;
    // The operations act on the selected voice alone.
    EXPECT_EQ(DS_OK, sound->SetVolume(-1200));
    EXPECT_EQ(-1200, sound->GetVolume());
    sound->SelectVoice(0);
    // The volume set on voice 5 must not have reached voice 0, even though both come from the same
    // samples.
    EXPECT_EQ(0, sound->GetVolume());

    sound->SelectVoice(9);
    sound->Ping();
    // The array grows to the selected index + 1 when that is more than eight. Voice 8 gets a place
    // by this but no buffer.
    ASSERT_EQ(10u, sound->VoiceCount());
    EXPECT_FALSE(sound->Voice(9).IsEmpty());
    EXPECT_TRUE(sound->Voice(8).IsEmpty());
}

TEST_F(CSoundResrcTest, ASuspendedSoundReloadsVoiceZeroFromTheArchive)
{
    CResrcSound* sound = Sound("click.wav", 0, 0);
    sound->SelectVoice(5);
    sound->Ping();
    sound->SelectVoice(9);
    sound->Ping();
    sound->Suspend();
    EXPECT_TRUE(sound->IsSuspended());
    EXPECT_EQ(0u, sound->VoiceCount()) << "every voice is released";
    EXPECT_TRUE(m_files.Mapped("click.wav")) << "the creator's mapping stays while the sound lives";
    sound->SelectVoice(0);
    sound->Ping();
    // Back to eight and not ten: the size reached before the suspension is not remembered.
    ASSERT_EQ(8u, sound->VoiceCount());
    EXPECT_EQ(FileSamples(), SamplesOf(sound->Voice(0)));
    EXPECT_TRUE(sound->Voice(5).IsEmpty()) << "voices other than 0 come back only when selected";
    sound->SelectVoice(5);
    sound->Ping();
    EXPECT_FALSE(sound->Voice(5).IsEmpty());
    EXPECT_EQ(8u, sound->VoiceCount());
    // The load gave back the mapping it took: the sound's release leaves nothing mapped.
    m_files.Manager().Release(sound);
    // The sound is already released, and TearDown would release it a second time if it stayed in
    // the list.
    m_sounds.clear();
    EXPECT_FALSE(m_files.Mapped("click.wav"));
}

// Records what reaches DirectSound's CreateSoundBuffer, and makes the buffers on the layer's own device.
class CRecordingSound final : public IDirectSound8
{
public:
    // Takes over one reference to the device, which the caller must add beforehand; the last
    // Release gives it back.
    explicit CRecordingSound(IDirectSound8* device) : m_device(device) {}
    HRESULT QueryInterface(REFIID riid, void** object) override { return m_device->QueryInterface(riid, object); }
    ULONG AddRef() override { return ++m_references; }
    ULONG Release() override
    {
        const ULONG left = --m_references;
        if (left == 0)
        {
            m_device->Release();
            delete this;
        }
        return left;
    }
    HRESULT CreateSoundBuffer(const DSBUFFERDESC* desc, IDirectSoundBuffer** buffer, IUnknown* outer) override
    {
        // The copy is shallow: the format it points to may be gone later, so only the values held
        // in the structure itself may be checked.
        descriptions.push_back(*desc);
        // Runs before the buffer exists, which lets a test look at the archive in the middle of a
        // load.
        if (duringCreation)
            duringCreation();
        return m_device->CreateSoundBuffer(desc, buffer, outer);
    }
    HRESULT DuplicateSoundBuffer(IDirectSoundBuffer* original, IDirectSoundBuffer** duplicate) override
    {
        // Passed on without a record, so descriptions holds only buffers that were created and not
        // duplicated.
        return m_device->DuplicateSoundBuffer(original, duplicate);
    }
    HRESULT SetCooperativeLevel(HWND window, DWORD level) override
    {
        return m_device->SetCooperativeLevel(window, level);
    }

    std::vector<DSBUFFERDESC> descriptions;
    std::function<void()> duringCreation;

private:
    // Private, so that the object can end only through Release.
    ~CRecordingSound() = default;
    IDirectSound8* m_device;
    // Starts at 1 for the smart pointer that takes the new object over.
    ULONG m_references = 1;
};

TEST_F(CSoundResrcTest, TheSelectorChoosesTheThreeDAlgorithm)
{
    auto* recording = new CRecordingSound(NDirectX::dxapDS8.Get());
    // The recorder needs a reference of its own, and it must be added before the next line, where
    // the global pointer lets go of the device.
    NDirectX::dxapDS8.Get()->AddRef();
    NDirectX::dxapDS8 = CDXAutoPtrDirectSound8(recording);
    const struct
    {
        DWORD selector;
        const GUID* algorithm;
    } cases[] = {{0, &GUID_NULL},
                 {1, &DS3DALG_NO_VIRTUALIZATION},
                 {2, &DS3DALG_HRTF_FULL},
                 {3, &DS3DALG_HRTF_LIGHT},
                 {7, &GUID_NULL}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.selector);
        CResrcSound* sound = Sound("click.wav", DSBCAPS_CTRL3D | DSBCAPS_CTRLVOLUME, c.selector);
        EXPECT_EQ(c.selector, sound->Algorithm3D());
        // The sounds share one recorder, so what earlier cases left is cleared to make the count
        // of 1 hold for this ping.
        recording->descriptions.clear();
        sound->Ping();
        ASSERT_EQ(1u, recording->descriptions.size());
        EXPECT_TRUE(recording->descriptions[0].guid3DAlgorithm == *c.algorithm);
        EXPECT_EQ(DSBCAPS_CTRL3D | DSBCAPS_CTRLVOLUME, recording->descriptions[0].dwFlags) << "flags pass unchanged";
    }
    // Without parameters both words count as 0.
    auto* plain = static_cast<CResrcSound*>(m_files.Manager().GetResource("click.wav", 21, nullptr, true));
    m_sounds.push_back(plain);
    EXPECT_EQ(0u, plain->CreationFlags());
    EXPECT_EQ(0u, plain->Algorithm3D());
}

// While voice 0 is made the file is mapped a second time: giving one count back leaves it mapped.
TEST_F(CSoundResrcTest, TheLoadMapsTheFileAgainWhileItMakesVoiceZero)
{
    auto* recording = new CRecordingSound(NDirectX::dxapDS8.Get());
    NDirectX::dxapDS8.Get()->AddRef();
    NDirectX::dxapDS8 = CDXAutoPtrDirectSound8(recording);
    CResrcSound* sound = Sound("click.wav", 0, 0);
    bool mappedTwice = false;
    recording->duringCreation = [&]
    {
        // Gives back one of the two counts. With only the creator's mapping the file would be
        // unmapped here.
        ASSERT_EQ(1, arc_ReleaseMemMapped(m_files.Archive(), "click.wav"));
        mappedTwice = m_files.Mapped("click.wav");
        const void* data = nullptr;
        std::uint32_t size = 0;
        // Restores the count taken above, so that the load can give back its own mapping without
        // ending the creator's.
        arc_CreateMemMapped(m_files.Archive(), "click.wav", &data, &size);
    };
    sound->Ping();
    EXPECT_TRUE(mappedTwice);
    EXPECT_EQ(sound->ResrcName(), arc_MappedName(m_files.Archive(), "click.wav"));
}

// A file that is no RIFF WAV leaves voice 0 empty: the ping refuses the sound, which stays suspended, and
// its operations refuse rather than call through an empty voice.
TEST_F(CSoundResrcTest, AFileThatIsNoWaveIsRefusedByThePing)
{
    CResrcSound* sound = Sound("notes.txt", DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN | DSBCAPS_CTRLFREQUENCY, 0);
    // The second ping must be refused like the first; a failed load may not leave the sound
    // looking as if it were loaded.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        const SResrcError error = CatchResrcError([&] { sound->Ping(); });
        EXPECT_EQ(NGantrova::INVALID_FILE, error.id);
        EXPECT_NE(std::string::npos, error.info.find("File: notes.txt")) << error.info;
        EXPECT_TRUE(sound->IsSuspended());
        EXPECT_EQ(0u, sound->VoiceCount());
    }
    EXPECT_EQ(DSERR_INVALIDCALL, sound->SetVolume(-100));
    EXPECT_EQ(DSERR_INVALIDCALL, sound->SetPan(100));
    EXPECT_EQ(DSERR_INVALIDCALL, sound->SetFrequency(22050));
    EXPECT_EQ(DSERR_INVALIDCALL, sound->SetCurrentPosition(0));
    EXPECT_EQ(DSERR_INVALIDCALL, sound->Play(0, 0));
    EXPECT_EQ(DSERR_INVALIDCALL, sound->Stop());
    // The getters have no way to report an error, so 0 stands for an empty voice as well as for a
    // real 0.
    EXPECT_EQ(0, sound->GetVolume());
    EXPECT_EQ(0, sound->GetPan());
    EXPECT_EQ(0u, sound->GetFrequency());
    EXPECT_EQ(0u, sound->GetCurrentPosition());
    EXPECT_EQ(0u, sound->GetStatus());

    // A RIFF file cut short is malformed: the layer's error, and the sound stays as it was.
    CResrcSound* broken = Sound("broken.wav", 0, 0);
    const SResrcError malformed = CatchResrcError([&] { broken->Ping(); });
    // Here the test checks the DirectSound result, whereas the text file is told by the id
    // INVALID_FILE.
    EXPECT_EQ(DSERR_BADFORMAT, malformed.result);
    EXPECT_TRUE(broken->IsSuspended());
    EXPECT_EQ(0u, broken->VoiceCount());
}

// Growing the voices to the selected index + 1 would wrap at the largest index.
TEST_F(CSoundResrcTest, AVoiceIndexOf256OrMoreIsRefused)
{
    CResrcSound* sound = Sound("click.wav", 0, 0);
    // 256 is the first index refused. For the largest one, index + 1 would be 0, and an array
    // sized by that would have no place for the voice.
    for (unsigned index : {256u, 0xFFFFFFFFu})
    {
        sound->SelectVoice(index);
        const SResrcError error = CatchResrcError([&] { sound->Ping(); });
        EXPECT_EQ(NGantrova::INDEX_OUT_OF_RANGE, error.id) << index;
        EXPECT_TRUE(sound->IsSuspended()) << "nothing was loaded";
        EXPECT_EQ(0u, sound->VoiceCount());
        EXPECT_EQ(DSERR_INVALIDCALL, sound->Play(0, 0));
    }
    // The largest index accepted; the array then has 256 places. That it works after two refusals
    // shows the sound was left usable.
    sound->SelectVoice(255);
    sound->Ping();
    EXPECT_EQ(256u, sound->VoiceCount());
    EXPECT_FALSE(sound->Voice(255).IsEmpty());
}

TEST_F(CSoundResrcTest, TheOperationsAnswerWhatTheVoiceAnswers)
{
    CResrcSound* sound = Sound("click.wav", DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPAN, 0);
    sound->Ping();
    EXPECT_EQ(DS_OK, sound->SetVolume(-300));
    EXPECT_EQ(-300, sound->GetVolume());
    EXPECT_EQ(DS_OK, sound->SetPan(-2000));
    EXPECT_EQ(-2000, sound->GetPan());
    EXPECT_EQ(kRate, sound->GetFrequency());
    EXPECT_EQ(DS_OK, sound->SetFrequency(22050));
    EXPECT_EQ(22050u, sound->GetFrequency());
    EXPECT_EQ(DSERR_INVALIDPARAM, sound->SetFrequency(5)) << "the voice's own answer";
    // The position is in bytes: 1000 is frame 500 of this 16-bit mono sound.
    EXPECT_EQ(DS_OK, sound->SetCurrentPosition(1000));
    EXPECT_EQ(1000u, sound->GetCurrentPosition());
    EXPECT_EQ(0u, sound->GetStatus());
    EXPECT_EQ(DS_OK, sound->Play(0, DSBPLAY_LOOPING));
    EXPECT_EQ(DSBSTATUS_PLAYING | DSBSTATUS_LOOPING, sound->GetStatus());
    EXPECT_EQ(DS_OK, sound->Stop());
    EXPECT_EQ(0u, sound->GetStatus());
    // Without their controls the voice refuses them, and the getters give 0.
    CResrcSound* plain = Sound("click.wav", 0, 0);
    plain->Ping();
    EXPECT_EQ(DSERR_CONTROLUNAVAIL, plain->SetVolume(-300));
    EXPECT_EQ(0, plain->GetVolume());
    // The voice has a rate, but without the frequency control it does not tell it, and the failure
    // comes out as 0.
    EXPECT_EQ(0u, plain->GetFrequency());
    // The operations do not ping: a voice not pinged yet refuses.
    sound->SelectVoice(3);
    // Selecting alone makes no voice: a ping must come between SelectVoice and Play.
    EXPECT_EQ(DSERR_INVALIDCALL, sound->Play(0, 0));
    EXPECT_TRUE(sound->Voice(3).IsEmpty());
}

// Runs the same fixture on the loopback, where sound is mixed only when a test asks for it and can
// be measured.
class CRenderedSoundResrcTest : public CSoundResrcTest
{
protected:
    CRenderedSoundResrcTest() { m_loopback = true; }

    // Renders 8820 stereo frames, which moves playback on by a fifth of a second, and measures the
    // left channel over the second half. Those 4410 frames hold exactly 100 periods of the 1 kHz
    // tone, so the result does not depend on the phase at which they begin.
    float RenderedRms()
    {
        std::vector<float> mixed(2 * 8820);
        EXPECT_TRUE(NOpenAl::RenderLoopback(mixed.data(), 8820));
        double sum = 0.0;
        for (std::size_t f = 4410; f < 8820; ++f)
            sum += static_cast<double>(mixed[2 * f]) * mixed[2 * f];
        return static_cast<float>(std::sqrt(sum / 4410.0));
    }
};

TEST_F(CRenderedSoundResrcTest, ASoundOnTwoVoicesRendersAsTheirSum)
{
    CResrcSound* sound = Sound("click.wav", 0, 0);
    sound->Ping();
    ASSERT_EQ(DS_OK, sound->Play(0, 0));
    const float one = RenderedRms();
    // A sine of amplitude 0.25 has a root mean square of 0.25 / 1.414, about 0.177.
    EXPECT_NEAR(0.25f / std::sqrt(2.0f), one, 0.01f);
    ASSERT_EQ(DS_OK, sound->Stop());
    // Rewinds voice 0, since Stop keeps the position. Both voices must start at the same frame, or
    // their waves would not add up to twice the level.
    ASSERT_EQ(DS_OK, sound->SetCurrentPosition(0));
    sound->SelectVoice(1);
    sound->Ping();
    ASSERT_EQ(DS_OK, sound->Play(0, 0));
    sound->SelectVoice(0);
    // Nothing is rendered between the two Play calls, so the mixer has not moved on and both
    // voices start together.
    ASSERT_EQ(DS_OK, sound->Play(0, 0));
    const float two = RenderedRms();
    EXPECT_NEAR(2.0f, two / one, 0.05f) << "both voices from the start, in step";
}
} // namespace
