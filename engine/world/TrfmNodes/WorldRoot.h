#pragma once

#include "TransformationNode.h"

// The parentless node at the top of a world, named "WorldRoot"; the world manager owns exactly one.
class CWorldRoot : public CTransformationNode
{
public:
    CWorldRoot();
};
