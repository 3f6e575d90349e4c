#pragma once

#include "ByteReader.h"
#include "ExeptInfo.h"

#include <cstddef>
#include <utility>

// A save record that ends early must not be half-trusted: the reader's overrun becomes the loader's exception,
// so the save-game load can reset the world and report the failure.
template <class Read> void ReadRecordOrThrow(const char* sourceFile, const char* section, Read&& read)
{
    try
    {
        std::forward<Read>(read)();
    }
    catch (const CByteReaderOverrun&)
    {
        throw CExeptInfo(sourceFile, section);
    }
}

// Refuses a count read from a save that is larger than what the table holding it can take.
inline void CheckSavedCount(std::size_t count, std::size_t capacity, const char* sourceFile, const char* section)
{
    if (count > capacity)
        throw CExeptInfo(sourceFile, section);
}
