/*
 * Builds the table of thirds and, under one lock, the pair of DirectDraw interfaces; a step that
 * fails releases and clears what came before it, so a later call starts from null pointers again.
 */
#include "DxtSupport.h"

#include "ImageException.h"
#include "ddraw.h"

#include <mutex>

using namespace NVyr;

namespace
{
// At most one pair of interfaces may exist, even when two threads ask for the first time at once.
std::mutex s_creation;
} // namespace

CDxtSupport::CDxtSupport()
{
    // The largest sum is 255 + 2 × 255 = 765, whose third, 255, still fits a byte; entry 767 is
    // 255 too.
    for (int i = 0; i < 768; ++i)
        m_thirds[std::size_t(i)] = std::uint8_t(i / 3);
}

CDxtSupport::~CDxtSupport()
{
    if (m_directDraw4 != nullptr)
        m_directDraw4->Release();
    if (m_directDraw != nullptr)
        m_directDraw->Release();
    m_directDraw4 = nullptr;
    m_directDraw = nullptr;
}

CDxtSupport& CDxtSupport::Library()
{
    static CDxtSupport support;
    return support;
}

IDirectDraw4* CDxtSupport::GetDirectDraw4()
{
    CDxtSupport& support = Library();
    // The test and the creation share the lock, so a second thread waits and then finds the
    // finished interface.
    const std::lock_guard<std::mutex> lock(s_creation);
    if (support.m_directDraw4 != nullptr)
        return support.m_directDraw4;
    if (DirectDrawCreate(nullptr, &support.m_directDraw, nullptr) == DD_OK && support.m_directDraw != nullptr)
    {
        // Surfaces need a cooperative level first; the normal one takes no window.
        if (support.m_directDraw->SetCooperativeLevel(nullptr, DDSCL_NORMAL) != DD_OK)
        {
            support.m_directDraw->Release();
            support.m_directDraw = nullptr;
        }
        else
        {
            void* queried = nullptr;
            support.m_directDraw->QueryInterface(IID_IDirectDraw4, &queried);
            support.m_directDraw4 = static_cast<IDirectDraw4*>(queried);
            if (support.m_directDraw4 == nullptr)
            {
                support.m_directDraw->Release();
                support.m_directDraw = nullptr;
            }
        }
    }
    else
        support.m_directDraw = nullptr;
    if (support.m_directDraw4 == nullptr)
        ThrowImageError(kErrorNoDirectDraw);
    return support.m_directDraw4;
}
