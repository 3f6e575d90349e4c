/*
 * Tests the ini reader on loose files and on entries of a zip archive: lookup of sections and
 * keys, defaults, number parsing, section lists, line numbers and reloading. Most tests write a
 * script into a temporary folder, acquire a reader for it through the registry, query it and
 * release it. The registry, the application and the archive are reached through globals, which the
 * fixture sets up for each test and clears again. A reader keeps its file mapped while it is
 * loaded, so the tests also check that mappings are given back.
 */
#include "IniReader.h"
#include "Application.h"
#include "Archiver.h"
#include "ExceptionResNotAdded.h"
#include "LibraryGlobals.h"
#include "NamedObjectRegistry.h"
#include "TempFolder.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace NK2dLib;
namespace fs = std::filesystem;

namespace
{
// Mixes both line endings, and puts Font2 ahead of Font so that a lookup by prefix would find the
// wrong entry first. The second [Font3] repeats a header after other sections have come between.
const char* const kSample = "; widget defaults\r\n"
                            "[Font3]\r\n"
                            "Name=Arial\r\n"
                            "Font2=second\r\n"
                            "Font=first\r\n"
                            "Size = 0x10\r\n"
                            "Octal=010\r\n"
                            "[ font4 ]\n"
                            "Text=a=b\n"
                            "Padded=  two blanks  \n"
                            "Title=[x] is no header\n"
                            "After=still font4\n"
                            "; Hidden=5\n"
                            "[Other]\n"
                            "Hidden=6\n"
                            "[Font3]\n"
                            "Late=from the repeated header\n"
                            "[Last]\n"
                            "End=runs to the end";

class IniReaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The folder member is already constructed when SetUp runs, so this relative path lies
        // inside the temporary folder.
        fs::create_directories("scripts");
        m_registry = std::make_unique<NamedObjectRegistry>();
        g_pNamedObjectRegistry = m_registry.get();
        g_pApplication = &m_application;
        // Swallows the archive code's log messages during a test; TearDown takes the sink out
        // again.
        NArchive::SetLogSink([](const std::string&) {});
    }
    void TearDown() override
    {
        // The global is cleared before the registry it points to is destroyed. The archive
        // container is released after that, and just if a test has mounted one.
        g_pNamedObjectRegistry = nullptr;
        m_registry.reset();
        g_pApplication = nullptr;
        if (m_application.GetArchive())
            arc_ReleaseContainer(m_application.GetArchive());
        NArchive::SetLogSink(nullptr);
    }

    // Builds a zip with one entry and makes it the application's archive. A failed ASSERT leaves
    // this helper alone, and the calling test goes on.
    void MountArchive(const std::string& entry, const std::string& text)
    {
        int error = 0;
        zip_t* zip = zip_open("smain.cpr", ZIP_CREATE | ZIP_TRUNCATE, &error);
        ASSERT_NE(zip, nullptr);
        // The last argument 0 tells libzip not to free the buffer. It does not copy the data
        // either, so text has to live until zip_close has written the file.
        zip_source_t* src = zip_source_buffer(zip, text.data(), text.size(), 0);
        ASSERT_GE(zip_file_add(zip, entry.c_str(), src, 0), 0);
        // The archive reaches the disk at the close, so this must come before it is appended to
        // the container.
        ASSERT_EQ(zip_close(zip), 0);
        ArcContainer* container = arc_CreateContainerEx("Sarnoth", 4);
        ASSERT_EQ(arc_AppendArchive(container, "smain.cpr"), 1);
        m_application.SetArchive(container);
    }

    // The shared pattern of every user: ask for the name, and when nothing is registered ask again with a reader.
    CIniReader* Acquire(const char* name)
    {
        // Asking without a candidate first avoids building a reader when the name is already
        // registered. A file that cannot be loaded makes the second call throw.
        CResource* found = m_registry->Acquire(nullptr, name, 0);
        if (!found)
            found = m_registry->Acquire(new CIniReader, name, 0);
        return static_cast<CIniReader*>(found);
    }

    void Release(CIniReader* reader)
    {
        if (m_registry->Release(reader) == 0)
            delete reader;
    }

    static std::string Get(CIniReader* reader, const char* section, const char* key, const char* def = "<default>",
                           std::uint32_t size = 260)
    {
        // The buffer is one char larger than the size the reader is told about.
        std::vector<char> out(size + 1, '#');
        const std::uint32_t length = reader->GetString(section, key, def, out.data(), size);
        const std::string text(out.data());
        // The returned length is that of the text after any cut, without the closing null: Arial
        // into a size of 4 gives Ari and 3.
        EXPECT_EQ(length, text.size());
        return text;
    }

    CApplication m_application;
    std::unique_ptr<NamedObjectRegistry> m_registry;
    CCurrentTempFolder m_folder{"ini"};
};
} // namespace

TEST_F(IniReaderTest, ReadsLooseFilesWithoutAnArchive)
{
    m_folder.Write("scripts/default.ini", kSample);
    CIniReader* reader = Acquire("scripts/default.ini");
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(Get(reader, "Font3", "Name"), "Arial");
    // The script spells it Font3 and "Size = 0x10": names match without regard to case, and the
    // value is read as hexadecimal 16.
    EXPECT_EQ(reader->GetInt("font3", "size", -1), 16);
    EXPECT_EQ(Acquire("scripts/default.ini"), reader) << "one reader per file name";
    EXPECT_EQ(reader->GetRefCount(), 2u);
    // Two acquires raised the count to 2, so two releases are needed before the reader is deleted.
    Release(reader);
    Release(reader);
}

TEST_F(IniReaderTest, ReadsAnArchiveImageAndGivesItBack)
{
    // Entry and loose file hold different numbers, so the answer tells which one was read. The
    // entry also differs from the request in case.
    MountArchive("Scripts/ListBox.ini", "[LISTBOX7]\nRows=12\n");
    m_folder.Write("scripts/listbox.ini", "[LISTBOX7]\nRows=99\n");
    CIniReader* reader = Acquire("./scripts/listbox.ini");
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->GetInt("listbox7", "rows", 0), 12) << "the archive wins over the loose file";
    EXPECT_EQ(reader->GetEntryName(), "scripts/listbox.ini") << "mapped without the leading ./";
    EXPECT_EQ(reader->GetPath(), "./scripts/listbox.ini");
    EXPECT_STREQ(reader->GetName(), "./scripts/listbox.ini") << "registered under the full name";
    Release(reader);
    EXPECT_EQ(arc_ReleaseMemMapped(m_application.GetArchive(), "scripts/listbox.ini"), 0)
        << "the reader held one mapping and gave it back at its last release";
}

TEST_F(IniReaderTest, DefaultsForWhatIsAbsent)
{
    m_folder.Write("scripts/default.ini", kSample);
    CIniReader* reader = Acquire("scripts/default.ini");
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(Get(reader, "Nowhere", "Name"), "<default>");
    EXPECT_EQ(Get(reader, "Font3", "Nothing"), "<default>");
    // A null default counts as an empty text.
    EXPECT_EQ(Get(reader, "Font3", "Nothing", nullptr), "");
    EXPECT_EQ(Get(reader, "Font3", "Nothing", "a long default", 5), "a lo") << "cut to size - 1";
    EXPECT_EQ(Get(reader, "Font3", "Name", "", 4), "Ari");
    EXPECT_EQ(reader->GetInt("Nowhere", "Size", 77), 77);
    char out[4] = "xyz";
    EXPECT_EQ(reader->GetString("Font3", "Name", "d", out, 0), 0u);
    EXPECT_STREQ(out, "xyz") << "a zero-sized buffer is left alone";

    // This reader was never loaded and never registered, so it is used directly and not released.
    CIniReader empty;
    EXPECT_EQ(Get(&empty, "Font3", "Name"), "<default>") << "a reader without text answers with defaults";
    EXPECT_EQ(empty.GetInt("Font3", "Size", 5), 5);
    Release(reader);
}

TEST_F(IniReaderTest, NumbersReadAsPercentI)
{
    std::string text = "[N]\n";
    struct Case
    {
        const char* value;
        std::int32_t expected;
    };
    // The prefix picks the base: 0x is hexadecimal and a leading 0 octal, so 010 is 8, and 09
    // stops at the 9 and gives 0. Reading ends at the first char that does not fit, as in 12abc.
    // 0xFFFFFFFF fills all 32 bits and comes back as -1. Without a digit to start from the default
    // is returned, here -99.
    const Case cases[] = {
        {"0x10", 16},  {"010", 8},    {"-5", -5},     {" 42 ", 42},       {"+7", 7},
        {"12abc", 12}, {"0XfF", 255}, {"-0x10", -16}, {"0xFFFFFFFF", -1}, {"2147483647", 2147483647},
        {"abc", -99},  {"", -99},     {"  ", -99},    {"x12", -99},       {"09", 0},
    };
    // Keys are numbered by position, K0, K1 and so on, so each case finds its own value again.
    // They are asked for in lower case below.
    for (std::size_t i = 0; i < std::size(cases); ++i)
        text += "K" + std::to_string(i) + "=" + cases[i].value + "\n";
    m_folder.Write("numbers.ini", text);
    CIniReader* reader = Acquire("numbers.ini");
    ASSERT_NE(reader, nullptr);
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(reader->GetInt("n", ("k" + std::to_string(i)).c_str(), -99), cases[i].expected)
            << '"' << cases[i].value << '"';
    EXPECT_EQ(reader->GetInt("n", "missing", -99), -99);
    Release(reader);
}

TEST_F(IniReaderTest, SectionsAndKeys)
{
    m_folder.Write("scripts/default.ini", kSample);
    CIniReader* reader = Acquire("scripts/default.ini");
    ASSERT_NE(reader, nullptr);
    struct Case
    {
        const char* section;
        const char* key;
        const char* value;
    };
    const Case cases[] = {
        {"FONT3", "NAME", "Arial"},            // sections and keys ignore case
        {"font4", "Text", "a=b"},              // the value runs from the first '='
        {"font4", "padded", "  two blanks  "}, // blanks inside the value stay
        {" font4", "Text", "<default>"},       // the request is not trimmed
        {"Last", "End", "runs to the end"},    // the last section runs to the end of the text
        {"font3", "Size", " 0x10"},            // blanks before the '=' are ignored, after it kept
        // Regression: keys match whole, so Font does not take Font2's value.
        {"font3", "Font", "first"},
        {"font3", "Fon", "<default>"},
        // Regression: a '[' inside a value starts no section.
        {"font4", "After", "still font4"},
        {"x", "After", "<default>"},
        {"font4", "; Hidden", "<default>"}, // a comment is no entry
        {"font4", "Hidden", "<default>"},
        {"other", "Hidden", "6"},
        // Regression: a repeated header neither extends the first one over other sections nor joins it.
        {"font3", "Hidden", "<default>"},
        {"font3", "Late", "<default>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Get(reader, c.section, c.key), c.value) << "[" << c.section << "] " << c.key;

    std::vector<std::string> sections;
    reader->ListSections(nullptr, sections);
    // The names come out in lower case and sorted, and font3 appears once although the text has
    // its header twice.
    EXPECT_EQ(sections, (std::vector<std::string>{"font3", "font4", "last", "other"}));
    // Needed because the list is appended to; the call with Oth below leaves it filled on purpose.
    sections.clear();
    // The filter is a prefix and ignores case, so FONT matches both font3 and font4.
    reader->ListSections("FONT", sections);
    EXPECT_EQ(sections, (std::vector<std::string>{"font3", "font4"}));
    reader->ListSections("Oth", sections);
    EXPECT_EQ(sections, (std::vector<std::string>{"font3", "font4", "other"})) << "appended to the list";
    Release(reader);
}

TEST_F(IniReaderTest, FilesThatCannotBeReadAreNotRegistered)
{
    m_folder.Write("scripts/empty.ini", "");
    // An empty file counts as a failure just like a missing one, and both must report the name
    // that was asked for.
    for (const char* name : {"scripts/empty.ini", "scripts/missing.ini"})
    {
        try
        {
            Acquire(name);
            ADD_FAILURE() << name << " loaded";
        }
        catch (const CExceptionResNotAdded& e)
        {
            EXPECT_STREQ(e.GetName(), name);
        }
        // The failed load must leave no entry behind, or a later user would get a reader without
        // text.
        EXPECT_EQ(m_registry->Acquire(nullptr, name, 0), nullptr) << name;
    }
    EXPECT_EQ(arc_ReleaseMemMapped(nullptr, "scripts/empty.ini"), 0) << "the empty file's mapping was given back";
    // The failure is not remembered either: the same name is tried again once the file exists.
    m_folder.Write("scripts/missing.ini", "[A]\nB=1\n");
    CIniReader* reader = Acquire("scripts/missing.ini");
    ASSERT_NE(reader, nullptr) << "the file that appeared later loads";
    EXPECT_EQ(reader->GetInt("a", "b", 0), 1);
    Release(reader);
}

// Regression: loading an unloaded reader again maps the file again instead of reporting success without text.
TEST_F(IniReaderTest, ReloadingAfterUnloadReadsTheFileAgain)
{
    m_folder.Write("a.ini", "[S]\nK=1\n");
    // Used without the registry, which would hide the unload and load steps behind its reference
    // counts.
    CIniReader reader;
    ASSERT_TRUE(reader.Load("a.ini", 0));
    EXPECT_EQ(reader.GetInt("s", "k", 0), 1);
    reader.Unload();
    // The 0 is the default passed in, since an unloaded reader has no text to search.
    EXPECT_EQ(reader.GetInt("s", "k", 0), 0);
    m_folder.Write("a.ini", "[S]\nK=2\n");
    ASSERT_TRUE(reader.Load("a.ini", 0));
    EXPECT_EQ(reader.GetInt("s", "k", 0), 2);
    fs::remove("a.ini");
    reader.Unload();
    EXPECT_FALSE(reader.Load("a.ini", 0));
    // After the failed load the earlier K=2 must not shine through.
    EXPECT_EQ(reader.GetInt("s", "k", 0), 0);
}

// A report of a broken entry sends the reader to its line, whatever ends the lines before it.
TEST_F(IniReaderTest, AKeysLineIsCountedFromOne)
{
    m_folder.Write("scripts/lines.ini",
                   "; list\r\n[Font12]\r\nFont=a.vyr\r\n\r\nFntFile=a.fnt\n[Font13]\rFont=b\n\nX=1");
    CIniReader* reader = Acquire("scripts/lines.ini");
    ASSERT_NE(reader, nullptr);
    const struct
    {
        const char* section;
        const char* key;
        std::int32_t line;
    } cases[] = {
        {"font12", "FONT", 3}, {"Font12", "FntFile", 5}, {"Font13", "Font", 7},
        {"Font13", "X", 9},    {"Font13", "FntFile", 0}, {"Font16", "Font", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(reader->GetLineNumber(c.section, c.key), c.line) << "[" << c.section << "] " << c.key;
    Release(reader);
}
