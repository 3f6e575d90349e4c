/*
 * Maps a whole file into memory, read-only or writable. Both public open calls go through Open,
 * which sets the descriptor, view and length only after every step has succeeded, so a non-null
 * view marks an open file. Close resets these three and leaves the name alone.
 */
#include "MappedFile.h"

#include "Paths.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

CMappedFile::CMappedFile(const char* name, bool open)
{
    if (name)
    {
        // strdup allocates with malloc, so the name is released with free and not delete.
        m_name = strdup(name);
        if (open)
            OpenRead();
    }
}

CMappedFile::~CMappedFile()
{
    Close();
    std::free(m_name);
}

void CMappedFile::SetName(const char* name)
{
    Close();
    std::free(m_name);
    m_name = name ? strdup(name) : nullptr;
}

bool CMappedFile::OpenRead()
{
    return Open(false, 0);
}

bool CMappedFile::CreateReadWrite(unsigned size)
{
    return Open(true, size);
}

bool CMappedFile::Open(bool write, unsigned size)
{
    // A second open while a view exists would overwrite the only record of the first mapping and
    // its descriptor.
    if (!m_name || m_view)
        return false;
    const std::string path = NWin32::ResolvePath(m_name).string();
    const int file = write ? ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)
                           : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return false;
    std::size_t length = size;
    if (write)
    {
        // The file has just been created or cut to nothing; it needs its full length before
        // mapping, as touching pages beyond a file's end raises a signal.
        if (::ftruncate(file, static_cast<off_t>(size)) != 0)
        {
            ::close(file);
            return false;
        }
    }
    else
    {
        struct stat info;
        if (::fstat(file, &info) != 0)
        {
            ::close(file);
            return false;
        }
        length = static_cast<std::size_t>(info.st_size);
    }
    // An empty mapping cannot be made, as on the system the engine was written for.
    if (length == 0)
    {
        ::close(file);
        return false;
    }
    // A shared mapping carries writes through to the file; a private one would keep them in
    // memory.
    void* view = ::mmap(nullptr, length, write ? PROT_READ | PROT_WRITE : PROT_READ, MAP_SHARED, file, 0);
    if (view == MAP_FAILED)
    {
        ::close(file);
        return false;
    }
    m_file = file;
    m_view = view;
    m_mappedSize = length;
    // The name is given up only on success, so a failed open can be tried again without SetName.
    std::free(m_name);
    m_name = nullptr;
    return true;
}

void CMappedFile::Close()
{
    if (!m_view)
        return;
    ::munmap(m_view, m_mappedSize);
    ::close(m_file);
    m_view = nullptr;
    m_file = -1;
    m_mappedSize = 0;
}
