/*
 * Keeps a named run of bytes either in heap memory of its own or over a file image from the
 * archive; FLAG_FOREIGN_DATA records which. Create picks the form from the optional byte count,
 * the accessors treat both alike, and the destructor frees what the unflagged form allocated. Save
 * writes the current bytes to the file called by the resource's name.
 */
#include "ResrcUser.h"

#include "ResrcUtil.h"
#include "SafeWrite.h"
#include "platform/win32/Messages.h"

#include <cstring>
#include <string>

namespace
{
char* CopyOfName(const char* name)
{
    const std::size_t length = name ? std::strlen(name) : 0;
    char* copy = new char[length + 1];
    if (length)
        std::memcpy(copy, name, length);
    copy[length] = 0;
    return copy;
}
} // namespace

CResrcUser::CResrcUser(const char* name, void* data, std::uint32_t size)
    : CBaseResrc(name, FLAG_FOREIGN_DATA), m_size(size), m_data(data)
{
}

// Zeroed, so that a saved block never carries what the heap held before.
CResrcUser::CResrcUser(const char* name, std::uint32_t size)
    : CBaseResrc(CopyOfName(name), 0), m_size(size), m_data(nullptr)
{
    try
    {
        m_data = new std::uint8_t[size]();
    }
    catch (...)
    {
        // The destructor does not run for an object whose constructor throws, so the name copy
        // must be freed here.
        delete[] const_cast<char*>(ResrcName());
        throw;
    }
}

CResrcUser::~CResrcUser()
{
    // Name and data belong to the mapping in this form, so neither may be deleted.
    if (_Flags() & FLAG_FOREIGN_DATA)
        return;
    delete[] static_cast<std::uint8_t*>(m_data);
    delete[] const_cast<char*>(ResrcName());
}

CBaseResrc* CResrcUser::Create(ArchiveHandle archive, const char* name, void* parameters)
{
    // A count of 0 is treated like no count at all.
    const std::uint32_t count = parameters ? *static_cast<const std::uint32_t*>(parameters) : 0;
    if (count != 0)
        return new CResrcUser(name, count);
    return NMappedResrc::Create(archive, name,
                                [](const char* mapped, const void* data, std::uint32_t size)
                                { return new CResrcUser(mapped, const_cast<void*>(data), size); });
}

const void* CResrcUser::Data() const
{
    return m_data;
}

void* CResrcUser::Data()
{
    return m_data;
}

void CResrcUser::Save()
{
    const char* name = ResrcName();
    if (!name || !NWin32::WriteFileSafely(name, m_data, m_size))
        OutputDebugStringA((std::string("CResrcUser::Save: could not write ") + (name ? name : "") + "\n").c_str());
}

std::uint32_t CResrcUser::Size() const
{
    return m_size;
}
