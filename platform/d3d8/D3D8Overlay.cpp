/*
 * Keeps a process-wide list of overlay sources paired with their windows; one mutex guards
 * registration, removal and the walk during drawing.
 */
#include "D3D8Overlay.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

namespace
{
struct SOverlayRegistry
{
    std::mutex lock;
    std::vector<std::pair<HWND, IOverlaySource*>> sources;
};

SOverlayRegistry& OverlayRegistry()
{
    // Built on first use, so registering during static initialisation also works.
    static SOverlayRegistry registry;
    return registry;
}
} // namespace

void ND3D8Overlay::Register(HWND owner, IOverlaySource* source)
{
    if (!source)
        return;
    SOverlayRegistry& registry = OverlayRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    // Dropping the old entry first keeps one entry per source.
    std::erase_if(registry.sources, [source](const auto& entry) { return entry.second == source; });
    registry.sources.emplace_back(owner, source);
}

void ND3D8Overlay::Unregister(IOverlaySource* source)
{
    SOverlayRegistry& registry = OverlayRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    std::erase_if(registry.sources, [source](const auto& entry) { return entry.second == source; });
}

void ND3D8Overlay::ForEach(HWND owner, const std::function<void(IOverlaySource&)>& draw)
{
    SOverlayRegistry& registry = OverlayRegistry();
    // Held across the callbacks, which makes Unregister wait for a running draw. A callback must
    // not register or unregister, or it would deadlock.
    std::lock_guard<std::mutex> guard(registry.lock);
    for (const auto& [window, source] : registry.sources)
        if (window == owner)
            draw(*source);
}
