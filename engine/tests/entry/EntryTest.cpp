#include "Bgra32Image.h"
#include "CreationRecords.h"
#include "DirectX.h"
#include "EngineFolder.h"
#include "EngineState.h"
#include "ExtensionInfo.h"
#include "Graphics.h"
#include "IBaseException.h"
#include "IVyrClient.h"
#include "MessageSink.h"
#include "Modules.h"
#include "PcmWave.h"
#include "REAInterpreter.h"
#include "Renderer3D.h"
#include "ResrcManager.h"
#include "ResrcSound.h"
#include "StandInCounted.h"
#include "TransformationNode.h"
#include "WorldManager.h"
#include "engine/world/SoundManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
struct SBox
{
    std::string text;
    std::string caption;
};

// The seven out-arguments of an entry in one place. They start as null, so a pointer the engine
// did not write can be told apart, and two entries can be compared as a whole.
struct SManagers
{
    CErrorDataBase* errorTable = nullptr;
    CGraphics* graphics = nullptr;
    CRenderer2D* renderer2D = nullptr;
    CRenderer3D* renderer3D = nullptr;
    CResrcManager* resrcManager = nullptr;
    CWorldManager* worldManager = nullptr;
    CSoundManager* soundManager = nullptr;

    // Compares the pointers, not the objects: equal means that both entries were handed the very
    // same managers.
    bool operator==(const SManagers&) const = default;
};

// The engine copies resolve the layer's calls to this program's, so the boxes of the engine land here.
class CRecordingSink : public NWin32::IMessageSink
{
public:
    int MessageBox(HWND, std::string_view text, std::string_view caption, UINT) override
    {
        // The views are copied into strings, because the text they refer to need not outlive the
        // call.
        boxes.push_back({std::string(text), std::string(caption)});
        return 1;
    }
    void DebugOutput(std::string_view text) override { debug += text; }

    std::vector<SBox> boxes;
    std::string debug;
};

class EntryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The caller's folder is not the engine folder, so a start that forgets to switch back is
        // noticed.
        m_caller = fs::temp_directory_path();
        m_saved = fs::current_path();
        fs::current_path(m_caller);
        NWin32::SetMessageSink(&m_sink);
    }
    void TearDown() override
    {
        // The engine is unloaded while the sink is still set, so a box shown on the way out does
        // not reach the default sink.
        m_folder.UnloadEngine();
        NWin32::SetMessageSink(nullptr);
        fs::current_path(m_saved);
    }

    // An engine folder with the probe, the font library and both plug-ins.
    void Populate()
    {
        // The image library and the shader linker are left out on purpose; the tests that need
        // them add them.
        m_folder.Add(PROBE_FILE, "processorprobe.dll");
        m_folder.Add(GANTYPE_FILE, "GanType.dll");
        m_folder.Add(PARTICLES_FILE, "GanParticleSystem.dll");
        m_folder.Add(QVM_FILE, "GanQvm.dll");
    }

    // Asks for the 3D part, and stays silent unless the test passes other flags. The result is 1
    // for a start and 0 for a refused tag; a start can also throw, and then m is left as it was.
    int Enter(SManagers& m, unsigned flags = NGantrova::kFlagSilent, std::uint32_t tag = NGantrova::kEngineVersionTag)
    {
        return m_folder.enter(1, flags, &m.errorTable, &m.graphics, &m.renderer2D, &m.renderer3D, &m.resrcManager,
                              &m.worldManager, &m.soundManager, tag);
    }

    std::vector<std::string> Count(const std::string& line) const
    {
        std::vector<std::string> found;
        for (const std::string& l : m_folder.Log())
            if (l == line)
                found.push_back(l);
        return found;
    }

    // The first box with that text, or the end of the boxes.
    std::vector<SBox>::const_iterator FindBox(const std::string& text) const
    {
        // The iterator points into the live list and is good only until the next box arrives; two
        // of them can be compared to learn which box came first.
        return std::find_if(m_boxes.begin(), m_boxes.end(), [&](const SBox& box) { return box.text == text; });
    }

    bool AnyBoxCaptioned(const std::string& caption) const
    {
        return std::any_of(m_boxes.begin(), m_boxes.end(), [&](const SBox& box) { return box.caption == caption; });
    }

    // The search goes on one character after each hit, so overlapping matches count too: "aa"
    // occurs twice in "aaa".
    static std::size_t Occurrences(const std::string& text, const std::string& line)
    {
        std::size_t count = 0;
        for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
            ++count;
        return count;
    }

    // The font library of the engine folder, while it is loaded.
    HMODULE FontLibrary() const { return GetModuleHandleA((m_folder.Path() / "GanType.dll").string().c_str()); }

    CEngineFolder m_folder;
    fs::path m_caller, m_saved;
    CRecordingSink m_sink;
    // Both references look into m_sink, which therefore has to be declared before them.
    std::vector<SBox>& m_boxes = m_sink.boxes;
    std::string& m_debug = m_sink.debug;
};
} // namespace

// Without the shader linker beside the engine the particles' billboards and point sprites draw nothing: the start
// with the 3D part says so once, on the error stream, naming the file; a second entry while bound adds nothing, and
// a folder with the linker gets no line.
TEST_F(EntryTest, TheStartNamesAMissingShaderLinkerOnce)
{
    const std::string line = "Gantrova: libnvlinker.so is missing beside the engine, so billboard and point-sprite "
                             "particles are not drawn\n";
    Populate();
    m_folder.LoadEngine();
    SManagers m;
    ::testing::internal::CaptureStderr();
    ASSERT_EQ(1, Enter(m));
    SManagers again;
    ASSERT_EQ(1, Enter(again));
    const std::string missing = ::testing::internal::GetCapturedStderr();
    // The capture spans two entries, so a count of 1 shows that the second entry did not repeat
    // the line.
    EXPECT_EQ(1u, Occurrences(missing, line)) << missing;
    m_folder.exit();
    m_folder.exit();
    // Unloading gives the second half a freshly loaded engine. Otherwise a silent start could
    // merely mean that the line had been said before.
    m_folder.UnloadEngine();

    m_folder.Add(NVLINKER_FILE, "nvlinker.dll");
    m_folder.LoadEngine();
    ::testing::internal::CaptureStderr();
    ASSERT_EQ(1, Enter(m));
    const std::string present = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(0u, Occurrences(present, line)) << present;
    m_folder.exit();
}

TEST_F(EntryTest, WrongTagReportsAndLeavesEverythingAlone)
{
    Populate();
    m_folder.LoadEngine();
    // The address serves as a recognisable non-null value and is never dereferenced; it shows
    // whether a refused entry overwrites pointers that the caller already holds.
    int marker = 0;
    SManagers m;
    m.errorTable = reinterpret_cast<CErrorDataBase*>(&marker);
    m.resrcManager = reinterpret_cast<CResrcManager*>(&marker);
    const SManagers before = m;
    // The bytes 31 2E 32 33 of the tag are the characters "1.23", which the box shows as the input
    // version. The flags are 0 here, so the box is allowed to appear.
    EXPECT_EQ(0, Enter(m, 0, 0x312E3233));
    EXPECT_TRUE(m == before);
    EXPECT_EQ(m_caller, fs::current_path());
    ASSERT_EQ(1u, m_boxes.size());
    EXPECT_EQ("Version Conflict", m_boxes[0].caption);
    EXPECT_EQ(
        "DLL-Version and EXE-Version does not match !\n\nRecompile EXE ! \nEngineVersion: 1.24\nInputVersion: 1.23",
        m_boxes[0].text);
    EXPECT_TRUE(m_folder.Log().empty()) << "nothing may be bound on a wrong tag";

    m_boxes.clear();
    // The silent flag suppresses the box, but the entry is refused all the same.
    EXPECT_EQ(0, Enter(m, NGantrova::kFlagSilent, 0));
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_TRUE(m == before);
}

TEST_F(EntryTest, WrongTagWithExitFlagEndsTheProcess)
{
    Populate();
    m_folder.LoadEngine();
    SManagers m;
    // The exit would end the test program itself, so it runs in the child of a death test. The
    // empty pattern accepts any output; the exit code alone decides.
    EXPECT_EXIT(Enter(m, NGantrova::kFlagSilent | NGantrova::kFlagExitOnFailure, 0x12345678),
                ::testing::ExitedWithCode(1), "");
}

TEST_F(EntryTest, StartCountsAndRestoresTheFolder)
{
    Populate();
    m_folder.LoadEngine();
    SManagers first, second;
    // The entry count runs 1, 2, then 1 after the first exit, 2 again with the third entry, and 0
    // after two more exits. The font library serves as the visible sign of whether the engine is
    // still up.
    ASSERT_EQ(1, Enter(first));
    EXPECT_EQ(m_caller, fs::current_path());
    EXPECT_NE(nullptr, first.errorTable);
    EXPECT_NE(nullptr, first.resrcManager);
    EXPECT_NE(nullptr, first.graphics);
    EXPECT_NE(nullptr, first.renderer2D);
    EXPECT_EQ(1, Enter(second));
    EXPECT_TRUE(first == second);
    EXPECT_NE(nullptr, FontLibrary());
    // The debug line proves that the engine did switch to its own folder during the start, so the
    // unchanged current folder above means that it was restored, not that it was never left.
    EXPECT_NE(std::string::npos, m_debug.find("Gantrova current dir   " + m_folder.Path().string() + "/\n")) << m_debug;

    // Two enters and one exit leave the engine running: a third enter starts nothing new. The font library
    // was bound once, so the last exit unloads it.
    m_folder.exit();
    EXPECT_NE(nullptr, FontLibrary());
    SManagers third;
    ASSERT_EQ(1, Enter(third));
    EXPECT_TRUE(first == third);
    m_folder.exit();
    m_folder.exit();
    EXPECT_EQ(nullptr, FontLibrary());

    // An exit without a matching enter changes nothing, and the engine can be started anew.
    m_folder.exit();
    SManagers again;
    ASSERT_EQ(1, Enter(again));
    EXPECT_NE(nullptr, FontLibrary());
    EXPECT_NE(nullptr, again.resrcManager);
    m_folder.exit();
    EXPECT_EQ(nullptr, FontLibrary());
}

// The engine keeps the font library's module handle in the factory's free second word and unloads the
// library through it.
TEST_F(EntryTest, FontFactoryCarriesTheModuleHandleThatUnloadsIt)
{
    Populate();
    m_folder.LoadEngine();
    // The function is fetched from the loaded copy by its mangled name, so the state read here is
    // the one that copy works with.
    auto engineState = reinterpret_cast<SEngineState& (*)()>(m_folder.Symbol("_Z11EngineStatev"));
    ASSERT_NE(nullptr, engineState);
    SManagers m;
    ASSERT_EQ(1, Enter(m, 0));
    // Flags of 0 allow boxes, so their absence means that nothing went wrong and not that they
    // were held back.
    EXPECT_EQ(m_boxes.end(), FindBox("Initializing of GanType.dll failed"));
    EXPECT_FALSE(AnyBoxCaptioned("Version Conflict")) << "the engine's tag is one the library accepts";
    FontFactory* factory = engineState().fontFactory;
    ASSERT_NE(nullptr, factory);
    const HMODULE library = FontLibrary();
    ASSERT_NE(nullptr, library);
    // Seen as an array of pointers, index 1 is the word right after the first pointer of the
    // factory.
    EXPECT_EQ(static_cast<void*>(library), reinterpret_cast<void**>(factory)[1]);
    m_folder.exit();
    EXPECT_EQ(nullptr, FontLibrary());
}

TEST_F(EntryTest, MissingFontLibraryIsReportedAndTheStartGoesOn)
{
    Populate();
    m_folder.Remove("GanType.dll");
    m_folder.LoadEngine();
    SManagers m;
    ASSERT_EQ(1, Enter(m, 0));
    EXPECT_NE(nullptr, m.resrcManager);
    EXPECT_EQ(m_caller, fs::current_path());
    const auto gantype = FindBox("Initializing of GanType.dll failed");
    ASSERT_NE(m_boxes.end(), gantype);
    EXPECT_EQ("dll conflict", gantype->caption);
    // Populate adds no image library, so a box about it is expected as well. Comparing the
    // positions shows that the font library is reported first.
    const auto vyr = FindBox("Initializing Vyr20.dll failed");
    ASSERT_NE(m_boxes.end(), vyr);
    EXPECT_EQ("dll conflict", vyr->caption);
    EXPECT_LT(gantype, vyr);
    m_folder.exit();
}

TEST_F(EntryTest, MissingFontLibraryWithExitFlagEndsTheProcess)
{
    Populate();
    m_folder.Remove("GanType.dll");
    m_folder.LoadEngine();
    SManagers m;
    EXPECT_EXIT(Enter(m, NGantrova::kFlagSilent | NGantrova::kFlagExitOnFailure), ::testing::ExitedWithCode(1), "");
}

TEST_F(EntryTest, SilentStartShowsNoBox)
{
    // The folder holds nothing but the engine, so the font and image libraries are both missing
    // and would otherwise be reported. Only the "dll conflict" caption is ruled out: the box about
    // a missing probe appears in spite of the silent flag, as MissingProbeIsReported checks.
    m_folder.LoadEngine();
    SManagers m;
    ASSERT_EQ(1, Enter(m, NGantrova::kFlagSilent));
    EXPECT_FALSE(AnyBoxCaptioned("dll conflict"));
    m_folder.exit();
}

TEST_F(EntryTest, PlugInsLeaveInReverseLoadOrder)
{
    Populate();
    m_folder.LoadEngine();
    SManagers m;
    ASSERT_EQ(1, Enter(m));
    m_folder.exit();
    std::vector<std::string> plugIns;
    // Lines beginning with "bad-info" are kept as well, so a plug-in that complains about what it
    // was given breaks the comparison below.
    for (const std::string& line : m_folder.Log())
        if (line.rfind("enter ", 0) == 0 || line.rfind("exit ", 0) == 0 || line.rfind("bad-info", 0) == 0)
            plugIns.push_back(line);
    EXPECT_EQ(
        (std::vector<std::string>{"enter GanParticleSystem", "enter GanQvm", "exit GanQvm", "exit GanParticleSystem"}),
        plugIns);
}

TEST_F(EntryTest, PlugInsGetTheEngineFolder)
{
    Populate();
    m_folder.LoadEngine();
    SManagers m;
    ASSERT_EQ(1, Enter(m));
    // One line from each of the two plug-ins; the folder is handed over with a slash at its end.
    EXPECT_EQ(2u, Count("folder " + m_folder.Path().string() + "/").size());
    EXPECT_TRUE(Count("bad-info GanQvm").empty());
    m_folder.exit();
}

TEST_F(EntryTest, BoundImageLibraryReachesThePlugIns)
{
    Populate();
    m_folder.Add(VYR20_FILE, "Vyr20.dll");
    m_folder.LoadEngine();
    // The library was added as Vyr20.dll and is looked up here in lower case, so the lookup must
    // not depend on the spelling.
    const std::string library = (m_folder.Path() / "vyr20.dll").string();
    SManagers m;
    ASSERT_EQ(1, Enter(m, 0));
    EXPECT_FALSE(AnyBoxCaptioned("dll conflict"));
    EXPECT_FALSE(AnyBoxCaptioned("Version Conflict")) << "the engine's tag is one the library accepts";
    EXPECT_NE(nullptr, GetModuleHandleA(library.c_str()));
    EXPECT_EQ(2u, Count("vyr yes").size());
    ASSERT_NE(nullptr, m.graphics);
    IVyrClient* client = m.graphics->VyrInterface();
    ASSERT_NE(nullptr, client);
    CBgra32Image* image = client->CreateBgra32Image(4, 2);
    EXPECT_EQ(4u, image->Width());
    // The image goes back before the exit, because the last exit unloads the library it came from.
    image->Release();
    m_folder.exit();
    EXPECT_EQ(nullptr, GetModuleHandleA(library.c_str())) << "the last exit unloads the library";
}

TEST_F(EntryTest, MissingPlugInIsSkipped)
{
    Populate();
    m_folder.Remove("GanParticleSystem.dll");
    m_folder.LoadEngine();
    SManagers m;
    ASSERT_EQ(1, Enter(m));
    EXPECT_TRUE(Count("enter GanParticleSystem").empty());
    EXPECT_EQ(1u, Count("enter GanQvm").size());
    // Asking for the missing plug-in by name gives null rather than an exception, and the start
    // itself succeeds without it.
    EXPECT_EQ(nullptr, m.resrcManager->LoadExtension("GanParticleSystem.dll"));
    EXPECT_FALSE(AnyBoxCaptioned("Critical error!"));
    EXPECT_EQ(m_caller, fs::current_path());
    m_folder.exit();
}

namespace
{
// A listener that only counts its references.
class CCountedListener : public IDirectSound3DListener8
{
public:
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    HRESULT GetAllParameters(DS3DLISTENER*) override { return E_NOTIMPL; }
    HRESULT SetAllParameters(const DS3DLISTENER*, DWORD) override { return E_NOTIMPL; }
    // Three references, so that a single Release would leave 2; only a release repeated until the
    // end brings the count to 0.
    ULONG refs = 3;
};
} // namespace

TEST_F(EntryTest, LastExitForceReleasesTheDirectXHolders)
{
    Populate();
    m_folder.LoadEngine();
    // The holder is a variable inside the loaded engine copy. Its symbol is a mangled name and the
    // cast is unchecked, so the type must match that variable.
    auto* listener = static_cast<CDXAutoPtrDirectSound3DListener8*>(m_folder.Symbol("_ZN8NDirectX16dxapDS3DListenerE"));
    ASSERT_NE(nullptr, listener);
    SManagers m;
    ASSERT_EQ(1, Enter(m));
    ASSERT_EQ(1, Enter(m));
    CCountedListener counted;
    *listener->Out() = &counted;
    m_folder.exit();
    EXPECT_EQ(3u, counted.refs) << "only the last exit releases";
    m_folder.exit();
    EXPECT_EQ(0u, counted.refs);
    EXPECT_TRUE(listener->IsEmpty());
}

TEST_F(EntryTest, TheSoundManagerComesWithAndWithoutThe3DPart)
{
    Populate();
    m_folder.LoadEngine();
    for (unsigned create3D : {1u, 0u})
    {
        SManagers m;
        ASSERT_EQ(1, m_folder.enter(create3D, NGantrova::kFlagSilent, &m.errorTable, &m.graphics, &m.renderer2D,
                                    &m.renderer3D, &m.resrcManager, &m.worldManager, &m.soundManager,
                                    NGantrova::kEngineVersionTag));
        ASSERT_NE(nullptr, m.soundManager) << create3D;
        EXPECT_EQ(0u, m.soundManager->VoiceCount()) << "no device and no voices until it is initialised";
        EXPECT_EQ(0u, m.soundManager->PlayingCount());
        SManagers again;
        // This entry asks for the 3D part in both rounds, even when the first entry did not, and
        // must still be given the same sound manager.
        ASSERT_EQ(1, Enter(again));
        EXPECT_EQ(m.soundManager, again.soundManager);
        m_folder.exit();
        m_folder.exit();
    }
}

// A sound still held by a voice at the resource manager's end would be reported as left open; the sound manager
// goes first and gives it back, and the primary buffer it made is released with the other holders.
TEST_F(EntryTest, TheLastExitDeletesTheSoundManagerBeforeTheResourceManager)
{
    // OpenAL Soft reads this variable to choose its output; its null driver needs no sound device,
    // so the test also runs on a machine without one. It is set before the engine is loaded.
    setenv("ALSOFT_DRIVERS", "null", 1);
    Populate();
    m_folder.LoadEngine();
    auto* primary = static_cast<CDXAutoPtrDirectSoundBuffer*>(m_folder.Symbol("_ZN8NDirectX19dxapDSPrimaryBufferE"));
    ASSERT_NE(nullptr, primary);
    const fs::path wave = m_folder.Path() / "ring.wav";
    {
        const std::vector<std::uint8_t> bytes = PcmWaveFile(std::vector<std::int16_t>(8000, 1000), 1, 8000);
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the engine opens it.
        std::ofstream(wave, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    SManagers m;
    ASSERT_EQ(1, Enter(m));
    m.soundManager->Initialize(nullptr, 2, DSSCL_PRIORITY, nullptr, nullptr);
    EXPECT_FALSE(primary->IsEmpty());
    EXPECT_EQ(2u, m.soundManager->VoiceCount());
    DWORD parameters[2] = {DSBCAPS_CTRLVOLUME, 0};
    auto* sound = static_cast<CResrcSound*>(m.resrcManager->GetResource(wave.string().c_str(), 21, parameters, false));
    ASSERT_NE(nullptr, sound);
    EXPECT_EQ(DS_OK, m.soundManager->Play(CSoundManager::SVoice{sound, 0}));
    // The test gives back its own hold while the sound is with a voice, so it now depends on the
    // sound manager to release the rest in time.
    m.resrcManager->Release(sound);
    m_folder.exit();
    EXPECT_FALSE(AnyBoxCaptioned("Resource still open"));
    EXPECT_TRUE(primary->IsEmpty());
}

TEST_F(EntryTest, OnePlugInUnderTwoSpellings)
{
    Populate();
    m_folder.LoadEngine();
    SManagers m;
    ASSERT_EQ(1, Enter(m));
    // The start has already loaded this plug-in, so the calls here must find it again. Neither the
    // letter case nor the folder counts: no folder named plugins exists, and the log shows a
    // single enter for all of them.
    HMODULE first = m.resrcManager->LoadExtension("GanQvm.dll");
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(first, m.resrcManager->LoadExtension("plugins\\GanQvm.dll"));
    EXPECT_EQ(first, m.resrcManager->LoadExtension("plugins/GANQVM.DLL"));
    EXPECT_EQ(nullptr, m.resrcManager->LoadExtension(nullptr));
    EXPECT_EQ(1u, Count("enter GanQvm").size());
    EXPECT_EQ(m_caller, fs::current_path());
    m_folder.exit();
    EXPECT_EQ(1u, Count("exit GanQvm").size());
}

// Each plug-in load borrows the probe; keeping it would pin it with one more reference per load.
TEST_F(EntryTest, PlugInLoadsLetTheProbeGo)
{
    Populate();
    m_folder.LoadEngine();
    const std::string probe = (m_folder.Path() / "processorprobe.dll").string();
    // Nobody holds the probe before the start, so a handle found afterwards could only come from a
    // plug-in load that kept it.
    ASSERT_EQ(nullptr, GetModuleHandleA(probe.c_str()));
    SManagers m;
    ASSERT_EQ(1, Enter(m));
    ASSERT_NE(nullptr, m.resrcManager->LoadExtension("GanQvm.dll"));
    EXPECT_EQ(nullptr, GetModuleHandleA(probe.c_str()));
    m_folder.exit();
}

TEST_F(EntryTest, RefusingPlugInIsUnloadedAndNotCalledAtShutdown)
{
    Populate();
    // Add overwrites, so the refusing library takes the place of the plug-in that Populate copied
    // under the same name.
    m_folder.Add(REFUSING_FILE, "GanQvm.dll");
    m_folder.LoadEngine();
    SManagers m;
    ASSERT_EQ(1, Enter(m));
    const std::vector<std::string> afterStart = m_folder.Log();
    const auto entered = std::find(afterStart.begin(), afterStart.end(), "enter GanQvm");
    ASSERT_NE(afterStart.end(), entered);
    // The search begins at the enter line, so an unload counts only when it follows the refusal.
    EXPECT_NE(afterStart.end(), std::find(entered, afterStart.end(), "unload GanQvm"));
    // Asked again, it is loaded and refuses again: it was never kept.
    EXPECT_EQ(nullptr, m.resrcManager->LoadExtension("GanQvm.dll"));
    EXPECT_EQ(2u, Count("enter GanQvm").size());
    m_folder.exit();
    // A plug-in that refused must not get an exit call, while the one that was accepted still gets
    // its own.
    EXPECT_TRUE(Count("exit GanQvm").empty());
    EXPECT_EQ(1u, Count("exit GanParticleSystem").size());
}

TEST_F(EntryTest, MissingProbeIsReported)
{
    // Populate is skipped so that the probe is missing. The start still succeeds, and the box
    // appears although Enter passes the silent flag.
    m_folder.Add(GANTYPE_FILE, "GanType.dll");
    m_folder.LoadEngine();
    SManagers m;
    ASSERT_EQ(1, Enter(m));
    const auto probe = FindBox("processorprobe.dll missing");
    ASSERT_NE(m_boxes.end(), probe);
    EXPECT_EQ("Critical error!", probe->caption);
    EXPECT_EQ(m_caller, fs::current_path());
    m_folder.exit();
}

// A start that throws half way rolls back what it made: the folder is the caller's again, the font
// library is unbound, the count stays 0, and a later start builds everything anew.
TEST_F(EntryTest, ExceptionDuringStartRollsBack)
{
    Populate();
    // GanParticleSystem is loaded before GanQvm, so the exception comes when one plug-in is
    // already running and has to be taken back.
    m_folder.Add(THROWING_FILE, "GanQvm.dll");
    m_folder.LoadEngine();
    SManagers m;
    try
    {
        Enter(m);
        FAIL() << "no throw";
    }
    catch (NGantrova::IBaseException* e)
    {
        EXPECT_STREQ("RESRCTYPE_ALREADY_REGISTERED", e->StrError());
        // The catcher owns the exception and ends it with Delete, here while the engine that threw
        // it is still loaded.
        e->Delete();
    }
    EXPECT_EQ(m_caller, fs::current_path());
    EXPECT_EQ(nullptr, m.resrcManager) << "out-arguments are not written by a failed start";
    EXPECT_EQ(nullptr, FontLibrary());
    EXPECT_EQ(1u, Count("exit GanParticleSystem").size());
    EXPECT_EQ(1u, Count("unload GanQvm").size());

    // Had the failed start been counted, this exit would run a shutdown and log a second exit of
    // the plug-in.
    m_folder.exit();
    EXPECT_EQ(1u, Count("exit GanParticleSystem").size()) << "the failed start left the count at 0";

    // The working plug-in replaces the throwing one, which is unloaded by now, and the same engine
    // copy is started again without being reloaded.
    m_folder.Add(QVM_FILE, "GanQvm.dll");
    ASSERT_EQ(1, Enter(m));
    EXPECT_NE(nullptr, FontLibrary());
    EXPECT_NE(nullptr, m.resrcManager);
    m_folder.exit();
}

TEST_F(EntryTest, EffectInterpreterComesOnlyWithThe3DPart)
{
    Populate();
    m_folder.LoadEngine();
    SManagers m;
    ASSERT_EQ(1, Enter(m));
    CREAInterpreter* interpreter = m.resrcManager->EffectInterpreter();
    ASSERT_NE(nullptr, interpreter);
    float* time = nullptr;
    EXPECT_TRUE(interpreter->GetVariable(CREAInterpreter::kTimeName, &time));
    EXPECT_NE(nullptr, time);
    m_folder.exit();

    // Only the low byte of the first argument asks for the 3D part.
    for (unsigned create3D : {0u, 0x100u})
    {
        // 0x100 is not zero as a whole, but its low byte is, so it has to behave just like 0.
        SManagers plain;
        ASSERT_EQ(1, m_folder.enter(create3D, NGantrova::kFlagSilent, &plain.errorTable, &plain.graphics,
                                    &plain.renderer2D, &plain.renderer3D, &plain.resrcManager, &plain.worldManager,
                                    &plain.soundManager, NGantrova::kEngineVersionTag));
        EXPECT_EQ(nullptr, plain.resrcManager->EffectInterpreter()) << create3D;
        EXPECT_EQ(nullptr, plain.renderer3D);
        EXPECT_EQ(nullptr, plain.worldManager);
        // Stays empty if nothing is thrown, so a call that succeeds fails the comparison below
        // too.
        std::string refusal;
        try
        {
            // The folder has no such effect file either; the error is NOT_INITIALIZED and not one
            // about the file, so the lack of an interpreter is noticed first.
            plain.resrcManager->GetResource("effects\\sea.fx", 4, nullptr, false);
        }
        catch (NGantrova::IBaseException* e)
        {
            refusal = e->StrError();
            e->Delete();
        }
        EXPECT_EQ("NOT_INITIALIZED", refusal) << create3D;
        m_folder.exit();
    }
}

namespace
{
TEST_F(EntryTest, The3DPartBringsTheRendererAndTheWorldToTheGameAndThePlugIns)
{
    Populate();
    m_folder.LoadEngine();
    SManagers m;
    ASSERT_EQ(1, Enter(m));
    ASSERT_NE(nullptr, m.renderer3D);
    ASSERT_NE(nullptr, m.worldManager);
    ASSERT_NE(nullptr, m.resrcManager->EffectInterpreter());
    // Both plug-ins were handed the same two.
    char managers[64];
    // The text has the form in which the plug-ins log the two pointers they were given, so equal
    // lines mean equal addresses. Two printed pointers and a space fit well within 64 characters.
    std::snprintf(managers, sizeof managers, "%p %p", static_cast<void*>(m.renderer3D),
                  static_cast<void*>(m.worldManager));
    EXPECT_EQ(2u, Count(std::string("3d ") + managers).size());
    // The renderer registered its inverse view with the interpreter, which holds a copy, and the world has its
    // root.
    float* inverseView = nullptr;
    EXPECT_TRUE(m.resrcManager->EffectInterpreter()->GetVariable(0x45495649, &inverseView));
    // Compares the sixteen floats of the matrix byte by byte, because the interpreter keeps its
    // values in storage of its own and the addresses differ.
    EXPECT_EQ(0, std::memcmp(m.renderer3D->InverseViewMatrix(), inverseView, 16 * sizeof(float)));
    ASSERT_NE(nullptr, m.worldManager->WorldRoot());
    EXPECT_EQ(0u, m.renderer3D->RenderFlags());

    // A second entry hands out the same objects.
    SManagers again;
    ASSERT_EQ(1, Enter(again));
    EXPECT_TRUE(m == again);
    m_folder.exit();
    m_folder.exit();
}

TEST_F(EntryTest, TheLastExitDestroysEveryObjectOfTheWorld)
{
    m_folder.Add(PROBE_FILE, "processorprobe.dll");
    m_folder.Add(GANTYPE_FILE, "GanType.dll");
    // The counting library is installed under the name of a plug-in the engine loads by itself,
    // which lets it provide its object type to the world. GanQvm is left out, as the test has no
    // need of it.
    m_folder.Add(COUNTING_FILE, "GanParticleSystem.dll");
    m_folder.LoadEngine();
    SManagers m;
    ASSERT_EQ(1, Enter(m));
    ASSERT_NE(nullptr, m.worldManager);
    ITransformationNode* root = m.worldManager->WorldRoot();
    ASSERT_NE(nullptr, root);
    char rootName[21];
    root->DumpName(rootName);
    EXPECT_STREQ("WorldRoot", rootName);

    // Objects under the root and at two depths of nodes, all made through the world's own operations.
    NGantrova::SCreateTransformationNode deckRecord;
    deckRecord.parent = root;
    IBaseObject* deck = m.worldManager->CreateObject("Deck", NGantrova::RTTI_TRANSFORMATIONNODE, &deckRecord);
    NGantrova::SCreateTransformationNode holdRecord;
    // Objects are created as IBaseObject, but a record wants a node as its parent; the cast gives
    // null if the object is not one.
    holdRecord.parent = dynamic_cast<ITransformationNode*>(deck);
    IBaseObject* hold = m.worldManager->CreateObject("Hold", NGantrova::RTTI_TRANSFORMATIONNODE, &holdRecord);
    // A null parent stands for the root. This puts Lamp beside Deck under the root, Mast beside
    // Hold under Deck, and Barrel under Hold.
    const std::pair<const char*, IBaseObject*> placed[] = {{"Lamp", nullptr}, {"Mast", deck}, {"Barrel", hold}};
    for (const auto& [name, parent] : placed)
    {
        SStandInCounted record;
        record.parent = parent ? dynamic_cast<ITransformationNode*>(parent) : root;
        ASSERT_NE(nullptr, m.worldManager->CreateObject(name, kStandInCountedType, &record)) << name;
    }
    // The lists through the interfaces alone: a program that loaded other engine copies before binds the stand-in
    // to the first of them, whose name registry is not this world's.
    ASSERT_EQ(deck, root->FirstObj());
    ASSERT_NE(nullptr, deck->NextObj());
    char lamp[21];
    deck->NextObj()->DumpName(lamp);
    EXPECT_STREQ("Lamp", lamp);
    EXPECT_EQ(hold, dynamic_cast<ITransformationNode*>(deck)->FirstObj());
    ASSERT_NE(nullptr, dynamic_cast<ITransformationNode*>(hold)->FirstObj());

    // A later entry only counts, and its exit destroys nothing.
    SManagers again;
    ASSERT_EQ(1, Enter(again));
    m_folder.exit();
    // After two entries the first exit must leave the world whole; Lamp stands for its objects
    // here.
    EXPECT_TRUE(Count("gone Lamp").empty());
    m_folder.exit();

    // Deck and Hold are plain nodes and log nothing, so three gone lines are expected. The walk
    // goes from the root into Deck, from there into Hold, which gives Barrel, then on to Mast, and
    // back at the root to Lamp.
    std::vector<std::string> ends;
    for (const std::string& line : m_folder.Log())
        if (line.rfind("gone ", 0) == 0 || line == "exit GanParticleSystem")
            ends.push_back(line);
    // Every object goes with the world before the plug-in that made them leaves, head of each list first: the root
    // holds Deck and Lamp, Deck holds Hold (made first) and Mast.
    EXPECT_EQ((std::vector<std::string>{"gone Barrel", "gone Mast", "gone Lamp", "exit GanParticleSystem"}), ends);
}
} // namespace
