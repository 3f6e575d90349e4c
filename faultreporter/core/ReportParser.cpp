/*
 * Turns the bytes of a crash report into calls on a chain of element handlers. Parse cuts the
 * input into lines and looks at the first word of each: an opening tag makes a child handler and
 * moves down to it, a closing tag ends the current one and moves back up, and any other line goes
 * to the current handler as text. The root lives on the stack and owns the chain, so an early
 * return frees whatever is still open.
 */
#include "ReportParser.h"

#include "ProfileText.h"
#include "TagHandler.h"

namespace
{
bool IsParserLineEnd(char c)
{
    return c == '\r' || c == '\n' || c == '\0';
}

bool IsParserBlank(char c)
{
    return c == ' ' || c == '\t';
}
} // namespace

std::string ReportParser::FirstWord(const std::string& line)
{
    std::size_t i = 0;
    while (i < line.size() && IsParserBlank(line[i]))
        ++i;
    std::string word;
    // The quotes stay part of the word, so a quoted word is never taken for a tag.
    if (i < line.size() && line[i] == '"')
    {
        word += line[i++];
        while (i < line.size() && word.size() < kMaxWord)
        {
            word += line[i];
            if (line[i++] == '"')
                break;
        }
        return word;
    }
    while (i < line.size() && !IsParserBlank(line[i]) && word.size() < kMaxWord)
        word += line[i++];
    return word;
}

void ReportParser::Parse(const char* data, std::size_t size)
{
    std::size_t at = 0;
    const auto skipLineEnds = [&]
    {
        while (at < size && IsParserLineEnd(data[at]))
            ++at;
    };
    const auto readLine = [&]
    {
        std::string line;
        while (at < size && data[at] != '\n' && data[at] != '\0')
        {
            // Characters beyond kMaxLine are dropped but still consumed, so the rest of a long
            // line is not taken for a new one.
            if (data[at] != '\r' && line.size() < kMaxLine)
                line += data[at];
            ++at;
        }
        // Swallows the following empty lines too, so handlers never see one.
        skipLineEnds();
        return line;
    };

    skipLineEnds();
    readLine(); // the XML declaration, whatever it holds

    BaseTagHandler root(m_report);
    TagHandler* current = &root;
    std::size_t depth = 0;
    while (at < size)
    {
        const std::string line = readLine();
        const std::string word = FirstWord(line);
        if (!word.empty() && word[0] == '<')
        {
            const std::size_t close = word.find('>');
            if (close == std::string::npos)
                continue; // a tag with attributes counts for nothing
            // The name without its slashes: "</Info>" and "<Info/>" both give "Info".
            std::string name;
            for (std::size_t i = 1; i < close; ++i)
                if (word[i] != '/')
                    name += word[i];
            if (word.size() > 1 && word[1] == '/')
            {
                if (!NWin32::ProfileNamesEqual(name, current->Name()) || current->Parent() == nullptr)
                    return;
                // End destroys the current handler, so its parent has to be fetched first.
                TagHandler* parent = current->Parent();
                current->End();
                current = parent;
                --depth;
            }
            else if (depth == kMaxDepth)
                return;
            else if (word[close - 1] == '/')
                current->CreateChild(name).End();
            else
            {
                current = &current->CreateChild(name);
                ++depth;
            }
            continue;
        }
        current->Text(line);
    }
}
