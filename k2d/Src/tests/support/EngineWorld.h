#pragma once

// The engine's world handed to the library and to the engine-object holder for one test, with helpers that put
// nodes, visible objects and cameras into it.

#include "Camera.h"
#include "CreationRecords.h"
#include "EngineState.h"
#include "ErrorDataBase.h"
#include "GanAutoPtr.h"
#include "LibraryGlobals.h"
#include "ScratchPad.h"
#include "TransformationNode.h"
#include "User3DObject.h"
#include "WatchedWorld.h"

#include <string>
#include <vector>

// While it lives the world is the library's and the holder's, over a scratch pad of its own; everything goes back
// as it was at the end. Make it after the engine's resource manager, which the scene files are read through.
class CTestEngineWorld
{
public:
    CTestEngineWorld()
    {
        m_savedPad = EngineState().scratchPad;
        EngineState().scratchPad = &m_pad;
        m_world = new CWatchedWorld();
        m_savedLinks = NGantrova::GanAutoPtrLinks();
        NGantrova::SetGanAutoPtrLinks(m_world, &m_errors);
        m_savedWorld = NK2dLib::g_pWorldManager;
        NK2dLib::g_pWorldManager = m_world;
    }
    CTestEngineWorld(const CTestEngineWorld&) = delete;
    CTestEngineWorld& operator=(const CTestEngineWorld&) = delete;
    ~CTestEngineWorld()
    {
        NK2dLib::g_pWorldManager = m_savedWorld;
        NGantrova::SetGanAutoPtrLinks(m_savedLinks.worldManager, m_savedLinks.errorTable);
        delete m_world;
        EngineState().scratchPad = m_savedPad;
    }

    CWatchedWorld& World() const { return *m_world; }
    CErrorDataBase& Errors() { return m_errors; }
    CTransformationNode* Root() const { return m_world->WorldRoot(); }

    static CTransformationNode* Node(const std::string& name, CTransformationNode* parent, float x = 0, float y = 0,
                                     float z = 0)
    {
        CMatrix4x3 local;
        local.m[3][0] = x, local.m[3][1] = y, local.m[3][2] = z;
        return new CTransformationNode(name.c_str(), parent, local, CMatrix4x3());
    }
    // A visible object of half extent 1 at the node's origin; it draws what its render function draws.
    static CUser3DObject* Thing(const std::string& name, CTransformationNode* parent)
    {
        return new CUser3DObject(name.c_str(), parent, CVector(0, 0, 0, 1), CVector(1, 1, 1, 0), nullptr);
    }
    // Looks along the node's z axis, 100 deep, a quarter turn wide, a height of 0.625 of its width.
    static CCamera* Camera(const std::string& name, CTransformationNode* parent)
    {
        return new CCamera(name.c_str(), parent, 100.0f, 0.625f, 1.5707963f);
    }
    template <class T = CBaseObject> T* Find(const std::string& path, NGantrova::RTTI kind) const
    {
        return dynamic_cast<T*>(m_world->FindObject(path.c_str(), Root(), kind));
    }
    // Writes the node with everything below it as a scene file with the engine's SaveScene and takes it out of
    // the world again.
    void SaveAndRemove(const std::string& file, CTransformationNode* node) const
    {
        m_world->SaveScene(file.c_str(), node);
        m_world->DeleteObject(node);
    }

private:
    CScratchPad m_pad{256};
    CScratchPad* m_savedPad = nullptr;
    CWatchedWorld* m_world = nullptr;
    CErrorDataBase m_errors;
    NGantrova::SGanAutoPtrLinks m_savedLinks;
    CWorldManager* m_savedWorld = nullptr;
};
