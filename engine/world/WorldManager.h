#pragma once

// The engine's world: the root node, the count of live 3D objects and the world's box tree. The 2D library
// reaches it through the pointer the program hands over and calls only its virtual operations, so it compiles
// against this header without linking the engine.

#include "Base64.h"
#include "RTTI.h"

#include <map>
#include <vector>

class CAABBTree;
class CBaseObject;
class CTransformationNode;
class IBaseObject;
class ITransformationNode;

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
    // Makes an object by the creator registered for the type id (UNKNOWN_OBJECTTYPE without one); the
    // record is the type's creation structure.
    virtual IBaseObject* CreateObject(const char* name, int typeId, const void* record);
    // Destroys the object with everything below it; null is ignored.
    virtual void DeleteObject(IBaseObject* object);
    // Deletes the root with everything below it and the tree; starts a new root and an empty tree.
    virtual void Reset();
    // Resolves names separated by "|" below start (the root when null): ".." climbs, a name other than the
    // last moves to the first node of that name below, or is passed over when there is none, and the last
    // gives the first object of that name and kind below. Equal names are tried in registration order.
    virtual IBaseObject* FindObject(const char* path, ITransformationNode* start, NGantrova::RTTI kind);
    // The root transformation node of the world, or null when there is none.
    virtual CTransformationNode* WorldRoot();

    CBaseObject* _FindObject(const char* path, CTransformationNode* start, NGantrova::RTTI kind) const;

    // Makes an object of a type id from a name and the type's creation structure.
    using Creator = CBaseObject* (*)(const char* name, const void* record);
    // A second creator for an id replaces the first.
    void _RegisterCreator(int typeId, Creator creator);

    // The name registry: each object once under its current name, equal names in registration order.
    void _RegisterObject(CBaseObject* object);
    void _UnregisterObject(CBaseObject* object);
    using NameRegistry = std::multimap<CBase64, CBaseObject*>;
    const NameRegistry& _Names() const { return m_names; }

    // Offers a node newly made dynamic: skipped below a listed node, replacing the listed nodes below it.
    void _AddDynamicRoot(CTransformationNode* node);
    void _RemoveDynamicRoot(CTransformationNode* node);
    const std::vector<CTransformationNode*>& _DynamicRoots() const { return m_dynamicRoots; }

    unsigned _ObjectCount() const { return m_objectCount; }
    CAABBTree* _Tree() const { return m_tree; }

    // The world manager the scene objects count themselves in, or null.
    static CWorldManager* Current();

private:
    void Destroy();

    std::map<int, Creator> m_creators;
    unsigned m_objectCount = 0;
    CTransformationNode* m_root = nullptr;
    CAABBTree* m_tree = nullptr;
    std::vector<CTransformationNode*> m_dynamicRoots;
    NameRegistry m_names;

    friend class CBase3DObject;
};
