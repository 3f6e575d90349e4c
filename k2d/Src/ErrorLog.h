#pragma once

#include "Win32Types.h"

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

namespace NK2dLib
{
// The library's error log: the catalogue of message formats (an id is a position) and the lists from which
// the four ".2DL" logs are written when it is destroyed, in the folder that was current at start-up. Fatal
// entries make it write the crash report "K2DLibTemp.txt" and start the crash reporter on it.
class CErrorLog
{
public:
    static constexpr char kReportName[] = "K2DLibTemp.txt";

    CErrorLog() = default;
    // The shutdown sequence: the logs, and the crash report when there are fatal entries.
    virtual ~CErrorLog();

    CErrorLog(const CErrorLog&) = delete;
    CErrorLog& operator=(const CErrorLog&) = delete;

    // Appends the formats and notes the current directory as the start-up folder.
    bool FillCatalogue();
    // The format of an id, or null past the catalogue's end.
    const char* GetFormat(std::size_t id) const;
    std::size_t GetCatalogueSize() const { return m_catalogue.size(); }
    const char* GetStartupFolder() const { return m_startupFolder; }

    // The XML report as the crash reporter reads it; an empty text stands out as nothing or as its default.
    // False when it could not be written whole; an earlier report then stays as it was.
    bool WriteReportFile(const std::string& header, const std::string& dialogTitle, const std::string& module,
                         const std::string& help, const std::string& source, const std::string& error,
                         const std::string& description, const std::string& info, const std::string& callStack,
                         const std::string& mail);

protected:
    // The library's reports go to DebugPrint, which keeps nothing, so these stay empty in the library itself.
    std::list<std::string> m_firstScratch;
    std::list<std::unique_ptr<std::string>> m_fatal;
    std::list<std::string> m_secondScratch;
    std::list<std::string> m_warnings;
    std::list<std::string> m_errors;
    std::list<std::string> m_notifications;

private:
    void WriteWarningLog();
    void WriteCrashReport();
    void WriteNotifyLog();
    void WriteFullLog();
    // Enters the start-up folder (it stays current) and writes the file there, whole or not at all; a write
    // that fails goes to DebugPrint and gives false.
    bool WriteLog(const char* name, const std::string& text);

    std::vector<std::string> m_catalogue;
    char m_startupFolder[MAX_PATH] = {};
    std::uint8_t m_shuttingDown = 0;
};

// Fills the error log's catalogue (the library-wide one); false without an error log.
bool FillErrorCatalogue();

// The library's diagnostic call: a source file, a line and a message (a text, or a catalogue id with its
// values). It keeps nothing.
void DebugPrint(CErrorLog* log, const char* file, int line, const char* format, ...);
void DebugPrint(CErrorLog* log, const char* file, int line, unsigned id, ...);
} // namespace NK2dLib
