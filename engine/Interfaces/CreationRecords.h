#pragma once

#include <cstdint>

class CMatrix4x3;
class CResrcSound;
class CVector;
class IBaseObject;
class ITransformationNode;

namespace NGantrova
{
// What CreateObject reads for a type id, one structure per class, filled by name.

// Type id 12, a user object without a collision mesh. A null centre or extent takes the default box.
struct SCreateUser3DObject
{
    ITransformationNode* parent = nullptr;
    const CVector* center = nullptr;
    const CVector* extent = nullptr;
};

// Type ids 14, 15 and 16: a directional, point or spot light with its box. A null centre or extent takes the
// default box.
struct SCreateLight
{
    ITransformationNode* parent = nullptr;
    const CVector* center = nullptr;
    const CVector* extent = nullptr;
};

// Type ids 25, 26 and 27: a planar shadow, a shadow volume or a soft shadow with its box. A null centre or
// extent takes the default box.
struct SCreateShadow
{
    ITransformationNode* parent = nullptr;
    const CVector* center = nullptr;
    const CVector* extent = nullptr;
};

// Type id 13: a camera looking along its parent node's z axis; the field of view is the full vertical angle in
// radians, the aspect ratio the half-height over the half-width.
struct SCreateCamera
{
    ITransformationNode* parent = nullptr;
    float viewDepth = 0.0f;
    float aspectRatio = 0.0f;
    float fov = 0.0f;
};

// Type id 17: the class follows from the data of the 3D object resource; an object of data type 3 is none.
struct SCreate3DObject
{
    ITransformationNode* parent = nullptr;
    const char* resource = nullptr;
    const char* name = nullptr;
};

// Type id 21: the resource must hold a mesh.
struct SCreateRadMesh
{
    ITransformationNode* parent = nullptr;
    const char* resource = nullptr;
    const char* name = nullptr;
};

// Type id 23: a projector looking along its parent node's z axis with the aspect ratio 1.0; the third word is
// not read.
struct SCreateProjector
{
    ITransformationNode* parent = nullptr;
    float viewDepth = 0.0f;
    std::uint32_t unused = 0;
    float fov = 0.0f;
};

// Type id 24: a reflector under the parent of its target, a visible object, at the target's centre; the flags
// carry the cube faces to render (bits 3 to 8). A null half-extent reads as (1, 1, 1, 0).
struct SCreateReflector
{
    IBaseObject* target = nullptr;
    const CVector* extent = nullptr;
    std::uint32_t flags = 0;
};

// Type id 33. A null matrix is the identity; a null parent is refused.
struct SCreateTransformationNode
{
    const CMatrix4x3* pivot = nullptr;
    const CMatrix4x3* local = nullptr;
    ITransformationNode* parent = nullptr;
};

// Type id 35: the resource must hold blend-shape data; the object gets no name.
struct SCreateBlendShape
{
    ITransformationNode* parent = nullptr;
    const char* resource = nullptr;
};

// Type id 42. A null centre or half-extent reads as (0, 0, 0, 1) or (1, 1, 1, 0).
struct SCreateListener
{
    ITransformationNode* parent = nullptr;
    const CVector* center = nullptr;
    const CVector* extent = nullptr;
};

// Type id 43: the source takes a reference of its own on the sound and plays that voice of it; without a sound
// it has no buffer. A null centre or half-extent reads as for the listener.
struct SCreate3DSoundSource
{
    ITransformationNode* parent = nullptr;
    CResrcSound* sound = nullptr;
    unsigned voice = 0;
    const CVector* center = nullptr;
    const CVector* extent = nullptr;
};

// Type ids 28, 29 and 31: the parameter is the kind (RotationType, TransformType, curve kind).
struct SCreateRotationAnimator
{
    unsigned parameter = 0;
    ITransformationNode* parent = nullptr;
};

struct SCreateTransScaleAnimator
{
    unsigned parameter = 0;
    ITransformationNode* parent = nullptr;
};

// Type id 30; the first word is not read.
struct SCreateSphericalAnimator
{
    const void* unused = nullptr;
    ITransformationNode* parent = nullptr;
};

struct SCreateBezierHermiteAnimator
{
    unsigned parameter = 0;
    ITransformationNode* parent = nullptr;
};

// Type id 32.
struct SCreateUserAnimator
{
    ITransformationNode* parent = nullptr;
};

// Type id 39; the first word is not read.
struct SCreateKeyframeAnimator
{
    const void* unused = nullptr;
    ITransformationNode* parent = nullptr;
};

// Type id 40.
struct SCreateSkeletonAnimator
{
    ITransformationNode* parent = nullptr;
};

// Type id 41.
struct SCreateLODSelector
{
    ITransformationNode* parent = nullptr;
};

// Type id 44; the first word is not read. The driver neither makes its parent dynamic nor runs in its pass.
struct SCreateKeyDriver
{
    const void* unused = nullptr;
    ITransformationNode* parent = nullptr;
};
} // namespace NGantrova
