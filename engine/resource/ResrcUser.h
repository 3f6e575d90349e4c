#pragma once

#include "BaseResrc.h"

#include <cstdint>

// A named block of bytes. Here it stands over a file image that is not its own (flag 8): the image and its
// mapping belong to whoever made the resource and go back when the resource is released.
class CResrcUser : public CBaseResrc
{
public:
    CResrcUser(const char* name, void* data, std::uint32_t size);
    ~CResrcUser() override;

    virtual const void* Data() const;
    virtual void* Data();
    virtual std::uint32_t Size() const;

private:
    std::uint32_t m_size;
    void* m_data;
};
