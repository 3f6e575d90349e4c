#pragma once

#include <cstdint>

// The mesh data of a 3D object file, read in place: the image stays mapped while the 3D object lives, and the
// data types keep pointers into it.
class CResrcDataType
{
public:
    virtual ~CResrcDataType();

    CResrcDataType(const CResrcDataType&) = delete;
    CResrcDataType& operator=(const CResrcDataType&) = delete;

    const std::uint8_t* ChunkHead() const { return m_head; }

protected:
    explicit CResrcDataType(const std::uint8_t* head) : m_head(head) {}

    const std::uint8_t* m_head;
};
