#pragma once

// The engine's world manager as the 2D library reaches it: through the pointer the program hands over.
// These are the operations the library calls so far; the engine's scene graph supplies them.

class CTransformationNode;

class CWorldManager
{
public:
    virtual ~CWorldManager() = default;
    // The root transformation node of the engine world, or null when there is none.
    virtual CTransformationNode* WorldRoot() = 0;
    // Deletes the world's objects and starts an empty root.
    virtual void Reset() = 0;
};
