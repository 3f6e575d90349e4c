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
    if (this != &other)
    {
        ReleaseHeld(m_resource);
        m_resource = std::exchange(other.m_resource, nullptr);
    }
    return *this;
}

CEngineResrcRef::~CEngineResrcRef()
{
    ReleaseHeld(m_resource);
}
} // namespace NK2dLib
