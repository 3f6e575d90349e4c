#include "K2dWorldManager.h"

#include "LibraryGlobals.h"
#include "WorldManager.h"

namespace NK2dLib
{
bool CK2dWorldManager::Init()
{
    m_worldRoot = g_pWorldManager ? g_pWorldManager->WorldRoot() : nullptr;
    m_currentSceneBase = m_worldRoot;
    return m_worldRoot != nullptr;
}

void CK2dWorldManager::Reset()
{
    if (g_pWorldManager)
        g_pWorldManager->Reset();
}
} // namespace NK2dLib
