/*
 * Keeps one counted reference to an engine resource, which assignment, Reset and destruction give
 * back while the resource manager exists.
 */
#include "EngineResrcRef.h"

#include "LibraryGlobals.h"
#include "ResrcManager.h"

#include <utility>

namespace NK2dLib
{
namespace
{
void ReleaseHeld(CBaseResrc* resource)
{
    if (resource && g_pResrcManager)
        g_pResrcManager->Release(resource);
}
} // namespace

CEngineResrcRef& CEngineResrcRef::operator=(CEngineResrcRef&& other) noexcept
{
    // Without this check a self-move would give the reference back and still keep the pointer.
    if (this != &other)
    {
        ReleaseHeld(m_resource);
        m_resource = std::exchange(other.m_resource, nullptr);
    }
    return *this;
}

CBaseResrc* CEngineResrcRef::Acquire(const char* name, unsigned type, void* parameters)
{
    Reset();
    if (!g_pResrcManager)
        return nullptr;
    CBaseResrc* returned = g_pResrcManager->GetResource(name, type, parameters, false);
    // Taken before the returned reference goes back, so the count cannot reach zero in between.
    m_resource = g_pResrcManager->AddRef(returned);
    g_pResrcManager->Release(returned);
    return m_resource;
}

void CEngineResrcRef::Reset()
{
    ReleaseHeld(std::exchange(m_resource, nullptr));
}

CEngineResrcRef::~CEngineResrcRef()
{
    ReleaseHeld(m_resource);
}
} // namespace NK2dLib
