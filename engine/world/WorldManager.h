#pragma once

// The engine's world: the root node, the tables of creators and loaders, the registry of objects by name, the
// dynamic subtrees, the world's box tree and its clock. The game, the 2D library and the sea scene reach it
// through the pointer the engine hands over and call only its virtual operations, so they compile against this
// header without linking the engine.

#include "Base64.h"
#include "RTTI.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

class CAABBTree;
class CBase3DObject;
class CBaseAABB;
class CBaseObject;
class CTransformationNode;
class CVector;
class CXMLINode;
struct SCollisionTriangles;
class IBaseObject;
class ITransformationNode;

class CWorldManager
{
public:
    // Makes itself the engine's current world manager when there is none, makes the root and enters the
    // engine's creators and loaders.
    CWorldManager();
    CWorldManager(const CWorldManager&) = delete;
    CWorldManager& operator=(const CWorldManager&) = delete;

    // Transforms every active object below the root for the step time and builds the box tree anew over the
    // world boxes of the 3D objects below static nodes; those below dynamic nodes enter it at the next step.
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
    // Moves the dynamic subtrees to the world time, then advances the world clock by one frame: the fixed frame
    // time, or the time measured since the last frame, at least the minimum (sleeping for the rest) and at most
    // the maximum.
    virtual void BeginFrame();
    // Reads a scene file under the parent: a file saved from a root adds its objects to the parent, one saved
    // from a node adds that node. Objects loaded before a failure stay; the file is given back in every case.
    virtual void LoadScene(const char* file, ITransformationNode* parent);
    // Writes the object with everything below it as a scene file; a failed write leaves an older file whole and
    // throws INVALID_FILE.
    virtual void SaveScene(const char* file, const IBaseObject* object);
    // One simulation step when the world clock has reached it: the dynamic subtrees move to the step time and
    // their boxes are filed anew in the tree. False when none is due.
    virtual bool Step();
    virtual unsigned StepTime();
    // The meshes whose collision triangles the ray (a point and a direction in the world) hits in front of its
    // origin, nearest first; hits has room for every live 3D object. A null array gives 0.
    virtual int PickRay(IBaseObject** hits, const CVector& origin, const CVector& direction);
    // The world time when the current frame began.
    virtual unsigned WorldTime();
    // Measured timing; INVALIDPARAM, with the timing left as it was, for a step of 0, a maximum below the
    // minimum or a step below the minimum.
    virtual void SetTiming(unsigned stepLength, unsigned minFrame, unsigned maxFrame);
    // Fixed timing; INVALIDPARAM, with the timing left as it was, when either is 0.
    virtual void SetFixedTiming(unsigned stepLength, unsigned frameTime);
    virtual unsigned StepLength();
    // The objects whose boxes in the tree meet the object's world box, in the order of the search: the first
    // *count of them, *count set to their number.
    virtual void CollectObjects(IBaseObject** found, unsigned* count, const CBase3DObject& object);
    // The path FindObject reads from the parent of from (from itself without one) to to, into the caller's
    // buffer, which must hold it and its terminating zero; the empty text when to cannot be reached.
    virtual void RelativePath(const IBaseObject* from, const IBaseObject* to, char* path);
    virtual ~CWorldManager();

    CBaseObject* _FindObject(const char* path, CTransformationNode* start, NGantrova::RTTI kind) const;
    std::string _RelativePath(const CBaseObject* from, const CBaseObject* to) const;
    // The distance at which the ray, in world space, hits the triangles of an object in its parent node's space.
    static std::optional<float> _PickObject(const CBase3DObject& object, const SCollisionTriangles& triangles,
                                            const CVector& origin, const CVector& direction);

    // Makes an object of a type id from a name and the type's creation structure.
    using Creator = CBaseObject* (*)(const char* name, const void* record);
    // Makes an object from a scene element under the parent; callers ignore what it returns.
    using Loader = CBaseObject* (*)(CXMLINode& element, CTransformationNode* parent);
    // A second creator for an id, or loader for a type text, replaces the first.
    void _RegisterCreator(int typeId, Creator creator);
    void _RegisterLoader(const char* typeText, Loader loader);
    // The loader of the type text, or of the element's "Type"; UNKNOWN when there is none.
    Loader _FindLoader(const char* typeText) const;
    Loader _FindLoader(CXMLINode& element) const;

    // The name registry: each object once under its current name, equal names in registration order.
    void _RegisterObject(CBaseObject* object);
    // False when the object was not in the registry.
    bool _UnregisterObject(CBaseObject* object);
    using NameRegistry = std::multimap<CBase64, CBaseObject*>;
    const NameRegistry& _Names() const { return m_names; }

    // Offers a node newly made dynamic: skipped below a listed node, replacing the listed nodes below it.
    void _AddDynamicRoot(CTransformationNode* node);
    void _RemoveDynamicRoot(CTransformationNode* node);
    const std::vector<CTransformationNode*>& _DynamicRoots() const { return m_dynamicRoots; }

    unsigned _ObjectCount() const { return m_objectCount; }
    CAABBTree* _Tree() const { return m_tree; }
    // The world boxes transformed since the step or update began, which the step files anew.
    const std::vector<CBaseAABB*>& _MovedBoxes() const { return m_movedBoxes; }
    // The time the transforms are being computed for.
    unsigned _CurrentTime() const { return m_currentTime; }
    unsigned _LastClock() const { return m_lastClock; }
    // The time of the step that comes next.
    unsigned _NextStepTime() const { return m_nextStepTime; }
    bool _FixedTiming() const { return m_fixedTiming; }
    unsigned _FixedFrameTime() const { return m_fixedFrameTime; }
    unsigned _MinFrameTime() const { return m_minFrameTime; }
    unsigned _MaxFrameTime() const { return m_maxFrameTime; }

    // The world manager the scene objects count themselves in, or null.
    static CWorldManager* Current();

private:
    void Destroy();

    std::map<std::string, Loader> m_loaders;
    std::map<int, Creator> m_creators;
    unsigned m_objectCount = 0;
    CAABBTree* m_tree = nullptr;
    CTransformationNode* m_root = nullptr;
    std::vector<CTransformationNode*> m_dynamicRoots;
    std::vector<CBaseAABB*> m_movedBoxes;
    NameRegistry m_names;
    bool m_fixedTiming = false;
    unsigned m_stepLength = 40;
    unsigned m_fixedFrameTime = 40;
    unsigned m_minFrameTime = 1;
    unsigned m_maxFrameTime = 1000;
    unsigned m_nextStepTime = 0;
    unsigned m_worldTime = 0;
    unsigned m_stepTime = 0;
    unsigned m_frameStartTime = 0;
    unsigned m_currentTime = 0xFFFFFFFFu;
    unsigned m_lastClock = 0;

    friend class CBase3DObject;
};
