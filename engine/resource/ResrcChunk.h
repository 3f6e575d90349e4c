#pragma once

// The checked steps of the mesh and keyframe readers. They walk one reader over the whole mapped image, so a
// count or length that reaches past the image's end is refused (error 4) before anything there is read.

#include "Archiver.h"
#include "ByteReader.h"
#include "ResrcUtil.h"

#include <cstdint>
#include <string>

namespace NResrcChunk
{
// A four-character constant as the files compare it: the first character is the most significant byte.
constexpr std::uint32_t Tag(const char (&text)[5])
{
    return std::uint32_t(std::uint8_t(text[0])) << 24 | std::uint32_t(std::uint8_t(text[1])) << 16 |
           std::uint32_t(std::uint8_t(text[2])) << 8 | std::uint32_t(std::uint8_t(text[3]));
}

// Throws a CGenericException of the id with the source position and the reason.
[[noreturn]] void Refuse(unsigned id, const char* source, unsigned line, const std::string& reason);

// The next word, or error 4 when the image ends first.
std::uint32_t Word(CByteReader& cursor, const char* source, unsigned line);
// Reads the next word and refuses with the id (4 for a tag, 3 for a version) unless it is the constant.
void Expect(CByteReader& cursor, std::uint32_t wanted, unsigned id, const char* source, unsigned line,
            const char* what);
// Where the cursor stands, after checking that count bytes follow; the cursor moves past them.
const std::uint8_t* Take(CByteReader& cursor, std::uint64_t count, const char* source, unsigned line);
// Skips to the next multiple of 16 of the image offset.
void Pad(CByteReader& cursor, const char* source, unsigned line);
// Refuses unless count bytes follow the cursor; the cursor stays.
void Require(CByteReader& cursor, std::uint64_t count, const char* source, unsigned line);

// A little-endian word of the image; the image may hold it at any alignment.
std::uint32_t WordAt(const std::uint8_t* at);
std::uint16_t HalfAt(const std::uint8_t* at);

// A resource read in place from the archive's image of the name, made as T (mapped name, reader over the image);
// null when no image has that name. A refused image goes back to the archive.
template <class T> T* CreateMapped(ArcContainer* archive, const char* name)
{
    return NMappedResrc::Create(archive, name,
                                [](const char* mapped, const void* data, std::uint32_t size)
                                {
                                    CByteReader cursor(data, size);
                                    return new T(mapped, cursor);
                                });
}
} // namespace NResrcChunk
