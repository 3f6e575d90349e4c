/*
 * Keeps several 3D scenes side by side in the engine's one world and switches which of them is
 * seen. Loading hangs a scene's objects under a base node of its own; activating looks that base
 * up by name and changes the visibility of what lies below the bases. Init has to run first, since
 * without a world root no base can be found or made. The node pointers held here refer to engine
 * objects, so Reset renews them together with the engine world.
 */
#include "K2dWorldManager.h"

#include "CreationRecords.h"
#include "ErrorLog.h"
#include "GanAutoPtr.h"
#include "IBaseException.h"
#include "LibraryGlobals.h"
#include "Matrix4x3.h"
#include "TransformationNode.h"
#include "Visible3DObject.h"
#include "WorldManager.h"

#include <algorithm>

namespace NK2dLib
{
namespace
{
const char kWorldManagerSource[] = "K2d\\K2dWorldManager.cpp";
const char kBaseSuffix[] = "_base";
const char kNoCameraScene[] = "no_cam_specified";
constexpr unsigned kSceneAlreadyLoaded = 52;
constexpr unsigned kSceneNotLoaded = 53;
constexpr unsigned kNoSceneToActivate = 54;
} // namespace

bool CK2dWorldManager::Init()
{
    m_worldRoot = g_pWorldManager ? g_pWorldManager->WorldRoot() : nullptr;
    m_currentSceneBase = m_worldRoot;
    return m_worldRoot != nullptr;
}

void CK2dWorldManager::Reset()
{
    if (!g_pWorldManager)
        return;
    g_pWorldManager->Reset();
    m_sceneBases.clear();
    // The old root went with the reset.
    m_worldRoot = g_pWorldManager->WorldRoot();
    m_currentSceneBase = m_worldRoot;
}

CTransformationNode* CK2dWorldManager::FindSceneBase(const std::string& baseName) const
{
    if (!g_pWorldManager || !m_worldRoot)
        return nullptr;
    // The engine is asked rather than m_sceneBases, so a base below the world root is found
    // whether or not it is in that list.
    IBaseObject* found =
        g_pWorldManager->FindObject(baseName.c_str(), m_worldRoot, NGantrova::RTTI_TRANSFORMATIONNODE);
    return dynamic_cast<CTransformationNode*>(found);
}

bool CK2dWorldManager::LoadScene(const std::string& file, const std::string& name)
{
    const std::string baseName = name + kBaseSuffix;
    m_currentSceneBase = FindSceneBase(baseName);
    if (m_currentSceneBase)
    {
        DebugPrint(g_pErrorLog, kWorldManagerSource, __LINE__, kSceneAlreadyLoaded, baseName.c_str());
        return true;
    }
    if (!CreateSceneBase(baseName))
        return false;
    // CreateSceneBase appends, so the new base is the last entry. After a first load
    // m_currentSceneBase stays null until ActivateScene picks the base.
    CTransformationNode* base = m_sceneBases.back();
    try
    {
        g_pWorldManager->LoadScene(file.c_str(), base);
    }
    catch (NGantrova::IBaseException* exception)
    {
        // The empty base would pass for the loaded scene at the next call.
        DebugPrint(g_pErrorLog, kWorldManagerSource, __LINE__, kSceneNotLoaded, exception->StrErrorDescription());
        exception->Delete();
        // Forgotten before the engine deletes the node, so that the list keeps no pointer to a
        // dead object.
        m_sceneBases.pop_back();
        g_pWorldManager->DeleteObject(base);
        return false;
    }
    return true;
}

void CK2dWorldManager::ActivateScene(const std::string& name)
{
    const std::string baseName = (name.empty() ? std::string(kNoCameraScene) : name) + kBaseSuffix;
    m_currentSceneBase = FindSceneBase(baseName);
    if (!m_currentSceneBase)
    {
        DebugPrint(g_pErrorLog, kWorldManagerSource, __LINE__, kNoSceneToActivate, baseName.c_str());
        return;
    }
    for (CTransformationNode* base : m_sceneBases)
        if (base != m_currentSceneBase)
            SetSubtreeVisible(base, false);
    SetSubtreeVisible(m_currentSceneBase, true);
}

bool CK2dWorldManager::CreateSceneBase(const std::string& baseName)
{
    // The length counts the suffix: a scene name of 15 characters gives 20 and passes, one of 16
    // gives 21 and is refused before the engine is asked.
    if (baseName.size() > kMaxBaseNameLength || !g_pWorldManager || !m_worldRoot)
        return false;
    const CMatrix4x3 pivot;
    const CMatrix4x3 local;
    NGantrova::SCreateTransformationNode record;
    record.pivot = &pivot;
    record.local = &local;
    record.parent = m_worldRoot;
    GanAutoPtr<CTransformationNode> base(baseName.c_str(), record);
    if (!base.Get())
        return false;
    m_sceneBases.push_back(base.Get());
    return true;
}

// Nodes are walked through, not switched themselves. A null node, as a failed cast below would
// give, ends the recursion.
void CK2dWorldManager::SetSubtreeVisible(ITransformationNode* node, bool visible)
{
    if (!node)
        return;
    for (IBaseObject* object = node->FirstObj(); object; object = object->NextObj())
    {
        if (object->WhoAreYou(NGantrova::RTTI_VISIBLE3DOBJECT))
        {
            if (auto* shown = dynamic_cast<CVisible3DObject*>(object))
                shown->Visibility(visible);
        }
        else if (object->WhoAreYou(NGantrova::RTTI_TRANSFORMATIONNODE))
            SetSubtreeVisible(dynamic_cast<ITransformationNode*>(object), visible);
    }
}
} // namespace NK2dLib
