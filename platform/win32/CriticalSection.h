#pragma once

#include <pthread.h>

// A recursive lock, as Windows critical sections are: the owning thread may enter again and must leave
// as often as it entered. Leaving a section that the thread does not hold throws std::logic_error
// (Windows would corrupt the section silently).
struct CRITICAL_SECTION
{
    pthread_mutex_t mutex;
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;

void InitializeCriticalSection(LPCRITICAL_SECTION section);
void EnterCriticalSection(LPCRITICAL_SECTION section);
void LeaveCriticalSection(LPCRITICAL_SECTION section);
void DeleteCriticalSection(LPCRITICAL_SECTION section);
