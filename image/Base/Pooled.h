#pragma once

#include "ObjectPool.h"
#include "PoolTable.h"

#include <cstddef>
#include <new>

// Gives a class its own pool: its objects are made in and given back to that pool. Every pooled class
// declares it, so a derived class never ends up in its base's pool, whose slots are smaller.
#define VYR_POOLED                                                                                                     \
public:                                                                                                                \
    static void* operator new(std::size_t size);                                                                       \
    static void operator delete(void* object);                                                                         \
    static CObjectPool& Pool();

// In the class's source file; the pool is made when the library loads.
#define VYR_DEFINE_POOL(Class)                                                                                         \
    namespace                                                                                                          \
    {                                                                                                                  \
    constexpr std::uint32_t kPerBlock##Class = NVyr::PoolBlockSize(#Class);                                            \
    CObjectPool s_pool##Class(#Class, kPerBlock##Class, sizeof(Class));                                                \
    }                                                                                                                  \
    CObjectPool& Class::Pool()                                                                                         \
    {                                                                                                                  \
        return s_pool##Class;                                                                                          \
    }                                                                                                                  \
    void* Class::operator new(std::size_t size)                                                                        \
    {                                                                                                                  \
        if (size > s_pool##Class.ObjectSize())                                                                         \
            throw std::bad_alloc();                                                                                    \
        return s_pool##Class.Allocate();                                                                               \
    }                                                                                                                  \
    void Class::operator delete(void* object)                                                                          \
    {                                                                                                                  \
        s_pool##Class.Free(object);                                                                                    \
    }
