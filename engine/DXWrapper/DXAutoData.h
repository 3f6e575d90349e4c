#pragma once

// A DirectX descriptor with its size field filled in and everything else zero.

#include <cstring>

template <class T> class CDXAutoData : public T
{
public:
    CDXAutoData()
    {
        std::memset(static_cast<T*>(this), 0, sizeof(T));
        this->dwSize = sizeof(T);
    }
};
