#pragma once

class CMatrix4x3;
class ITransformationNode;

namespace NGantrova
{
// What CreateObject reads for a type id, one structure per class, filled by name.

// Type id 33. A null matrix is the identity; a null parent is refused.
struct SCreateTransformationNode
{
    const CMatrix4x3* pivot = nullptr;
    const CMatrix4x3* local = nullptr;
    ITransformationNode* parent = nullptr;
};
} // namespace NGantrova
