/*
 * Gives CCachedRect its own new and delete, which take memory from one shared pool and return it
 * there.
 */
#include "CachedRect.h"

#include "ObjectPool.h"

#include <new>

namespace NGanType
{
namespace
{
CObjectPool s_rectPool("CachedRect", 64, sizeof(CCachedRect));
}

CObjectPool& RectPool()
{
    return s_rectPool;
}

void* CCachedRect::operator new(std::size_t size)
{
    // A larger derived type would not fit a pool object.
    if (size > s_rectPool.ObjectSize())
        throw std::bad_alloc();
    return s_rectPool.Allocate();
}

void CCachedRect::operator delete(void* rect)
{
    s_rectPool.Free(rect);
}
} // namespace NGanType
