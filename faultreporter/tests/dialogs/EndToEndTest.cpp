#include "CrashReport.h"
#include "DialogTestSupport.h"
#include "ErrorDataBase.h"
#include "FaultReporterApp.h"
#include "GenericException.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace fs = std::filesystem;

namespace
{
class EndToEndTest : public DialogTest
{
protected:
    CErrorDataBase m_table;
};

// The report file as the engine writes it: its text with CR LF line ends.
std::string EngineReportFile(const std::string& text)
{
    std::string file;
    for (const char c : text)
        file += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return file;
}
} // namespace

TEST_F(EndToEndTest, AThrownEngineExceptionReachesTheDetailedDialogWhole)
{
    std::string text;
    std::string thrower;
    std::string error;
    std::string description;
    try
    {
        CGenericException exception(NGantrova::INVALID_FILE, "Resource\\Mesh", 99);
        exception.AddInfo("Object not found: Ship_Fluyt\nin scene Havanna\n");
        exception.AddCaller("World\\Scene", 12);
        exception.AddCaller("Main", 3);
        throw exception;
    }
    catch (const CBaseException& thrown)
    {
        text = NCrashReport::ReportText(thrown);
        thrower = thrown.Thrower();
        error = thrown.Error();
        description = thrown.ErrorDescription();
    }
    ASSERT_FALSE(error.empty());
    ASSERT_FALSE(description.empty());
    m_folder.Write("GanException.txt", EngineReportFile(text));
    WriteRegistry("[HKLM\\SOFTWARE\\Keltrim\\Gantrova]\nShowDetailedExceptions=dword:1\n");

    bool shown = false;
    FaultReporterMain({"FaultReporter.exe", "-vendralreport", "GanException.txt"},
                      [&](QDialog& dialog) -> int
                      {
                          shown = true;
                          EXPECT_EQ(dialog.objectName(), "132");
                          EXPECT_EQ(dialog.windowTitle().toStdString(), "Gantrova Exception");
                          EXPECT_EQ(dialog.findChild<QLineEdit*>("53")->text().toStdString(), thrower);
                          EXPECT_EQ(dialog.findChild<QLineEdit*>("1000")->text().toStdString(), error);
                          EXPECT_EQ(dialog.findChild<QLineEdit*>("1001")->text().toStdString(), description);
                          // The engine indents the first line of a text; the others stand as given.
                          EXPECT_EQ(dialog.findChild<QPlainTextEdit*>("1004")->toPlainText().toStdString(),
                                    "    Object not found: Ship_Fluyt\nin scene Havanna\n");
                          QComboBox* callStack = dialog.findChild<QComboBox*>("1002");
                          EXPECT_EQ(callStack->count(), 2);
                          EXPECT_EQ(callStack->itemText(0).toStdString(), "    World\\Scene L12");
                          EXPECT_EQ(callStack->itemText(1).toStdString(), "Main L3");
                          EXPECT_EQ(callStack->currentIndex(), 0);
                          dialog.show();
                          SavePicture(dialog, "132-engine-exception");
                          return QDialog::Accepted;
                      });
    EXPECT_TRUE(shown);
    EXPECT_FALSE(fs::exists("GanException.txt")) << "the engine's report goes once read";
}
