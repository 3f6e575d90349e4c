#pragma once

#include "BaseResrc.h"
#include "ResrcManager.h"

#include <cstdint>

// A named block of bytes: either a zeroed block of a requested size that the program fills and may save, with
// its own name and data, or a file image of the archive that is not its own (flag 8), whose mapping the
// manager gives back when the resource goes.
class CResrcUser : public CBaseResrc
{
public:
    static constexpr unsigned kTypeId = 8;

    // Over a file image; name and data stay someone else's.
    CResrcUser(const char* name, void* data, std::uint32_t size);
    // A zeroed block of size bytes under a copy of the name.
    CResrcUser(const char* name, std::uint32_t size);
    ~CResrcUser() override;

    // parameters: null, or a pointer to a 32-bit byte count; a non-zero count makes a block, else the file of
    // that name is taken.
    static CBaseResrc* Create(ArchiveHandle archive, const char* name, void* parameters);

    CResrcUser(const CResrcUser&) = delete;
    CResrcUser& operator=(const CResrcUser&) = delete;

    virtual const void* Data() const;
    virtual void* Data();
    // Writes the bytes to the file named after the resource, replacing it only once every byte is written; a
    // file that cannot be written is named in a debugger line and nothing else happens.
    virtual void Save();
    virtual std::uint32_t Size() const;

private:
    std::uint32_t m_size;
    void* m_data;
};
