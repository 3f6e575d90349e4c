#pragma once

#include "Object.h"

class CTransformationNode;

namespace NK2dLib
{
// Lets 2D screens show 3D scenes of the engine's one world, each under a base node of its own.
class CK2dWorldManager : public CObject
{
public:
    CK2dWorldManager() : CObject("", nullptr) {}

    // Takes the engine world's root as world root and current scene base; false when there is none (or no
    // engine world manager was handed over).
    bool Init();
    // Resets the engine world and forgets the scene bases.
    void Reset();

    CTransformationNode* GetWorldRoot() const { return m_worldRoot; }
    CTransformationNode* GetCurrentSceneBase() const { return m_currentSceneBase; }

private:
    CTransformationNode* m_worldRoot = nullptr;
    CTransformationNode* m_currentSceneBase = nullptr;
};
} // namespace NK2dLib
