/*
 * Builds key data files from structures in memory and reads those structures from a line-based
 * text form. ParseDescription collects tracks and their keys into an SKeyFile, and Write lays that
 * out as bytes, with each track's flags deciding which parts of its keys are stored. The two do
 * not check each other: a key may carry parts that its track's flags leave out, and the counts
 * written may be set apart from the real ones. SampleKeyFile gives a ready structure for Write
 * without any text.
 */
#include "KeyWriter.h"

#include "ByteWriter.h"

#include <cerrno>
#include <cstdlib>
#include <sstream>

namespace NKeyWriter
{
// Each character is shifted in from the right, so "RotX" becomes 0x526F7458. A shorter text is
// filled with zero bytes at the low end ("AB" gives 0x41420000), and characters past the fourth
// are ignored. The cast to an unsigned byte keeps a character above 127 from spreading its sign
// over the others.
std::uint32_t Code(const std::string& text)
{
    std::uint32_t code = 0;
    for (std::size_t i = 0; i < 4; ++i)
        code = code << 8 | (i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0u);
    return code;
}

// Adds up the same parts that Write puts out, so the two must change together. Flags 0x111 give 8
// + 4 + 4 = 16 bytes, and 0x333 gives the full 36.
unsigned KeySize(std::uint32_t flags)
{
    return (flags & KEY_TIME_VALUE ? 8 : 0) + (flags & KEY_UNUSED ? 4 : 0) + (flags & KEY_IN_TYPE ? 4 : 0) +
           (flags & KEY_IN_TANGENT ? 8 : 0) + (flags & KEY_OUT_TYPE ? 4 : 0) + (flags & KEY_OUT_TANGENT ? 8 : 0);
}

// The order of the calls is the file format. The sample file, for example, takes 12 bytes for head
// and count, three records of 28, then 24 bytes of keys for the first track and 108 for the last:
// 228 in all.
Bytes Write(const SKeyFile& file)
{
    CByteWriter out;
    out.Bytes(file.head.data(), file.head.size());
    out.U32(file.trackCount.value_or(static_cast<std::uint32_t>(file.tracks.size())));
    for (const STrack& track : file.tracks)
    {
        out.U32(track.head);
        out.U32(track.code);
        out.U32(track.flags);
        out.U32(track.preInfinity);
        out.U32(track.postInfinity);
        out.U16(track.stepped);
        out.U16(track.defaultType);
        // Only the number changes when a count is set by hand; the loop below still writes the
        // keys that are there, so the file can claim more or fewer than it holds.
        out.U32(track.keyCount.value_or(static_cast<std::uint32_t>(track.keys.size())));
        for (const SKey& key : track.keys)
        {
            if (track.flags & KEY_TIME_VALUE)
                out.F32(key.time), out.F32(key.value);
            if (track.flags & KEY_UNUSED)
                out.U32(key.unused);
            if (track.flags & KEY_IN_TYPE)
                out.U32(key.inType);
            if (track.flags & KEY_IN_TANGENT)
                out.F32(key.inX), out.F32(key.inY);
            if (track.flags & KEY_OUT_TYPE)
                out.U32(key.outType);
            if (track.flags & KEY_OUT_TANGENT)
                out.F32(key.outX), out.F32(key.outY);
        }
    }
    return out.Take();
}

SKeyFile SampleKeyFile()
{
    SKeyFile file;
    STrack rotation;
    rotation.head = 1;
    rotation.code = Code("RotX");
    rotation.flags = KEY_TIME_VALUE | KEY_IN_TYPE;
    // The fourth value of each key is its in-tangent type; the parts not given keep the defaults
    // of SKey.
    rotation.keys = {{0, 0, 0, 2}, {1, 1.5f, 0, 2}};
    STrack visibility;
    visibility.head = 2;
    visibility.code = Code("Visi");
    visibility.flags = KEY_UNUSED;
    STrack translation;
    translation.head = 3;
    translation.code = Code("TnlY");
    translation.flags = KEY_TIME_VALUE | KEY_UNUSED | KEY_IN_TYPE | KEY_IN_TANGENT | KEY_OUT_TYPE | KEY_OUT_TANGENT;
    translation.preInfinity = 1;
    translation.postInfinity = 3;
    translation.defaultType = 9;
    translation.keys = {
        {0, 1, 0, 1, 1, 0, 1, 1, 0}, {0.5f, 2, 0, 4, 0, 0, 4, 0, 0}, {2, -1, 7, 3, 0, 0, 5, 0.25f, -0.5f}};
    file.tracks = {rotation, visibility, translation};
    return file;
}

namespace
{
// The whole word must be a number: "1.5x" stops before the 'x' and fails. errno is cleared first
// because strtod sets it on a range error but does not reset it on success.
bool KeyWriterNumber(const std::string& word, double& value)
{
    if (word.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtod(word.c_str(), &end);
    return errno == 0 && *end == '\0';
}

// A leading minus is refused by hand, since strtoull would take "-1" and wrap it to a huge value.
// Base 0 lets flags be written as 0x111. The value is left alone on failure.
bool KeyWriterUnsigned(const std::string& word, std::uint32_t limit, std::uint32_t& value)
{
    if (word.empty() || word[0] == '-')
        return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long long read = std::strtoull(word.c_str(), &end, 0);
    if (errno != 0 || *end != '\0' || read > limit)
        return false;
    value = static_cast<std::uint32_t>(read);
    return true;
}
} // namespace

// Works on a copy and hands it over only when the last line has been read, so a refused text
// leaves the caller's file untouched. The error is written only on failure.
bool ParseDescription(const std::string& text, SKeyFile& file, std::string& error)
{
    SKeyFile read;
    std::istringstream lines(text);
    std::string line;
    for (unsigned number = 1; std::getline(lines, line); ++number)
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::istringstream words(line);
        std::vector<std::string> word;
        for (std::string w; words >> w;)
            word.push_back(w);
        // A comment must start its line; a '#' after other words counts as a word and upsets the
        // word counts below.
        if (word.empty() || word[0][0] == '#')
            continue;
        // Returns false so that a failing check can report and leave in one statement.
        const auto fail = [&](const std::string& why)
        {
            error = "line " + std::to_string(number) + ": " + why;
            return false;
        };
        if (word[0] == "track")
        {
            // The statement's name and its seven values. The head word comes last here although it
            // opens the record in the file.
            if (word.size() != 8)
                return fail("a track is: track CODE FLAGS PRE POST STEPPED DEFAULT HEAD");
            STrack track;
            if (word[1].size() != 4)
                return fail("a channel code is four characters");
            track.code = Code(word[1]);
            std::uint32_t stepped = 0, defaultType = 0;
            // The stepped flag and the default type go through 32-bit variables with a limit of
            // 0xFFFF, so 70000 is refused instead of being cut to 16 bits by the casts below.
            if (!KeyWriterUnsigned(word[2], 0xFFFFFFFFu, track.flags) ||
                !KeyWriterUnsigned(word[3], 0xFFFFFFFFu, track.preInfinity) ||
                !KeyWriterUnsigned(word[4], 0xFFFFFFFFu, track.postInfinity) ||
                !KeyWriterUnsigned(word[5], 0xFFFF, stepped) || !KeyWriterUnsigned(word[6], 0xFFFF, defaultType) ||
                !KeyWriterUnsigned(word[7], 0xFFFFFFFFu, track.head))
                return fail("the flags, modes, stepped flag, default type and head are unsigned numbers");
            track.stepped = static_cast<std::uint16_t>(stepped);
            track.defaultType = static_cast<std::uint16_t>(defaultType);
            read.tracks.push_back(track);
        }
        else if (word[0] == "key")
        {
            if (read.tracks.empty())
                return fail("a key belongs to a track");
            // A key has either time and value alone or all eight values; nothing in between is
            // accepted, so a value cannot land in the wrong field.
            if (word.size() != 3 && word.size() != 9)
                return fail("a key is: key TIME VALUE [INTYPE INX INY OUTTYPE OUTX OUTY]");
            SKey key;
            double n[6] = {};
            if (!KeyWriterNumber(word[1], n[0]) || !KeyWriterNumber(word[2], n[1]))
                return fail("a key's time and value are numbers");
            key.time = static_cast<float>(n[0]);
            key.value = static_cast<float>(n[1]);
            if (word.size() == 9)
            {
                if (!KeyWriterUnsigned(word[3], 0xFFFFFFFFu, key.inType) ||
                    !KeyWriterUnsigned(word[6], 0xFFFFFFFFu, key.outType) || !KeyWriterNumber(word[4], n[2]) ||
                    !KeyWriterNumber(word[5], n[3]) || !KeyWriterNumber(word[7], n[4]) ||
                    !KeyWriterNumber(word[8], n[5]))
                    return fail("tangent types are unsigned numbers and tangents numbers");
                key.inX = static_cast<float>(n[2]), key.inY = static_cast<float>(n[3]);
                key.outX = static_cast<float>(n[4]), key.outY = static_cast<float>(n[5]);
            }
            read.tracks.back().keys.push_back(key);
        }
        else
            return fail("unknown line \"" + word[0] + "\"");
    }
    file = read;
    return true;
}

const char* Usage()
{
    return "A description is a list of lines; empty lines and lines starting with # are skipped.\n"
           "  track CODE FLAGS PRE POST STEPPED DEFAULT HEAD\n"
           "      starts a track: CODE four characters (RotX, TnlY, SclZ, ShrX, Visi, ...), FLAGS the key layout\n"
           "      (0x1 time and value, 0x2 an unused word, 0x10 in-tangent type, 0x20 in-tangent x y, 0x100\n"
           "      out-tangent type, 0x200 out-tangent x y), PRE and POST the infinity modes (0 constant, 1 linear,\n"
           "      3 repeat, 4 repeat with offset, 5 ping-pong), STEPPED 0 or 1, DEFAULT the tangent type that\n"
           "      type 4 stands for, HEAD the word the record starts with (not read)\n"
           "  key TIME VALUE [INTYPE INX INY OUTTYPE OUTX OUTY]\n"
           "      appends a key to the last track, time in seconds; the parts its track's flags leave out are not\n"
           "      written; tangent types default to 4, tangents to 0\n"
           "Example:\n"
           "  track RotZ 0x111 0 0 0 2 0\n"
           "  key 0 0\n"
           "  key 1 1.5708\n";
}
} // namespace NKeyWriter
