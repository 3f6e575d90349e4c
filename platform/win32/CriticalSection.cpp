/*
 * Implements critical sections as recursive pthread mutexes. A section must be initialized before
 * it is entered, and deleted only when no thread holds it.
 */
#include "CriticalSection.h"

#include <cstring>
#include <stdexcept>
#include <string>

namespace
{
// The pthread calls return their error number instead of setting errno, so the result itself goes
// to strerror.
void Check(int result, const char* what)
{
    if (result != 0)
        throw std::logic_error(std::string(what) + ": " + std::strerror(result));
}
} // namespace

void InitializeCriticalSection(LPCRITICAL_SECTION section)
{
    pthread_mutexattr_t attributes;
    Check(pthread_mutexattr_init(&attributes), "InitializeCriticalSection");
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    // The result is kept until the attributes are destroyed, because Check may throw.
    const int result = pthread_mutex_init(&section->mutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
    Check(result, "InitializeCriticalSection");
}

void EnterCriticalSection(LPCRITICAL_SECTION section)
{
    Check(pthread_mutex_lock(&section->mutex), "EnterCriticalSection");
}

void LeaveCriticalSection(LPCRITICAL_SECTION section)
{
    // A recursive mutex refuses (EPERM) an unlock by a thread that does not hold it.
    Check(pthread_mutex_unlock(&section->mutex), "LeaveCriticalSection");
}

void DeleteCriticalSection(LPCRITICAL_SECTION section)
{
    Check(pthread_mutex_destroy(&section->mutex), "DeleteCriticalSection");
}
