/*
 * Builds small WAV images byte by byte, hands them to CDXAutoPtrDirectSoundBuffer8 and checks what
 * reaches DirectSound. The CWaveTest fixture puts a CFakeSound into the global NDirectX::dxapDS8;
 * that fake and the CFakeBuffer it creates record the calls, and the tests compare the records
 * with the image. An image without a RIFF header leaves the holder empty, while a malformed one
 * throws a CHRException pointer that the catcher must Delete. The WaveHolderTest cases work with
 * no device or with one on the null back end, and the global must be empty again after a test
 * because others assert that.
 */
#include "ByteWriter.h"
#include "DirectX.h"
#include "HRException.h"
#include "engine/DXWrapper/WaveImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{
// Never a real sound device, however the program is started.
const bool kNullSoundDriver = setenv("ALSOFT_DRIVERS", "null", 1) == 0;

// A DirectSound stand-in that records what it was asked to create.
class CFakeBuffer final : public IDirectSoundBuffer8
{
public:
    // Filled with 0xEE, a value the small sample set does not contain, so bytes the loader failed
    // to write show up in the comparison.
    explicit CFakeBuffer(DWORD bytes) : m_bytes(bytes, 0xEE) {}
    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        if (!(riid == IID_IDirectSoundBuffer8))
            return E_NOINTERFACE;
        // The pointer handed out carries a reference of its own, which the receiver must release
        // besides the one from creation.
        AddRef();
        *object = static_cast<IDirectSoundBuffer8*>(this);
        return S_OK;
    }
    ULONG AddRef() override { return ++m_references; }
    ULONG Release() override
    {
        // The count is kept in a local because the object, and m_references with it, is gone after
        // the delete.
        const ULONG left = --m_references;
        if (left == 0)
            delete this;
        return left;
    }
    // Ignores the offset and size asked for and gives out the whole buffer as one region, so the
    // second region is null with 0 bytes. The four out pointers are written unchecked and must be
    // real.
    HRESULT Lock(DWORD, DWORD, void** first, DWORD* firstBytes, void** second, DWORD* secondBytes, DWORD flags) override
    {
        m_lockFlags = flags;
        *first = m_bytes.data();
        *firstBytes = static_cast<DWORD>(m_bytes.size());
        *second = nullptr;
        *secondBytes = 0;
        return DS_OK;
    }
    HRESULT Unlock(void*, DWORD, void*, DWORD) override
    {
        ++m_unlocks;
        return DS_OK;
    }
    HRESULT SetCurrentPosition(DWORD position) override
    {
        m_position = position;
        return DS_OK;
    }
    // Not asked by the WAV loader.
    HRESULT GetCurrentPosition(DWORD*, DWORD*) override { return DSERR_UNSUPPORTED; }
    HRESULT GetFormat(WAVEFORMATEX*, DWORD, DWORD*) override { return DSERR_UNSUPPORTED; }
    HRESULT GetVolume(LONG*) override { return DSERR_UNSUPPORTED; }
    HRESULT GetPan(LONG*) override { return DSERR_UNSUPPORTED; }
    HRESULT GetFrequency(DWORD*) override { return DSERR_UNSUPPORTED; }
    HRESULT GetStatus(DWORD*) override { return DSERR_UNSUPPORTED; }
    HRESULT Play(DWORD, DWORD, DWORD) override { return DSERR_UNSUPPORTED; }
    HRESULT SetFormat(const WAVEFORMATEX*) override { return DSERR_UNSUPPORTED; }
    HRESULT SetVolume(LONG) override { return DSERR_UNSUPPORTED; }
    HRESULT SetPan(LONG) override { return DSERR_UNSUPPORTED; }
    HRESULT SetFrequency(DWORD) override { return DSERR_UNSUPPORTED; }
    HRESULT Stop() override { return DSERR_UNSUPPORTED; }
    std::vector<BYTE> m_bytes;
    DWORD m_lockFlags = 0;
    int m_unlocks = 0;
    // Starts at a value other than 0, so a test that finds 0 knows the loader really rewound the
    // buffer.
    DWORD m_position = 99;
    // A new object already counts its creator's reference, so one Release without an AddRef
    // destroys it.
    ULONG m_references = 1;
};

class CFakeSound final : public IDirectSound8
{
public:
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return ++m_references; }
    ULONG Release() override
    {
        const ULONG left = --m_references;
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT CreateSoundBuffer(const DSBUFFERDESC* desc, IDirectSoundBuffer** buffer, IUnknown*) override
    {
        ++creations;
        // This copy keeps just the pointer to the format, which belongs to the caller, so the
        // format itself is copied by value before the call returns.
        lastDesc = *desc;
        lastFormat = *desc->lpwfxFormat;
        // As the sound layer reads it: the format and the cbSize bytes behind it.
        const BYTE* block = reinterpret_cast<const BYTE*>(desc->lpwfxFormat);
        // The extension lies directly behind the structure in the caller's memory. With cbSize 22
        // the block is 18 + 22 = 40 bytes, so a cbSize larger than the memory behind it would make
        // this read overrun.
        lastFormatBlock.assign(block, block + sizeof(WAVEFORMATEX) + desc->lpwfxFormat->cbSize);
        *buffer = new CFakeBuffer(desc->dwBufferBytes);
        return DS_OK;
    }
    HRESULT DuplicateSoundBuffer(IDirectSoundBuffer*, IDirectSoundBuffer**) override { return DSERR_UNSUPPORTED; }
    HRESULT SetCooperativeLevel(HWND, DWORD) override { return DSERR_UNSUPPORTED; }
    int creations = 0;
    DSBUFFERDESC lastDesc = {};
    WAVEFORMATEX lastFormat = {};
    std::vector<BYTE> lastFormatBlock;
    ULONG m_references = 1;
};

// One chunk to be written by Wave. The stated size is separate from the payload so that a test can
// write a header that lies about its length.
struct SChunk
{
    const char* id;
    std::vector<BYTE> payload;
    DWORD statedSize; // ~0: the payload's size
};

// Gives the 16 bytes of a plain PCM format, without a cbSize field. The derived fields follow from
// the arguments: 2 channels at 22050 Hz with 16 bits give 88200 bytes per second and a block of 4
// bytes.
std::vector<BYTE> FormatPayload(WORD channels, DWORD rate, WORD bits)
{
    CByteWriter w;
    w.U16(1);
    w.U16(channels);
    w.U32(rate);
    w.U32(rate * channels * bits / 8);
    w.U16(static_cast<WORD>(channels * bits / 8));
    w.U16(bits);
    return w.Data();
}

std::vector<BYTE> Wave(const std::vector<SChunk>& chunks, const char* riff = "RIFF")
{
    CByteWriter w;
    w.Bytes(riff, 4);
    // Holds the place of the RIFF size, which is known only after the chunks are written and is
    // patched in below.
    w.U32(0);
    w.Bytes("WAVE", 4);
    for (const SChunk& chunk : chunks)
    {
        w.Bytes(chunk.id, 4);
        w.U32(chunk.statedSize == ~0u ? static_cast<DWORD>(chunk.payload.size()) : chunk.statedSize);
        w.Bytes(chunk.payload.data(), chunk.payload.size());
        // Chunks start at even offsets, so an odd payload gets a pad byte that its stated size
        // does not count. The real payload length decides, even where the stated size is false.
        if (chunk.payload.size() & 1)
            w.U8(0);
    }
    std::vector<BYTE> bytes = w.Data();
    // The RIFF size leaves out the 8 bytes of the id and the size field itself. A 16-byte format
    // and 10 samples make 12 + 24 + 18 = 54 bytes, so 46 is stored.
    const DWORD riffSize = static_cast<DWORD>(bytes.size() - 8);
    std::memcpy(&bytes[4], &riffSize, 4);
    return bytes;
}

const std::vector<BYTE> kSamples = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};

class CWaveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The raw pointer is kept to read the records and is of use only while the global holder
        // keeps the fake alive.
        m_sound = new CFakeSound();
        NDirectX::dxapDS8 = CDXAutoPtrDirectSound8(m_sound);
    }
    void TearDown() override { NDirectX::dxapDS8.ForceRelease(); }
    CFakeSound* m_sound = nullptr;
};
} // namespace

TEST_F(CWaveTest, LoadsTheDataChunkIntoANewBuffer)
{
    const std::vector<BYTE> image = Wave({{"fmt ", FormatPayload(2, 22050, 16), ~0u}, {"data", kSamples, ~0u}});
    const GUID algorithm = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    // Flags and algorithm have values that differ from the defaults, so the checks below would
    // notice if the loader dropped either of them.
    CDXAutoPtrDirectSoundBuffer8 buffer(image.data(), image.size(), DSBCAPS_CTRLVOLUME, algorithm);
    ASSERT_FALSE(buffer.IsEmpty());
    EXPECT_EQ(m_sound->creations, 1);
    EXPECT_EQ(m_sound->lastDesc.dwBufferBytes, kSamples.size());
    EXPECT_EQ(m_sound->lastDesc.dwFlags, DSBCAPS_CTRLVOLUME);
    EXPECT_TRUE(m_sound->lastDesc.guid3DAlgorithm == algorithm);
    EXPECT_EQ(m_sound->lastFormat.nChannels, 2);
    EXPECT_EQ(m_sound->lastFormat.nSamplesPerSec, 22050u);
    EXPECT_EQ(m_sound->lastFormat.nBlockAlign, 4);
    // This cast is valid because the device in the global is the fake one, whose buffers are
    // CFakeBuffer objects.
    auto* fake = static_cast<CFakeBuffer*>(buffer.Get());
    EXPECT_EQ(fake->m_bytes, kSamples);
    EXPECT_EQ(fake->m_lockFlags, DSBLOCK_ENTIREBUFFER);
    EXPECT_EQ(fake->m_unlocks, 1);
    EXPECT_EQ(fake->m_position, 0u);
}

// The payload of an extensible format's "fmt " chunk: the 16 bytes of the plain format, cbSize as stated,
// and `extension` bytes that follow.
std::vector<BYTE> ExtensibleFormat(WORD statedExtension, std::size_t extension)
{
    CByteWriter w;
    w.U16(0xFFFE);
    w.U16(2);
    w.U32(44100);
    // Two channels of 16 bits make blocks of 4 bytes, so the byte rate is 44100 * 4 = 176400.
    w.U32(44100 * 4);
    w.U16(4);
    w.U16(16);
    // Written as stated, whatever number of bytes follows, which lets a test claim 22 bytes and
    // supply 12 or none.
    w.U16(statedExtension);
    // The bytes count up from 0xA0, so an extension copied from a shifted offset does not compare
    // equal.
    for (std::size_t i = 0; i < extension; ++i)
        w.U8(static_cast<BYTE>(0xA0 + i));
    return w.Data();
}

// The sound layer reads cbSize bytes behind the format: it gets exactly the extension the file holds,
// and cbSize never claims more than the chunk carries.
TEST_F(CWaveTest, TheWholeFormatBlockOfTheFileIsHandedOn)
{
    struct SCase
    {
        const char* name;
        std::vector<BYTE> payload;
        WORD cbSize;
    };
    // The last column is the cbSize expected after loading, the smaller of what is stated and what
    // is there. A payload of 18 + 12 bytes that states 22 must arrive with 12, and a 16-byte
    // payload has no field at all and counts as 0.
    const SCase cases[] = {
        {"Extensible", ExtensibleFormat(22, 22), 22},
        {"ExtensionCutByTheChunk", ExtensibleFormat(22, 12), 12},
        {"NoRoomForAnExtension", ExtensibleFormat(22, 0), 0},
        {"PlainFormatWithoutCbSize", FormatPayload(1, 8000, 8), 0},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<BYTE> image = Wave({{"fmt ", c.payload, ~0u}, {"data", kSamples, ~0u}});
        CDXAutoPtrDirectSoundBuffer8 buffer(image.data(), image.size(), 0, GUID{});
        ASSERT_FALSE(buffer.IsEmpty());
        // A wrong length ends the test here, before the contents are compared.
        ASSERT_EQ(sizeof(WAVEFORMATEX) + c.cbSize, m_sound->lastFormatBlock.size());
        EXPECT_EQ(c.cbSize, m_sound->lastFormat.cbSize);
        // The expected block is the 16 common bytes, the corrected cbSize in two bytes, low byte
        // first, and then the extension. The high byte can be a constant 0 because no case exceeds
        // 22.
        std::vector<BYTE> expected(c.payload.begin(), c.payload.begin() + std::min<std::size_t>(16, c.payload.size()));
        expected.push_back(static_cast<BYTE>(c.cbSize));
        expected.push_back(0);
        // The extension starts at offset 18, which lies past the end of the 16-byte plain payload,
        // so that iterator may not be formed when there is no extension.
        if (c.cbSize)
            expected.insert(expected.end(), c.payload.begin() + 18, c.payload.begin() + 18 + c.cbSize);
        EXPECT_EQ(expected, m_sound->lastFormatBlock);
    }
}

TEST_F(CWaveTest, SkipsChunksBetweenFormatAndData)
{
    // A "LIST" chunk of odd length is followed by its pad byte.
    const std::vector<BYTE> image = Wave(
        {{"fmt ", FormatPayload(1, 11025, 8), ~0u}, {"LIST", {'I', 'N', 'F', 'O', 'x'}, ~0u}, {"data", kSamples, ~0u}});
    // The LIST payload covers offsets 44 to 48 and its pad byte is at 49, so the data header
    // starts at 50. A loader that forgot the pad would look for it one byte early.
    CDXAutoPtrDirectSoundBuffer8 buffer(image.data(), image.size(), 0, GUID{});
    ASSERT_FALSE(buffer.IsEmpty());
    EXPECT_EQ(static_cast<CFakeBuffer*>(buffer.Get())->m_bytes, kSamples);
}

// Data that is not a RIFF file is no error for the holder: it stays empty and does not throw,
// unlike the malformed images tested further down.
TEST_F(CWaveTest, AnImageWithoutRiffYieldsAnEmptyHolder)
{
    const std::vector<BYTE> image = Wave({{"fmt ", FormatPayload(1, 11025, 8), ~0u}, {"data", kSamples, ~0u}}, "RIFX");
    CDXAutoPtrDirectSoundBuffer8 buffer(image.data(), image.size(), 0, GUID{});
    EXPECT_TRUE(buffer.IsEmpty());
    EXPECT_EQ(m_sound->creations, 0);
    // Two bytes cannot even hold the four-character id, so this counts as no RIFF as well and not
    // as malformed.
    CDXAutoPtrDirectSoundBuffer8 nothing(image.data(), 2, 0, GUID{});
    EXPECT_TRUE(nothing.IsEmpty());
}

namespace
{
struct SMalformed
{
    const char* name;
    std::vector<BYTE> image;
    size_t size; // bytes given to the loader; the rest of the image lies beyond its end
};

std::vector<SMalformed> MalformedImages()
{
    // The sizes used below come from this layout: RIFF header 0 to 11, format chunk 12 to 35, data
    // header 36 to 43, samples 44 to 53. Thus 36 ends just before the data chunk, 40 keeps its id
    // without its size, and 12 leaves no chunk.
    const std::vector<BYTE> good = Wave({{"fmt ", FormatPayload(1, 8000, 8), ~0u}, {"data", kSamples, ~0u}});
    // A size of 0 means the whole image and is replaced below. In HugeChunkSize the LIST payload
    // starts at 44, and 44 + 0xFFFFFFF0 wraps to 28 in 32 bits, which is inside the image, so a
    // loader adding in 32 bits would accept it.
    std::vector<SMalformed> cases = {
        {"DataLongerThanTheImage", Wave({{"fmt ", FormatPayload(1, 8000, 8), ~0u}, {"data", kSamples, 1000}}), 0},
        {"NoDataChunk", Wave({{"fmt ", FormatPayload(1, 8000, 8), ~0u}, {"LIST", {1, 2, 3, 4}, ~0u}}), 0},
        {"FormatNotFirst",
         Wave({{"LIST", {1, 2, 3, 4}, ~0u}, {"fmt ", FormatPayload(1, 8000, 8), ~0u}, {"data", kSamples, ~0u}}), 0},
        {"FormatTooShort", Wave({{"fmt ", {1, 0, 1, 0}, ~0u}, {"data", kSamples, ~0u}}), 0},
        {"FormatPastTheEnd", Wave({{"fmt ", FormatPayload(1, 8000, 8), 4000}}), 0},
        {"HugeChunkSize",
         Wave({{"fmt ", FormatPayload(1, 8000, 8), ~0u}, {"LIST", {}, 0xFFFFFFF0u}, {"data", kSamples, ~0u}}), 0},
        // The data chunk lies beyond the size given: it must not be found.
        {"DataBeyondTheGivenSize", good, 36},
        {"CutInsideAChunkHeader", good, 40},
        {"OnlyTheRiffHeader", good, 12},
    };
    for (SMalformed& c : cases)
        if (c.size == 0)
            c.size = c.image.size();
    return cases;
}

// Takes SetUp and TearDown from CWaveTest, so each malformed image meets a new fake device whose
// count of creations starts at 0.
class CMalformedWaveTest : public CWaveTest, public ::testing::WithParamInterface<SMalformed>
{
};
} // namespace

// A malformed WAV never reads past its image: each is refused with a clear error and creates nothing.
TEST_P(CMalformedWaveTest, IsRefusedWithinItsImage)
{
    const SMalformed& c = GetParam();
    // Copied to memory of exactly the given size, so a read past it would be caught by the sanitizers.
    std::vector<BYTE> exact(c.image.begin(), c.image.begin() + static_cast<long>(c.size));
    try
    {
        CDXAutoPtrDirectSoundBuffer8 buffer(exact.data(), exact.size(), 0, GUID{});
        // Reached only if the constructor did not throw. The failure is recorded and the test goes
        // on to the checks after the handler.
        ADD_FAILURE() << "loaded";
    }
    catch (CHRException* exception)
    {
        EXPECT_EQ(exception->HResult(), DSERR_BADFORMAT);
        EXPECT_NE(exception->InfoText().find("Malformed WAV image"), std::string::npos);
        // The exception is thrown as a pointer and the handler owns it, so its texts must be read
        // before this call.
        exception->Delete();
    }
    EXPECT_EQ(m_sound->creations, 0);
    // The reader on its own reports the same image through its result and does not throw, so the
    // exception above comes from the holder's side.
    CWaveImage wave;
    EXPECT_EQ(wave.Read(exact.data(), exact.size()), CWaveImage::EResult::Malformed);
}

// The case names become part of the test names, so they must be unique and consist of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Wave, CMalformedWaveTest, ::testing::ValuesIn(MalformedImages()),
                         [](const ::testing::TestParamInfo<SMalformed>& info) { return info.param.name; });

TEST_F(CWaveTest, LoadsFromAFileThroughTheMapping)
{
    const std::vector<BYTE> image = Wave({{"fmt ", FormatPayload(1, 8000, 8), ~0u}, {"data", kSamples, ~0u}});
    const char* name = "holder_test_sound.wav";
    FILE* file = std::fopen(name, "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(image.data(), 1, image.size(), file);
    // Closing writes out what stdio still buffers. Loading before this could find a file that is
    // short or empty.
    std::fclose(file);
    CDXAutoPtrDirectSoundBuffer8 buffer(name, 0, GUID{});
    // Removed before the first assertion, so a failing load leaves no file behind. The samples are
    // compared after the removal and must therefore be in the buffer by then.
    std::remove(name);
    ASSERT_FALSE(buffer.IsEmpty());
    EXPECT_EQ(static_cast<CFakeBuffer*>(buffer.Get())->m_bytes, kSamples);
    CDXAutoPtrDirectSoundBuffer8 missing("no_such_sound.wav", 0, GUID{});
    EXPECT_TRUE(missing.IsEmpty()) << "a file that cannot be mapped leaves the holder empty";
}

TEST(WaveHolderTest, WithoutDirectSoundCreationFailsClearly)
{
    // The case depends on no device being present, so one left over from another test is reported
    // here and not as a confusing failure below.
    ASSERT_TRUE(NDirectX::dxapDS8.IsEmpty());
    const std::vector<BYTE> image = Wave({{"fmt ", FormatPayload(1, 8000, 8), ~0u}, {"data", kSamples, ~0u}});
    try
    {
        CDXAutoPtrDirectSoundBuffer8 buffer(image.data(), image.size(), 0, GUID{});
        ADD_FAILURE() << "created";
    }
    catch (CHRException* exception)
    {
        EXPECT_EQ(exception->HResult(), DSERR_NODRIVER);
        EXPECT_NE(exception->InfoText().find("No DirectSound"), std::string::npos);
        EXPECT_FALSE(exception->CallerStackText().empty()) << "the WAV loader adds its own frame";
        exception->Delete();
    }
}

// The layer's device is made on the null back end; buffers from a WAV image then hold its samples.
TEST(WaveHolderTest, DirectSoundCreationMakesADeviceOfTheLayer)
{
    // The variable is set while statics are initialised, before a test can open a device. If
    // setenv failed, the test stops here and does not try real hardware.
    ASSERT_TRUE(kNullSoundDriver);
    ASSERT_TRUE(NDirectX::dxapDS8.IsEmpty());
    NDirectX::dxapDS8 = CDXAutoPtrDirectSound8(nullptr, true);
    ASSERT_FALSE(NDirectX::dxapDS8.IsEmpty());
    // The 64 values run from 0 to 189 in steps of 3, so none repeats and a shifted or partly
    // filled buffer is noticed.
    std::vector<BYTE> samples(64);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<BYTE>(i * 3);
    const std::vector<BYTE> image = Wave({{"fmt ", FormatPayload(1, 8000, 8), ~0u}, {"data", samples, ~0u}});
    CDXAutoPtrDirectSoundBuffer8 buffer(image.data(), image.size(), DSBCAPS_CTRLVOLUME, GUID{});
    ASSERT_FALSE(buffer.IsEmpty());
    void* first = nullptr;
    DWORD firstBytes = 0;
    // With the entire-buffer flag the size of 0 is not used, and the region cannot wrap, so no
    // second region is asked for.
    ASSERT_EQ(DS_OK, buffer->Lock(0, 0, &first, &firstBytes, nullptr, nullptr, DSBLOCK_ENTIREBUFFER));
    ASSERT_EQ(samples.size(), firstBytes);
    EXPECT_EQ(0, std::memcmp(first, samples.data(), samples.size()));
    EXPECT_EQ(DS_OK, buffer->Unlock(first, firstBytes, nullptr, 0));
    const CDXAutoPtrDirectSoundBuffer8 copy = buffer.Duplicate();
    EXPECT_FALSE(copy.IsEmpty());
    // DirectSound volumes run from -10000 to 0, so 1 cannot be a real answer and a 0 afterwards
    // proves that the call wrote it. Reading the volume is why the buffer was created with
    // DSBCAPS_CTRLVOLUME.
    LONG volume = 1;
    EXPECT_EQ(DS_OK, copy->GetVolume(&volume));
    EXPECT_EQ(0, volume);
    NDirectX::dxapDS8.ForceRelease();
}

namespace
{
// Runs the action and turns a thrown CHRException into its result code, with S_OK meaning that
// nothing was thrown. Exceptions of other types pass through to the caller.
HRESULT ThrownResult(const std::function<void()>& action)
{
    try
    {
        action();
    }
    catch (CHRException* exception)
    {
        // Copied out first because Delete ends the life of the exception.
        const HRESULT result = exception->HResult();
        exception->Delete();
        return result;
    }
    return S_OK;
}
} // namespace

// Capture, full duplex, effects and notifications are not offered, on a real buffer of the layer as well.
TEST(WaveHolderTest, TheObjectsTheLayerDoesNotOfferAreRefused)
{
    NDirectX::dxapDS8 = CDXAutoPtrDirectSound8(nullptr, true);
    const std::vector<BYTE> image = Wave({{"fmt ", FormatPayload(1, 8000, 16), ~0u}, {"data", kSamples, ~0u}});
    // The buffer is created with position notification enabled, so the refusal of the notify
    // object below cannot be put down to a missing flag.
    CDXAutoPtrDirectSoundBuffer8 buffer(image.data(), image.size(), DSBCAPS_CTRLPOSITIONNOTIFY, GUID{});
    ASSERT_FALSE(buffer.IsEmpty());
    EXPECT_EQ(E_NOTIMPL, ThrownResult([&] { CDXAutoPtrDirectSoundNotify8 notify(buffer); }));
    EXPECT_EQ(E_NOTIMPL, ThrownResult([&] { CDXAutoPtrDirectSoundFXEcho8 echo(buffer, 0); }));
    EXPECT_EQ(E_NOTIMPL, ThrownResult([&] { CDXAutoPtrDirectSoundFXWavesReverb8 reverb(buffer, 0); }));
    // A typed null pointer selects the constructor that takes a device GUID, which a bare nullptr
    // would not state.
    const GUID* defaultDevice = nullptr;
    EXPECT_EQ(E_NOTIMPL, ThrownResult([&] { CDXAutoPtrDirectSoundCapture8 capture(defaultDevice); }));
    const DSCBUFFERDESC capture = {sizeof(DSCBUFFERDESC), 0, 0, 0, nullptr, 0, nullptr};
    DSBUFFERDESC render = {sizeof(DSBUFFERDESC), 0, 0, 0, nullptr, GUID{}};
    EXPECT_EQ(E_NOTIMPL, ThrownResult(
                             [&] {
                                 CDXAutoPtrDirectSoundFullDuplex8 duplex(nullptr, nullptr, capture, render, nullptr,
                                                                         DSSCL_PRIORITY);
                             }));
    NDirectX::dxapDS8.ForceRelease();
}
