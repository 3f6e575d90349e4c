/*
 * Checks that a guarded run turns whatever its pass throws into the result 1, and that a pass
 * which throws nothing keeps its own result. Every test of the guard hands RunCatchingPassErrors
 * three callables: the pass, the restore of the settings, which is only counted in m_restores
 * here, and the source of the info text. Boxes land in the fixture's CBoxSink, so their text,
 * caption and type can be compared. An engine exception takes another path: it is given the info
 * text and reports itself after the restore, without a box. The last test compares that info text
 * with the program file's version and date.
 */
#include "PassErrorGuard.h"

#include "BoxSink.h"
#include "ByteReader.h"
#include "ByteWriter.h"
#include "ExRadioButtonGroupOOR.h"
#include "ExceptionCreationFailed.h"
#include "ExceptionHashValCollision.h"
#include "ExceptionNoIntersection.h"
#include "ExceptionResNotAdded.h"
#include "ExceptionTexIdxOOB.h"
#include "ExceptionTimeScale.h"
#include "ExeptInfo.h"
#include "FileCalls.h"
#include "FileVersionInfo.h"
#include "GKSExceptionIdxOOB.h"
#include "GameResources.h"
#include "IBaseException.h"
#include "MessageSink.h"
#include "Modules.h"
#include "Nation.h"
#include "PartMapperException.h"
#include "ProgramResources.h"
#include "Stadt.h"
#include "VersionedFileException.h"
#include "World.h"
#include "platform/win32/Messages.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
class PassErrorGuardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The world is static and shared by the whole test process, so it is emptied on both sides
        // of a test; a town left over would also shift the offset worked out in
        // ImageWithBrokenTownsClosing.
        World::Reset();
        NWin32::SetMessageSink(&m_sink);
    }
    void TearDown() override
    {
        // The sink is a member of the fixture and dies with it, so the global pointer to it has to
        // go first.
        NWin32::SetMessageSink(nullptr);
        World::Reset();
    }

    CBoxSink m_sink;
    int m_restores = 0;
};

// Handed in where no engine exception is thrown. Being asked at all fails the test, but the run
// goes on with an empty text.
std::string NoEngineInfo()
{
    ADD_FAILURE() << "only an engine exception asks for the info text";
    return {};
}

// A world with one town whose towns section is not closed by '{'.
std::vector<std::uint8_t> ImageWithBrokenTownsClosing()
{
    World::AddStadt(new CStadt());
    CByteWriter out;
    World::Save(out);
    std::vector<std::uint8_t> image = out.Take();
    // The position is summed up, not searched for: 455 bytes, the save size of every nation, one
    // more byte and the save size of the only town. Any change to the saved layout before this
    // point has to be followed here.
    std::size_t at = 455;
    for (std::uint8_t n = 0; n < World::NationCount; ++n)
        at += World::GetNation(n)->GetSaveSize();
    at += 1 + World::GetStadt(0)->GetSaveSize();
    // Checks the sum before the byte is overwritten. Without it a shifted layout would damage some
    // other byte, and the load could fail for a different reason than the one under test.
    EXPECT_EQ(image.at(at), '{');
    image[at] = 'x';
    // Comes last because the sizes above are read from the live world; the caller then loads the
    // image into an empty one.
    World::Reset();
    return image;
}
} // namespace

TEST_F(PassErrorGuardTest, LoaderExceptionIsShownAndTheProgramEndsWithTheSettingsRestored)
{
    const std::vector<std::uint8_t> image = ImageWithBrokenTownsClosing();
    const int result = RunCatchingPassErrors(
        [&image]
        {
            CByteReader in(image);
            World::Load(in, 502);
            // Reached only if the loader accepts the broken image; the result would then be 7
            // instead of 1.
            return 7;
        },
        [this] { ++m_restores; }, NoEngineInfo);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(m_restores, 1);
    ASSERT_EQ(m_sink.boxes.size(), 1u);
    // The literal is split because a hex escape takes in every hex digit that follows it: unsplit,
    // the 'd' of "dte" would be read as part of \xE4.
    EXPECT_EQ(m_sink.boxes[0].text, "Exception in Simulation\\Welt : St\xE4"
                                    "dte");
    EXPECT_EQ(m_sink.boxes[0].caption, "Exception");
    EXPECT_EQ(m_sink.boxes[0].type, MB_ICONERROR);
}

TEST_F(PassErrorGuardTest, RunWithoutExceptionKeepsItsResultAndShowsNothing)
{
    EXPECT_EQ(RunCatchingPassErrors([] { return 3; }, [this] { ++m_restores; }, NoEngineInfo), 3);
    // Zero is tried besides 3 so that a guard which treats 0 as "no result" would be noticed.
    EXPECT_EQ(RunCatchingPassErrors([] { return 0; }, [this] { ++m_restores; }, NoEngineInfo), 0);
    EXPECT_TRUE(m_sink.boxes.empty());
    EXPECT_EQ(m_restores, 0) << "the program end restores the settings itself on an ordinary end";
}

TEST_F(PassErrorGuardTest, EachCaughtTypeGivesItsBoxAndEndsWithTheSettingsRestored)
{
    NK2dLib::CPartMapperException partMapper;
    partMapper.partName = "MainMenuPart";
    const std::string partMapperText = partMapper.what();
    NK2dLib::CExceptionCreationFailed creation;
    creation.windowName = "Hauptmenue";

    struct SCase
    {
        const char* name;
        // A throw uses the static type of its operand, so each row throws from its own lambda.
        // Exceptions kept in the table by a common base would be cut down to that base and reach
        // the wrong handler.
        std::function<void()> raise;
        std::string text;
        std::string caption;
        UINT type;
    };
    // The number alone does not identify a row: "9" stands for both the resource and the time
    // scale, which differ in the caption. Mind the argument order: CGKSExceptionIdxOOB(4, 9) takes
    // the count first and gives "index 9 of 4 entries".
    const SCase cases[] = {
        {"part mapper", [&] { throw partMapper; }, partMapperText, partMapperText, MB_OK},
        {"file not open", [] { throw CExceptionFileNotOpen(); }, "1", "1", MB_OK},
        // The panel list's box names the index and the entries it lay outside of.
        {"panel list index", [] { throw CGKSExceptionIdxOOB(4, 9); }, "2: panel list index 9 of 4 entries", "2", MB_OK},
        {"panel list index below", [] { throw CGKSExceptionIdxOOB(0, -1); }, "2: panel list index -1 of 0 entries", "2",
         MB_OK},
        {"button group index", [] { throw CExRadioButtonGroupOOR(3, 3); }, "3", "3", MB_OK},
        {"no intersection", [] { throw CExceptionNoIntersection(); }, "4", "4", MB_OK},
        {"creation failed", [&] { throw creation; }, "6", "6", MB_OK},
        {"texture index", [] { throw NK2dLib::CExceptionTexIdxOOB("GetPart", "buttons.tga", -2); },
         "TextureIndex OOB: Resource buttons.tga, Funktion GetPart Index -2",
         "Texturindex ausserhalb des g\xFCltigen Bereichs", MB_OK},
        {"hash collision", [] { throw NK2dLib::CExceptionHashValCollision(); }, "8", "8", MB_OK},
        {"resource not added", [] { throw NK2dLib::CExceptionResNotAdded("scripts/fonts.ini"); }, "9",
         "scripts/fonts.ini", MB_OK},
        {"time scale", [] { throw NK2dLib::CExceptionTimeScale(); }, "9", "9", MB_OK},
        {"end of file", [] { throw CExceptionEof(); }, "10", "10", MB_OK},
        {"end of a named file", [] { throw CExceptionEof("scripts\\seekarte_800x600.screen"); },
         "10: the file scripts\\seekarte_800x600.screen ends too soon", "10", MB_OK},
        {"loader", [] { throw CExeptInfo("Simulation\\Welt", "Nationen"); }, "Exception in Simulation\\Welt : Nationen",
         "Exception", MB_ICONERROR},
        // Not named by the table: shown last with their text, so the settings are still restored.
        {"bad_alloc", [] { throw std::bad_alloc(); }, std::bad_alloc().what(), "Exception", MB_ICONERROR},
        {"runtime error", [] { throw std::runtime_error("session lost"); }, "session lost", "Exception", MB_ICONERROR},
        {"not an exception class", [] { throw 17; }, "Unknown exception", "Exception", MB_ICONERROR},
    };
    for (const SCase& c : cases)
    {
        // All rows share one sink and one counter, so both start afresh; otherwise the second row
        // would find two boxes and two restores.
        m_sink.boxes.clear();
        m_restores = 0;
        const int result = RunCatchingPassErrors(
            [&c]
            {
                c.raise();
                // Only a row that failed to throw gets here, and its 0 then fails the check for 1.
                return 0;
            },
            [this] { ++m_restores; }, NoEngineInfo);
        EXPECT_EQ(result, 1) << c.name;
        EXPECT_EQ(m_restores, 1) << c.name;
        // Must be an ASSERT, since boxes[0] is read next. It leaves the whole test, so the rows
        // after a failing one are not run.
        ASSERT_EQ(m_sink.boxes.size(), 1u) << c.name;
        EXPECT_EQ(m_sink.boxes[0].text, c.text) << c.name;
        EXPECT_EQ(m_sink.boxes[0].caption, c.caption) << c.name;
        EXPECT_EQ(m_sink.boxes[0].type, c.type) << c.name;
    }
}

namespace
{
// ReportError would end the process; here it notes whether the settings were back by then and throws SReported.
class CReportingException : public NGantrova::IBaseException
{
public:
    struct SReported
    {
    };

    explicit CReportingException(const int& restores) : m_restores(restores) {}

    void AddCaller(const char*, unsigned) override {}
    // Throwing keeps the [[noreturn]] promise, as control never comes back to the caller, and lets
    // the test process live on.
    [[noreturn]] void ReportError() const override
    {
        restoresAtReport = m_restores;
        throw SReported{};
    }
    void Delete() override { delete this; }
    // Appends, so a text handed over twice would fail the exact comparison in the test.
    void AddInfo(const char* text) override { info += text; }
    const char* StrError() const override { return "test"; }
    const char* StrErrorDescription() const override { return "test exception"; }
    const char* StrThrower() const override { return "test"; }
    void HtmlLink(const char*) override {}
    const char* HtmlLink() const override { return ""; }

    std::string info;
    // Mutable because ReportError is const. The -1 means "never reported", which no real count can
    // be.
    mutable int restoresAtReport = -1;

private:
    // A reference, so that ReportError sees the count at the moment of the report and not the one
    // at construction.
    const int& m_restores;
};
} // namespace

TEST_F(PassErrorGuardTest, EngineExceptionGetsTheInfoTextAndReportsOnlyAfterTheRestore)
{
    CReportingException error(m_restores);
    // The exception travels as a pointer, so the guard works on this very object and its members
    // can be read afterwards. The lambda has no return statement, so its int result must be
    // spelled out. SReported has to leave the guard uncaught.
    EXPECT_THROW(RunCatchingPassErrors([&error]() -> int { throw static_cast<NGantrova::IBaseException*>(&error); },
                                       [this] { ++m_restores; }, [] { return std::string("\nVendral Version 1\n"); }),
                 CReportingException::SReported);
    EXPECT_EQ(error.info, "\nVendral Version 1\n");
    // This proves the order: a report made before the restore would have noted 0. The next check
    // rules out a second restore.
    EXPECT_EQ(error.restoresAtReport, 1);
    EXPECT_EQ(m_restores, 1);
    EXPECT_TRUE(m_sink.boxes.empty()) << "the crash report shows an engine exception, not a box";
}

TEST_F(PassErrorGuardTest, EngineInfoTextCarriesTheProgramsVersionAndFileDate)
{
    // The registered resources are global, so the earlier set is kept and put back at the end.
    const NWin32::CProgramResources saved = NWin32::ProgramResources();
    RegisterGameResources();
    char path[MAX_PATH];
    ASSERT_GT(GetModuleFileNameA(nullptr, path, MAX_PATH), 0u);
    FileVersionInfo version;
    ASSERT_TRUE(version.Open(path));

    // The date as the file calls give it for the program file, built here from the C library.
    FILETIME created{};
    FILETIME local{};
    SYSTEMTIME date{};
    const HANDLE file = CreateFileA(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(GetFileTime(file, &created, nullptr, nullptr));
    CloseHandle(file);
    // File times are in UTC. Without this step the expected day could be off by one for a file
    // created near midnight.
    ASSERT_TRUE(FileTimeToLocalFileTime(&created, &local));
    ASSERT_TRUE(FileTimeToSystemTime(&local, &date));
    // A file time of zero falls in the year 1601, so this catches a creation time that was never
    // filled in.
    ASSERT_GE(date.wYear, 2000);
    char expected[64];
    // Day and month are padded to two digits: day 5 of month 3 becomes "05.03.".
    std::snprintf(expected, sizeof expected, "\nVendral Version 1, 0, 2, 4 vom %02d.%02d.%04d\n", date.wDay,
                  date.wMonth, date.wYear);

    EXPECT_EQ(EngineExceptionInfoText(version, path), expected);
    // A file that cannot be found costs only the date; the version still comes from the open
    // version object.
    EXPECT_EQ(EngineExceptionInfoText(version, "no such program.exe"), "\nVendral Version 1, 0, 2, 4\n");
    version.Close();
    // With the version closed as well, only the fixed word and the blanks around it remain.
    EXPECT_EQ(EngineExceptionInfoText(version, "no such program.exe"), "\n Version \n");
    NWin32::SetProgramResources(saved);
}
