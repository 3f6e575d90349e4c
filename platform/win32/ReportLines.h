#pragma once

#include <string>
#include <string_view>

// The crash report keeps every tag on a line of its own and takes any other line as text, so a text line
// that looks like a tag ("<Object> not found") would open or close an element. The two writers put one '\'
// before every content line whose first non-blank character is '<' or '\', and the reader takes that one
// '\' away again; reports without such lines stay as they always were. The reader ends a line at every line
// feed and at every zero byte, so both split the lines the writers escape.
namespace NWin32
{
// Blanks before a line's first word. The reader drops a CR wherever it stands, so it counts as a blank too.
inline bool IsReportLineBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

inline bool EndsReportLine(char c)
{
    return c == '\n' || c == '\0';
}

// One line, without a line feed or zero byte of its own.
inline std::string EscapeReportLine(std::string_view line)
{
    std::size_t first = 0;
    while (first < line.size() && IsReportLineBlank(line[first]))
        ++first;
    std::string escaped(line);
    if (first < line.size() && (line[first] == '<' || line[first] == '\\'))
        escaped.insert(first, 1, '\\');
    return escaped;
}

// Every line of a text as the reader will see it, its own line feeds and zero bytes kept.
inline std::string EscapeReportText(std::string_view text)
{
    std::string escaped;
    escaped.reserve(text.size());
    std::size_t start = 0;
    while (true)
    {
        std::size_t end = start;
        while (end < text.size() && !EndsReportLine(text[end]))
            ++end;
        escaped += EscapeReportLine(text.substr(start, end - start));
        if (end == text.size())
            return escaped;
        escaped += text[end];
        start = end + 1;
    }
}

// A text line as the reader stored it (no CR, no zero byte).
inline std::string UnescapeReportLine(std::string_view line)
{
    std::size_t first = 0;
    while (first < line.size() && (line[first] == ' ' || line[first] == '\t'))
        ++first;
    std::string plain(line);
    if (first + 1 < line.size() && line[first] == '\\' && (line[first + 1] == '<' || line[first + 1] == '\\'))
        plain.erase(first, 1);
    return plain;
}
} // namespace NWin32
