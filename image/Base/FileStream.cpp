/*
 * Wraps one C file handle and turns every failed operation into a thrown code 1. Open comes before
 * Length, Read and Write, which fail on a closed stream. After writing, Close must be called to
 * learn of a late failure, since the destructor ignores it.
 */
#include "image/Base/FileStream.h"

#include "ImageException.h"
#include "Paths.h"

#include <sys/stat.h>

namespace
{
[[noreturn]] void FileError()
{
    NVyr::ThrowImageError(NVyr::kErrorFileAccess);
}
} // namespace

CFileStream::~CFileStream()
{
    if (m_file != nullptr)
        std::fclose(m_file);
}

void CFileStream::Open(const char* name, bool forWriting)
{
    // The old file is closed before the name is checked, so a failed Open leaves the stream
    // closed.
    if (m_file != nullptr)
    {
        std::fclose(m_file);
        m_file = nullptr;
    }
    if (name == nullptr)
        FileError();
    m_file = NWin32::OpenFile(name, forWriting ? "wb" : "rb");
    if (m_file == nullptr)
        FileError();
}

std::uint32_t CFileStream::Length() const
{
    struct stat info;
    if (m_file == nullptr || ::fstat(::fileno(m_file), &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_size > std::int64_t(UINT32_MAX))
        FileError();
    return static_cast<std::uint32_t>(info.st_size);
}

std::uint32_t CFileStream::Read(void* buffer, std::int64_t n)
{
    if (m_file == nullptr || n < 0 || n > std::int64_t(UINT32_MAX))
        FileError();
    const std::size_t got = std::fread(buffer, 1, static_cast<std::size_t>(n), m_file);
    // A short read has already moved the file position, and it is not put back.
    if (got != static_cast<std::size_t>(n))
        FileError();
    return static_cast<std::uint32_t>(got);
}

void CFileStream::Write(const void* buffer, std::int64_t n)
{
    if (m_file == nullptr || n < 0)
        FileError();
    if (std::fwrite(buffer, 1, static_cast<std::size_t>(n), m_file) != static_cast<std::size_t>(n))
        FileError();
}

void CFileStream::Close()
{
    if (m_file == nullptr)
        return;
    const int result = std::fclose(m_file);
    // Cleared before the error is thrown, so the destructor does not close the handle again.
    m_file = nullptr;
    if (result != 0)
        FileError();
}
