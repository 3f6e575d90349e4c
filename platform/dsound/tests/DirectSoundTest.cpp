// The DirectSound layer's calls and their answers, on the null back end.
#include "SoundFixture.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace
{
using CDirectSoundCallTest = CNullSoundTest;

// Pairs a call with the one control flag it depends on, so that the same call can be run on a
// buffer with the flag and on one without.
struct SControlCase
{
    const char* name;
    DWORD control;
    std::function<HRESULT(IDirectSoundBuffer8*)> call;
};

// A call whose control the buffer was made without is refused, as DirectSound refuses it.
TEST_F(CDirectSoundCallTest, CallsNeedTheControlTheBufferWasMadeWith)
{
    // The setters get values within DirectSound's ranges and the getters a valid pointer, so a
    // refusal can only come from the missing control.
    const SControlCase cases[] = {
        {"SetVolume", DSBCAPS_CTRLVOLUME, [](IDirectSoundBuffer8* b) { return b->SetVolume(-100); }},
        {"GetVolume", DSBCAPS_CTRLVOLUME,
         [](IDirectSoundBuffer8* b)
         {
             LONG v = 0;
             return b->GetVolume(&v);
         }},
        {"SetPan", DSBCAPS_CTRLPAN, [](IDirectSoundBuffer8* b) { return b->SetPan(300); }},
        {"GetPan", DSBCAPS_CTRLPAN,
         [](IDirectSoundBuffer8* b)
         {
             LONG p = 0;
             return b->GetPan(&p);
         }},
        {"SetFrequency", DSBCAPS_CTRLFREQUENCY, [](IDirectSoundBuffer8* b) { return b->SetFrequency(11025); }},
        {"GetFrequency", DSBCAPS_CTRLFREQUENCY,
         [](IDirectSoundBuffer8* b)
         {
             DWORD f = 0;
             return b->GetFrequency(&f);
         }},
    };
    for (const SControlCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh pair is made for each case, so nothing that one call sets can affect the next.
        IDirectSoundBuffer8* without = MakeTone(0, 100);
        IDirectSoundBuffer8* with = MakeTone(c.control, 100);
        ASSERT_TRUE(without && with);
        EXPECT_EQ(DSERR_CONTROLUNAVAIL, c.call(without));
        EXPECT_EQ(DS_OK, c.call(with));
    }
    // The address 1 is only a non-null marker and is never followed. It lets the next check see
    // that a refused query sets the caller's pointer to null.
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(E_NOINTERFACE, MakeTone(0, 100)->QueryInterface(IID_IDirectSound3DBuffer8, &object));
    EXPECT_EQ(nullptr, object);
    EXPECT_NE(nullptr, Query<IDirectSound3DBuffer8>(MakeTone(DSBCAPS_CTRL3D, 100), IID_IDirectSound3DBuffer8));

    IDirectSoundBuffer* plain = MakePrimary(0);
    LONG volume = 5;
    EXPECT_EQ(DSERR_CONTROLUNAVAIL, plain->SetVolume(-100));
    EXPECT_EQ(DSERR_CONTROLUNAVAIL, plain->GetVolume(&volume));
    EXPECT_EQ(E_NOINTERFACE, plain->QueryInterface(IID_IDirectSound3DListener8, &object));
    // The same calls on a primary buffer with both controls succeed, which shows that the refusals
    // above came from the flags and not from the primary buffer itself.
    IDirectSoundBuffer* full = MakePrimary(DSBCAPS_CTRLVOLUME | DSBCAPS_CTRL3D);
    EXPECT_EQ(DS_OK, full->SetVolume(-100));
    EXPECT_EQ(DS_OK, full->GetVolume(&volume));
    EXPECT_EQ(-100, volume);
    EXPECT_NE(nullptr, Query<IDirectSound3DListener8>(full, IID_IDirectSound3DListener8));
}

// Goes through defaults, then the limits and the values one step past them, and last reads
// everything back. The read after the refused calls matters: it shows that a refused value does
// not replace the last accepted one.
TEST_F(CDirectSoundCallTest, SettersKeepWhatTheyAreGivenWithinDirectSoundsRanges)
{
    IDirectSoundBuffer8* buffer = MakeBuffer(DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN | DSBCAPS_CTRLFREQUENCY, 2, 8, 22050,
                                             100, [](std::size_t, int) { return 0.0; });
    // Starts from 1, which is none of the expected answers, so a getter that returned DS_OK
    // without writing would be caught.
    LONG volume = 1;
    LONG pan = 1;
    DWORD frequency = 1;
    ASSERT_EQ(DS_OK, buffer->GetVolume(&volume));
    ASSERT_EQ(DS_OK, buffer->GetPan(&pan));
    ASSERT_EQ(DS_OK, buffer->GetFrequency(&frequency));
    EXPECT_EQ(0, volume);
    EXPECT_EQ(0, pan);
    EXPECT_EQ(22050u, frequency) << "the original rate";
    EXPECT_EQ(DS_OK, buffer->SetVolume(DSBVOLUME_MIN));
    // The range is -10000 to 0, so 1 and -10001 are the nearest values outside it.
    EXPECT_EQ(DSERR_INVALIDPARAM, buffer->SetVolume(1));
    EXPECT_EQ(DSERR_INVALIDPARAM, buffer->SetVolume(-10001));
    EXPECT_EQ(DS_OK, buffer->SetPan(DSBPAN_RIGHT));
    EXPECT_EQ(DSERR_INVALIDPARAM, buffer->SetPan(10001));
    EXPECT_EQ(DS_OK, buffer->SetFrequency(44100));
    // 99 is one below DSBFREQUENCY_MIN. Zero is also below it but is accepted further down,
    // because it asks for the original rate.
    EXPECT_EQ(DSERR_INVALIDPARAM, buffer->SetFrequency(99));
    EXPECT_EQ(DSERR_INVALIDPARAM, buffer->SetFrequency(DSBFREQUENCY_MAX + 1));
    buffer->GetVolume(&volume);
    buffer->GetPan(&pan);
    buffer->GetFrequency(&frequency);
    EXPECT_EQ(DSBVOLUME_MIN, volume);
    EXPECT_EQ(DSBPAN_RIGHT, pan);
    EXPECT_EQ(44100u, frequency);
    EXPECT_EQ(DS_OK, buffer->SetFrequency(DSBFREQUENCY_ORIGINAL));
    buffer->GetFrequency(&frequency);
    EXPECT_EQ(22050u, frequency) << "0 is the original rate";
    EXPECT_EQ(DSERR_INVALIDPARAM, buffer->GetVolume(nullptr));
    WAVEFORMATEX format = {};
    DWORD written = 0;
    // The usual two steps: ask for the size with a null format, then fetch the format into a
    // record of that size, 18 bytes here.
    EXPECT_EQ(DS_OK, buffer->GetFormat(nullptr, 0, &written));
    EXPECT_EQ(sizeof(WAVEFORMATEX), written);
    EXPECT_EQ(DS_OK, buffer->GetFormat(&format, sizeof format, &written));
    EXPECT_EQ(2, format.nChannels);
    EXPECT_EQ(8, format.wBitsPerSample);
    EXPECT_EQ(22050u, format.nSamplesPerSec);
    // The format was just read from this buffer and is valid, so the refusal is about the kind of
    // buffer and not about the format.
    EXPECT_EQ(DSERR_INVALIDCALL, buffer->SetFormat(&format)) << "only the primary buffer has a format to set";
}

// A range that runs over the end of the buffer comes back as two pieces: to the end, and from the start.
TEST_F(CDirectSoundCallTest, ALockAcrossTheEndGivesTwoPiecesThatAddUp)
{
    // 500 mono frames of 16 bits make 1000 bytes; the offsets below are all bytes of that size.
    IDirectSoundBuffer8* buffer = MakeBuffer(0, 1, 16, 8000, 500, [](std::size_t, int) { return 0.0; });
    void* first = nullptr;
    void* second = nullptr;
    DWORD firstBytes = 0;
    DWORD secondBytes = 0;
    ASSERT_EQ(DS_OK, buffer->Lock(0, 0, &first, &firstBytes, nullptr, nullptr, DSBLOCK_ENTIREBUFFER));
    // Kept to compare later locks with: the pointers must lead into the same storage at the offset
    // asked for.
    BYTE* start = static_cast<BYTE*>(first);
    ASSERT_EQ(1000u, firstBytes);
    ASSERT_EQ(DS_OK, buffer->Unlock(first, firstBytes, nullptr, 0));

    // 800 + 400 runs 200 bytes past the end at 1000, so the first piece is bytes 800 to 999 and
    // the second bytes 0 to 199.
    ASSERT_EQ(DS_OK, buffer->Lock(800, 400, &first, &firstBytes, &second, &secondBytes, 0));
    EXPECT_EQ(start + 800, first);
    EXPECT_EQ(200u, firstBytes);
    EXPECT_EQ(start, second);
    EXPECT_EQ(200u, secondBytes);
    EXPECT_EQ(400u, firstBytes + secondBytes);
    // Two different fill values show which piece landed where, and whether the bytes between them
    // stayed untouched.
    std::memset(first, 0x11, firstBytes);
    std::memset(second, 0x22, secondBytes);
    ASSERT_EQ(DS_OK, buffer->Unlock(first, firstBytes, second, secondBytes));

    // Within the buffer there is no second piece.
    ASSERT_EQ(DS_OK, buffer->Lock(100, 50, &first, &firstBytes, &second, &secondBytes, 0));
    EXPECT_EQ(50u, firstBytes);
    EXPECT_EQ(nullptr, second);
    EXPECT_EQ(0u, secondBytes);
    ASSERT_EQ(DS_OK, buffer->Unlock(first, firstBytes, second, secondBytes));

    ASSERT_EQ(DS_OK, buffer->Lock(0, 0, &first, &firstBytes, nullptr, nullptr, DSBLOCK_ENTIREBUFFER));
    const BYTE* bytes = static_cast<const BYTE*>(first);
    // Checks both edges of the pieces: 0 and 199 belong to the second, 200 is the first byte
    // outside it and still silent, and 800 and 999 bound the first.
    EXPECT_EQ(0x22, bytes[0]);
    EXPECT_EQ(0x22, bytes[199]);
    EXPECT_EQ(0x00, bytes[200]);
    EXPECT_EQ(0x11, bytes[800]);
    EXPECT_EQ(0x11, bytes[999]);
    ASSERT_EQ(DS_OK, buffer->Unlock(first, firstBytes, nullptr, 0));

    // Each entry breaks one rule of a 1000-byte buffer: 1001 is one byte too many, and 1000 is the
    // first offset past the last byte.
    const struct
    {
        const char* name;
        DWORD offset;
        DWORD bytes;
        bool secondPointer;
    } refused[] = {
        {"wrapping without a second pointer", 800, 400, false},
        {"more than the buffer", 0, 1001, true},
        {"nothing", 10, 0, true},
        {"from beyond the end", 1000, 10, true},
    };
    // No Unlock follows, because a refused lock leaves nothing locked; the last check in this test
    // relies on that.
    for (const auto& r : refused)
        EXPECT_EQ(DSERR_INVALIDPARAM,
                  buffer->Lock(r.offset, r.bytes, &first, &firstBytes, r.secondPointer ? &second : nullptr,
                               r.secondPointer ? &secondBytes : nullptr, 0))
            << r.name;
    EXPECT_EQ(DSERR_INVALIDPARAM, buffer->Unlock(start, 10, nullptr, 0)) << "nothing is locked";
}

// The buffer never plays here, so the cursors move only through SetCurrentPosition and the answers
// are exact.
TEST_F(CDirectSoundCallTest, ThePositionOfAStoppedBufferIsWhereItWasSet)
{
    IDirectSoundBuffer8* buffer = MakeBuffer(0, 1, 16, 8000, 500, [](std::size_t, int) { return 0.0; });
    DWORD play = 1;
    DWORD write = 1;
    ASSERT_EQ(DS_OK, buffer->GetCurrentPosition(&play, &write));
    EXPECT_EQ(0u, play);
    EXPECT_EQ(0u, write);
    ASSERT_EQ(DS_OK, buffer->SetCurrentPosition(600));
    buffer->GetCurrentPosition(&play, &write);
    EXPECT_EQ(600u, play);
    EXPECT_EQ(600u, write) << "a buffer that does not play is written where it stands";
    // A mono 16-bit frame is 2 bytes, so 301 falls inside the frame that starts at 300.
    ASSERT_EQ(DS_OK, buffer->SetCurrentPosition(301));
    buffer->GetCurrentPosition(&play, nullptr);
    EXPECT_EQ(300u, play) << "a position inside a sample frame goes to the frame's start";
    // The size itself is already out of range: the last valid byte is 999. The read after it shows
    // that the refused call left the position at 300.
    EXPECT_EQ(DSERR_INVALIDPARAM, buffer->SetCurrentPosition(1000));
    buffer->GetCurrentPosition(&play, nullptr);
    EXPECT_EQ(300u, play);
}

// Follows one buffer through stopped, playing, looping and stopped again, then asks a primary
// buffer, whose status speaks for the whole device.
TEST_F(CDirectSoundCallTest, PlayStatusAndStop)
{
    IDirectSoundBuffer8* buffer = MakeTone(0, kRenderRate * 4);
    // 9 is not an expected status, so a GetStatus that writes nothing would fail the next check.
    DWORD status = 9;
    ASSERT_EQ(DS_OK, buffer->GetStatus(&status));
    EXPECT_EQ(0u, status);
    ASSERT_EQ(DS_OK, buffer->Play(0, 0, 0));
    buffer->GetStatus(&status);
    EXPECT_EQ(DSBSTATUS_PLAYING, status);
    // Called without a Stop in between: the buffer keeps playing and the status goes from 1 to 1 |
    // 4 = 5.
    ASSERT_EQ(DS_OK, buffer->Play(0, 0, DSBPLAY_LOOPING));
    buffer->GetStatus(&status);
    EXPECT_EQ(DSBSTATUS_PLAYING | DSBSTATUS_LOOPING, status) << "playing again changes only the looping";
    ASSERT_EQ(DS_OK, buffer->Stop());
    buffer->GetStatus(&status);
    EXPECT_EQ(0u, status);
    EXPECT_EQ(DS_OK, buffer->Stop()) << "stopping a stopped buffer";
    EXPECT_EQ(DSERR_INVALIDPARAM, buffer->Play(1, 0, 0)) << "the reserved word must be 0";
    EXPECT_EQ(DSERR_INVALIDPARAM, buffer->GetStatus(nullptr));

    // The buffer above was stopped, so the primary buffer must first report 0; it reports playing
    // once that buffer starts again.
    IDirectSoundBuffer* primary = MakePrimary(DSBCAPS_CTRLVOLUME);
    EXPECT_EQ(DS_OK, primary->GetStatus(&status));
    EXPECT_EQ(0u, status) << "nothing plays";
    buffer->Play(0, 0, 0);
    primary->GetStatus(&status);
    // Only the playing bit is tested, so other bits in the primary buffer's status do not matter
    // here.
    EXPECT_NE(0u, status & DSBSTATUS_PLAYING);
}

// One buffer description and the answer it must get. The remaining format fields are worked out
// from channels and bits in the loop.
struct SCreationCase
{
    const char* name;
    DWORD flags;
    WORD channels;
    WORD bits;
    DWORD bytes;
    GUID algorithm;
    DWORD size;
    HRESULT expected;
};

TEST_F(CDirectSoundCallTest, BufferDescriptionsAreCheckedAsDirectSoundChecksThem)
{
    // Matches neither the null GUID nor one of the three named algorithms, so IsKnownAlgorithm
    // answers false.
    const GUID unknown = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    const DWORD full = sizeof(DSBUFFERDESC);
    // The refused entries stay valid apart from the point they are named after. The bad formats,
    // for example, have byte counts of whole frames: 300 bytes at 3 a frame and 600 at 6.
    const SCreationCase cases[] = {
        {"mono 8 bits", 0, 1, 8, 100, GUID_NULL, full, DS_OK},
        {"stereo 16 bits, every 2D control", DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN | DSBCAPS_CTRLFREQUENCY, 2, 16, 400,
         GUID_NULL, full, DS_OK},
        {"the size of the packed record", 0, 1, 16, 100, GUID_NULL, 36, DS_OK},
        {"3D without virtualisation", DSBCAPS_CTRL3D, 1, 16, 100, DS3DALG_NO_VIRTUALIZATION, full, DS_OK},
        {"3D with full HRTF", DSBCAPS_CTRL3D, 1, 16, 100, DS3DALG_HRTF_FULL, full, DS_OK},
        {"3D with light HRTF", DSBCAPS_CTRL3D, 1, 16, 100, DS3DALG_HRTF_LIGHT, full, DS_OK},
        {"an unknown algorithm", DSBCAPS_CTRL3D, 1, 16, 100, unknown, full, DSERR_INVALIDPARAM},
        {"stereo 3D", DSBCAPS_CTRL3D, 2, 16, 100, GUID_NULL, full, DSERR_INVALIDPARAM},
        {"3D with pan", DSBCAPS_CTRL3D | DSBCAPS_CTRLPAN, 1, 16, 100, GUID_NULL, full, DSERR_INVALIDPARAM},
        {"24 bits", 0, 1, 24, 300, GUID_NULL, full, DSERR_BADFORMAT},
        {"three channels", 0, 3, 16, 600, GUID_NULL, full, DSERR_BADFORMAT},
        {"fewer bytes than DirectSound's least", 0, 1, 8, 3, GUID_NULL, full, DSERR_INVALIDPARAM},
        {"effects", DSBCAPS_CTRLFX, 1, 16, 100, GUID_NULL, full, E_NOTIMPL},
        {"an unknown flag", 0x80000000u, 1, 16, 100, GUID_NULL, full, DSERR_INVALIDPARAM},
        {"a record of another size", 0, 1, 16, 100, GUID_NULL, 20, DSERR_INVALIDPARAM},
    };
    for (const SCreationCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The derived fields agree with each other, so a format is refused for its channels or
        // bits and not for a wrong alignment. Stereo at 16 bits gives 4 bytes a frame and 88,200
        // bytes a second.
        WAVEFORMATEX format = {WAVE_FORMAT_PCM,
                               c.channels,
                               22050,
                               22050u * c.channels * c.bits / 8,
                               static_cast<WORD>(c.channels * c.bits / 8),
                               c.bits,
                               0};
        DSBUFFERDESC desc = {c.size, c.flags, c.bytes, 0, &format, c.algorithm};
        // A non-null marker again: a refused creation must set it to null, and a successful one
        // must replace it with a real buffer.
        IDirectSoundBuffer* buffer = reinterpret_cast<IDirectSoundBuffer*>(1);
        EXPECT_EQ(c.expected, m_sound->CreateSoundBuffer(&desc, &buffer, nullptr));
        if (c.expected == DS_OK)
        {
            ASSERT_NE(nullptr, buffer);
            buffer->Release();
        }
        else
            EXPECT_EQ(nullptr, buffer);
    }
    // A primary buffer is described with no format and no size. The steps below spoil one thing at
    // a time and put it right before the next.
    DSBUFFERDESC primary = {sizeof(DSBUFFERDESC), DSBCAPS_PRIMARYBUFFER, 100, 0, nullptr, GUID_NULL};
    IDirectSoundBuffer* buffer = nullptr;
    EXPECT_EQ(DSERR_INVALIDPARAM, m_sound->CreateSoundBuffer(&primary, &buffer, nullptr)) << "primary with bytes";
    primary.dwBufferBytes = 0;
    primary.dwFlags |= DSBCAPS_CTRLPAN;
    EXPECT_EQ(DSERR_INVALIDPARAM, m_sound->CreateSoundBuffer(&primary, &buffer, nullptr)) << "primary with pan";
    // With the flags valid again, the outer object is the only thing left to refuse; the device
    // merely serves as a non-null IUnknown.
    primary.dwFlags = DSBCAPS_PRIMARYBUFFER;
    EXPECT_EQ(DSERR_NOAGGREGATION, m_sound->CreateSoundBuffer(&primary, &buffer, m_sound));
    EXPECT_EQ(DSERR_INVALIDPARAM, m_sound->CreateSoundBuffer(nullptr, &buffer, nullptr));
    EXPECT_EQ(DSERR_INVALIDPARAM, m_sound->SetCooperativeLevel(nullptr, 0));
}

// Format and master volume belong to the device and not to the buffer object, so the test sets
// them through one primary buffer and reads them through another.
TEST_F(CDirectSoundCallTest, ThePrimaryBufferKeepsTheFormatItIsGiven)
{
    IDirectSoundBuffer* primary = MakePrimary(DSBCAPS_CTRLVOLUME | DSBCAPS_CTRL3D);
    WAVEFORMATEX format = {};
    ASSERT_EQ(DS_OK, primary->GetFormat(&format, sizeof format, nullptr));
    EXPECT_EQ(22050u, format.nSamplesPerSec) << "DirectSound's first format: 22,050 Hz, 8 bits, stereo";
    EXPECT_EQ(8, format.wBitsPerSample);
    EXPECT_EQ(2, format.nChannels);
    // The fields fit together: 2 channels of 16 bits make 4 bytes a frame, and 44,100 frames a
    // second make 176,400 bytes.
    const WAVEFORMATEX wanted = {WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
    ASSERT_EQ(DS_OK, primary->SetFormat(&wanted));
    WAVEFORMATEX bad = wanted;
    // 12 bits is neither of the two sizes IsPlayableFormat accepts. The format read back next must
    // still be the wanted one.
    bad.wBitsPerSample = 12;
    EXPECT_EQ(DSERR_BADFORMAT, primary->SetFormat(&bad));
    ASSERT_EQ(DS_OK, primary->GetFormat(&format, sizeof format, nullptr));
    // Comparing raw bytes works because WAVEFORMATEX is packed to 18 bytes and has no padding.
    EXPECT_EQ(0, std::memcmp(&wanted, &format, sizeof format));
    // Another primary buffer of the device shows the same format and master volume.
    ASSERT_EQ(DS_OK, primary->SetVolume(-2500));
    IDirectSoundBuffer* again = MakePrimary(DSBCAPS_CTRLVOLUME);
    LONG volume = 0;
    again->GetVolume(&volume);
    EXPECT_EQ(-2500, volume);
    ASSERT_EQ(DS_OK, again->GetFormat(&format, sizeof format, nullptr));
    EXPECT_EQ(44100u, format.nSamplesPerSec);
    void* bytes = nullptr;
    DWORD size = 0;
    EXPECT_EQ(DSERR_INVALIDCALL, primary->Lock(0, 0, &bytes, &size, nullptr, nullptr, DSBLOCK_ENTIREBUFFER));
    // The marker shows that a refused duplication also sets the caller's pointer to null.
    IDirectSoundBuffer* copy = reinterpret_cast<IDirectSoundBuffer*>(1);
    EXPECT_EQ(DSERR_INVALIDCALL, m_sound->DuplicateSoundBuffer(primary, &copy));
    EXPECT_EQ(nullptr, copy);
}

// Reads the defaults, stores one full set of parameters, tries a row of refused ones, and finally
// checks that the stored set is unchanged to the last byte.
TEST_F(CDirectSoundCallTest, ThreeDParametersAreKeptAndBadOnesRefused)
{
    IDirectSound3DBuffer8* buffer =
        Query<IDirectSound3DBuffer8>(MakeTone(DSBCAPS_CTRL3D, 100), IID_IDirectSound3DBuffer8);
    DS3DBUFFER parameters = {};
    // DirectSound's 3D records carry their own size, which the caller fills in before the call.
    parameters.dwSize = sizeof parameters;
    ASSERT_EQ(DS_OK, buffer->GetAllParameters(&parameters));
    EXPECT_EQ(360u, parameters.dwInsideConeAngle);
    EXPECT_EQ(360u, parameters.dwOutsideConeAngle);
    EXPECT_EQ(1.0f, parameters.flMinDistance);
    EXPECT_EQ(1000000000.0f, parameters.flMaxDistance);
    EXPECT_EQ(1.0f, parameters.vConeOrientation.z);
    // No field keeps its default, so the final comparison would notice one that was not stored.
    // The cone of 29 inside 90 also serves the refused cases below.
    DS3DBUFFER wanted = {sizeof(DS3DBUFFER), {1, 2, 3}, {4, 5, 6}, 29,    90,
                         {0, 0, -1},         -600,      2.0f,      50.0f, DS3DMODE_HEADRELATIVE};
    ASSERT_EQ(DS_OK, buffer->SetAllParameters(&wanted, DS3D_IMMEDIATE));
    // One way to spoil a valid set: the function changes a single field of a copy.
    struct SBad
    {
        const char* name;
        std::function<void(DS3DBUFFER&)> spoil;
        HRESULT expected;
    };
    // The limits follow from the wanted set and the constants: an inner cone of 100 exceeds the
    // outer 90, 361 passes DS3D_MAXCONEANGLE, and mode 3 is one past DS3DMODE_DISABLE.
    const SBad bad[] = {
        {"size", [](DS3DBUFFER& p) { p.dwSize = 60; }, DSERR_INVALIDPARAM},
        {"position not a number", [](DS3DBUFFER& p) { p.vPosition.x = std::numeric_limits<float>::quiet_NaN(); },
         DSERR_INVALIDPARAM},
        {"velocity infinite", [](DS3DBUFFER& p) { p.vVelocity.y = std::numeric_limits<float>::infinity(); },
         DSERR_INVALIDPARAM},
        {"inner cone wider than the outer", [](DS3DBUFFER& p) { p.dwInsideConeAngle = 100; }, DSERR_INVALIDPARAM},
        {"a cone over 360 degrees", [](DS3DBUFFER& p) { p.dwOutsideConeAngle = 361; }, DSERR_INVALIDPARAM},
        {"negative distance", [](DS3DBUFFER& p) { p.flMinDistance = -1.0f; }, DSERR_INVALIDPARAM},
        {"an unknown mode", [](DS3DBUFFER& p) { p.dwMode = 3; }, DSERR_INVALIDPARAM},
    };
    for (const SBad& b : bad)
    {
        DS3DBUFFER spoilt = wanted;
        // The new position is valid by itself. If a refused call stored part of its input before
        // failing, the final comparison would find the 7s.
        spoilt.vPosition = {7, 7, 7};
        b.spoil(spoilt);
        EXPECT_EQ(b.expected, buffer->SetAllParameters(&spoilt, DS3D_IMMEDIATE)) << b.name;
    }
    // Here the parameters are all valid and only the deferred flag is refused, so 9s in the final
    // read would mean that they were applied anyway.
    DS3DBUFFER moved = wanted;
    moved.vPosition = {9, 9, 9};
    EXPECT_EQ(E_NOTIMPL, buffer->SetAllParameters(&moved, DS3D_DEFERRED)) << "deferred settings are not offered";
    ASSERT_EQ(DS_OK, buffer->GetAllParameters(&parameters));
    EXPECT_EQ(0, std::memcmp(&wanted, &parameters, sizeof parameters)) << "nothing refused was kept";
}

TEST_F(CDirectSoundCallTest, TheListenerIsTheDevicesOne)
{
    IDirectSoundBuffer* primary = MakePrimary(DSBCAPS_CTRL3D);
    IDirectSound3DListener8* listener = Query<IDirectSound3DListener8>(primary, IID_IDirectSound3DListener8);
    DS3DLISTENER parameters = {};
    parameters.dwSize = sizeof parameters;
    ASSERT_EQ(DS_OK, listener->GetAllParameters(&parameters));
    EXPECT_EQ(1.0f, parameters.vOrientFront.z);
    EXPECT_EQ(1.0f, parameters.vOrientTop.y);
    EXPECT_EQ(1.0f, parameters.flRolloffFactor);
    EXPECT_EQ(1.0f, parameters.flDopplerFactor);
    EXPECT_EQ(1.0f, parameters.flDistanceFactor);
    // The last three values are distance, rolloff and Doppler factor. A rolloff of 0 is the lowest
    // allowed and must be accepted.
    const DS3DLISTENER wanted = {sizeof(DS3DLISTENER), {1, 2, 3}, {0, 0, 5}, {1, 0, 0}, {0, 1, 0}, 0.5f, 0.0f, 2.0f};
    ASSERT_EQ(DS_OK, listener->SetAllParameters(&wanted, DS3D_IMMEDIATE));
    DS3DLISTENER bad = wanted;
    // DS3D_MAXROLLOFFFACTOR is 10. Before each later case, bad is copied from wanted again, so
    // only one field is wrong at a time.
    bad.flRolloffFactor = 11.0f;
    EXPECT_EQ(DSERR_INVALIDPARAM, listener->SetAllParameters(&bad, DS3D_IMMEDIATE));
    bad = wanted;
    bad.vVelocity.x = std::numeric_limits<float>::infinity();
    EXPECT_EQ(DSERR_INVALIDPARAM, listener->SetAllParameters(&bad, DS3D_IMMEDIATE)) << "a velocity of 1/0 seconds";
    bad = wanted;
    // SetListener divides the speed of sound by this factor, so zero must be refused before it
    // gets there.
    bad.flDistanceFactor = 0.0f;
    EXPECT_EQ(DSERR_INVALIDPARAM, listener->SetAllParameters(&bad, DS3D_IMMEDIATE));
    // A second listener object of the device shows the same listener.
    IDirectSound3DListener8* other =
        Query<IDirectSound3DListener8>(MakePrimary(DSBCAPS_CTRL3D), IID_IDirectSound3DListener8);
    ASSERT_EQ(DS_OK, other->GetAllParameters(&parameters));
    // Equal bytes show two things: both listener objects read the one in the device's core, and
    // the refused calls above left it alone.
    EXPECT_EQ(0, std::memcmp(&wanted, &parameters, sizeof parameters));
}

// Volume, position and play state must differ freely between the two buffers, while a byte written
// through one must be seen through the other.
TEST_F(CDirectSoundCallTest, ADuplicateSharesTheSamplesAndHasItsOwnState)
{
    // One channel of 8 bits makes a frame one byte, so byte offsets and frame numbers are the same
    // in this test.
    IDirectSoundBuffer8* original =
        MakeBuffer(DSBCAPS_CTRLVOLUME, 1, 8, 8000, 100, [](std::size_t f, int) { return f % 2 ? 0.5 : -0.5; });
    original->SetVolume(-700);
    IDirectSoundBuffer* copy = nullptr;
    ASSERT_EQ(DS_OK, m_sound->DuplicateSoundBuffer(original, &copy));
    m_objects.push_back(copy);
    LONG volume = 0;
    copy->GetVolume(&volume);
    EXPECT_EQ(-700, volume) << "it starts with the original's volume";
    copy->SetVolume(-100);
    original->GetVolume(&volume);
    EXPECT_EQ(-700, volume);
    // Moved away from 0, so that a position shared with the original would show in the next read.
    copy->SetCurrentPosition(40);
    DWORD play = 0;
    original->GetCurrentPosition(&play, nullptr);
    EXPECT_EQ(0u, play);
    copy->Play(0, 0, DSBPLAY_LOOPING);
    DWORD status = 0;
    original->GetStatus(&status);
    EXPECT_EQ(0u, status);
    void* bytes = nullptr;
    DWORD size = 0;
    // A single byte inside the buffer cannot wrap, so the second pointer may be null.
    ASSERT_EQ(DS_OK, original->Lock(10, 1, &bytes, &size, nullptr, nullptr, 0));
    *static_cast<BYTE*>(bytes) = 0x42;
    // The copy is looping while the shared samples change. CSoundData::Changed covers this case:
    // it detaches the users, drops the OpenAL buffers and reattaches those that were playing.
    ASSERT_EQ(DS_OK, original->Unlock(bytes, size, nullptr, 0));
    ASSERT_EQ(DS_OK, copy->Lock(0, 0, &bytes, &size, nullptr, nullptr, DSBLOCK_ENTIREBUFFER));
    EXPECT_EQ(0x42, static_cast<BYTE*>(bytes)[10]) << "the samples are shared";
    copy->Unlock(bytes, size, nullptr, 0);
    copy->GetStatus(&status);
    EXPECT_EQ(DSBSTATUS_PLAYING | DSBSTATUS_LOOPING, status) << "a change of the samples does not stop a player";
}

// A buffer can be made with the notification flag; the refusal comes only when the interface is
// queried, and the pointer is then set to null.
TEST_F(CDirectSoundCallTest, NotificationsAreNotOffered)
{
    void* notify = reinterpret_cast<void*>(1);
    EXPECT_EQ(E_NOTIMPL, MakeTone(DSBCAPS_CTRLPOSITIONNOTIFY, 100)->QueryInterface(IID_IDirectSoundNotify8, &notify));
    EXPECT_EQ(nullptr, notify);
}

// The device object may go first: its buffers hold the context until the last of them is released.
TEST(DirectSoundLifetimeTest, BuffersOutliveTheirDevice)
{
    // This test does without the fixture, so it chooses OpenAL Soft's null back end itself, before
    // the first device is opened.
    setenv("ALSOFT_DRIVERS", "null", 1);
    // The counts below mean something only if nobody holds the context at the start.
    ASSERT_EQ(0, NOpenAl::Users());
    IDirectSound8* sound = nullptr;
    ASSERT_EQ(DS_OK, DirectSoundCreate8(nullptr, &sound, nullptr));
    EXPECT_EQ(1, NOpenAl::Users());
    WAVEFORMATEX format = {WAVE_FORMAT_PCM, 1, 8000, 8000, 1, 8, 0};
    DSBUFFERDESC desc = {sizeof(DSBUFFERDESC), 0, 800, 0, &format, GUID_NULL};
    IDirectSoundBuffer* buffer = nullptr;
    ASSERT_EQ(DS_OK, sound->CreateSoundBuffer(&desc, &buffer, nullptr));
    // A count of 0 means that the device object is gone. The context still has its one user,
    // because the buffer shares ownership of the core that holds it.
    EXPECT_EQ(0u, sound->Release());
    EXPECT_EQ(1, NOpenAl::Users());
    EXPECT_EQ(DS_OK, buffer->Play(0, 0, DSBPLAY_LOOPING));
    // The last owner goes while the buffer is still looping; the core's destructor then gives the
    // context back and the count falls to 0.
    EXPECT_EQ(0u, buffer->Release());
    EXPECT_EQ(0, NOpenAl::Users());

    // A GUID other than null asks for a particular device. The variable sound still holds its old
    // value here, so the null check shows that a failed creation clears it.
    const GUID other = {7, 7, 7, {7, 7, 7, 7, 7, 7, 7, 7}};
    EXPECT_EQ(DSERR_NODRIVER, DirectSoundCreate8(&other, &sound, nullptr)) << "the default device is the only one";
    EXPECT_EQ(nullptr, sound);
    EXPECT_EQ(DSERR_INVALIDPARAM, DirectSoundCreate8(nullptr, nullptr, nullptr));
    // The two failed creations must not leave a use of the context behind.
    EXPECT_EQ(0, NOpenAl::Users());
}
} // namespace
