#pragma once

#include "BaseObject.h"
#include "ITransformationNode.h"
#include "Matrix4x3.h"
#include "Vector.h"

// A branch of the scene graph: places itself in its parent with a pivot and a local matrix and owns the objects
// attached to it. A static node's matrices are fixed; a dynamic node takes changes and consumes its local matrix
// in every transform pass. World matrices are computed by the passes only.
class CTransformationNode : public CBaseObject, public ITransformationNode
{
public:
    static constexpr const char* kTypeText = ".?AVCTransformationNode@@";

    // Dynamic at once under a dynamic parent.
    CTransformationNode(const char* name, CTransformationNode* parent, const CMatrix4x3& local,
                        const CMatrix4x3& pivot);
    // The source's matrices and flag word; with bit 0 of flags every attached object is cloned below.
    CTransformationNode(const CTransformationNode& source, CTransformationNode* parent, const char* name,
                        std::uint32_t flags);
    // A scene element: its name, flags, extent and matrices, then its attached objects through their loaders.
    // A failure destroys what was loaded below and leaves nothing of the node.
    CTransformationNode(CXMLINode& element, CTransformationNode* parent);
    // Deletes every attached object, head first.
    ~CTransformationNode() override;

    // Spreads through the subtree.
    void Active(bool on) override;
    IBaseObject* Clone(ITransformationNode* parent, const char* name, std::uint32_t flags) const override;
    void Transform() override;
    bool WhoAreYou(NGantrova::RTTI kind) const override;
    void Save(CXMLONode& element) const override;

    // Turning off under a dynamic parent throws IS_STATIC; the new state reaches every node below.
    void Dynamic(bool on) override;
    const CMatrix4x3& FinalTrfm() const override { return m_world; }
    CBaseObject* FirstObj() const override { return m_firstObject; }
    int IsDynamic() const override { return (m_flags & FLAG_DYNAMIC) ? 1 : 0; }
    // The setters throw IS_STATIC on a static node and change nothing.
    void LocalTrfm(const CMatrix4x3& local) override;
    const CMatrix4x3& LocalTrfm() const override { return m_local; }
    void LocalTrfmReset() override;
    void LocalTrfmRotate(const CQuaternion& q) override;
    void MultiplyLocalTrfm(const CMatrix4x3& m) override;
    void PivotTrfm(const CMatrix4x3& pivot) override;
    const CMatrix4x3& PivotTrfm() const override { return m_pivot; }
    void PivotTrfmReset() override;
    void SpcExt(const CVector& extent) override { m_spcExt = extent; }
    const CVector& SpcExt() const override { return m_spcExt; }

    // Loads the "Object" children of the element's "AttachedObjects" into this node, each through the loader of
    // its "Type", in document order; returns their number.
    unsigned _LoadAttachedObjects(CXMLINode& element);

protected:
    // The start of a world root: no parent, identity matrices, both identity bits.
    CTransformationNode();
    const char* _TypeText() const override { return kTypeText; }
    void RecomputeIdentityBits();
    void RequireDynamic(unsigned line) const;
    // Sets or clears the dynamic bit of every node below, without touching the dynamic-root list.
    void SpreadDynamic(bool on);
    // What the destructor does, for a constructor that fails after the base object was made.
    void DeleteAttached();

    CMatrix4x3 m_pivot;
    CMatrix4x3 m_local;
    CMatrix4x3 m_world;
    CVector m_spcExt{0, 0, 0, 0};
    CBaseObject* m_firstObject = nullptr;

    friend class CBaseObject;
};
