#include "ResrcUser.h"

CResrcUser::CResrcUser(const char* name, void* data, std::uint32_t size)
    : CBaseResrc(name, FLAG_FOREIGN_DATA), m_size(size), m_data(data)
{
}

CResrcUser::~CResrcUser() = default;

const void* CResrcUser::Data() const
{
    return m_data;
}

void* CResrcUser::Data()
{
    return m_data;
}

std::uint32_t CResrcUser::Size() const
{
    return m_size;
}
