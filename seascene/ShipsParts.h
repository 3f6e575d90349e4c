#pragma once

// The engine steps that the ships interface's files share: nodes made, found and driven through the typed
// pointers, so that every call reaches the engine through its interfaces.

#include "BasicAnimator.h"
#include "EngineLinks.h"
#include "GanAutoPtr.h"
#include "Matrix4x3.h"
#include "TransformationNode.h"
#include "WorldManager.h"

#include <cstdint>

namespace NShipsParts
{
inline constexpr const char* kSunName = "sun";
inline constexpr const char* kShadowName = "shadow";
inline constexpr const char* kNormalName = "Normal";
inline constexpr const char* kMirrorName = "Mirrow";
inline constexpr const char* kCoastName = "Kuestenode";
inline constexpr const char* kEffectsFolder = "data_p3pat\\";
inline constexpr std::uint32_t kKeySideBit = 0x8000;
inline constexpr std::uint32_t kCoastKey = 99;
inline constexpr std::uint32_t kFirstTowerKey = 100;
// The burning spots "FireSpawnShape1" to "FireSpawnShape8".
inline constexpr int kFireSpots = 8;

inline CWorldManager* World()
{
    return NGantrovaExtension::EngineLinks().worldManager;
}

// A node with identity matrices under the parent.
inline CTransformationNode* NewNode(const char* name, ITransformationNode* parent)
{
    const CMatrix4x3 identity;
    return GanAutoPtr<CTransformationNode>(name, NGantrova::SCreateTransformationNode{&identity, &identity, parent});
}

// Null when there is none; the world root when under is null.
inline CTransformationNode* FindNode(const char* name, ITransformationNode* under)
{
    return GanAutoPtr<CTransformationNode>::Find(name, under);
}

// A user animator under the node running the function.
inline CUserAnimator* DriveBy(const char* name, ITransformationNode* node, NGantrova::CUserAnimatorFunction* function)
{
    CUserAnimator* animator = GanAutoPtr<CUserAnimator>(name, NGantrova::SCreateUserAnimator{node});
    if (animator)
        animator->Function(function);
    return animator;
}

inline void Switch(IBaseObject* object, bool on)
{
    object->Active(on);
}

// The node's world position row, all four components.
inline const float* WorldRow(const ITransformationNode* node)
{
    return node->FinalTrfm().m[3];
}
} // namespace NShipsParts
