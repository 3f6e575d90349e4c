/*
 * Builds a ".screen" file in memory from a tree of drawables, or from the line-based text form of
 * such a tree. The parser collects the whole tree and the version first and only then hands both
 * to the writers, which go depth first: header, class record, common record, then the drawable's
 * own bytes or its children. The version picks the layout of both records, so one value is passed
 * down the whole tree. The pieces are joined as byte vectors and no state outlives a call.
 */
#include "ScreenWriter.h"

#include "ByteWriter.h"
#include "K2dFileWriter.h"

#include <algorithm>
#include <cstring>
#include <sstream>
#include <stdexcept>

namespace
{
// Writes exactly size bytes: at most size - 1 of the text, then zeros, so at least one zero ends
// the name. A 100-letter name in a 64-byte field keeps 63 letters. The size must be at least 1, or
// size - 1 wraps.
void Field(CByteWriter& out, const std::string& text, std::size_t size)
{
    const std::size_t n = std::min(text.size(), size - 1);
    out.Bytes(text.data(), n);
    out.Zeros(size - n);
}

void Append(std::vector<std::uint8_t>& to, const std::vector<std::uint8_t>& bytes)
{
    to.insert(to.end(), bytes.begin(), bytes.end());
}
} // namespace

std::vector<std::uint8_t> WriteScreenHeader(std::uint32_t version)
{
    const std::string bytes = CK2dFileWriter(version).Bytes();
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

std::vector<std::uint8_t> WriteClassRecord(const SScreenDrawable& drawable, std::uint32_t version)
{
    CByteWriter out;
    out.Bytes("SH_DWFAB", 8);
    // Both sizes count the tag and the size word: 8 + 4 + 4 + 64 + 264 + 72 = 416, and 8 + 4 + 4 +
    // 268 = 284. A changed field width must change its total too.
    if (version >= 11)
    {
        out.U32(416);
        out.U32(0);
        Field(out, drawable.className, 64);
        Field(out, drawable.windowName, 264);
        Field(out, drawable.replacementClass, 72);
    }
    else
    {
        out.U32(284);
        out.U32(drawable.classId);
        Field(out, drawable.windowName, 268);
    }
    return out.Data();
}

std::vector<std::uint8_t> WriteDrawableRecord(const SScreenDrawable& drawable, std::uint32_t version)
{
    CByteWriter out;
    const char tag[8] = {'S', 'H', '_', 'D', 'W', 'B', 0, 0};
    out.Bytes(tag, 8);
    // The size covers the fixed part only: 8 + 4 + 6 x 4 + 3 x 4 = 48, with 256 more from version
    // 13. The sounds follow it, each with its own size of 4 + 4 + 256 + 8 = 272.
    out.U32(version >= 13 ? 304 : 48);
    out.I32(drawable.x);
    out.I32(drawable.y);
    out.I32(drawable.width);
    out.I32(drawable.height);
    out.U32(drawable.flags);
    out.U32(drawable.tooltipId);
    if (version >= 13)
        out.Zeros(256);
    out.U32(static_cast<std::uint32_t>(drawable.sounds.size()));
    out.I32(drawable.renderMode);
    out.U32(0);
    for (const auto& [type, name] : drawable.sounds)
    {
        out.U32(272);
        out.I32(type);
        Field(out, name, 256);
        out.Zeros(8);
    }
    return out.Data();
}

std::vector<std::uint8_t> WriteDrawable(const SScreenDrawable& drawable, std::uint32_t version)
{
    std::vector<std::uint8_t> bytes = WriteClassRecord(drawable, version);
    Append(bytes, WriteDrawableRecord(drawable, version));
    // The flag alone decides what follows: a screen's ownData and another drawable's children are
    // not written.
    if (drawable.isScreen)
    {
        CByteWriter screen;
        screen.Bytes("SH_SCRN", 8);
        screen.U32(568);
        screen.Zeros(556);
        // The child count stands after the 568 bytes of the screen record (8 + 4 + 556), so it is
        // not part of that size.
        screen.U32(static_cast<std::uint32_t>(drawable.children.size()));
        Append(bytes, screen.Data());
        for (const SScreenDrawable& child : drawable.children)
            Append(bytes, WriteDrawable(child, version));
    }
    else
        Append(bytes, drawable.ownData);
    return bytes;
}

std::vector<std::uint8_t> WriteScreenFile(const SScreenDrawable& top, std::uint32_t version)
{
    std::vector<std::uint8_t> bytes = WriteScreenHeader(version);
    Append(bytes, WriteDrawable(top, version));
    return bytes;
}

std::vector<std::uint8_t> WriteScreenFromText(const std::string& text)
{
    std::istringstream lines(text);
    std::string line;
    std::uint32_t version = 13;
    std::vector<SScreenDrawable> roots;
    // Holds the screens whose braces are open, as pointers into the tree. They stay valid because
    // new drawables go only into the innermost open screen's children, so no vector that holds an
    // open screen grows meanwhile.
    std::vector<SScreenDrawable*> open;
    SScreenDrawable* last = nullptr;
    bool expectBrace = false;
    int number = 0;
    const auto fail = [&number](const std::string& why)
    { throw std::runtime_error("line " + std::to_string(number) + ": " + why); };
    while (std::getline(lines, line))
    {
        ++number;
        std::istringstream words(line);
        std::string word;
        // Blank lines and lines whose first word starts with '#' are skipped but counted. A
        // carriage return counts as white space, so CRLF text reads the same.
        if (!(words >> word) || word[0] == '#')
            continue;
        if (word == "version")
        {
            // The version is used only after the last line, so it may stand anywhere, and a later
            // one replaces an earlier one.
            if (!(words >> version) || version < 1 || version > ScreenFormatNewest)
                fail("a version needs a number from 1 to " + std::to_string(ScreenFormatNewest) +
                     ", the screen formats this writer knows");
        }
        else if (word == "{")
        {
            if (!expectBrace)
                fail("'{' follows only a screen");
            open.push_back(last);
            expectBrace = false;
        }
        else if (word == "}")
        {
            if (open.empty())
                fail("'}' without '{'");
            // The closed screen becomes the last drawable again, so a sound after '}' goes to that
            // screen and not to its last child.
            last = open.back();
            open.pop_back();
        }
        else if (word == "sound")
        {
            std::int32_t type = 0;
            std::string name;
            if (!last || !(words >> type >> name))
                fail("a sound needs a drawable above it, a message type and a name");
            last->sounds.emplace_back(type, name);
        }
        else if (word == "screen" || word == "drawable")
        {
            SScreenDrawable drawable;
            drawable.isScreen = word == "screen";
            if (drawable.isScreen)
            {
                // Set before the keys are read, so "class" and "id" on the line can still replace
                // them.
                drawable.className = "CScreen";
                drawable.classId = 0;
            }
            if (!(words >> drawable.windowName >> drawable.x >> drawable.y >> drawable.width >> drawable.height))
                fail("a drawable needs a name, x, y, width and height");
            std::string key;
            while (words >> key)
            {
                std::string value;
                if (!(words >> value))
                    fail("'" + key + "' needs a value");
                try
                {
                    // Base 0 takes decimal, 0x hexadecimal and leading-zero octal. The tooltip
                    // goes through a signed 64-bit number, so -1 and 0xFFFFFFFF both give
                    // 0xFFFFFFFF. Data of odd length falls through to the error; "0102" gives the
                    // bytes 1 and 2.
                    if (key == "flags")
                        drawable.flags = static_cast<std::uint32_t>(std::stoul(value, nullptr, 0));
                    else if (key == "tooltip")
                        drawable.tooltipId = static_cast<std::uint32_t>(std::stoll(value, nullptr, 0));
                    else if (key == "mode")
                        drawable.renderMode = std::stoi(value, nullptr, 0);
                    else if (key == "class")
                        drawable.className = value;
                    else if (key == "replace")
                        drawable.replacementClass = value;
                    else if (key == "id")
                        drawable.classId = static_cast<std::uint32_t>(std::stoul(value, nullptr, 0));
                    else if (key == "data" && value.size() % 2 == 0)
                        for (std::size_t i = 0; i < value.size(); i += 2)
                            drawable.ownData.push_back(
                                static_cast<std::uint8_t>(std::stoul(value.substr(i, 2), nullptr, 16)));
                    else
                        fail("unknown or malformed '" + key + "'");
                }
                catch (const std::logic_error&)
                {
                    // Only the number parsers' exceptions land here, as both are logic errors. The
                    // runtime_error that fail throws inside the try passes by with its own text.
                    fail("'" + value + "' is not a value for '" + key + "'");
                }
            }
            std::vector<SScreenDrawable>& siblings = open.empty() ? roots : open.back()->children;
            siblings.push_back(drawable);
            // Taken after push_back, since growth may move the siblings and leave an older pointer
            // dangling.
            last = &siblings.back();
            expectBrace = drawable.isScreen;
        }
        else
            fail("unknown word '" + word + "'");
    }
    if (!open.empty())
        fail("a '{' is not closed");
    // Thrown without a line number, as an empty text has no line to name.
    if (roots.empty())
        throw std::runtime_error("the description holds no screen or drawable");
    if (roots.size() != 1)
        fail("a screen file holds exactly one top drawable");
    return WriteScreenFile(roots.front(), version);
}
