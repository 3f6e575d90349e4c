/*
 * Holds a single archive handle: opening releases the previous one first, and length and reads
 * give 0 while it is null.
 */
#include "ArchiveFile.h"

#include "Application.h"
#include "Archiver.h"
#include "LibraryGlobals.h"

ArchiveFile::~ArchiveFile()
{
    Close();
}

ArcFile* ArchiveFile::Open(const char* name)
{
    Close();
    ArcContainer* container = NK2dLib::g_pApplication ? NK2dLib::g_pApplication->GetArchive() : nullptr;
    m_file = arc_CreateFile(container, name);
    return m_file;
}

std::uint32_t ArchiveFile::GetLength()
{
    return m_file ? arc_FileLength(m_file) : 0;
}

std::uint32_t ArchiveFile::Read(void* buffer, std::uint32_t count)
{
    return m_file ? arc_Read(m_file, buffer, count) : 0;
}

void ArchiveFile::Close()
{
    if (m_file)
        arc_ReleaseFile(m_file);
    // Cleared so that a repeated Close, such as the destructor's after an explicit one, releases
    // nothing twice.
    m_file = nullptr;
}
