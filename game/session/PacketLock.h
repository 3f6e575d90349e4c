#pragma once

#include <atomic>

// The lock of a command packet that the main thread and the network thread share: one holder at a time;
// a thread that finds it held sleeps 1 ms and tries again. A local session never takes it.
class CPacketLock
{
public:
    void Acquire();
    bool TryAcquire() { return !m_held.exchange(true, std::memory_order_acquire); }
    void Release() { m_held.store(false, std::memory_order_release); }
    bool IsHeld() const { return m_held.load(std::memory_order_relaxed); }

    // Holds the lock for a scope when told to, else does nothing.
    class CGuard
    {
    public:
        CGuard(CPacketLock& lock, bool take) : m_lock(take ? &lock : nullptr)
        {
            if (m_lock)
                m_lock->Acquire();
        }
        ~CGuard()
        {
            if (m_lock)
                m_lock->Release();
        }
        CGuard(const CGuard&) = delete;
        CGuard& operator=(const CGuard&) = delete;

    private:
        CPacketLock* m_lock;
    };

private:
    std::atomic<bool> m_held{false};
};
