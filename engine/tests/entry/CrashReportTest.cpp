/*
 * Checks how a reported exception ends the process: the report goes to GanException.txt in the
 * engine's own folder, the DirectX holders are released, and FaultReporter.exe is started on the
 * report. The fixture starts an engine copy and makes one exception from its error table; a test
 * then calls ReportError in the child process of a death test. What the child changes in memory is
 * lost to the parent, so results come back through its exit code, its standard error and the files
 * it leaves.
 */
#include "DirectX.h"
#include "EngineFolder.h"
#include "ErrorDataBase.h"
#include "ErrorId.h"
#include "ExtensionInfo.h"
#include "FaultReporterLaunch.h"
#include "Launcher.h"
#include "MessageSink.h"
#include "SafeWrite.h"
#include "TempFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Not;

namespace
{
// Answers a box with 1, the value of IDOK, and drops its text, so starting the engine in SetUp
// leaves no noise.
class CQuietSink : public NWin32::IMessageSink
{
public:
    int MessageBox(HWND, std::string_view, std::string_view, UINT) override { return 1; }
    void DebugOutput(std::string_view) override {}
};

// Tells the dying process's standard error that a start was asked for, and starts nothing.
class CTellingLauncher : public NWin32::ILauncher
{
public:
    NWin32::CProcessResult Start(const NWin32::CProcessStart& start) override
    {
        std::fprintf(stderr, "launcher asked for %s\n", start.program.c_str());
        return {};
    }
};

// A listener that says on standard error when its last reference goes.
class CTellingListener : public IDirectSound3DListener8
{
public:
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override
    {
        if (--refs == 0)
            std::fputs("listener released\n", stderr);
        return refs;
    }
    HRESULT GetAllParameters(DS3DLISTENER*) override { return E_NOTIMPL; }
    HRESULT SetAllParameters(const DS3DLISTENER*, DWORD) override { return E_NOTIMPL; }
    // With two references a single Release leaves 1 and prints nothing; the message proves that
    // the holder was released until the count reached 0.
    ULONG refs = 2;
};

// A file that is missing reads as an empty string, so a comparison with an expected report fails
// instead of throwing.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The report of the exception that the tests throw, laid out by hand.
std::string ExpectedReport(bool withHelp)
{
    // Text inside an element is indented by four spaces on its first line only, and a line feed in
    // the info becomes CR LF. Each caller ends its own line, which leaves the empty line before
    // the closing CallStack tag. The module is the running test program, so its name is taken at
    // run time.
    std::string report = "<?xml version=\"1.0\"?>\r\n"
                         "<Exception>\r\n"
                         "  <DialogTitle>\r\n"
                         "    Gantrova Exception\r\n"
                         "  </DialogTitle>\r\n"
                         "  <Module>\r\n"
                         "    " +
                         std::string(program_invocation_name) +
                         "\r\n"
                         "  </Module>\r\n";
    if (withHelp)
        report += "  <Help>\r\n"
                  "    help\\engine.html\r\n"
                  "  </Help>\r\n";
    report += "  <Source>\r\n"
              "    Game\\Shell L77\r\n"
              "  </Source>\r\n"
              "  <Error>\r\n"
              "    INVALIDPARAM\r\n"
              "  </Error>\r\n"
              "  <Description>\r\n"
              "    One or more of the inputparameters are invalid\r\n"
              "  </Description>\r\n"
              "  <Info>\r\n"
              "    Vendral 1.24\r\n"
              "built May 1 2024\r\n"
              "  </Info>\r\n"
              "  <CallStack>\r\n"
              "    Render\\Graphics L12\r\n"
              "Game\\Shell L200\r\n"
              "\r\n"
              "  </CallStack>\r\n"
              "</Exception>\r\n";
    return report;
}

class CrashReportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_saved = fs::current_path();
        // The current folder is made different from the engine folder, so a report written
        // relative to it would turn up in the wrong place and be noticed.
        fs::current_path(m_game.Path());
        NWin32::SetMessageSink(&m_quiet);
        m_folder.LoadEngine();
        CGraphics* graphics = nullptr;
        CRenderer2D* renderer2D = nullptr;
        CRenderer3D* renderer3D = nullptr;
        CResrcManager* resrcManager = nullptr;
        CWorldManager* worldManager = nullptr;
        CSoundManager* soundManager = nullptr;
        ASSERT_EQ(1, m_folder.enter(1, NGantrova::kFlagSilent, &m_table, &graphics, &renderer2D, &renderer3D,
                                    &resrcManager, &worldManager, &soundManager, NGantrova::kEngineVersionTag));
        m_exception = m_table->CreateGenericException(NGantrova::INVALIDPARAM, "Game\\Shell", 77);
        m_exception->AddInfo("Vendral 1.24\nbuilt May 1 2024");
        m_exception->AddCaller("Render\\Graphics", 12);
        m_exception->AddCaller("Game\\Shell", 200);
    }
    void TearDown() override
    {
        // The exception goes before the exit, while the engine whose table made it is still
        // running. Either guard covers a SetUp that stopped early. The current folder is restored
        // before m_game is destroyed with the fixture.
        if (m_exception)
            m_exception->Delete();
        if (m_folder.exit)
            m_folder.exit();
        NWin32::SetMessageSink(nullptr);
        fs::current_path(m_saved);
    }

    // Runs in the dying process: the boxes go to the default sink on standard error.
    void Report(const char* searchPath = "")
    {
        ::setenv("PATH", searchPath, 1);
        // The search path was replaced above, so a reporter installed on the machine cannot be
        // found by chance; by default the path is empty.
        NWin32::SetMessageSink(nullptr);
        m_exception->ReportError();
    }

    // The reporter is not waited for: its record is complete once it wrote its last line.
    std::vector<std::string> ReporterRecord() const
    {
        // The log is read anew on each try, with 20 ms between tries, so 1000 tries wait at least
        // 20 seconds. On failure the empty record makes the caller's size check stop the test.
        for (int tries = 0; tries < 1000; ++tries)
        {
            std::vector<std::string> record;
            bool done = false;
            for (const std::string& line : m_folder.Log())
            {
                if (line.rfind("arg ", 0) == 0 || line.rfind("cwd ", 0) == 0 || line.rfind("self ", 0) == 0)
                    record.push_back(line);
                done = done || line == "done FaultReporter";
            }
            if (done)
                return record;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ADD_FAILURE() << "the reporter left no complete record";
        return {};
    }

    // The symbol is a mangled C++ name, and the cast is unchecked, so T must be the exact type of
    // that variable. A missing symbol throws, because a function returning a reference cannot
    // leave through an ASSERT.
    template <class T> T& Holder(const char* symbol)
    {
        auto* holder = static_cast<T*>(m_folder.Symbol(symbol));
        if (holder == nullptr)
            throw std::runtime_error(std::string("engine copy lacks ") + symbol);
        return *holder;
    }

    fs::path ReportFile() const { return m_folder.Path() / "GanException.txt"; }

    CTempFolder m_game{"game"};
    CEngineFolder m_folder;
    fs::path m_saved;
    CQuietSink m_quiet;
    CErrorDataBase* m_table = nullptr;
    NGantrova::IGenericException* m_exception = nullptr;
};
} // namespace

TEST_F(CrashReportTest, ReportAndReporterInTheEngineFolder)
{
    const fs::path reporter = m_folder.AddProgram(FAULTREPORTER_FILE, "FaultReporter.exe");
    // A reporter beside the game and an older report in the engine folder play no part.
    m_folder.AddProgram(FAULTREPORTER_FILE, "FaultReporter.exe", "../" + m_game.Path().filename().string());
    // The old report is longer than the new one, so writing over it without cutting it would leave
    // x characters at the end.
    std::ofstream(ReportFile(), std::ios::binary) << std::string(5000, 'x');
    m_exception->HtmlLink("help\\engine.html");
    // The release happens in the child, so the parent's holder still points here afterwards. It is
    // emptied by hand before this local goes out of scope, or the engine's exit in TearDown would
    // release a dead object.
    CTellingListener listener;
    *Holder<CDXAutoPtrDirectSound3DListener8>("_ZN8NDirectX16dxapDS3DListenerE").Out() = &listener;

    EXPECT_EXIT(Report(), ::testing::ExitedWithCode(1),
                AllOf(HasSubstr("listener released"), Not(HasSubstr("[MessageBox]"))));
    *Holder<CDXAutoPtrDirectSound3DListener8>("_ZN8NDirectX16dxapDS3DListenerE").Out() = nullptr;

    EXPECT_EQ(ExpectedReport(true), ReadFile(ReportFile()));
    EXPECT_FALSE(fs::exists(m_game.Path() / "GanException.txt"));
    const std::vector<std::string> record = ReporterRecord();
    // Three arguments, the working folder and the program's own path. The report is passed by its
    // bare name, so the reporter finds it only when it is started in the engine folder.
    ASSERT_EQ(5u, record.size());
    EXPECT_EQ("arg FaultReporter.exe", record[0]);
    EXPECT_EQ(std::string("arg ") + NWin32::kFaultReporterSwitch, record[1]);
    EXPECT_EQ("arg GanException.txt", record[2]);
    EXPECT_EQ("cwd " + fs::canonical(m_folder.Path()).string(), record[3]);
    EXPECT_EQ("self " + fs::canonical(reporter).string(), record[4]);
}

// The engine's holders are empty here, as after an exit, and the reporter is only on the search path.
TEST_F(CrashReportTest, WithoutHelpLinkAndHoldersTheReportIsWrittenAndTheSearchPathFindsTheReporter)
{
    // Only this holder is emptied by hand; the asserts check it and seven others, so the report
    // runs with nothing to release in them.
    Holder<CDXAutoPtrDirect3D8>("_ZN8NDirectX8dxapD3D8E").ForceRelease();
    ASSERT_TRUE(Holder<CDXAutoPtrDirect3DDevice8>("_ZN8NDirectX9dxapD3DD8E").IsEmpty());
    ASSERT_TRUE(Holder<CDXAutoPtrDirect3D8>("_ZN8NDirectX8dxapD3D8E").IsEmpty());
    ASSERT_TRUE(Holder<CDXAutoPtrDID8Keyboard>("_ZN8NDirectX16dxapDID8KeyboardE").IsEmpty());
    ASSERT_TRUE(Holder<CDXAutoPtrDID8Mouse>("_ZN8NDirectX13dxapDID8MouseE").IsEmpty());
    ASSERT_TRUE(Holder<CDXAutoPtrDirectInput8>("_ZN8NDirectX7dxapDI8E").IsEmpty());
    ASSERT_TRUE(Holder<CDXAutoPtrDirectSound3DListener8>("_ZN8NDirectX16dxapDS3DListenerE").IsEmpty());
    ASSERT_TRUE(Holder<CDXAutoPtrDirectSound8>("_ZN8NDirectX7dxapDS8E").IsEmpty());
    ASSERT_TRUE(Holder<CDXAutoPtrDirectSoundCapture8>("_ZN8NDirectX8dxapDSC8E").IsEmpty());
    const fs::path reporter = m_folder.AddProgram(FAULTREPORTER_FILE, "FaultReporter.exe", "tools");
    // The first entry leads nowhere, so the search has to go on to the second one.
    const std::string searchPath = "/nonexistent:" + reporter.parent_path().string();

    EXPECT_EXIT(Report(searchPath.c_str()), ::testing::ExitedWithCode(1), Not(HasSubstr("[MessageBox]")));

    EXPECT_EQ(ExpectedReport(false), ReadFile(ReportFile()));
    const std::vector<std::string> record = ReporterRecord();
    ASSERT_EQ(5u, record.size());
    // The reporter lies in tools, yet it must still start in the engine folder, where the report
    // is.
    EXPECT_EQ("cwd " + fs::canonical(m_folder.Path()).string(), record[3]);
    EXPECT_EQ("self " + fs::canonical(reporter).string(), record[4]);
}

TEST_F(CrashReportTest, MissingReporterIsShownInABox)
{
    // The report is written even though no reporter can be started on it, and the exit code stays
    // 1.
    EXPECT_EXIT(Report(), ::testing::ExitedWithCode(1),
                HasSubstr("[MessageBox] Gantrova - Exception: FaultReporter.exe not found.\n"));
    EXPECT_EQ(ExpectedReport(false), ReadFile(ReportFile()));
}

TEST_F(CrashReportTest, ReportThatCannotBeCreatedStartsNoReporter)
{
    m_folder.AddProgram(FAULTREPORTER_FILE, "FaultReporter.exe");
    // A folder that already has the report's name keeps the file from being created.
    fs::create_directory(ReportFile());
    CTellingLauncher launcher;
    NWin32::SetLauncher(&launcher);
    EXPECT_EXIT(Report(), ::testing::ExitedWithCode(1),
                AllOf(Not(HasSubstr("launcher asked")), Not(HasSubstr("[MessageBox]"))));
    // The launcher is a local and TearDown does not reset it, so it must be taken out here.
    NWin32::SetLauncher(nullptr);
    EXPECT_TRUE(fs::is_directory(ReportFile()));
}

// A full disk while the report is written leaves the older report whole and starts no reporter on a cut one.
TEST_F(CrashReportTest, AFullDiskLeavesTheOlderReport)
{
    m_folder.AddProgram(FAULTREPORTER_FILE, "FaultReporter.exe");
    std::ofstream(ReportFile(), std::ios::binary) << "the older report";
    CTellingLauncher launcher;
    NWin32::SetLauncher(&launcher);
    // The write limit is set inside the child, so the parent's own writes are not affected. The
    // report is longer than 100 bytes, which puts the failure in its middle.
    EXPECT_EXIT(
        {
            NWin32::SetWriteFailureAfter(100);
            Report();
        },
        ::testing::ExitedWithCode(1), AllOf(Not(HasSubstr("launcher asked")), Not(HasSubstr("[MessageBox]"))));
    NWin32::SetLauncher(nullptr);
    EXPECT_EQ("the older report", ReadFile(ReportFile()));
    std::size_t files = 0;
    // The prefix matches the report itself and any temporary name made by adding to it; each match
    // adds 1.
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(m_folder.Path()))
        files += entry.path().filename().string().rfind("GanException.txt", 0) == 0;
    EXPECT_EQ(files, 1u) << "no temporary report is left behind";
}

// Without its folder the report would land in the game's folder, where nobody looks for it.
TEST_F(CrashReportTest, EngineFolderThatIsGoneTakesNoReport)
{
    CTellingLauncher launcher;
    NWin32::SetLauncher(&launcher);
    // The folder goes only after the engine was loaded from it; on Linux a mapped library keeps
    // running without its file.
    EXPECT_EXIT(
        {
            fs::remove_all(m_folder.Path());
            Report();
        },
        ::testing::ExitedWithCode(1), AllOf(Not(HasSubstr("launcher asked")), Not(HasSubstr("[MessageBox]"))));
    NWin32::SetLauncher(nullptr);
    EXPECT_FALSE(fs::exists(m_game.Path() / "GanException.txt"));
}
