#pragma once

class CMatrix4x3;
class ITransformationNode;

namespace NGantrova
{
// What CreateObject reads for a type id, one structure per class, filled by name.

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
} // namespace NGantrova
