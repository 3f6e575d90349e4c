/*
 * Reads words, tags, blocks and padding from an image through one CByteReader and throws rather
 * than run past the end. Word, Expect, Take and Pad all go through Require before the cursor
 * moves, so a read that does not fit leaves it where it was. WordAt and HalfAt check nothing:
 * their bytes must already have been bounded.
 */
#include "ResrcChunk.h"

#include "ErrorId.h"
#include "GenericException.h"
#include "ResrcUtil.h"

#include <cstring>

namespace NResrcChunk
{
void Refuse(unsigned id, const char* source, unsigned line, const std::string& reason)
{
    auto* error = new CGenericException(id, source, line);
    error->InfoStream() << reason << '\n';
    throw error;
}

void Require(CByteReader& cursor, std::uint64_t count, const char* source, unsigned line)
{
    // Comparing with what is left, rather than adding to the offset, keeps a huge 64-bit count
    // from wrapping.
    if (count > cursor.Remaining())
        Refuse(NGantrova::INVALID_FILE, source, line,
               "Offset " + std::to_string(cursor.Offset()) + ": " + std::to_string(count) + " bytes wanted, " +
                   std::to_string(cursor.Remaining()) + " left");
}

std::uint32_t Word(CByteReader& cursor, const char* source, unsigned line)
{
    Require(cursor, 4, source, line);
    return cursor.U32();
}

void Expect(CByteReader& cursor, std::uint32_t wanted, unsigned id, const char* source, unsigned line, const char* what)
{
    // Taken before Word moves the cursor, so the message names where the value begins.
    const std::size_t offset = cursor.Offset();
    if (Word(cursor, source, line) != wanted)
        Refuse(id, source, line, std::string("Offset ") + std::to_string(offset) + ": not " + what);
}

const std::uint8_t* Take(CByteReader& cursor, std::uint64_t count, const char* source, unsigned line)
{
    Require(cursor, count, source, line);
    const std::uint8_t* at = cursor.Current();
    cursor.Skip(static_cast<std::size_t>(count));
    return at;
}

void Pad(CByteReader& cursor, const char* source, unsigned line)
{
    Take(cursor, PadTo16(static_cast<unsigned>(cursor.Offset() % 16)), source, line);
}

std::uint32_t WordAt(const std::uint8_t* at)
{
    // The bytes 44 33 22 11 give 0x11223344 on any host.
    return std::uint32_t(at[0]) | std::uint32_t(at[1]) << 8 | std::uint32_t(at[2]) << 16 | std::uint32_t(at[3]) << 24;
}

std::uint16_t HalfAt(const std::uint8_t* at)
{
    return static_cast<std::uint16_t>(at[0] | at[1] << 8);
}
} // namespace NResrcChunk
