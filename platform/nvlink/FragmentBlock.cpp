/*
 * Turns a text block into named fragments in one pass, line by line. Each line is checked for its
 * characters, stripped of its comment and outer blanks, and split so that its first word tells
 * whether it opens a fragment, closes one or is instruction text for the open one. Results gather
 * in a local list that is handed over only when the whole block has passed, so the first bad line
 * ends the parse with nothing delivered.
 */
#include "FragmentBlock.h"

#include <algorithm>
#include <string_view>

namespace
{
bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view Trimmed(std::string_view line)
{
    while (!line.empty() && IsBlank(line.front()))
        line.remove_prefix(1);
    while (!line.empty() && IsBlank(line.back()))
        line.remove_suffix(1);
    return line;
}

// The line without its comment, which runs from ';' or "//" to the end, as in the assembler's text.
std::string_view WithoutComment(std::string_view line)
{
    // find gives npos, the largest value, for a mark that is absent, so min picks the earlier mark
    // and is npos only when neither occurs: "mov r0, v0 // a ; b" is cut at the "//".
    const std::size_t cut = std::min(line.find(';'), line.find("//"));
    return Trimmed(cut == std::string_view::npos ? line : line.substr(0, cut));
}

bool IsNameCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// "word rest": the first word and the trimmed rest.
void SplitWord(std::string_view line, std::string_view& word, std::string_view& rest)
{
    std::size_t end = 0;
    while (end < line.size() && !IsBlank(line[end]))
        ++end;
    word = line.substr(0, end);
    rest = Trimmed(line.substr(end));
}
} // namespace

namespace NFragmentBlock
{
bool Parse(const void* block, std::size_t length, std::vector<SShaderFragment>& fragments, std::string& why)
{
    if (!block || length == 0)
    {
        why = "empty block";
        return false;
    }
    const std::string_view text(static_cast<const char*>(block), length);
    std::vector<SShaderFragment> read;
    bool open = false;
    int lineNumber = 0;
    auto fail = [&](const std::string& what)
    {
        why = "line " + std::to_string(lineNumber) + ": " + what;
        return false;
    };
    std::size_t at = 0;
    while (at < text.size())
    {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(at, end - at);
        // For a last line without '\n', end is the text size, so at lands one past it and the loop
        // stops.
        at = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // Runs before comments are cut, so they must be printable ASCII too; a zero byte counted
        // in `length` is refused as well.
        for (char c : line)
            if (c != '\t' && (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E))
                return fail("a character outside printable ASCII");
        const std::string_view content = WithoutComment(line);
        if (content.empty())
            continue;
        std::string_view word, rest;
        SplitWord(content, word, rest);
        if (word == "fragment")
        {
            if (open)
                return fail("fragment \"" + read.back().name + "\" has no end");
            // A blank is no name character, so "fragment a b" fails here.
            if (rest.empty() || rest.size() > kMaxNameLength || !std::all_of(rest.begin(), rest.end(), IsNameCharacter))
                return fail("a fragment name is 1 to 64 letters, digits or '_'");
            const std::string name(rest);
            if (std::any_of(read.begin(), read.end(), [&](const SShaderFragment& f) { return f.name == name; }))
                return fail("fragment \"" + name + "\" comes twice");
            read.push_back({name, {}});
            open = true;
        }
        else if (word == "end" && rest.empty())
        {
            if (!open)
                return fail("end outside a fragment");
            open = false;
        }
        else if (!open)
        {
            return fail("an instruction outside a fragment");
        }
        else if (word.substr(0, 3) == "vs." || word.substr(0, 3) == "VS.")
        {
            return fail("the linker writes the version itself");
        }
        else
        {
            // The '\n' keeps instructions apart once the texts of several fragments are joined.
            read.back().text.append(content).push_back('\n');
        }
    }
    if (open)
        return fail("fragment \"" + read.back().name + "\" has no end");
    if (read.empty())
    {
        why = "no fragment in the block";
        return false;
    }
    fragments = std::move(read);
    return true;
}
} // namespace NFragmentBlock
