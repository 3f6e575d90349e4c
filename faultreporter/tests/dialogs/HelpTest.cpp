#include "BinaryNames.h"
#include "DetailedReportDialog.h"
#include "DialogTestSupport.h"
#include "ExceptionReport.h"
#include "HelpTarget.h"

#include <memory>

namespace fs = std::filesystem;

namespace
{
class HelpTest : public DialogTest
{
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        WriteProgram(m_tools.Path() / "xdg-open");
        // What must never run or change: an opener and a file of the old probe's name in the working folder.
        WriteProgram(m_folder.Path() / "xdg-open");
        m_folder.Write("t.htm", "the player's own t.htm");
        m_folder.Write("reports/help.html", "<html>help</html>");
        m_folder.Write("outside.html", "<html>not the report's</html>");
        m_folder.Write("elsewhere/other.html", "<html>elsewhere</html>");
        fs::create_symlink(m_folder.Path() / "elsewhere/other.html", m_folder.Path() / "reports/link.html");
    }

    // The report lies in a folder of its own, so that the working folder is neither the report's nor the
    // reporter's.
    std::unique_ptr<ExceptionReport> ReportWithHelp(const std::string& help)
    {
        SReportFields fields;
        fields.help = help;
        m_folder.Write("reports/GanException.txt", ReportFileText(fields));
        return std::make_unique<ExceptionReport>("reports/GanException.txt");
    }

    std::string Opener() const { return (m_tools.Path() / "xdg-open").string(); }
};
} // namespace

TEST_F(HelpTest, OnlyWebAddressesAndFilesOfTheReportsFolderAreOpened)
{
    const std::string helpFile = fs::canonical(m_folder.Path() / "reports/help.html").string();
    const struct
    {
        std::string help;
        // The opener's one argument; empty: refused.
        std::string opened;
    } cases[] = {
        {"https://example.org/help.html", "https://example.org/help.html"},
        {"HTTP://example.org/a b", "HTTP://example.org/a b"},
        {"reports/help.html", helpFile},
        {"reports\\HELP.HTML", helpFile},
        {(m_folder.Path() / "reports/help.html").string(), helpFile},
        // A file of the reporter's own folder, which the build fills.
        {(NWin32::ProgramDirectory() / "Exception.wav").string(),
         fs::canonical(NWin32::ProgramDirectory() / "Exception.wav").string()},
        {"outside.html", ""},
        {"reports/../outside.html", ""},
        {"reports/link.html", ""},
        {"reports", ""},
        {"file://" + helpFile, ""},
        {"javascript:x", ""},
        {"help.html", ""},
        {"-help", ""},
        {"xdg-open", ""},
    };
    for (const auto& c : cases)
    {
        m_launcher.starts.clear();
        m_sink.boxes.clear();
        const auto report = ReportWithHelp(c.help);
        EXPECT_EQ(OpenHelpTarget(*report, nullptr), !c.opened.empty()) << c.help;
        if (c.opened.empty())
        {
            EXPECT_TRUE(m_launcher.starts.empty()) << c.help;
            ASSERT_EQ(m_sink.boxes.size(), 1u) << c.help;
            EXPECT_EQ(m_sink.boxes[0].text, "The help document cannot be opened.\n\n" + c.help);
            EXPECT_EQ(m_sink.boxes[0].caption, "Help");
            continue;
        }
        ASSERT_EQ(m_launcher.starts.size(), 1u) << c.help;
        const NWin32::CProcessStart& start = m_launcher.starts[0];
        EXPECT_EQ(start.program, Opener()) << c.help;
        EXPECT_EQ(start.arguments, (std::vector<std::string>{"xdg-open", c.opened})) << c.help;
        EXPECT_FALSE(start.wait);
        EXPECT_FALSE(start.searchPath);
        EXPECT_TRUE(m_sink.boxes.empty()) << c.help;
    }
    EXPECT_EQ(m_folder.Read("t.htm"), "the player's own t.htm");
}

TEST_F(HelpTest, AnOpenerOnlyInTheWorkingFolderIsNeverStarted)
{
    // Empty and relative entries name the working folder, wherever it is.
    WriteProgram(m_folder.Path() / "reports/xdg-open");
    const CEnvironmentSetting path("PATH", ":.:reports");
    const auto report = ReportWithHelp("https://example.org/help.html");
    EXPECT_FALSE(OpenHelpTarget(*report, nullptr));
    EXPECT_TRUE(m_launcher.starts.empty());
    ASSERT_EQ(m_sink.boxes.size(), 1u);
    EXPECT_EQ(m_sink.boxes[0].text, "The help document cannot be opened.\n\nhttps://example.org/help.html");
    EXPECT_EQ(m_folder.Read("t.htm"), "the player's own t.htm");
}

TEST_F(HelpTest, TheDetailedDialogsHelpOpensTheTarget)
{
    const auto report = ReportWithHelp("    https://example.org/help.html");
    DetailedReportDialog dialog(*report);
    dialog.show();
    Click(dialog, 1012);
    ASSERT_EQ(m_launcher.starts.size(), 1u);
    EXPECT_EQ(m_launcher.starts[0].arguments, (std::vector<std::string>{"xdg-open", "https://example.org/help.html"}));
}
