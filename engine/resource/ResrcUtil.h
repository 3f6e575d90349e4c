#pragma once

// Small helpers of the readers of packed resource data.

inline const unsigned char*& SkipBytes(const unsigned char*& data, unsigned count)
{
    data += count;
    return data;
}

inline unsigned PadTo16(unsigned size)
{
    return (16u - size % 16u) % 16u;
}

// Whether a memory image starts with the image library's container magic.
bool ResourceHeaderIsVyr(const void* data);
