/*
 * Gives animator code a node to write to without building an engine scene. A matrix passed to the
 * LocalTrfm setter lands in the public member local, and the getters for the local, final and
 * pivot matrices all return that member, so a test animates the node and then reads the result.
 * The other overrides change neither local nor sets, which means that a reset, rotation or
 * multiplication sent here has no effect on what a test sees.
 */
#pragma once

// A scene node for the extension's tests that keeps the local matrix it is given and shows it as its world
// matrix too.

#include "ITransformationNode.h"
#include "Matrix4x3.h"

#include <cstdint>
#include <cstdlib>

class CLocalNode : public ITransformationNode
{
public:
    void Active(bool) override {}
    IBaseObject* Clone(ITransformationNode*, const char*, std::uint32_t) const override { return nullptr; }
    void DumpName(char* out) const override { out[0] = 0; }
    std::uint32_t Flags() const override { return 0; }
    int IsActive() const override { return 1; }
    bool IsChildOf(const ITransformationNode*) const override { return false; }
    void Name(const char*) override {}
    IBaseObject* NextObj() const override { return nullptr; }
    ITransformationNode* ParentNode() const override { return nullptr; }
    void RelinkObject(ITransformationNode*) override {}
    void Transform() override {}
    bool WhoAreYou(NGantrova::RTTI) const override { return false; }
    void PostLoad() override {}
    void Save(CXMLONode&) const override {}
    void Dynamic(bool) override {}
    const CMatrix4x3& FinalTrfm() const override { return local; }
    IBaseObject* FirstObj() const override { return nullptr; }
    int IsDynamic() const override { return 1; }
    void LocalTrfm(const CMatrix4x3& m) override
    {
        local = m;
        ++sets;
    }
    const CMatrix4x3& LocalTrfm() const override { return local; }
    void LocalTrfmReset() override {}
    void LocalTrfmRotate(const CQuaternion&) override {}
    void MultiplyLocalTrfm(const CMatrix4x3&) override {}
    void PivotTrfm(const CMatrix4x3&) override {}
    const CMatrix4x3& PivotTrfm() const override { return local; }
    void PivotTrfmReset() override {}
    void SpcExt(const CVector&) override {}
    // There is no vector to return a reference to, so a test that gets here stops instead of going
    // on with a made-up value.
    const CVector& SpcExt() const override { std::abort(); }

    CMatrix4x3 local;
    // Counts the calls of the LocalTrfm setter, including those that pass an unchanged matrix.
    int sets = 0;
};
