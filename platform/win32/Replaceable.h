#pragma once

#include <atomic>

namespace NWin32
{
// A process-wide service of the layer that tests and programs may replace: the one set last, else the
// layer's own, which lives as long as the layer.
template <class TInterface, class TDefault> class CReplaceable
{
public:
    void Set(TInterface* replacement) { m_replacement.store(replacement); }
    TInterface& Current()
    {
        TInterface* replacement = m_replacement.load();
        return replacement != nullptr ? *replacement : m_default;
    }
    bool IsReplaced() const { return m_replacement.load() != nullptr; }

private:
    TDefault m_default;
    std::atomic<TInterface*> m_replacement{nullptr};
};
} // namespace NWin32
