#pragma once

#include "TransformationNode.h"

// The parentless node at the top of a world, named "WorldRoot"; the world manager owns exactly one.
class CWorldRoot : public CTransformationNode
{
public:
    static constexpr const char* kTypeText = ".?AVCWorldRoot@@";

    CWorldRoot();

    // world = local × pivot, then every active attached object, without a pre-pass.
    void Transform() override;
    // "AttachedObjects" always, "Type" and "Flags": no name, extent or matrices.
    void Save(CXMLONode& element) const override;

protected:
    const char* _TypeText() const override { return kTypeText; }
};
