/*
 * Creates event objects and records their addresses in a locked set, so that a handle is
 * recognized before it is cast or freed.
 */
#include "Events.h"

#include "LastError.h"

#include <mutex>
#include <set>

namespace
{
struct SEvent
{
    bool manualReset;
    bool signalled;
};

std::mutex g_eventsLock;
std::set<const void*> g_events;
} // namespace

HANDLE CreateEventA(SECURITY_ATTRIBUTES*, BOOL manualReset, BOOL initialState, LPCSTR name)
{
    if (name != nullptr)
    {
        SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
        return nullptr;
    }
    // BOOL is an integer; any nonzero value counts as true.
    auto* event = new SEvent{manualReset != FALSE, initialState != FALSE};
    std::lock_guard<std::mutex> lock(g_eventsLock);
    g_events.insert(event);
    return event;
}

bool NWin32::CloseEventHandle(HANDLE event)
{
    {
        // Erasing under the lock decides who owns the event: of two closes of one handle, only one
        // gets past this block to delete it.
        std::lock_guard<std::mutex> lock(g_eventsLock);
        if (g_events.erase(event) == 0)
            return false;
    }
    delete static_cast<SEvent*>(event);
    return true;
}

int NWin32::LiveEvents()
{
    std::lock_guard<std::mutex> lock(g_eventsLock);
    return static_cast<int>(g_events.size());
}
