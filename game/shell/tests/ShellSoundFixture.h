/*
 * Lets tests run the music and situation players against a sound system that makes no sound and
 * keeps a list of the calls made to it. A catalogue object builds ini files and tiny sound files,
 * the environment zips them into the application's archive, and the sound manager loads them from
 * there. Time moves only through Frame, which advances the clock, the frame counter and the
 * playing sounds before it updates the players. A test calls StartSound first, then Load, then
 * Frame as often as it needs, and StopSound last, because the players and library globals are
 * process-wide.
 */
#pragma once

// The sound players' tests: a sound system that records every call and plays its streams and samples in the
// test's own time, the 2D library's pieces the players use (the Win32 application with its digital driver, the
// registry, the frame counter on a manual clock), and a catalogue zipped into an archive on the application.

#include "FrameCounter.h"
#include "LibraryGlobals.h"
#include "ManualClock.h"
#include "Miles.h"
#include "Music.h"
#include "NamedObjectRegistry.h"
#include "SituationSounds.h"
#include "SoundSample.h"
#include "TempFolder.h"
#include "Timer.h"
#include "W32Application.h"
#include "ZipFixture.h"
#include "game/interface/SoundManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

// Handles are simply the addresses of the records below, cast to the library's handle types.
// Records are therefore never removed: a release or close only sets a flag, and a test can still
// look at the record afterwards.
class CScriptedSoundSystem : public NMiles::ISoundSystem
{
public:
    struct SSample
    {
        int id = 0;
        std::string label; // the bytes of the file it was given
        S32 volume = 127;
        S32 pan = 64;
        U32 status = SMP_DONE;
        int playedMs = 0;
        bool released = false;
    };
    struct SStream
    {
        int id = 0;
        std::string name;
        S32 volume = 127;
        // Zero loops for ever, as Advance reads it; any other count ends after one pass.
        S32 loops = 1;
        S32 status = SMP_STOPPED;
        int positionMs = 0;
        int lengthMs = 0;
        bool closed = false;
    };

    // Streams open only for the names given a length here; a sample plays as long as its label says (500 ms).
    std::map<std::string, int> streamLengths;
    std::map<std::string, int> sampleLengths;
    std::vector<std::string> calls;

    S32 QuickStartup(S32, S32, U32, S32, S32) override { return 1; }
    void QuickHandles(HDIGDRIVER* digital, HMDIDRIVER* midi, HDLSDEVICE* dls) override
    {
        // The address of m_driver serves as the driver handle; OpenStream compares against it and
        // refuses any other driver.
        if (digital)
            *digital = reinterpret_cast<HDIGDRIVER>(&m_driver);
        if (midi)
            *midi = nullptr;
        if (dls)
            *dls = nullptr;
    }
    void QuickShutdown() override {}

    HSAMPLE AllocateSampleHandle(HDIGDRIVER) override
    {
        SSample& sample = m_samples.emplace_back();
        // Numbers start at 1 in order of allocation, so the first sample appears in the calls as
        // "h1".
        sample.id = static_cast<int>(m_samples.size());
        return reinterpret_cast<HSAMPLE>(&sample);
    }
    void ReleaseSampleHandle(HSAMPLE handle) override
    {
        Sample(handle).released = true;
        Record(handle, "release");
    }
    void InitSample(HSAMPLE) override {}
    S32 SetSampleFile(HSAMPLE handle, const void* image, S32) override
    {
        // The block may have been filled since the last look, so its bytes are noted before the
        // search. An image that is not the start of a block from MemAllocLock gets the label "?".
        NoteBlocks();
        const auto found = m_blocks.find(const_cast<void*>(image));
        Sample(handle).label = found == m_blocks.end() ? "?" : found->second;
        Record(handle, "file " + Sample(handle).label);
        return 1;
    }
    void StartSample(HSAMPLE handle) override
    {
        Sample(handle).status = SMP_PLAYING;
        Sample(handle).playedMs = 0;
        Record(handle, "start");
    }
    void StopSample(HSAMPLE handle) override
    {
        // Only a playing sample becomes stopped; one that has run out stays done.
        if (Sample(handle).status == SMP_PLAYING)
            Sample(handle).status = SMP_STOPPED;
        Record(handle, "stop");
    }
    // The call is noted and the status left as it is.
    void ResumeSample(HSAMPLE handle) override { Record(handle, "resume"); }
    void EndSample(HSAMPLE handle) override
    {
        Sample(handle).status = SMP_DONE;
        Record(handle, "end");
    }
    void SetSampleVolume(HSAMPLE handle, S32 volume) override
    {
        Sample(handle).volume = volume;
        Record(handle, "volume " + std::to_string(volume));
    }
    S32 SampleVolume(HSAMPLE handle) override { return Sample(handle).volume; }
    void SetSamplePan(HSAMPLE handle, S32 pan) override
    {
        Sample(handle).pan = pan;
        Record(handle, "pan " + std::to_string(pan));
    }
    S32 SamplePan(HSAMPLE handle) override { return Sample(handle).pan; }
    U32 SampleStatus(HSAMPLE handle) override { return Sample(handle).status; }

    HSTREAM OpenStream(HDIGDRIVER driver, const char* name, S32) override
    {
        const auto length = streamLengths.find(name ? name : "");
        // A wrong driver or a name without a length fails with a null handle, and the failure is
        // still listed among the calls. A null name is looked up as the empty string.
        if (driver != reinterpret_cast<HDIGDRIVER>(&m_driver) || length == streamLengths.end())
        {
            calls.push_back(std::string("open ") + (name ? name : "(null)") + " failed");
            return nullptr;
        }
        SStream& stream = m_streams.emplace_back();
        stream.id = static_cast<int>(m_streams.size());
        stream.name = name;
        stream.lengthMs = length->second;
        calls.push_back("open " + stream.name + " s" + std::to_string(stream.id));
        return reinterpret_cast<HSTREAM>(&stream);
    }
    void StartStream(HSTREAM handle) override
    {
        Stream(handle).status = SMP_PLAYING;
        Stream(handle).positionMs = 0;
        Record(handle, "start");
    }
    void PauseStream(HSTREAM handle, S32 onOff) override
    {
        SStream& stream = Stream(handle);
        // Pausing acts only on a playing stream and resuming only on a stopped one, so a finished
        // stream stays done. The position is kept, unlike in StartStream, which goes back to 0.
        if (onOff && stream.status == SMP_PLAYING)
            stream.status = SMP_STOPPED;
        else if (!onOff && stream.status == SMP_STOPPED)
            stream.status = SMP_PLAYING;
        Record(handle, "pause " + std::to_string(onOff));
    }
    void SetStreamVolume(HSTREAM handle, S32 volume) override
    {
        Stream(handle).volume = volume;
        Record(handle, "volume " + std::to_string(volume));
    }
    void SetStreamLoopCount(HSTREAM handle, S32 count) override
    {
        Stream(handle).loops = count;
        Record(handle, "loop " + std::to_string(count));
    }
    // A closed stream answers -1 whatever its last status was.
    S32 StreamStatus(HSTREAM handle) override { return Stream(handle).closed ? -1 : Stream(handle).status; }
    void StreamMsPosition(HSTREAM handle, S32* total, S32* current) override
    {
        if (total)
            *total = Stream(handle).lengthMs;
        if (current)
            *current = Stream(handle).positionMs;
    }
    void CloseStream(HSTREAM handle) override
    {
        Stream(handle).closed = true;
        Record(handle, "close");
    }

    void* MemAllocLock(U32 size) override
    {
        // At least one byte is allocated, so a request for 0 still gets an address of its own; the
        // size noted is the one asked for.
        void* block = std::malloc(size ? size : 1);
        m_sizes[block] = size;
        return block;
    }
    void MemFreeLock(void* block) override
    {
        // Both entries go before the memory does. The allocator may hand out the same address
        // again, and a label left behind would then be taken for the new block's, since NoteBlocks
        // does not overwrite.
        m_blocks.erase(block);
        m_sizes.erase(block);
        std::free(block);
    }
    void* FileRead(const char*, void*) override { return nullptr; }

    // The time of a frame goes by for everything that plays.
    void Advance(int milliseconds)
    {
        NoteBlocks();
        for (SStream& stream : m_streams)
        {
            if (stream.closed || stream.status != SMP_PLAYING)
                continue;
            stream.positionMs += milliseconds;
            if (stream.positionMs < stream.lengthMs)
                continue;
            // A looping stream carries the surplus into the next pass: at 950 of 1000 ms, a step
            // of 100 leaves it at 50. This needs a length above 0. Other streams stop exactly at
            // their length and become done.
            if (stream.loops == 0)
                stream.positionMs %= stream.lengthMs;
            else
            {
                stream.positionMs = stream.lengthMs;
                stream.status = SMP_DONE;
            }
        }
        for (SSample& sample : m_samples)
        {
            if (sample.released || sample.status != SMP_PLAYING)
                continue;
            sample.playedMs += milliseconds;
            // The label is the file's bytes, which in a CCatalogue are the file's own name, so
            // sampleLengths can be keyed by file name.
            const auto length = sampleLengths.find(sample.label);
            if (sample.playedMs >= (length == sampleLengths.end() ? 500 : length->second))
                sample.status = SMP_DONE;
        }
    }

    static SStream& Stream(HSTREAM handle) { return *reinterpret_cast<SStream*>(handle); }
    static SSample& Sample(HSAMPLE handle) { return *reinterpret_cast<SSample*>(handle); }
    int OpenStreams() const
    {
        int open = 0;
        for (const SStream& stream : m_streams)
            open += stream.closed ? 0 : 1;
        return open;
    }
    const std::deque<SStream>& Streams() const { return m_streams; }

    // The calls from the mark on, and a new mark.
    std::vector<std::string> TakeCalls()
    {
        NoteBlocks();
        // The list itself is kept whole and only the mark moves, so calls must not be shortened
        // between two takes.
        std::vector<std::string> taken(calls.begin() + static_cast<std::ptrdiff_t>(m_mark), calls.end());
        m_mark = calls.size();
        return taken;
    }

private:
    // What a block holds, read when the sample library filled it.
    void NoteBlocks()
    {
        // Each block is read once, at the first noting after its allocation. MemAllocLock cannot
        // do it because the block is still unfilled there. The caller must have filled a block
        // before any call that notes it; later changes to the bytes are not seen.
        for (const auto& [block, size] : m_sizes)
            if (!m_blocks.count(block))
                m_blocks[block] = std::string(static_cast<const char*>(block), size);
    }
    void Record(HSAMPLE handle, const std::string& what)
    {
        NoteBlocks();
        // Gives entries such as "h1 volume 100"; streams use "s" in place of "h".
        calls.push_back("h" + std::to_string(Sample(handle).id) + " " + what);
    }
    void Record(HSTREAM handle, const std::string& what)
    {
        calls.push_back("s" + std::to_string(Stream(handle).id) + " " + what);
    }

    int m_driver = 0;
    // A deque keeps its elements where they are when it grows at the end; a vector would move them
    // and break the handles already given out.
    std::deque<SSample> m_samples;
    std::deque<SStream> m_streams;
    std::map<void*, U32> m_sizes;
    std::map<void*, std::string> m_blocks;
    std::size_t m_mark = 0;
};

// A sound catalogue written as the two ini files, each file named once with its own name as its bytes.
class CCatalogue
{
public:
    // Adds a section to the music ini and remembers the file names, so that Load can give each a
    // length; without one OpenStream would fail.
    CCatalogue& Stream(std::int32_t kind, const std::vector<std::string>& files, int volume = 100, int fadeIn = 0,
                       int fadeOut = 0)
    {
        Section(m_music, SoundManager::StreamKindName(kind), files, volume, fadeIn, fadeOut);
        m_streams.insert(files.begin(), files.end());
        return *this;
    }
    // Effects go into the other ini with both fades at 0, and their names are not added to the
    // streams.
    CCatalogue& Sfx(std::int32_t kind, const std::vector<std::string>& files, int volume = 100)
    {
        Section(m_sound, SoundManager::SfxKindName(kind), files, volume, 0, 0);
        return *this;
    }
    std::map<std::string, std::string> Files() const
    {
        std::map<std::string, std::string> files = m_files;
        files["music/music.ini"] = m_music;
        files["sfx/sound.ini"] = m_sound;
        return files;
    }
    const std::set<std::string>& Streams() const { return m_streams; }

private:
    void Section(std::string& ini, const char* name, const std::vector<std::string>& files, int volume, int fadeIn,
                 int fadeOut)
    {
        // One file "a.wav" at volume 100 gives Count=1, Sound0=a.wav, Volume0=100 and then the two
        // fades. Entries count from 0, and every file of a section shares its volume.
        ini += std::string("[") + name + "]\r\nCount=" + std::to_string(files.size()) + "\r\n";
        for (std::size_t i = 0; i < files.size(); ++i)
        {
            ini += "Sound" + std::to_string(i) + "=" + files[i] + "\r\n";
            ini += "Volume" + std::to_string(i) + "=" + std::to_string(volume) + "\r\n";
            // The name doubles as the content, which is how a sample's label later tells which
            // file was loaded. A file named in two sections is still stored once.
            m_files[files[i]] = files[i];
        }
        ini += "FadeIn=" + std::to_string(fadeIn) + "\r\nFadeOut=" + std::to_string(fadeOut) + "\r\n";
    }

    std::string m_music;
    std::string m_sound;
    std::map<std::string, std::string> m_files;
    std::set<std::string> m_streams;
};

// The 2D library's pieces and the scripted sound system, started and stopped by a test's fixture.
class CSoundEnvironment
{
public:
    // The clocks, the sound system and the library globals are set before the application and the
    // music player start, so that both find the test's pieces.
    void StartSound()
    {
        // A program run by an earlier test can leave the situation player listening to the music player's signals.
        Situation().Reset();
        NWin32::SetClock(&m_clock);
        NWin32::SetCalendarClock(&m_calendar);
        NMiles::SetSoundSystem(&m_system);
        // An empty sink swallows the archive library's messages.
        NArchive::SetLogSink([](const std::string&) {});
        NK2dLib::g_pApplication = &m_application;
        NK2dLib::g_pNamedObjectRegistry = &m_registry;
        NK2dLib::g_pFrameCounter = &m_counter;
        m_counter.Reset();
        m_application.StartSound();
        ASSERT_NE(nullptr, m_application.GetSoundDriver());
        Music().Init();
        // Nor are the volumes a program run left behind the players' defaults.
        Music().SetStreamVolume(80);
        Music().SetEffectVolume(127);
        Music().SetSampleVolume(127);
    }
    // The players and the sound manager are released while the driver, the application and the
    // sound system are still there. The globals are cleared after that, since they point at
    // members that die with the fixture.
    void StopSound()
    {
        Situation().Reset();
        Music().Release();
        Music().SetStreamVolume(80);
        Music().SetEffectVolume(127);
        Music().SetSampleVolume(127);
        SoundManager::Get().Release();
        g_pSituationSoundPlayer = nullptr;
        g_pMusicPlayer = nullptr;
        m_application.StopSound();
        // The application lets go of the archive before the container is released, so it never
        // holds a dead pointer.
        m_application.SetArchive(nullptr);
        if (m_archive)
            arc_ReleaseContainer(m_archive);
        m_archive = nullptr;
        NK2dLib::g_pFrameCounter = nullptr;
        NK2dLib::g_pNamedObjectRegistry = nullptr;
        NK2dLib::g_pApplication = nullptr;
        NArchive::SetLogSink(nullptr);
        NMiles::SetSoundSystem(nullptr);
        NWin32::SetCalendarClock(nullptr);
        NWin32::SetClock(nullptr);
    }

    static CMusicPlayer& Music() { return CMusicPlayer::Get(); }
    static CSituationSoundPlayer& Situation() { return CSituationSoundPlayer::Get(); }

    // The files zipped into the application's archive.
    void Mount(const std::map<std::string, std::string>& files)
    {
        // A second mount replaces the first: the old container is detached and released before the
        // new zip is written under the same name.
        m_application.SetArchive(nullptr);
        if (m_archive)
            arc_ReleaseContainer(m_archive);
        m_archive = MountZip("sounds.cpr", files);
        m_application.SetArchive(m_archive);
    }

    // The catalogue mounted and read; its streams open at the given length.
    void Load(const CCatalogue& catalogue, int streamLength = 100000)
    {
        Mount(catalogue.Files());
        // Streams open only by a known length; the default of 100000 ms is 100 seconds, long
        // enough that a short test does not reach the end.
        for (const std::string& file : catalogue.Streams())
            m_system.streamLengths[file] = streamLength;
        SoundManager::Get().Load();
    }

    // The situation player started with the generator seeded from a local time whose seconds and milliseconds
    // add up to the seed (below 1059).
    void InitSituation(std::uint32_t seed)
    {
        SYSTEMTIME time{2026, 5, 1, 8, 12, 0, 0, 0};
        // Seconds take up to 59 and milliseconds the rest: seed 12 becomes 12 s and 0 ms, seed 500
        // becomes 59 s and 441 ms. The highest sum is 59 + 999 = 1058. The calendar must be set
        // before Init.
        time.wSecond = static_cast<WORD>(seed > 59 ? 59 : seed);
        time.wMilliseconds = static_cast<WORD>(seed - time.wSecond);
        m_calendar.Set(time);
        Situation().Init();
    }

    // One frame of the given time: the clock, the frame counter, what plays, the music player and, when asked,
    // the situation player.
    void Frame(std::uint32_t milliseconds, bool situation = false)
    {
        // The order matters: the counter is updated after the clock has moved, and the sounds
        // advance before the players, so a stream that ends in this frame is already done when
        // Music().Update runs.
        m_clock.Advance(milliseconds);
        m_counter.Update();
        m_system.Advance(static_cast<int>(milliseconds));
        Music().Update();
        if (situation)
            Situation().Update();
    }

    CScriptedSoundSystem::SStream* SlotStream(std::int32_t slot) const
    {
        // Null when the slot holds no stream.
        HSTREAM handle = Music().GetSlot(slot).stream;
        return handle ? &CScriptedSoundSystem::Stream(handle) : nullptr;
    }

    CScriptedSoundSystem::SSample* ChannelSample(std::int32_t channel) const
    {
        const NK2dLib::CSoundSample* sample = Music().GetChannel(channel).sample;
        // Null both for a channel without a sample and for a sample without a handle.
        return sample && sample->GetHandle() ? &CScriptedSoundSystem::Sample(sample->GetHandle()) : nullptr;
    }

    // Declared first, so the folder exists before the other members are built and goes after them.
    CCurrentTempFolder m_folder{"shellsound"};
    NWin32::CManualClock m_clock{1000};
    NWin32::CManualCalendarClock m_calendar{SYSTEMTIME{}};
    CScriptedSoundSystem m_system;
    NK2dLib::CW32Application m_application{nullptr};
    NK2dLib::NamedObjectRegistry m_registry;
    NK2dLib::CFrameCounter m_counter;
    // Owned here: Mount and StopSound each release the container they find.
    ArcContainer* m_archive = nullptr;
};

// If StartSound fails an ASSERT, GoogleTest skips the test body but still runs TearDown, so the
// process-wide state is put back.
class ShellSoundTest : public ::testing::Test, public CSoundEnvironment
{
protected:
    void SetUp() override { StartSound(); }
    void TearDown() override { StopSound(); }
};

// The classic generator, written out here so that the tests know its draws without asking the catalogue's.
class CReferenceRandom
{
public:
    explicit CReferenceRandom(std::uint32_t seed) : m_state(seed) {}
    std::uint32_t Next()
    {
        // Unsigned arithmetic wraps at 32 bits, as the generator requires. The full state is kept
        // and only bits 16 to 30 are returned, giving 0 to 32767: seed 1 makes the state 2745024,
        // and the first draw is 41.
        m_state = m_state * 214013u + 2531011u;
        return (m_state >> 16) & 0x7FFF;
    }

private:
    std::uint32_t m_state;
};
