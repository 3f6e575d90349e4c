// A crash report file as the crash reporter reads it, from whoever wrote it. Every stored line keeps within the
// reader's 1,023 characters, and the call stack holds no more entries than the input has lines.
#include "CrashReport.h"
#include "Directory.h"
#include "ErrorDataBase.h"
#include "ErrorLog.h"
#include "ExceptionReport.h"
#include "FuzzSupport.h"
#include "GenericException.h"
#include "MessageSink.h"
#include "ReportParser.h"

#include <fstream>
#include <iterator>
#include <string>

namespace
{
class CQuietReportSink : public NWin32::IMessageSink
{
public:
    int MessageBox(HWND, std::string_view, std::string_view, UINT) override { return 1; }
    void DebugOutput(std::string_view) override {}
};

void CheckReportLine(const std::string& line)
{
    NFuzz::Check(line.size() <= 1023, "a stored line is longer than 1,023 characters");
    NFuzz::Check(line.find('\n') == std::string::npos, "a stored line holds a line end");
}
} // namespace

void NFuzz::Seeds(CSeeds& seeds)
{
    CErrorDataBase table;
    CGenericException exception(NGantrova::INVALID_FILE, "Resource\\Mesh", 99);
    exception.HtmlLink("help.html");
    exception.AddInfo("first line\n<Object> not found\n\\\\server\\share\n");
    exception.AddCaller("World\\Scene", 12);
    seeds.Add("engine report", NCrashReport::ReportText(exception));

    char folder[4096] = {};
    GetCurrentDirectoryA(sizeof folder, folder);
    SetCurrentDirectoryA(WorkFolder().c_str());
    for (const char* mail : {"", "support@example.org"})
    {
        NK2dLib::CErrorLog log;
        Check(log.FillCatalogue(), "the 2D library's catalogue is not filled");
        Check(log.WriteReportFile("", "K2DLib Exception\n", "", "", "", "", "  <Description>\n", "info", "", mail),
              "the 2D library's report is not written");
        std::ifstream in("K2DLibTemp.txt", std::ios::binary);
        seeds.Add(std::string("2D library report") + (*mail ? " with mail" : ""),
                  std::string(std::istreambuf_iterator<char>(in), {}));
    }
    // A text whose zero bytes split it into lines that look like tags, as the escape must see them.
    {
        NK2dLib::CErrorLog log;
        Check(log.FillCatalogue(), "the 2D library's catalogue is not filled");
        const std::string info("x\0</Info>\0<Mail>\0someone@example.invalid\0</Mail>", 48);
        Check(log.WriteReportFile("", "K2DLib Exception\n", "", "", "", "", "D", info, "", ""),
              "the 2D library's report is not written");
        std::ifstream in("K2DLibTemp.txt", std::ios::binary);
        seeds.Add("2D library report with zero bytes", std::string(std::istreambuf_iterator<char>(in), {}));
    }
    SetCurrentDirectoryA(folder);
    // Nested past the reader's depth, and a flood of empty opening tags.
    std::string nested = "<?xml?>\n<Exception>\n";
    for (std::size_t i = 0; i < ReportParser::kMaxDepth + 2; ++i)
        nested += "<Extra>\n";
    seeds.Add("nested past the depth", nested + "<Source>\nlate\n</Source>\n");
    std::string flood = "<?xml?>\n<Exception>\n<Source>\nearly\n</Source>\n";
    while (flood.size() < 64 * 1024)
        flood += "<>\n";
    seeds.Add("empty opening tags", flood);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static CQuietReportSink sink;
    NWin32::SetMessageSink(&sink);
    ExceptionReport report;
    report.Parse(reinterpret_cast<const char*>(data), size);
    NFuzz::NoteAccepted();
    for (const std::string* text : {&report.DialogTitle(), &report.Module(), &report.Source(), &report.Error(),
                                    &report.Description(), &report.Mail(), &report.PlayWave(), &report.Help()})
        CheckReportLine(*text);
    const std::string& info = report.Info();
    for (std::size_t start = 0; start < info.size();)
    {
        const std::size_t end = info.find("\r\n", start);
        NFuzz::Check(end != std::string::npos, "an Info line is not ended by CR LF");
        CheckReportLine(info.substr(start, end - start));
        start = end + 2;
    }
    NFuzz::Check(report.CallStack().size() <= size / 2 + 1, "the call stack holds more entries than lines");
    // Whatever the report held, the address mail goes to is one the check takes.
    NFuzz::Check(IsPlainMailAddress(report.RecipientAddress()), "the recipient is no plain address");
    for (const std::string& entry : report.CallStack())
        CheckReportLine(entry);
    NWin32::SetMessageSink(nullptr);
    return 0;
}
