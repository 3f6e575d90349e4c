#pragma once

// The engine's world: the root node, the count of live 3D objects and the world's box tree. The 2D library
// reaches it through the pointer the program hands over and calls only its virtual operations, so it compiles
// against this header without linking the engine.

#include "RTTI.h"

class CAABBTree;
class CBaseObject;
class CTransformationNode;

class CWorldManager
{
public:
    // Makes itself the engine's current world manager when there is none, and makes the root.
    CWorldManager();
    virtual ~CWorldManager();
    CWorldManager(const CWorldManager&) = delete;
    CWorldManager& operator=(const CWorldManager&) = delete;

    // Transforms every active object below the root and builds the box tree over the world boxes of the 3D
    // objects among them.
    virtual void Update();
    virtual CBaseObject* CreateObject(const char* name, int typeId, const void* record);
    virtual void DeleteObject(CBaseObject* object);
    // Deletes the root with everything below it and the tree; starts a new root and an empty tree.
    virtual void Reset();
    virtual CBaseObject* FindObject(const char* path, CTransformationNode* start, NGantrova::RTTI kind);
    // The root transformation node of the world, or null when there is none.
    virtual CTransformationNode* WorldRoot();

    unsigned _ObjectCount() const { return m_objectCount; }
    CAABBTree* _Tree() const { return m_tree; }

    // The world manager the scene objects count themselves in, or null.
    static CWorldManager* Current();

private:
    void Destroy();

    unsigned m_objectCount = 0;
    CTransformationNode* m_root = nullptr;
    CAABBTree* m_tree = nullptr;

    friend class CBase3DObject;
};
