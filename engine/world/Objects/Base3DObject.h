#pragma once

#include "AABBTree.h"
#include "BaseObject.h"
#include "Vector.h"

class CBaseCrashHandler;
class CMatrix4x3;

// An object with a box in its own space and a world box that takes part in the world's box tree. Every one that
// is made counts in the current world manager's number of 3D objects, which sizes the box-tree queries.
class CBase3DObject : public CBaseObject
{
public:
    // Every field of the source, but in no list: not in its node's list, not in the registry and with a world
    // box in no list of the tree. Counted among the world's 3D objects like every other.
    CBase3DObject(const CBase3DObject& source);
    // Every field of the source; the object keeps its own links (its node's list, the registry, the world box's
    // place in the tree and its user data).
    CBase3DObject& operator=(const CBase3DObject& source);
    // Unlinks the world box from the tree list it is in.
    ~CBase3DObject() override;

    // The world box from the object's box and the parent node's world matrix; inside a step or an update the
    // box also goes to the world manager's moved boxes, which the step files anew.
    void Transform() override;
    bool WhoAreYou(NGantrova::RTTI kind) const override;
    // The base attributes and "AABB" with "Center" and "SpcExt", each left out at its default.
    void Save(CXMLONode& element) const override;

    // The centre and extent take effect at the next transform.
    virtual void Center(const CVector& center) { m_center = center; }
    virtual CVector Center() const { return m_center; }
    // Not owned.
    virtual void CrashHandler(CBaseCrashHandler* handler) { m_crashHandler = handler; }
    virtual CBaseCrashHandler* CrashHandler() const { return m_crashHandler; }
    // The world box's centre as of the last transform.
    virtual CVector Position() const { return m_worldBox.center; }
    virtual void SpcExt(const CVector& extent) { m_extent = extent; }
    virtual CVector SpcExt() const { return m_extent; }
    // The world box's half extent as of the last transform.
    virtual CVector TrfmSpcExt() const { return m_worldBox.extent; }

    const CBaseAABB& _AABB() const { return m_worldBox; }
    CBaseAABB& _AABB() { return m_worldBox; }
    const CVector& _Center() const { return m_center; }
    void _Center(const CVector& center) { m_center = center; }
    const CVector& _SpcExt() const { return m_extent; }
    void _SpcExt(const CVector& extent) { m_extent = extent; }
    CBaseCrashHandler* _CrashHandler() const { return m_crashHandler; }
    void _CrashHandler(CBaseCrashHandler* handler) { m_crashHandler = handler; }

protected:
    CBase3DObject(const char* name, CTransformationNode* parent, std::uint32_t flags,
                  const CVector& center = CVector(0, 0, 0, 1), const CVector& extent = CVector(1, 1, 1, 0),
                  CBaseCrashHandler* handler = nullptr);
    // The source's name (unless one is given), flags, box and crash handler under a new parent; the world box
    // starts unlinked.
    CBase3DObject(const CBase3DObject& source, CTransformationNode* parent, const char* name);
    // The base object of the element and its "AABB" child; the centre (0, 0, 0, 1) and the extent (1, 1, 1, 0)
    // where they are missing.
    CBase3DObject(CXMLINode& element, CTransformationNode* parent, std::uint32_t flags,
                  CBaseCrashHandler* handler = nullptr);

    // The world box encloses the object's box turned and moved by the parent node's world matrix; a centre with
    // w 0 is not moved.
    void _AdjustAABB();
    // Inside a step or an update the world box goes to the world manager's moved boxes, which the step files anew.
    void _ReportMovedBox();
    // Draws the lines (pairs of 16-bit indices into positions of three floats) in the texture-factor white,
    // unlit, unblended and without depth writes, and puts every render and stage state it changed back.
    void RenderIcon(const CMatrix4x3& world, float* vertices, int vertexCount, unsigned short* indices,
                    int lineCount) const;
    // The same in the parent node's world.
    void RenderIcon(float* vertices, int vertexCount, unsigned short* indices, int lineCount) const;

    CVector m_center;
    CVector m_extent;
    CBaseAABB m_worldBox;
    CBaseCrashHandler* m_crashHandler = nullptr;

private:
    void CountIn();
};
