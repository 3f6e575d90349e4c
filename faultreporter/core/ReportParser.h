#pragma once

#include <cstddef>
#include <string>

class ExceptionReport;

// Reads a crash report line by line and drives the element handlers, which store what they read in the
// report. Every tag stands on a line of its own; any other line is text of the innermost open element.
class ReportParser
{
public:
    static constexpr std::size_t kMaxLine = 1023;
    static constexpr std::size_t kMaxWord = 255;
    // The deepest element opened below the root: a report nests three levels (Exception, an element, perhaps
    // an element of its own); an opening tag deeper than this stops the reading, as a mismatched closing tag
    // does, and what was stored stays.
    static constexpr std::size_t kMaxDepth = 32;

    explicit ReportParser(ExceptionReport& report) : m_report(report) {}
    void Parse(const char* data, std::size_t size);

    // The first word of a line: leading blanks skipped; a word in double quotes (kept with its quotes) runs to
    // the closing quote, any other to the first blank; at most kMaxWord characters.
    static std::string FirstWord(const std::string& line);

private:
    ExceptionReport& m_report;
};
