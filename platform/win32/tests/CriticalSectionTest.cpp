/*
 * Checks that the owner of a critical section may enter it again, that the last matching leave
 * frees it, that a leave without an enter throws, and that other threads are kept out. The nested
 * case looks at the section from a second thread after its enters and leaves.
 */
#include "CriticalSection.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <stdexcept>
#include <thread>

namespace
{
// Whether another thread could take the section right now.
bool FreeForOtherThreads(CRITICAL_SECTION& section)
{
    bool taken = false;
    // The attempt needs a thread of its own: the owner may enter again, so its own attempt would
    // prove nothing. The join comes before taken is read.
    std::thread(
        [&]
        {
            if (pthread_mutex_trylock(&section.mutex) == 0)
            {
                taken = true;
                pthread_mutex_unlock(&section.mutex);
            }
        })
        .join();
    return taken;
}
} // namespace

TEST(CriticalSection, TheOwnerMayEnterAgain)
{
    CRITICAL_SECTION section;
    InitializeCriticalSection(&section);
    EnterCriticalSection(&section);
    EnterCriticalSection(&section);
    EnterCriticalSection(&section);
    EXPECT_FALSE(FreeForOtherThreads(section));
    LeaveCriticalSection(&section);
    LeaveCriticalSection(&section);
    EXPECT_FALSE(FreeForOtherThreads(section)) << "freed before the last leave";
    LeaveCriticalSection(&section);
    EXPECT_TRUE(FreeForOtherThreads(section));
    DeleteCriticalSection(&section);
}

TEST(CriticalSection, LeavingWithoutEnteringIsAnError)
{
    CRITICAL_SECTION section;
    InitializeCriticalSection(&section);
    EXPECT_THROW(LeaveCriticalSection(&section), std::logic_error);
    DeleteCriticalSection(&section);
}

TEST(CriticalSection, ExcludesOtherThreads)
{
    CRITICAL_SECTION section;
    InitializeCriticalSection(&section);
    long counter = 0;
    auto work = [&]
    {
        for (int i = 0; i < 20000; ++i)
        {
            EnterCriticalSection(&section);
            EnterCriticalSection(&section);
            // Read and write are separate steps, so two threads in here together could lose an
            // increment and end below 2 * 20000 = 40000.
            const long seen = counter;
            counter = seen + 1;
            LeaveCriticalSection(&section);
            LeaveCriticalSection(&section);
        }
    };
    std::thread a(work), b(work);
    a.join();
    b.join();
    EXPECT_EQ(counter, 40000);
    DeleteCriticalSection(&section);
}
