/*
 * Waits without a time limit; a holder must not acquire again.
 */
#include "PacketLock.h"

#include "Timer.h"

void CPacketLock::Acquire()
{
    while (!TryAcquire())
        Sleep(1);
}
