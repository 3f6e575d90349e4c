/*
 * Gives each chunk-file exception a fixed literal text, so that asking for it allocates nothing
 * and cannot throw.
 */
#include "VersionedFileException.h"

const char* CVersionedFileException::what() const noexcept
{
    return "chunk file error";
}

const char* CExceptionEof::what() const noexcept
{
    return "chunk file: unexpected end of data";
}

const char* CExceptionFileNotOpen::what() const noexcept
{
    return "chunk file: no file open for this direction";
}
